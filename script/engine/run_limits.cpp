/*
 * Keeps the process-wide script settings, each as its own atomic that SetScriptLimits or the
 * shorthands store and hot paths read relaxed. It also works out and caches, per thread, where the
 * stack's reserve begins. Each thread's stack bounds come from pthread_getattr_np once, and
 * FindStackFloor turns them into the floor that the inline guards in the header compare frame
 * addresses against. The guards' out-of-line error raisers and the peak exchange sit here too.
 */
#include "script/engine/run_limits.h"

#include <pthread.h>

#include <atomic>
#include <cstddef>

#include "script/lang/script_error.h"

namespace vk2 {
namespace {

// 0 means not yet looked up; 1 means the lookup found no bounds, so it is not repeated.
thread_local uintptr_t tStackLow = 0;

#if defined(__SANITIZE_ADDRESS__)
// Builds with AddressSanitizer keep a 1 MiB reserve rather than 256 KiB, since their frames take
// more stack.
constexpr size_t kStackReserve = 1024 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr size_t kStackReserve = 1024 * 1024;
#else
constexpr size_t kStackReserve = 256 * 1024;
#endif
#else
constexpr size_t kStackReserve = 256 * 1024;
#endif

// Read on every step and every growth, so each is a plain atomic rather than one locked record.
std::atomic<uint32_t> gMaxArrayMembers{ScriptLimits{}.maxArrayMembers};
std::atomic<uint32_t> gMaxTextLength{ScriptLimits{}.maxTextLength};
std::atomic<uint64_t> gMaxStepsPerRun{ScriptLimits{}.maxStepsPerRun};
std::atomic<uint32_t> gMaxRunMs{ScriptLimits{}.maxRunMs};
std::atomic<uint32_t> gYieldAfterMs{ScriptLimits{}.yieldAfterMs};
std::atomic<uint64_t> gMaxValueBytes{ScriptLimits{}.maxValueBytes};

// If pthread_getattr_np fails, `address` stays null and the cached value becomes 1, which
// FindStackFloor reads as unknown bounds.
uintptr_t StackLow() {
  if (tStackLow == 0) {
    pthread_attr_t attr;
    void* address = nullptr;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      pthread_attr_getstack(&attr, &address, &size);
      pthread_attr_destroy(&attr);
    }
    tStackLow = reinterpret_cast<uintptr_t>(address);
    if (tStackLow == 0) tStackLow = 1;
  }
  return tStackLow;
}

}  // namespace

uintptr_t FindStackFloor() {
  const uintptr_t low = StackLow();
  // For a stack whose lowest address is L, the floor is L + 262144 (L + 1048576 under a
  // sanitizer). Unknown bounds give floor 1, so StackBelowFloor never fires and StackHasRoom
  // always answers true.
  tGuardState.stackFloor = low > 1 ? low + kStackReserve : 1;
  return tGuardState.stackFloor;
}

bool StackNearlyExhausted() {
  return StackBelowFloor();
}

GuardDepths ExchangeGuardPeaks(GuardDepths peaks) {
  GuardDepths old = tGuardState.peaks;
  tGuardState.peaks = peaks;
  return old;
}

void RecursionGuard::TooDeep() {
  RaiseScriptError(u"Script recursed too deep");
}

void ExpressionGuard::TooDeep() {
  RaiseScriptError(u"Expression nested too deep");
}

void SetScriptLimits(const ScriptLimits& limits) {
  gMaxArrayMembers.store(limits.maxArrayMembers);
  gMaxTextLength.store(limits.maxTextLength);
  gMaxStepsPerRun.store(limits.maxStepsPerRun);
  gMaxRunMs.store(limits.maxRunMs);
  gYieldAfterMs.store(limits.yieldAfterMs);
  gMaxValueBytes.store(limits.maxValueBytes);
}

ScriptLimits CurrentScriptLimits() {
  ScriptLimits limits;
  limits.maxArrayMembers = MaxArrayMembers();
  limits.maxTextLength = MaxTextLength();
  limits.maxStepsPerRun = MaxStepsPerRun();
  limits.maxRunMs = MaxRunMs();
  limits.yieldAfterMs = YieldAfterMs();
  limits.maxValueBytes = MaxValueBytes();
  return limits;
}

// Leaves the step, time, yield and memory settings as they were.
void SetScriptSizeLimits(uint32_t maxArrayMembers, uint32_t maxTextLength) {
  gMaxArrayMembers.store(maxArrayMembers);
  gMaxTextLength.store(maxTextLength);
}

void SetScriptStepLimit(uint64_t steps) {
  gMaxStepsPerRun.store(steps);
}

// Relaxed loads suffice: each setting is read on its own and orders no other memory.
uint32_t MaxArrayMembers() {
  return gMaxArrayMembers.load(std::memory_order_relaxed);
}

uint32_t MaxTextLength() {
  return gMaxTextLength.load(std::memory_order_relaxed);
}

uint64_t MaxStepsPerRun() {
  return gMaxStepsPerRun.load(std::memory_order_relaxed);
}

uint32_t MaxRunMs() {
  return gMaxRunMs.load(std::memory_order_relaxed);
}

uint32_t YieldAfterMs() {
  return gYieldAfterMs.load(std::memory_order_relaxed);
}

uint64_t MaxValueBytes() {
  return gMaxValueBytes.load(std::memory_order_relaxed);
}

}  // namespace vk2
