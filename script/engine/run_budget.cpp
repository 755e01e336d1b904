#include "script/engine/run_budget.h"

#include <algorithm>

#include "platform/clock.h"
#include "script/engine/interpreter_lock.h"
#include "script/engine/run_limits.h"
#include "script/engine/value_memory.h"
#include "script/lang/script_error.h"

namespace vk2 {
namespace {

// Steps between two looks at the step bound and the clock: reading the clock on every loop
// pass would cost more than the pass itself.
constexpr uint64_t kStepsPerCheck = 1024;

uint64_t NowMs() {
  return CurrentClock().NowMs();
}

// Schedules the next check: after kStepsPerCheck steps, or exactly at the first step past the
// step bound.
void ScheduleCheck(RunBudget& budget) {
  uint64_t maxSteps = MaxStepsPerRun();
  uint64_t next = kStepsPerCheck;
  if (maxSteps != 0 && budget.steps <= maxSteps) next = std::min(next, maxSteps - budget.steps + 1);
  budget.batch = next;
  budget.stepsToCheck = next;
}

bool PastTime(RunBudget& budget) {
  const uint32_t maxMs = MaxRunMs();
  budget.clockDue = false;
  return maxMs != 0 && NowMs() - budget.startMs - budget.pausedMs >= maxMs;
}

void CheckWork(RunBudget& budget) {
  uint64_t maxSteps = MaxStepsPerRun();
  const char16_t* exceeded = nullptr;
  if (maxSteps != 0 && budget.steps > maxSteps) {
    exceeded = u"Script took too many steps";
  } else if (PastTime(budget)) {
    exceeded = kRunTimeError;
  } else if (ValueMemoryOverBound()) {
    exceeded = kValueMemoryError;
  }
  if (exceeded) {
    // Every later step of this run (a caller that goes on after a failed call) fails too.
    budget.batch = 1;
    budget.stepsToCheck = 1;
    RaiseScriptError(exceeded);
  }
  ScheduleCheck(budget);
  // A long run lets waiting scripts go first; the time it then spends without the lock does not
  // count against it.
  const uint32_t yieldAfterMs = YieldAfterMs();
  if (yieldAfterMs != 0 && InterpreterLock::OthersWaiting() &&
      NowMs() - budget.startMs - budget.pausedMs >= yieldAfterMs) {
    InterpreterLock::YieldToWaiters();
  }
}

}  // namespace

RunBudgetScope::RunBudgetScope(bool tookLock) : fresh_(tookLock || !tRunBudget.active) {
  if (!fresh_) return;
  saved_ = tRunBudget;
  tRunBudget = RunBudget{};
  tRunBudget.active = true;
  tRunBudget.startMs = NowMs();
  ScheduleCheck(tRunBudget);
}

RunBudgetScope::~RunBudgetScope() {
  if (fresh_) tRunBudget = saved_;
}

void CheckScriptSteps() {
  RunBudget& budget = tRunBudget;
  budget.steps += budget.batch;
  CheckWork(budget);
}

void CheckRunSoon() {
  RunBudget& budget = tRunBudget;
  if (!budget.active) return;
  budget.clockDue = true;
  if (budget.stepsToCheck <= 1) return;
  budget.batch -= budget.stepsToCheck - 1;  // the steps of this batch taken so far, and the next
  budget.stepsToCheck = 1;
}

const char16_t* GrowthBoundPassed() {
  if (ValueMemoryOverBound()) return kValueMemoryError;
  RunBudget& budget = tRunBudget;
  if (!budget.active || !budget.clockDue || !PastTime(budget)) return nullptr;
  // Every later step of the run fails too.
  CheckRunSoon();
  return kRunTimeError;
}

void PauseRunClock() {
  RunBudget& budget = tRunBudget;
  if (!budget.active || budget.paused) return;
  budget.paused = true;
  budget.pauseStartMs = NowMs();
}

void ResumeRunClock() {
  RunBudget& budget = tRunBudget;
  if (!budget.active || !budget.paused) return;
  budget.paused = false;
  budget.pausedMs += NowMs() - budget.pauseStartMs;
}

}  // namespace vk2
