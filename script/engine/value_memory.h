// What all script values together hold, counted against the value memory bound. Items charge
// their own bytes as they grow and shrink, from any thread; each thread gathers small changes
// before it adds them to the shared total, so counting costs no shared write per value, and a
// run looks at the bound only when its thread's values have grown by such a step.
#pragma once

#include <cstdint>

namespace vk2 {

// Adds (or with a negative count gives back) bytes held by script values.
void ChargeValueMemory(int64_t bytes);
// The bytes held, as far as this thread can see (other threads may still hold back up to
// kValueMemorySlack each).
int64_t ValueMemoryInUse();
inline constexpr int64_t kValueMemorySlack = 64 * 1024;
// The most the values held together since the last call (as the shared total saw it, each
// thread's changes counted once they reach it), and starts the next such span from now.
int64_t ExchangeValueMemoryPeak();
// True when the values hold more than the bound (MaxValueBytes). Each step of growth on a
// thread (kValueMemorySlack bytes) makes that thread's run look at its bounds at its next step.
bool ValueMemoryOverBound();
// The error of a run whose values passed the bound, raised at its next step, or at once by an
// operation that grows a value (copies, concatenations, new members) past it.
inline constexpr char16_t kValueMemoryError[] = u"Script values took too much memory";

}  // namespace vk2
