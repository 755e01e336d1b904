/*
 * Sends each object request to a test hook, read atomically, else to the bound runtime's
 * MCreateInstance; the result is cleared first so that an early failure leaves it null.
 */
#include "component/module/runtime_access.h"

#include <atomic>

#include "component/module/runtime_loader.h"
#include "foundation/util/result.h"

namespace vk2 {
namespace {
std::atomic<RuntimeHook*> g_hook{nullptr};
}  // namespace

RuntimeHook* SetRuntimeHook(RuntimeHook* hook) {
  return g_hook.exchange(hook);
}

int32_t RuntimeCreateInstance(const Guid& classId, const Guid& iid, void** out, MUnknown* outer) {
  if (out) *out = nullptr;
  if (RuntimeHook* hook = g_hook.load(std::memory_order_acquire)) {
    if (!out) return kErrMissingArg;
    const int32_t r = hook->CreateInstance(classId, iid, out, outer);
    // Keeps the null-on-failure rule even when a hook wrote a result before failing.
    if (r != 0) *out = nullptr;
    return r;
  }
  MCreateInstanceFn create = BoundCreateInstance();
  if (!create) return kErrFailed;
  return create(&classId, &iid, out, outer);
}

}  // namespace vk2
