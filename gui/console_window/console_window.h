// The console window: console messages coloured by severity above a one-line command entry whose
// lines run as scripts in the context of the interface window around it. It shows the newest
// messages until scrolled back (wheel, the entry's Up, Down, Page Up and Page Down keys, the
// scroll bar at its right edge); a command run shows the newest again.
#pragma once

#include <memory>

#include "gui/console_window/console_entry.h"
#include "gui/console_window/console_filter.h"
#include "gui/console_window/console_scroll.h"
#include "gui/console_window/console_watcher.h"
#include "gui/window_base/docked_scroll_bar.h"
#include "gui/window_base/module_window.h"
#include "gui/window_base/style_element.h"
#include "interfaces/runtime/console.h"
#include "interfaces/script/script_engine.h"

namespace vk2::gui {

class ConsoleWindow final : public ModuleWindow<ConsoleWindow> {
 public:
  explicit ConsoleWindow(MUnknown* base);
  ~ConsoleWindow() override;

  // Starts listening to the runtime's console.
  void Setup();
  ConsoleFilter& Filter() { return filter_; }

  // Shown by a display as its fill page, inside the border offset of "VK2_ConsoleWindow".
  bool IsPage() const override { return true; }
  std::array<int32_t, 4> PageBorder() override {
    return {border_.left, border_.top, border_.right, border_.bottom};
  }
  // The style hook: the border offset; false without a definition.
  bool AttachPage(MInterfaceDefinition* definition, const TString& argument) override;
  int32_t OnPaint(MCanvas* canvas, const PaintRecord* record) override;
  int32_t OnNotify(uint32_t code, uintptr_t argument) override;
  int32_t OnQuery(uint32_t code, uintptr_t a, uintptr_t b, uintptr_t c) override;

 private:
  void MakeEntry();
  void RunEntry();
  bool ScrollKey(int32_t key);
  void ScrollBy(int32_t messages);
  // After a paint: the bar shown while there is more than fits, its thumb where the lines are.
  void FollowScrollBar();
  MScriptObject* ParentScript();

  RefPtr<MConsole> console_;
  ConsoleWatcher watcher_;
  ConsoleFilter filter_;
  RefPtr<ConsoleEntry> entry_;
  RefPtr<MScriptObject> levelHolder_;  // the script object SetMinDisplayType was added to
  RefPtr<MScriptObject> levelMethod_;  // the member added there
  RectI border_;
  ConsoleScroll scroll_;
  int32_t shown_ = 1;  // messages the last paint showed
  DockedScrollBar bar_;
  ScrollInfo barInfo_;  // what the bar was last told
  // This window until it is destroyed, then null: for the lines run from the loop.
  std::shared_ptr<ConsoleWindow*> alive_;
};

}  // namespace vk2::gui
