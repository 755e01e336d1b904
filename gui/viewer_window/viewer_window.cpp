/*
 * Fills the viewer frame from two hooks. AttachPage reads the border offset the display leaves
 * around the page. The created notice marks the window as drawing no background and asks the GUI
 * main object to open the built-in viewer window, passing this window element as its last
 * argument.
 */
#include "gui/viewer_window/viewer_window.h"

#include "gui/viewer_window/viewer_content.h"
#include "interfaces/markup/window_definition.h"

namespace vk2::gui {

bool ViewerWindow::AttachPage(MInterfaceDefinition* definition, const TString& argument) {
  (void)argument;
  if (!definition) return false;
  RefPtr<MXmlNode> style = FindStyleElement(definition, kViewerStyleElement);
  // Without a style element the border is an empty rectangle, so the page fills the display.
  border_ = style ? ReadBorderOffset(definition, style.Get()) : RectI{};
  return true;
}

int32_t ViewerWindow::OnNotify(uint32_t code, uintptr_t argument) {
  if (code == kNotifyCreated) {
    // The viewer draws nothing itself: the built-in window covers it.
    AddWindowFlags(kWindowFlagNoBackground);
  }
  // The built-in window is opened at most once per window: a failed lookup or open leaves opened_
  // false, so a later created notice tries again.
  if (code == kNotifyCreated && guiMain_ && !opened_) {
    TString folder;
    guiMain_->GetExecutableFolder(&folder);
    PackageWindowRef builtIn;
    if (ViewerBuiltInWindow(folder, &builtIn)) {
      MUnknown* window = nullptr;
      guiMain_->OpenInterfaceWindow(
          &window, builtIn.path.c_str(), builtIn.document.c_str(), builtIn.window.c_str(),
          kWindowStyleVisible, reinterpret_cast<uintptr_t>(static_cast<MWindowElement*>(this)));
      if (window) {
        opened_ = true;
        window->Release();
      }
    }
  }
  return ModuleWindowCore::OnNotify(code, argument);
}

}  // namespace vk2::gui
