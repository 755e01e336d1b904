/*
 * Runs an action on its own thread at most once per burst of requests. The first Request sets a
 * due time delayMs later; later requests before the run add nothing. The thread runs the action
 * outside the lock once it is due. All state lives under the sleeper's mutex, and Stop ends the
 * thread.
 */
#include "platform/coalesced_action.h"

#include <unistd.h>

namespace vk2 {

CoalescedAction::CoalescedAction(const char* name, uint32_t delayMs, std::function<void()> action)
    : name_(name),
      delayMs_(delayMs),
      action_(std::move(action)),
      clock_(CurrentClock()),
      sleeper_(std::make_shared<ClockSleeper>()) {}

void CoalescedAction::Request() {
  std::lock_guard lock(sleeper_->mutex);
  // The due time is not pushed back: with a 100 ms delay, requests at 0 and 50 give a single run
  // at 100.
  if (stopping_ || requested_) return;
  requested_ = true;
  dueMs_ = clock_.NowMs() + delayMs_;
  if (thread_ && threadPid_ != ::getpid()) {
    // Forked: the record names a thread of the parent, which no wait here would ever see end.
    (void)thread_.release();
  }
  if (!thread_) {
    auto thread = std::make_unique<Thread>();
    // On a failed start the request is dropped, so a later Request tries again.
    if (!thread->Start([this] { Serve(); })) {
      requested_ = false;
      return;
    }
    thread_ = std::move(thread);
    threadPid_ = ::getpid();
    return;
  }
  sleeper_->cv.notify_all();
}

bool CoalescedAction::Pending() {
  std::lock_guard lock(sleeper_->mutex);
  return requested_;
}

void CoalescedAction::Stop() {
  std::unique_ptr<Thread> thread;
  {
    std::lock_guard lock(sleeper_->mutex);
    stopping_ = true;
    sleeper_->cv.notify_all();
    if (thread_ && threadPid_ != ::getpid()) (void)thread_.release();
    // Stop called from inside the action does not join its own thread; Serve sees stopping_ and
    // returns.
    if (!thread_ || thread_->IsCurrent()) return;
    thread = std::move(thread_);
  }
  thread->Join();
}

void CoalescedAction::Serve() {
  SetCurrentThreadName(name_);
  std::unique_lock lock(sleeper_->mutex);
  for (;;) {
    if (stopping_) return;
    if (!requested_) {
      clock_.WaitUntil(sleeper_, lock, kNoDeadline);
      continue;
    }
    if (clock_.NowMs() < dueMs_) {
      clock_.WaitUntil(sleeper_, lock, dueMs_);
      continue;
    }
    // Cleared before the action runs, so a Request made during the action schedules one more run.
    requested_ = false;
    lock.unlock();
    action_();
    lock.lock();
  }
}

}  // namespace vk2
