// `ThreadValueList`: one interface value per thread, made on the thread's first request and kept
// until the module's last detach releases them all.
//
// Lookups run without the lock: nodes are only ever pushed at the head (under the lock) and
// never removed while the list is in use, and the head is published with release/acquire.
// Nodes are keyed by a number each thread draws once and no later thread gets again, not by the
// system's thread id: that one is reused as soon as a thread has ended, and the values kept
// here (the image service above all) serve only the thread that made them, so a new thread
// handed a dead one's value would find it refusing every call. A dead thread's node and value
// stay until ReleaseAll, like every other.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <type_traits>
#include <utility>

#include "interfaces/unknown.h"

namespace vk2 {

class ThreadValueList {
 public:
  // Makes the value for the calling thread; its reference passes to the list. Null on failure.
  using Factory = MUnknown* (*)(void* context);

  ThreadValueList() = default;
  // Frees the nodes. Values still held are not released here: by the time statics are torn
  // down the code behind them may be gone, so owners call ReleaseAll at their last detach.
  ~ThreadValueList();
  ThreadValueList(const ThreadValueList&) = delete;
  ThreadValueList& operator=(const ThreadValueList&) = delete;

  // The calling thread's value (no reference added), or null when it has none.
  MUnknown* GetForCurrentThread() const;
  // The calling thread's value, made by `factory` on first use (no reference added for the
  // caller). A failed creation is retried on the next call; a request made from inside the
  // factory on the same thread gets null instead of recursing.
  MUnknown* GetOrCreate(Factory factory, void* context);
  template <class F>
  MUnknown* GetOrCreate(F&& factory) {
    return GetOrCreate(
        [](void* f) -> MUnknown* { return (*static_cast<std::remove_reference_t<F>*>(f))(); },
        const_cast<void*>(static_cast<const void*>(&factory)));
  }
  // Releases every value and empties the list. Runs when no other thread uses the list (the
  // module's last detach).
  void ReleaseAll();

 private:
  struct Node {
    uint64_t thread;
    std::atomic<MUnknown*> value{nullptr};
    bool creating = false;  // touched only by the node's own thread
    Node* next = nullptr;
  };
  // The calling thread's key, drawn on its first use of any list.
  static uint64_t CurrentThreadKey();
  Node* FindNode(uint64_t thread) const;
  Node* Detach();

  std::atomic<Node*> head_{nullptr};
  std::recursive_mutex mutex_;
};

}  // namespace vk2
