// The lock of one script node: re-entrant, as the node's operations call each other, and cheap
// when nobody else wants it, which is almost always (a value is used by the thread that runs
// its script). Waiters sleep on the lock word rather than spin.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

namespace vk2 {

class NodeMutex {
 public:
  NodeMutex() = default;
  NodeMutex(const NodeMutex&) = delete;
  NodeMutex& operator=(const NodeMutex&) = delete;

  void lock() {
    const pthread_t self = pthread_self();
    // Only this thread ever stores its own id here, so seeing it means this thread holds it.
    if (owner_.load(std::memory_order_relaxed) == self) {
      ++depth_;
      return;
    }
    uint32_t state = kFree;
    if (!state_.compare_exchange_strong(state, kHeld, std::memory_order_acquire,
                                        std::memory_order_relaxed)) {
      Wait(state);
    }
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
  }

  bool try_lock() {
    const pthread_t self = pthread_self();
    if (owner_.load(std::memory_order_relaxed) == self) {
      ++depth_;
      return true;
    }
    uint32_t state = kFree;
    if (!state_.compare_exchange_strong(state, kHeld, std::memory_order_acquire,
                                        std::memory_order_relaxed)) {
      return false;
    }
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
    return true;
  }

  void unlock() {
    if (--depth_ != 0) return;
    owner_.store(pthread_t{}, std::memory_order_relaxed);
    if (state_.exchange(kFree, std::memory_order_release) == kContended) state_.notify_one();
  }

 private:
  static constexpr uint32_t kFree = 0;
  static constexpr uint32_t kHeld = 1;
  static constexpr uint32_t kContended = 2;  // held, and someone may be asleep on it

  void Wait(uint32_t state) {
    if (state != kContended) state = state_.exchange(kContended, std::memory_order_acquire);
    while (state != kFree) {
      state_.wait(kContended, std::memory_order_relaxed);
      state = state_.exchange(kContended, std::memory_order_acquire);
    }
  }

  std::atomic<uint32_t> state_{kFree};
  std::atomic<pthread_t> owner_{};
  uint32_t depth_ = 0;  // touched only by the holder
};

}  // namespace vk2
