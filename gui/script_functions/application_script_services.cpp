/*
 * Builds the script services of a GUI application from the runtime's defaults. Main object, status
 * list and players are filled in directly, the rest as lambdas that capture the application
 * pointer and look things up at each call. Window tasks go through onWindows, which runs them on
 * the GUI thread and answers false when the application has no window manager.
 */
#include "gui/script_functions/application_script_services.h"

#include "gui/app/gui_application_object.h"
#include "gui/app/gui_thread.h"

namespace vk2::gui {

GuiScriptServices ApplicationScriptServices(GuiApplication* app) {
  GuiScriptServices services = RuntimeGuiScriptServices();
  services.main = app->GuiMain();
  // A missing main object leaves the status list null.
  services.status = app->GuiMain() ? app->GuiMain()->Status() : nullptr;
  services.players = app->Bridge();
  // Looked up on each call; null while there is no bridge.
  services.core = [app]() -> MCore* { return app->Bridge() ? app->Bridge()->Core() : nullptr; };
  services.exit = [app] {
    // Windows are closed before quitting; without a manager the quit still happens.
    if (WindowManager* windows = app->Windows()) windows->CloseAllWindows();
    app->QuitApplication(0);
  };
  services.setLanguages = [app](const TArray<TString>& languages) {
    return app->SetLanguages(languages);
  };
  services.textDomain = [app] { return RefPtr<MTextDomain>(app->TextDomain()); };
  services.interfaces = [app] { return app->Interfaces(); };
  // Scripts run on the loop thread or the scripting thread; windows are touched on the loop.
  const auto onWindows = [app](const std::function<bool(WindowManager&)>& task) {
    WindowManager* windows = app->Windows();
    if (!windows) return false;
    bool done = false;
    // done is read after RunOnGuiThread returns, so the task's answer counts only if it has run by
    // then.
    RunOnGuiThread(app->GuiApp(), [&] { done = task(*windows); });
    return done;
  };
  // Answers true whenever a window manager exists, false otherwise.
  services.setDefaultInterface = [onWindows](const InterfaceRecord& record) {
    return onWindows([&](WindowManager& windows) {
      windows.SetDefaultInterface(record);
      return true;
    });
  };
  // The answer of the reload is dropped.
  services.reloadWindows = [onWindows] {
    onWindows([](WindowManager& windows) {
      windows.ReopenWindows();
      return true;
    });
  };
  services.openWindow = [onWindows](const TString& name) {
    return onWindows(
        [&](WindowManager& windows) { return windows.OpenWindow(name, nullptr, nullptr); });
  };
  services.openRemoteWindow = [onWindows](const InterfaceRecord& record, const TString& name) {
    return onWindows([&](WindowManager& windows) {
      return windows.OpenRemoteWindow(record, name, nullptr, nullptr);
    });
  };
  services.createWindow = [onWindows](const WindowRequest& request) {
    return onWindows([&](WindowManager& windows) {
      return windows.CreateWindowOf(request.record, request.definition, request.classId,
                                    request.name, request.typeName, nullptr);
    });
  };
  return services;
}

}  // namespace vk2::gui
