// The viewer window: a frame that opens the built-in interface's visual viewer inside itself.
#pragma once

#include "gui/window_base/module_window.h"
#include "gui/window_base/style_element.h"
#include "interfaces/gui/gui_application.h"

namespace vk2::gui {

class ViewerWindow final : public ModuleWindow<ViewerWindow> {
 public:
  ViewerWindow(MUnknown* base, MGuiMain* guiMain) : ModuleWindow(base), guiMain_(guiMain) {}

  void Setup() {}
  // Whether the built-in window was opened (false: the viewer is an empty frame).
  bool Opened() const { return opened_; }

  // Shown by a display as its fill page, inside the border offset of "VK2_ViewerWindow".
  bool IsPage() const override { return true; }
  std::array<int32_t, 4> PageBorder() override {
    return {border_.left, border_.top, border_.right, border_.bottom};
  }
  // The style hook: the border offset; false without a definition.
  bool AttachPage(MInterfaceDefinition* definition, const TString& argument) override;
  int32_t OnNotify(uint32_t code, uintptr_t argument) override;

 private:
  RefPtr<MGuiMain> guiMain_;
  RectI border_;
  bool opened_ = false;
};

}  // namespace vk2::gui
