#include "gui/app/gui_thread.h"

#include <memory>
#include <utility>

#include "component/loop/loop_call.h"

namespace vk2::gui {

bool RunOnGuiThread(MOmbrixApp* app, const std::function<void()>& task) {
  if (!app || app->IsGuiThread()) {
    task();
    return true;
  }
  const auto post = [app](void (*callback)(void*), void* context) {
    return app->PostToGuiThread(callback, context);
  };
  // The task runs at most while this call waits, so it may use what the caller holds.
  switch (CallOnLoop(post, [&task] { task(); })) {
    case LoopCallResult::kRan:
      return true;
    case LoopCallResult::kRefused:
      task();  // no loop serves: nothing else touches the windows now
      return true;
    case LoopCallResult::kGivenUp:
      break;
  }
  return false;
}

namespace {

void RunPosted(void* context) {
  std::unique_ptr<std::function<void()>> posted(static_cast<std::function<void()>*>(context));
  (*posted)();
}

}  // namespace

void PostToGuiThread(MOmbrixApp* app, std::function<void()> task) {
  if (!app) return;
  auto* held = new std::function<void()>(std::move(task));
  if (app->PostToGuiThread(&RunPosted, held) < 0) delete held;
}

bool PostToWindowLoop(MWindowElement* window, std::function<void()> task) {
  if (!window) return false;
  auto* held = new std::function<void()>(std::move(task));
  if (window->PostTask(&RunPosted, held) == 0) return true;
  delete held;
  return false;
}

}  // namespace vk2::gui
