#include "markup/window/loop_thread.h"

#include <memory>
#include <new>
#include <utility>

#include "component/loop/loop_call.h"
#include "foundation/util/ref_ptr.h"
#include "foundation/util/result.h"
#include "script/engine/interpreter_lock.h"

namespace vk2::markup {
namespace {

struct Posted {
  RefPtr<MWindowElement> keep;
  std::function<void()> body;
};

void RunPosted(void* context) {
  std::unique_ptr<Posted> posted(static_cast<Posted*>(context));
  if (posted->body) posted->body();
}

}  // namespace

bool OffWindowLoop(MWindowElement* window) {
  uint32_t flags = 0;
  return window && window->GetValue(kValueStateFlags, &flags, sizeof flags) == kErrWrongState;
}

bool PostToWindowLoop(MWindowElement* window, std::function<void()> body) {
  if (!window) return false;
  auto* posted = new (std::nothrow) Posted{RefPtr<MWindowElement>(window), std::move(body)};
  if (!posted) return false;
  if (window->PostTask(&RunPosted, posted) != kOk) {
    delete posted;
    return false;
  }
  return true;
}

bool RunOnWindowLoop(MWindowElement* window, const std::function<void()>& body) {
  if (!window) return false;
  const auto post = [window](void (*callback)(void*), void* context) {
    return window->PostTask(callback, context);
  };
  // The body runs at most while this call waits, so it may use what the caller holds; the
  // window stays referenced until the loop lets the call go.
  std::function<void()> locked = [&body, keep = RefPtr<MWindowElement>(window)] {
    InterpreterLockScope lock;
    body();
  };
  InterpreterUnlockScope unlocked;
  return CallOnLoop(post, std::move(locked)) == LoopCallResult::kRan;
}

}  // namespace vk2::markup
