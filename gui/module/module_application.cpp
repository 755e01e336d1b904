/*
 * Holds the module's single GuiApplication and the runtime's GUI service in function-local
 * statics. CreateApplication makes them on the first attach, and DestroyApplication releases them
 * on the last detach. CreateApplicationObject is the factory of the application class: it hands
 * out the application's interface faces, its GUI main object, or a new visual control, each
 * carrying a reference for the caller.
 */
#include "gui/module/module_application.h"

#include <memory>

#include "component/module/runtime_loader.h"
#include "foundation/util/result.h"
#include "gui/app/app_visuals.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/gui_service.h"

namespace vk2::gui {
namespace {

std::unique_ptr<GuiApplication>& Application() {
  static std::unique_ptr<GuiApplication> application;
  return application;
}

// The runtime's GUI service, held while the module is attached.
RefPtr<MGuiService>& GuiService() {
  static RefPtr<MGuiService> service;
  return service;
}

}  // namespace

GuiApplication* TheApplication() {
  return Application().get();
}

bool CreateApplication() {
  // A refused attach leaves nothing made, so the service is asked for first.
  if (!GuiService())
    GuiService() = CreateRuntimeObject<MGuiService>(kServiceClass, kIID_MGuiService);
  if (!GuiService()) return false;
  // A repeated call keeps the existing object instead of replacing it.
  if (!Application()) Application() = std::make_unique<GuiApplication>();
  return true;
}

void DestroyApplication() {
  GuiService() = nullptr;
  // Its destructor shuts a launched application down.
  Application().reset();
}

int32_t CreateApplicationObject(const Guid& iid, void** out, MUnknown* outer) {
  if (!out) return kErrMissingArg;
  *out = nullptr;
  if (outer) return kErrNoInterface;
  GuiApplication* application = TheApplication();
  if (iid == kIID_MGuiApplication || iid == kIID_MAppWindowList) {
    if (!application) return kErrOutOfMemory;
    // The object is cast to the requested interface base before MUnknown, so the pointer handed
    // out is that interface's subobject and not merely the object's start.
    MUnknown* face = iid == kIID_MGuiApplication
                         ? static_cast<MUnknown*>(static_cast<MGuiApplication*>(application))
                         : static_cast<MUnknown*>(static_cast<MAppWindowList*>(application));
    face->AddRef();
    *out = face;
    return kOk;
  }
  // The GUI main object exists only while the application provides one; without it the call fails
  // and leaves out null.
  if (iid == kIID_MGuiMain) {
    GuiMainObject* main = application ? application->GuiMain() : nullptr;
    if (!main) return kErrOutOfMemory;
    main->AddRef();
    *out = static_cast<MGuiMain*>(main);
    return kOk;
  }
  if (iid == kIID_MVisualControl) {
    RefPtr<MVisualControl> control = MakeVisualControl();
    if (!control) return kErrOutOfMemory;
    *out = control.Detach();
    return kOk;
  }
  return kErrNoInterface;
}

}  // namespace vk2::gui
