/*
 * Lookups walk the list from its published head without the lock. Pushes and detaches take the
 * lock. Teardown takes the whole chain at once, then frees or releases it.
 */
#include "component/module/thread_value_list.h"

namespace vk2 {

ThreadValueList::~ThreadValueList() {
  Node* node = Detach();
  while (node)
    delete std::exchange(node, node->next);
}

uint64_t ThreadValueList::CurrentThreadKey() {
  static std::atomic<uint64_t> next{1};
  // Drawn once per thread from one counter shared by every list: the first thread to ask gets 1,
  // the next gets 2, and no key repeats.
  thread_local const uint64_t key = next.fetch_add(1, std::memory_order_relaxed);
  return key;
}

ThreadValueList::Node* ThreadValueList::FindNode(uint64_t thread) const {
  for (Node* node = head_.load(std::memory_order_acquire); node; node = node->next) {
    if (node->thread == thread) return node;
  }
  return nullptr;
}

ThreadValueList::Node* ThreadValueList::Detach() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return head_.exchange(nullptr, std::memory_order_acq_rel);
}

MUnknown* ThreadValueList::GetForCurrentThread() const {
  const Node* node = FindNode(CurrentThreadKey());
  return node ? node->value.load(std::memory_order_acquire) : nullptr;
}

MUnknown* ThreadValueList::GetOrCreate(Factory factory, void* context) {
  const uint64_t self = CurrentThreadKey();
  Node* node = FindNode(self);
  if (node) {
    if (MUnknown* value = node->value.load(std::memory_order_acquire)) return value;
    if (node->creating) return nullptr;
  } else {
    node = new Node;
    node->thread = self;
    // Only the push is locked, and the node is complete before the release store, so a reader
    // without the lock never sees it half built.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    node->next = head_.load(std::memory_order_relaxed);
    head_.store(node, std::memory_order_release);
  }
  node->creating = true;
  MUnknown* value = factory ? factory(context) : nullptr;
  node->creating = false;
  // Stored even when null, so after a failed factory the node stays empty and the next call runs
  // the factory again.
  node->value.store(value, std::memory_order_release);
  return value;
}

void ThreadValueList::ReleaseAll() {
  Node* node = Detach();
  // Released outside the lock, in list order; a value's Release may reach back into the list.
  while (node) {
    if (MUnknown* value = node->value.load(std::memory_order_acquire)) value->Release();
    delete std::exchange(node, node->next);
  }
}

}  // namespace vk2
