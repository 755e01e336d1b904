// The one lock under which scripts run. The outermost Run on a thread takes it; nested runs on
// the same thread pass through. Code that may wait for another thread can give it up for a
// while (InterpreterUnlockScope) and take it back at the same depth.
#pragma once

#include <cstdint>

namespace vk2 {

class InterpreterLock {
 public:
  static void Enter();
  static void Leave();
  // Releases the lock completely; returns the depth to restore.
  static uint32_t Suspend();
  static void Resume(uint32_t depth);
  static bool HeldByThisThread();
  // True while another thread waits to take the lock.
  static bool OthersWaiting();
  // Held by this thread with others waiting: gives the lock up until one of them has taken it,
  // then waits its turn to take it back at the same depth. The caller must be at a point where
  // other scripts may run, as around a native call that gives the lock up.
  static void YieldToWaiters();
};

class InterpreterLockScope {
 public:
  InterpreterLockScope() { InterpreterLock::Enter(); }
  ~InterpreterLockScope() { InterpreterLock::Leave(); }
  InterpreterLockScope(const InterpreterLockScope&) = delete;
  InterpreterLockScope& operator=(const InterpreterLockScope&) = delete;
};

class InterpreterUnlockScope {
 public:
  InterpreterUnlockScope() : depth_(InterpreterLock::Suspend()) {}
  ~InterpreterUnlockScope() { InterpreterLock::Resume(depth_); }
  InterpreterUnlockScope(const InterpreterUnlockScope&) = delete;
  InterpreterUnlockScope& operator=(const InterpreterUnlockScope&) = delete;

 private:
  uint32_t depth_;
};

}  // namespace vk2
