/*
 * Runs posted closures in order on one thread, started lazily by the first Post. The queue, lock,
 * wake event and stop flag live in a State held by shared_ptr by both the object and the thread's
 * lambda. That lets the thread outlive a worker destroyed by one of its own items. Post sets the
 * auto-reset wake event, and Run drains the whole queue on each wake, so merged wake-ups lose no
 * work.
 */
#include "platform/serial_worker.h"

#include <utility>

namespace vk2 {

SerialWorker::SerialWorker(const char* name) : state_(std::make_shared<State>()) {
  state_->name = name;
}

void SerialWorker::Post(std::function<void()> work) {
  ScopedLock lock(state_->lock);
  if (state_->stop.load(std::memory_order_acquire)) return;
  state_->queue.push_back(std::move(work));
  if (!thread_.IsStarted()) {
    std::shared_ptr<State> state = state_;
    // When the thread cannot start, the item just queued is dropped, since nothing would ever run
    // it.
    if (!thread_.Start([state] { Run(state); })) {
      state_->queue.clear();
      return;
    }
  }
  state_->wake.Set();
}

void SerialWorker::Stop() {
  Thread thread;
  {
    ScopedLock lock(state_->lock);
    state_->stop.store(true, std::memory_order_release);
    state_->queue.clear();
    thread = std::move(thread_);
  }
  if (!thread.IsStarted()) return;
  state_->wake.Set();
  // Join fails on the thread itself, so the thread is detached. It finishes the current item and
  // then leaves Run, because stop is set.
  if (thread.IsCurrent()) {
    thread.Detach();
    return;
  }
  thread.Join();
}

bool SerialWorker::WaitForQueued(uint32_t timeoutMs) {
  {
    ScopedLock lock(state_->lock);
    if (!thread_.IsStarted() || state_->stop.load(std::memory_order_acquire)) return true;
    if (thread_.IsCurrent()) return false;
  }
  // A marker behind everything queued: the thread lets each item go before it takes the next.
  auto reached = std::make_shared<Event>(EventReset::kManual);
  Post([reached] { reached->Set(); });
  return reached->Wait(timeoutMs);
}

void SerialWorker::Run(const std::shared_ptr<State>& state) {
  SetCurrentThreadName(state->name);
  while (!state->stop.load(std::memory_order_acquire)) {
    // After each wake the queue is drained. Stop is checked under the lock before every item, so
    // nothing queued runs once Stop has cleared the queue.
    state->wake.Wait();
    for (;;) {
      std::function<void()> work;
      {
        ScopedLock lock(state->lock);
        if (state->stop.load(std::memory_order_acquire) || state->queue.empty()) break;
        work = std::move(state->queue.front());
        state->queue.pop_front();
      }
      work();
    }
  }
}

}  // namespace vk2
