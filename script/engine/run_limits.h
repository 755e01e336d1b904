// Bounds on how deep one thread's scripts may go, and the settings that bound how long and how
// large they may grow. Depths are counted per thread (a script never moves between threads
// while it runs) and never need a lock.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vk2 {

// The depths of both guards on this thread: where they stand, or the deepest each was entered at.
struct GuardDepths {
  uint32_t recursion = 0;
  uint32_t expression = 0;
};

// What the guards below keep per thread; they are entered for every statement sequence and
// expression, so entering one is kept inline.
struct GuardState {
  uint32_t recursion = 0;
  uint32_t expression = 0;
  GuardDepths peaks;
  // Below this address the stack is nearly exhausted; 0 until first asked, 1 where the stack's
  // bounds are unknown.
  uintptr_t stackFloor = 0;
};
inline thread_local GuardState tGuardState;

// Works out this thread's stack floor (StackNearlyExhausted's reserve above its lowest address).
uintptr_t FindStackFloor();
inline bool StackBelowFloor() {
  uintptr_t floor = tGuardState.stackFloor;
  if (floor == 0) floor = FindStackFloor();
  return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < floor;
}

// Every Run and every statement sequence takes one level; the 302nd nested level fails with
// "Script recursed too deep", and so does any level when the thread's stack runs low.
class RecursionGuard {
 public:
  static constexpr uint32_t kMaxDepth = 300;
  RecursionGuard() {
    GuardState& state = tGuardState;
    if (state.recursion > state.peaks.recursion) state.peaks.recursion = state.recursion;
    if (state.recursion > kMaxDepth || StackBelowFloor()) TooDeep();
    ++state.recursion;
  }
  ~RecursionGuard() { --tGuardState.recursion; }
  RecursionGuard(const RecursionGuard&) = delete;
  RecursionGuard& operator=(const RecursionGuard&) = delete;
  static uint32_t Depth() { return tGuardState.recursion; }

 private:
  [[noreturn]] static void TooDeep();
};

// Nesting of expressions (parentheses, arrays, indexes, calls inside calls) is bounded too:
// beyond kMaxDepth, or when the stack runs low, "Expression nested too deep".
class ExpressionGuard {
 public:
  static constexpr uint32_t kMaxDepth = 1000;
  ExpressionGuard() {
    GuardState& state = tGuardState;
    if (state.expression > state.peaks.expression) state.peaks.expression = state.expression;
    if (state.expression >= kMaxDepth || StackBelowFloor()) TooDeep();
    ++state.expression;
  }
  ~ExpressionGuard() { --tGuardState.expression; }
  ExpressionGuard(const ExpressionGuard&) = delete;
  ExpressionGuard& operator=(const ExpressionGuard&) = delete;

 private:
  [[noreturn]] static void TooDeep();
};

inline GuardDepths CurrentGuardDepths() {
  return GuardDepths{tGuardState.recursion, tGuardState.expression};
}
// Sets the deepest entries seen to `peaks` and answers those seen before. Each guard entered
// raises its peak to the depth it was entered at, so a parse can learn how deep it went.
GuardDepths ExchangeGuardPeaks(GuardDepths peaks);
// Raises the peaks as entering guards at those depths would (a block passed over in one step).
inline void RaiseGuardPeaks(GuardDepths reached) {
  GuardDepths& peaks = tGuardState.peaks;
  if (reached.recursion > peaks.recursion) peaks.recursion = reached.recursion;
  if (reached.expression > peaks.expression) peaks.expression = reached.expression;
}

// The bounds every script runs within, as one group of settings. A zero work or memory bound
// is no bound.
struct ScriptLimits {
  // How large one value may grow: members of one array and characters of one text. Operators
  // that would pass them raise "Array too large." or "Text too long.".
  uint32_t maxArrayMembers = 1u << 24;
  uint32_t maxTextLength = 1u << 26;
  // The work of one top-level run (loop passes and calls, and milliseconds spent holding the
  // interpreter lock), shared with every run it makes. Interface scripts take a few thousand
  // steps and a few milliseconds; these only stop a script that would never end.
  uint64_t maxStepsPerRun = 500'000'000;
  uint32_t maxRunMs = 10'000;
  // A run that has held the interpreter lock this long (milliseconds, as maxRunMs counts them)
  // lets the scripts waiting for it go first at each later look at its bounds, so one slow or
  // runaway script does not stall every other until maxRunMs ends it. 0: it never does.
  uint32_t yieldAfterMs = 100;
  // Bytes that all script values together may hold: text, member slots and the items themselves.
  uint64_t maxValueBytes = 512ull << 20;
};

// Takes effect at once, also for runs under way.
void SetScriptLimits(const ScriptLimits& limits);
ScriptLimits CurrentScriptLimits();

inline constexpr uint32_t kDefaultMaxArrayMembers = ScriptLimits{}.maxArrayMembers;
inline constexpr uint32_t kDefaultMaxTextLength = ScriptLimits{}.maxTextLength;
// Shorthands for the settings above (fuzzing lowers them).
void SetScriptSizeLimits(uint32_t maxArrayMembers, uint32_t maxTextLength);
void SetScriptStepLimit(uint64_t steps);
uint32_t MaxArrayMembers();
uint32_t MaxTextLength();
uint64_t MaxStepsPerRun();
uint32_t MaxRunMs();
uint32_t YieldAfterMs();
uint64_t MaxValueBytes();

// True when less than a safe reserve of the current thread's stack is left.
bool StackNearlyExhausted();
// True when `bytes` more than that reserve are left (or the stack's bounds are unknown).
inline bool StackHasRoom(size_t bytes) {
  uintptr_t floor = tGuardState.stackFloor;
  if (floor == 0) floor = FindStackFloor();
  return floor <= 1 || reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) >= floor + bytes;
}

}  // namespace vk2
