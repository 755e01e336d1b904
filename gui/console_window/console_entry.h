// The console's command entry: the GUI layer's edit box keeps the line and the caret; this
// wrapper draws them with the font the console hands it, tells the console of Enter, and hands
// it the keys that scroll its messages (Up, Down, Page Up, Page Down), which a line has no use
// for.
#pragma once

#include <functional>
#include <utility>

#include "gui/window_base/module_window.h"
#include "interfaces/gui/controls.h"

namespace vk2::gui {

class ConsoleEntry final : public ModuleWindow<ConsoleEntry> {
 public:
  // `scroll` takes a scrolling key and answers whether it used it.
  ConsoleEntry(MUnknown* base, std::function<void()> entered,
               std::function<bool(int32_t key)> scroll = {})
      : ModuleWindow(base), entered_(std::move(entered)), scroll_(std::move(scroll)) {}
  void Setup() {}

  int32_t OnPaint(MCanvas* canvas, const PaintRecord* record) override;
  int32_t OnNotify(uint32_t code, uintptr_t argument) override;
  int32_t OnQuery(uint32_t code, uintptr_t a, uintptr_t b, uintptr_t c) override;

 private:
  MEditBox* EditPart();

  std::function<void()> entered_;
  std::function<bool(int32_t key)> scroll_;
  bool focused_ = false;
};

}  // namespace vk2::gui
