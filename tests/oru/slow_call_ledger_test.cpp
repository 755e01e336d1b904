// The calls given up on are counted once for the process: a deliverable that binds the runtime
// counts its own in the runtime's ledger, and is bound by those every other one left there.
#include <gtest/gtest.h>

#include <memory>

#include "component/module/runtime_access.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/slow_call_ledger.h"
#include "platform/abandonable_call.h"
#include "platform/event.h"
#include "tests/oru/sandbox.h"
#include "tests/support/program_runs.h"

namespace vk2::test {
namespace {

TEST(SlowCallLedgerTest, ADeliverableBoundToTheRuntimeCountsItsCallsWithEveryOtherOnes) {
  Sandbox sandbox;
  RuntimeSession session;
  ASSERT_TRUE(session.Bound());
  RefPtr<MSlowCallLedger> ledger =
      CreateRuntimeObject<MSlowCallLedger>(kRuntimeRootClass, kIID_MSlowCallLedger);
  ASSERT_TRUE(ledger);
  ASSERT_EQ(ledger->WaitingCalls(), 0);
  ASSERT_EQ(AbandonedCallsRunning(), 0);

  // Calls other deliverables left waiting fill the bound: this one's next is refused, unbegun.
  for (int i = 0; i < kMaxAbandonedCalls; ++i)
    ledger->CallLeft(0);
  EXPECT_EQ(AbandonedCallsRunning(), kMaxAbandonedCalls);
  auto begun = std::make_shared<bool>(false);
  EXPECT_EQ(CallAbandonably(
                nullptr, 5'000, [begun] { *begun = true; }, [] {}),
            CallEnd::kRefused);
  EXPECT_FALSE(*begun);

  // One of them returns: this deliverable's call given up on takes its place in the ledger.
  ledger->CallReturned(0);
  auto release = std::make_shared<Event>(EventReset::kManual);
  EXPECT_EQ(CallAbandonably(
                nullptr, 50, [release] { release->Wait(); }, [] {}),
            CallEnd::kTimedOut);
  EXPECT_EQ(ledger->WaitingCalls(), kMaxAbandonedCalls);
  release->Set();
  EXPECT_TRUE(WaitUntil(5'000, [&] { return ledger->WaitingCalls() == kMaxAbandonedCalls - 1; }));
  for (int i = 1; i < kMaxAbandonedCalls; ++i)
    ledger->CallReturned(0);
  EXPECT_EQ(AbandonedCallsRunning(), 0);
  *begun = false;
  EXPECT_EQ(CallAbandonably(
                nullptr, 5'000, [begun] { *begun = true; }, [] {}),
            CallEnd::kReturned);
  EXPECT_TRUE(*begun);
}

}  // namespace
}  // namespace vk2::test
