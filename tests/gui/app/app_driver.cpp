// Starts the user interface module through the runtime as the program would: loads the
// runtime, creates the application object, launches it with the command line, runs it and
// shuts it down. Afterwards it prints the console's entries, one a line, to stdout, so that
// tests read what the start-up and shutdown logged. The exit code is Run's result, or 3 when
// the launch failed, or 4 without the runtime or the module.
//
// As the launcher does, it watches for SIGTERM from before Launch: a stop asked while the
// application still starts (a slow, loaded machine) ends it through Quit and Shutdown as one
// asked later does, never by the signal's default action.
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <thread>

#include "component/module/runtime_loader.h"
#include "foundation/containers/tarray.h"
#include "interfaces/gui/app.h"
#include "interfaces/gui/gui_application.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/console.h"

namespace {

// SIGTERM blocked in every thread and taken here: it asks the GUI layer's loop to quit (a quit
// asked before Run is kept until Run; one asked before the loop exists is asked again until it
// does). SIGUSR1 ends the watch.
class StopWatch {
 public:
  StopWatch() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGTERM);
    sigaddset(&signals_, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    thread_ = std::thread([this] {
      // A stop that comes before the loop exists is tried again until the loop takes it.
      bool pending = false;
      for (;;) {
        const timespec retry{0, 50'000'000};
        const int signal = sigtimedwait(&signals_, nullptr, &retry);
        if (signal == SIGUSR1) return;
        if (signal == SIGTERM) pending = true;
        if (pending) pending = !AskToQuit();
      }
    });
  }
  static bool AskToQuit() {
    vk2::RefPtr<vk2::MOmbrixApp> app =
        vk2::CreateRuntimeObject<vk2::MOmbrixApp>(vk2::kBrintClass, vk2::kIID_MOmbrixApp);
    return app && app->Quit(0) == 0;
  }
  ~StopWatch() {
    pthread_kill(thread_.native_handle(), SIGUSR1);
    thread_.join();
  }

 private:
  sigset_t signals_;
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace vk2;
  // Before the runtime starts a thread of its own: every thread inherits the blocked signal.
  std::optional<StopWatch> stop(std::in_place);
  if (!LoadRuntime()) return 4;
  int code = 4;
  {
    RefPtr<MGuiApplication> app =
        CreateRuntimeObject<MGuiApplication>(kGuiApplicationClass, kIID_MGuiApplication);
    if (app) {
      TArray<TString> tokens;
      for (int i = 0; i < argc; ++i)
        tokens.Append(WideFromNarrow(argv[i]));
      if (app->Launch(&tokens, 0, nullptr) == 0) {
        code = app->Run();
      } else {
        code = 3;
      }
      app->Shutdown();
    }
    RefPtr<MConsole> console = CreateRuntimeObject<MConsole>(kServiceClass, kIID_MConsole);
    uint32_t newest = 0;
    uint32_t count = 0;
    if (console && console->GetNewest(&newest, &count) >= 0) {
      for (uint32_t index = newest + 1 - count; index <= newest; ++index) {
        TString text;
        int32_t level = 0;
        if (console->GetEntry(&text, index, &level) < 0) continue;
        std::printf("%d %s\n", level, Utf8(text).c_str());
      }
    }
  }
  std::fflush(stdout);
  stop.reset();
  UnloadRuntime();
  return code;
}
