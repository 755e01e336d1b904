#include "launcher/launcher_main.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "component/module/runtime_loader.h"
#include "interfaces/gui/app.h"
#include "interfaces/gui/gui_application.h"
#include "interfaces/ids.h"
#include "launcher/command_line.h"
#include "launcher/gui_thread.h"
#include "launcher/hand_over.h"
#include "launcher/launcher_window.h"
#include "launcher/message_box.h"
#include "launcher/player_link.h"
#include "launcher/termination.h"
#include "launcher/usage.h"
#include "platform/instance/dde_service.h"
#include "platform/instance/message_window.h"
#include "platform/instance/named_mutex.h"

namespace vk2::launcher {
namespace {

constexpr char kMutexName[] = "TarnWickPlusPlus";
// Requests still in flight when Run returns get this long to finish on the loop.
constexpr uint32_t kFinishRequestsMs = 10'000;

// The hidden window and the DDE service of a running instance, answering on the GUI thread.
class InstanceEndpoints {
 public:
  // The window's socket is bound before Launch, so that a start that comes while the player is
  // still starting connects and waits instead of being lost; it is answered from Serve on.
  // When another full instance answers there already (two starts without arguments), this one
  // runs without a window, as a failed window creation leaves it.
  void BindWindow() { window_ = instance::MessageWindow::Create(kWindowClass, kWindowTitle); }

  // Each request is posted to the GUI thread and answered when it has run there, so that one
  // which takes long (a dialog it opens) holds up no other. One that never runs (the run
  // ended first) is closed unanswered, which tells its sender that nothing ran.
  void Serve(GuiThread* gui) {
    if (window_) {
      window_->ServeDeferred([gui](const instance::WindowMessage& message, instance::Reply reply) {
        // The message's bytes are copied: the work outlives this call.
        auto work = [number = message.message, wParam = message.wParam, lParam = message.lParam,
                     data = std::string(message.data)] {
          return LauncherWindowProcedure({number, wParam, lParam, data});
        };
        gui->Post(std::move(work), [reply](std::optional<int64_t> result) { reply(result); });
      });
    }
    dde_ = instance::DdeService::Register(kDdeServiceName);
    if (dde_) {
      dde_->ServeDeferred([gui](const instance::DdeCall& call, instance::Reply reply) {
        auto work = [type = call.type, service = std::string(call.service),
                     topic = std::string(call.topic), data = std::string(call.data)] {
          return LauncherDdeCallback({type, service, topic, data});
        };
        gui->Post(std::move(work), [reply](std::optional<int64_t> result) { reply(result); });
      });
    }
  }

  void Close() {
    if (dde_) dde_->Close();
    if (window_) window_->Close();
    dde_.reset();
    window_.reset();
  }

 private:
  std::unique_ptr<instance::MessageWindow> window_;
  std::unique_ptr<instance::DdeService> dde_;
};

// Launch, Run and Shutdown of the object created; the endpoints answer while it runs.
void RunApplication(MGuiApplication* app, const TArray<TString>& tokens) {
  GuiThread gui(CreateRuntimeObject<MOmbrixApp>(kBrintClass, kIID_MOmbrixApp));
  // Watched from before Launch, so that a signal that comes while the player starts still
  // ends it through Shutdown (the loop keeps a quit asked before Run).
  TerminationWatch termination;
  termination.Start([&gui] { return gui.App() && gui.App()->Quit(0) == 0; });
  InstanceEndpoints endpoints;
  endpoints.BindWindow();
  if (app->Launch(&tokens, 0, nullptr) < 0) {
    termination.Stop();
    endpoints.Close();
    return;
  }
  endpoints.Serve(&gui);
  app->Run();
  termination.Stop();
  // No request may reach the application once it shuts down: those posted get a while to run
  // and be answered, the rest are closed unanswered.
  gui.Finish(kFinishRequestsMs);
  endpoints.Close();
  app->Shutdown();
}

// The program's exit status: 1 when the user interface could not even be created.
int RunFullInstance(int argc, const char* const* argv) {
  const TArray<TString> tokens = BuildTokens(argc, argv);
  if (!LoadRuntime()) {
    ShowMessageBox("Error! Unable to load ORU.", "Fatal Velkora 2 Preload Error");
    return 0;
  }
  const bool server = IsServerStart(tokens);
  // The media core's server face has the application's three operations in the same slots.
  RefPtr<MGuiApplication> app =
      server ? CreateRuntimeObject<MGuiApplication>(kMediaCoreClass, kIID_MCoreServer)
             : CreateRuntimeObject<MGuiApplication>(kGuiApplicationClass, kIID_MGuiApplication);
  if (app) RunApplication(app.Get(), tokens);
  // The server face is not served, which a start with -s meets by design; the user interface
  // missing is a failure (its modules could not be registered or loaded), and says so.
  const bool failed = !app && !server;
  if (failed) {
    std::fprintf(stderr,
                 "velkora2: the player's user interface could not be created (its modules "
                 "could not be registered or loaded); nothing was started.\n");
  }
  app = nullptr;
  UnloadRuntime();
  return failed ? 1 : 0;
}

// The list a later start hands over, its file names made absolute against this start's folder.
std::string HandOverList(int argc, const char* const* argv) {
  std::string folder;
  if (char* here = ::getcwd(nullptr, 0)) {
    folder = here;
    std::free(here);
  }
  const std::vector<std::string> arguments = FileArgumentsMadeAbsolute(argc, argv, folder);
  std::vector<const char*> list{argv[0]};
  for (const std::string& argument : arguments)
    list.push_back(argument.c_str());
  return EncodeArgumentList(static_cast<int>(list.size()), list.data());
}

}  // namespace

int LauncherMain(int argc, const char* const* argv) {
  if (AsksForUsage(argc, argv)) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  instance::NamedMutex mutex(kMutexName);
  // Without a private runtime folder (refused, with a note) no instance could be reached.
  if (argc > 1 && mutex.HeldElsewhere()) {
    switch (HandOver(HandOverList(argc, argv))) {
      case HandOverResult::kDelivered:
        return 0;
      case HandOverResult::kUnanswered:
        std::fprintf(stderr,
                     "velkora2: the running player has not answered yet; it will carry out the "
                     "command once it can.\n");
        return 0;
      case HandOverResult::kTooLong:
        std::fprintf(stderr,
                     "velkora2: the command line is too long to hand over (more than %u "
                     "bytes); nothing was done.\n",
                     instance::kMaxRequestBytes);
        return 1;
      case HandOverResult::kBusy:
        // A second player would fight the busy one over the same files and sockets.
        ReportBusyPlayer("velkora2", "window");
        return 1;
      case HandOverResult::kNoInstance:
        // The holder may have ended meanwhile: then this start is the player. While it still
        // holds the lock, a second player would fight it over the same files and sockets.
        if (mutex.TryAgain()) break;
        std::fprintf(stderr, "velkora2: the running player did not answer; nothing was done.\n");
        return 1;
    }
  }
  const int status = RunFullInstance(argc, argv);
  mutex.Release();
  return status;
}

}  // namespace vk2::launcher
