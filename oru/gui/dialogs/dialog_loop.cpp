#include "oru/gui/dialogs/dialog_loop.h"

#include <gtk/gtk.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "component/loop/loop_call.h"
#include "interfaces/gui/app.h"
#include "oru/gui/loop/app_object.h"
#include "platform/environment.h"

namespace vk2::brint {

namespace {

std::atomic<MOmbrixApp*> dialogApp{nullptr};

struct GtkStart {
  std::once_flag once;
  bool started = false;
  std::thread::id thread;
};

GtkStart& Start() {
  static GtkStart start;
  return start;
}

bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    auto value = GetEnv(name);
    if (value && !value->empty()) return true;
  }
  return false;
}

void PumpGtk(void*) {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

}  // namespace

void SetDialogApp(MOmbrixApp* app) {
  dialogApp.store(app);
}

namespace {
// The process's application unless another was given; its loop runs only once launched.
MOmbrixApp* DialogApp() {
  MOmbrixApp* app = dialogApp.load();
  return app ? app : &brint::AppObject::Instance();
}
}  // namespace

bool DialogWindowsAllowed() {
  if (GetEnv("VK2_NONINTERACTIVE") || !HasDisplay()) return false;
  GtkStart& start = Start();
  std::call_once(start.once, [&start] {
    start.thread = std::this_thread::get_id();
    // GTK would set the process's locale from the environment, and every "%g" written and
    // number read after the first dialog would then follow the user's decimal comma.
    gtk_disable_setlocale();
    start.started = gtk_init_check(nullptr, nullptr);
  });
  return start.started && start.thread == std::this_thread::get_id();
}

void RunOnDialogThread(const std::function<void()>& body) {
  MOmbrixApp* app = DialogApp();
  if (app->IsGuiThread()) {
    body();
    return;
  }
  const auto post = [app](void (*callback)(void*), void* context) {
    return app->PostToGuiThread(callback, context);
  };
  // Once the dialog shows, a person answers it, so only the wait for the loop to take it up has
  // a limit; a dialog given up is never shown and the caller keeps its defaults (cancelled).
  if (CallOnLoop(post, [&body] { body(); }) == LoopCallResult::kRefused) {
    body();  // no loop runs (not launched, or ended): nothing else shows windows now
  }
}

void RunModalUntil(const int32_t* done) {
  MOmbrixApp* app = DialogApp();
  if (app->IsGuiThread()) {
    LoopPump pump;
    pump.pump = &PumpGtk;
    app->PushPump(&pump);
    app->RunNested(done);
    app->PopPump();
    return;
  }
  while (!*done)
    g_main_context_iteration(nullptr, TRUE);
}

}  // namespace vk2::brint
