/*
 * Provides a monotonic system clock and a replaceable current clock behind the tick, counter and
 * deadline helpers. SystemClock always returns the monotonic clock. CurrentClock reads an atomic
 * pointer that SetCurrentClock swaps. Deadlines are absolute milliseconds on the clock's own time
 * line, and kNoDeadline stands for an infinite wait.
 */
#include "platform/clock.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "platform/wait.h"

namespace vk2 {
namespace {

uint64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(ts.tv_nsec);
}

class MonotonicClock final : public Clock {
 public:
  uint64_t NowMs() override { return MonotonicNs() / 1'000'000u; }
  uint64_t Counter() override { return MonotonicNs(); }
  uint64_t CounterFrequency() override { return 1'000'000'000u; }

  bool WaitUntil(const std::shared_ptr<ClockSleeper>& sleeper, std::unique_lock<std::mutex>& lock,
                 uint64_t deadlineMs) override {
    // Without a deadline it waits for a notify and always returns false, even after a spurious
    // wakeup; callers recheck their state.
    if (deadlineMs == kNoDeadline) {
      sleeper->cv.wait(lock);
      return false;
    }
    const uint64_t now = NowMs();
    if (now >= deadlineMs) return true;
    // std::chrono::steady_clock is CLOCK_MONOTONIC, the same time line as NowMs.
    sleeper->cv.wait_for(lock, std::chrono::milliseconds(deadlineMs - now));
    // True only once the deadline has passed, so a notify or spurious wakeup before then returns
    // false.
    return NowMs() >= deadlineMs;
  }
};

// Never destroyed: a thread let go while the process exits may still wait on the clock after
// static objects are gone, and a destroyed clock would call through its base's table.
union KeptMonotonicClock {
  // A union never runs its member's destructor on its own, and this destructor is empty, so the
  // clock outlives static teardown.
  constexpr KeptMonotonicClock() : clock() {}
  ~KeptMonotonicClock() {}
  MonotonicClock clock;
};
KeptMonotonicClock gKeptClock;
MonotonicClock& gMonotonicClock = gKeptClock.clock;
std::atomic<Clock*> gCurrentClock{&gKeptClock.clock};

}  // namespace

Clock& SystemClock() {
  return gMonotonicClock;
}

Clock& CurrentClock() {
  return *gCurrentClock.load(std::memory_order_acquire);
}

Clock* SetCurrentClock(Clock* clock) {
  // Null restores the monotonic clock. The previous clock is returned so the caller can put it
  // back.
  return gCurrentClock.exchange(clock ? clock : &gMonotonicClock, std::memory_order_acq_rel);
}

uint32_t TickCount() {
  // The 32-bit tick wraps after about 49.7 days of milliseconds.
  return static_cast<uint32_t>(CurrentClock().NowMs());
}
uint64_t TickCount64() {
  return CurrentClock().NowMs();
}
uint64_t HighResCounter() {
  return CurrentClock().Counter();
}
uint64_t HighResFrequency() {
  return CurrentClock().CounterFrequency();
}

uint64_t DeadlineAfter(Clock& clock, uint32_t timeoutMs) {
  if (timeoutMs == kInfinite) return kNoDeadline;
  return clock.NowMs() + timeoutMs;
}

uint32_t MsUntil(Clock& clock, uint64_t deadline) {
  if (deadline == kNoDeadline) return kInfinite;
  const uint64_t now = clock.NowMs();
  if (deadline <= now) return 0;
  // Capped at kInfinite - 1 so a finite deadline never reads as infinite; a deadline already
  // passed gives 0.
  return static_cast<uint32_t>(std::min<uint64_t>(deadline - now, kInfinite - 1));
}

}  // namespace vk2
