/*
 * Runs CoalescedAction against a FakeClock that ScopedClock makes current, with an action that
 * counts its runs and sets an auto-reset event. WaitForSleepers waits until the action's thread
 * sleeps on the fake clock, so each Advance reaches a thread already waiting. The real-time event
 * waits only bound how long the test waits for a run. The tests show many requests merged into one
 * run timed from the first request, a request made during a run causing one more delayed run, and
 * Stop dropping both pending and later requests.
 */
#include "platform/coalesced_action.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/event.h"
#include "platform/fake_clock.h"
#include "platform/thread_id.h"

namespace vk2 {
namespace {

constexpr uint32_t kDelayMs = 500;
constexpr uint32_t kPatienceMs = 10'000;  // real time, for the action's thread to get there

// The action counts its runs and tells the test each time it has run.
class CoalescedActionTest : public ::testing::Test {
 protected:
  FakeClock clock_{1000};
  ScopedClock scoped_{clock_};
  std::atomic<int> runs_{0};
  // Auto reset: each Wait consumes one run's signal, so a later Wait succeeds only on a new run.
  Event ran_{EventReset::kAuto};
  CoalescedAction action_{"test saver", kDelayMs, [this] {
                            runs_.fetch_add(1);
                            ran_.Set();
                          }};
};

TEST_F(CoalescedActionTest, ManyRequestsRunOnceWhenTheDelayAfterTheFirstHasPassed) {
  action_.Request();
  ASSERT_TRUE(clock_.WaitForSleepers(1));
  clock_.Advance(300);
  for (int i = 0; i < 10; ++i)
    action_.Request();
  EXPECT_TRUE(action_.Pending());
  ASSERT_TRUE(clock_.WaitForSleepers(1));
  EXPECT_EQ(runs_.load(), 0) << "nothing runs before the delay";
  // The ten requests at 300 ms did not move the deadline: 200 ms more reaches 500 ms after the
  // first request, and exactly one run happens.
  clock_.Advance(kDelayMs - 300);
  ASSERT_TRUE(ran_.Wait(kPatienceMs, SystemClock()));
  EXPECT_EQ(runs_.load(), 1);
  EXPECT_FALSE(action_.Pending());
  // Idle, the thread sleeps with no deadline: nothing runs however long it waits.
  clock_.Advance(10 * kDelayMs);
  EXPECT_FALSE(ran_.Wait(100, SystemClock()));
  EXPECT_EQ(runs_.load(), 1);
}

TEST_F(CoalescedActionTest, ARequestMadeWhileTheActionRunsIsOneMoreRunAfterTheDelay) {
  Event inside;
  Event letGo;
  std::atomic<bool> first{true};
  CoalescedAction slow("slow saver", kDelayMs, [&] {
    if (first.exchange(false)) {
      inside.Set();
      letGo.Wait(kPatienceMs, SystemClock());
    }
    runs_.fetch_add(1);
    ran_.Set();
  });
  slow.Request();
  ASSERT_TRUE(clock_.WaitForSleepers(1));
  clock_.Advance(kDelayMs);
  ASSERT_TRUE(inside.Wait(kPatienceMs, SystemClock()));
  slow.Request();  // a change made while the first run writes
  letGo.Set();
  ASSERT_TRUE(ran_.Wait(kPatienceMs, SystemClock()));
  ASSERT_TRUE(clock_.WaitForSleepers(1)) << "the second run waits for its delay";
  EXPECT_EQ(runs_.load(), 1);
  clock_.Advance(kDelayMs);
  ASSERT_TRUE(ran_.Wait(kPatienceMs, SystemClock()));
  EXPECT_EQ(runs_.load(), 2);
}

TEST_F(CoalescedActionTest, TheActionRunsOnItsOwnThreadAndNotAfterStop) {
  const ThreadId caller = CurrentThreadId();
  std::atomic<ThreadId> where{0};
  CoalescedAction onThread("thread saver", kDelayMs, [&] {
    where = CurrentThreadId();
    ran_.Set();
  });
  onThread.Request();
  ASSERT_TRUE(clock_.WaitForSleepers(1));
  clock_.Advance(kDelayMs);
  ASSERT_TRUE(ran_.Wait(kPatienceMs, SystemClock()));
  EXPECT_NE(where.load(), caller);
  EXPECT_NE(where.load(), ThreadId{0});

  onThread.Request();
  onThread.Stop();
  // A request after Stop is ignored, and the final Stop shows that Stop may be called twice.
  onThread.Request();
  clock_.Advance(10 * kDelayMs);
  EXPECT_FALSE(ran_.Wait(100, SystemClock())) << "a pending request is dropped at the stop";
  onThread.Stop();
}

}  // namespace
}  // namespace vk2
