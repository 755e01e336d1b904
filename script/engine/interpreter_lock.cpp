#include "script/engine/interpreter_lock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "script/engine/run_budget.h"

namespace vk2 {
namespace {

std::mutex& Mutex() {
  static std::mutex mutex;
  return mutex;
}

// Threads blocked taking the lock, and how often it has been taken, so that a yielding holder
// can tell when a waiter has got it: a plain unlock and lock would mostly take it straight back.
std::atomic<uint32_t> gWaiting{0};
uint64_t gTaken = 0;  // under HandoffMutex()

std::mutex& HandoffMutex() {
  static std::mutex mutex;
  return mutex;
}

std::condition_variable& Handoff() {
  static std::condition_variable cv;
  return cv;
}

// A waiter is handed the lock within moments of its release; this is only the way out should it
// never come (it is real time: the lock knows nothing of the test clocks).
constexpr auto kHandoffLimit = std::chrono::seconds(1);

void Acquire() {
  gWaiting.fetch_add(1);
  Mutex().lock();
  gWaiting.fetch_sub(1);
  {
    std::lock_guard<std::mutex> guard(HandoffMutex());
    ++gTaken;
  }
  Handoff().notify_all();
}

thread_local uint32_t tDepth = 0;

}  // namespace

void InterpreterLock::Enter() {
  if (tDepth++ == 0) Acquire();
}

void InterpreterLock::Leave() {
  if (--tDepth == 0) Mutex().unlock();
}

uint32_t InterpreterLock::Suspend() {
  uint32_t depth = tDepth;
  if (depth) {
    PauseRunClock();
    tDepth = 0;
    Mutex().unlock();
  }
  return depth;
}

void InterpreterLock::Resume(uint32_t depth) {
  if (depth) {
    Acquire();
    tDepth = depth;
    ResumeRunClock();
  }
}

bool InterpreterLock::HeldByThisThread() {
  return tDepth != 0;
}

bool InterpreterLock::OthersWaiting() {
  return gWaiting.load(std::memory_order_relaxed) != 0;
}

void InterpreterLock::YieldToWaiters() {
  if (tDepth == 0 || !OthersWaiting()) return;
  uint64_t taken = 0;
  {
    std::lock_guard<std::mutex> guard(HandoffMutex());
    taken = gTaken;
  }
  const uint32_t depth = Suspend();
  {
    std::unique_lock<std::mutex> lock(HandoffMutex());
    Handoff().wait_for(lock, kHandoffLimit, [&] { return gTaken != taken || !OthersWaiting(); });
  }
  Resume(depth);
}

}  // namespace vk2
