/*
 * Builds the console window around the runtime console. Setup creates the console and starts the
 * watcher, whose callback, like the filter's, only invalidates the window. The created
 * notification adds the entry and the scroll bar, attachment adds SetMinDisplayType to the
 * parent's script object, and destruction undoes both. Each paint lays out lines bottom up from
 * the scroll state, records in shown_ how many fit, and updates the bar, so keys, wheel and bar
 * scroll with the count from the last paint. alive_ is shared with commands run later from the
 * loop.
 */
#include "gui/console_window/console_window.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "component/module/runtime_loader.h"
#include "component/window/window_font.h"
#include "gui/app/gui_thread.h"
#include "gui/console_window/console_command.h"
#include "gui/console_window/console_lines.h"
#include "gui/console_window/console_script.h"
#include "interfaces/gui/controls.h"

namespace vk2::gui {
namespace {

// Every channel written, the source over what is there.
constexpr uint64_t kAllChannels = 0xF;
constexpr uint32_t kEntryFlags = 0x4005;
// Left-aligned and wrapped at the window's width.
constexpr uint32_t kLineFlags = 0;
// Messages one wheel step or arrow key scrolls.
constexpr int32_t kWheelMessages = 3;

}  // namespace

ConsoleWindow::ConsoleWindow(MUnknown* base)
    : ModuleWindow(base),
      // The logging thread only posts; the window repaints on its loop.
      watcher_([this] { Invalidate(nullptr); }),
      filter_([this] { Invalidate(nullptr); }),
      alive_(std::make_shared<ConsoleWindow*>(this)) {}

ConsoleWindow::~ConsoleWindow() {
  *alive_ = nullptr;
  watcher_.Stop();
}

void ConsoleWindow::Setup() {
  console_ = CreateRuntimeObject<MConsole>(kServiceClass, kIID_MConsole);
  watcher_.Watch(console_.Get());
}

bool ConsoleWindow::AttachPage(MInterfaceDefinition* definition, const TString& argument) {
  (void)argument;
  if (!definition) return false;
  RefPtr<MXmlNode> style = FindStyleElement(definition, u"VK2_ConsoleWindow");
  border_ = style ? ReadBorderOffset(definition, style.Get()) : RectI{};
  // The scroll bars' look the interface gives, as the playlist's falls back to.
  MXmlNode* barStyle = nullptr;
  if (definition->GetProperty(u"VK2_Scrollbar", &barStyle) == 0 && barStyle) {
    // Adopt takes over the reference held in barStyle; the temporary gives it up once LoadStyle
    // returns.
    bar_.LoadStyle(definition, RefPtr<MXmlNode>::Adopt(barStyle).Get());
  } else {
    bar_.LoadStyle(definition, nullptr);
  }
  return true;
}

MScriptObject* ConsoleWindow::ParentScript() {
  MWindowElement* parent = nullptr;
  if (GetValue(kValueParent, &parent, sizeof parent) != 0 || !parent) return nullptr;
  return QueryBorrowed<MScriptObject>(parent, kIID_MScriptObject);
}

void ConsoleWindow::MakeEntry() {
  MFont* font = markup::InheritedWindowFont(this);
  const int32_t h = markup::FontLineHeight(font);
  // A font with no line height, or an entry already made, leaves things as they are.
  if (h <= 0 || entry_) return;
  entry_ = AssembleOnBase<ConsoleEntry>(
      MakeControlBase(kIID_MEditBox), [this] { RunEntry(); },
      [this](int32_t key) { return ScrollKey(key); });
  if (!entry_) return;
  markup::SetWindowFont(entry_.Get(), font);
  // With a line height of 16, a is 24 and b is 6, so the entry's rectangle is {36, -30, -36, -6}.
  const int32_t a = (3 * h) >> 1;
  const int32_t b = (3 * h) >> 3;
  PlacementRecord placement;
  placement.parent = static_cast<MWindowElement*>(this);
  placement.rect = AnchoredRectI{{(3 * a) / 2, -(a + b), -(3 * a) / 2, -b}, {0, 1, 1, 1}};
  placement.flags = kEntryFlags;
  placement.mode = kPlaceModeTop;
  entry_->PostCommand(kCmdPlacement, 0, 0, reinterpret_cast<uintptr_t>(&placement), this, 0, 0);
}

void ConsoleWindow::RunEntry() {
  auto* edit = entry_ ? QueryBorrowed<MEditBox>(entry_->Outer(), kIID_MEditBox) : nullptr;
  if (!edit) return;
  TString typed;
  edit->GetText(&typed);
  // The entry is emptied at once, before the posted command runs.
  edit->SetText(u"");
  // The line may close or replace this window and its entry (an interface switched, the window
  // closed, the player quit): it runs from the loop once the entry's Enter has been handled,
  // holding what it runs with, and the window is touched afterwards only while it stands.
  auto run = [console = console_, context = RefPtr<MScriptObject>(ParentScript()), typed,
              alive = alive_] {
    RefPtr<MScriptEngine> engine =
        CreateRuntimeObject<MScriptEngine>(kMmlModuleClass, kIID_MScriptEngine);
    RunConsoleCommand(console.Get(), engine.Get(), context.Get(), typed);
    if (ConsoleWindow* window = *alive) {
      // What the command wrote is what the person wants to see.
      window->scroll_.FollowNewest();
      window->Repaint();
    }
  };
  // When posting fails, the command runs at once, inside this call.
  if (!PostToWindowLoop(static_cast<MWindowElement*>(this), run)) run();
}

bool ConsoleWindow::ScrollKey(int32_t key) {
  // A page keeps one message in view: with 10 shown, Page Up moves back 9.
  const int32_t page = std::max(1, shown_ - 1);
  switch (key) {
    case kKeyUp:
      ScrollBy(1);
      return true;
    case kKeyDown:
      ScrollBy(-1);
      return true;
    case kKeyPageUp:
      ScrollBy(page);
      return true;
    case kKeyPageDown:
      ScrollBy(-page);
      return true;
    default:
      return false;
  }
}

void ConsoleWindow::ScrollBy(int32_t messages) {
  scroll_.ScrollBy(console_.Get(), filter_.MinLevel(), messages, shown_);
  Repaint();
}

void ConsoleWindow::FollowScrollBar() {
  const bool shownBefore = bar_.Shown();
  if (bar_.Follow(this) && shownBefore != bar_.Shown()) Repaint();  // the lines' width changed
  const ScrollInfo info = scroll_.Info(console_.Get(), filter_.MinLevel(), shown_);
  // The bar is notified only when the total, the page or the position changed since it was last
  // told.
  if (info.total == barInfo_.total && info.page == barInfo_.page &&
      info.position == barInfo_.position)
    return;
  barInfo_ = info;
  if (MScrollBar* bar = bar_.Bar()) bar->Notify(kNotifyScrollChanged, 0);
}

int32_t ConsoleWindow::OnPaint(MCanvas* canvas, const PaintRecord* record) {
  watcher_.Repainting();
  MFont* font = markup::InheritedWindowFont(this);
  const int32_t h = markup::FontLineHeight(font);
  SizeI size;
  if (!canvas || !font || h <= 0 || GetValue(kValueSize, &size, sizeof size) != 0)
    return ModuleWindowCore::OnPaint(canvas, record);
  const int32_t width = size.width - (bar_.Shown() ? bar_.Width() : 0);
  const auto measure = [&](const TString& text) {
    return font->WrappedHeight(text.c_str(), -1, width, kLineFlags);
  };
  const int32_t level = filter_.MinLevel();
  // Two line heights are left at the bottom for the entry. While held, the layout starts at the
  // held message, or at the newest message before it that is still at the level.
  const std::vector<ConsoleLine> lines = LayOutConsoleLines(
      console_.Get(), level, size.height - 2 * h, measure,
      scroll_.Following() ? std::nullopt : scroll_.Bottom(console_.Get(), level));
  for (const ConsoleLine& line : lines) {
    font->DrawText(canvas, line.text.c_str(), -1, RectI{0, line.top, width, line.top + line.height},
                   kLineFlags, kAllChannels, line.color, 256);
  }
  // Never below 1, so an empty console still scrolls and pages by at least one message.
  shown_ = std::max<int32_t>(1, static_cast<int32_t>(lines.size()));
  FollowScrollBar();
  const int32_t below = ModuleWindowCore::OnPaint(canvas, record);
  // Reports drawing when any line was drawn or the base drew.
  return !lines.empty() || below > 0 ? 1 : 0;
}

int32_t ConsoleWindow::OnNotify(uint32_t code, uintptr_t argument) {
  switch (code) {
    case kNotifyCreated:
      // Its lines are drawn over the page behind it.
      AddWindowFlags(kWindowFlagComposite);
      MakeEntry();
      bar_.Attach(this, this);
      break;
    case kNotifyAttached:
      if (MScriptObject* parent = ParentScript()) {
        // The filter is the level target; the holder is kept only when the member was added, so
        // destruction removes the member from that same object.
        levelMethod_ = AddConsoleLevelMethod(parent, &filter_);
        if (levelMethod_) levelHolder_ = RefPtr<MScriptObject>(parent);
      }
      break;
    case kNotifyDestroyed:
      *alive_ = nullptr;
      watcher_.Stop();
      // The references are cleared only after removal, since RemoveConsoleLevelMethod compares the
      // standing member against levelMethod_.
      if (levelHolder_) RemoveConsoleLevelMethod(levelHolder_.Get(), levelMethod_.Get());
      levelHolder_ = nullptr;
      levelMethod_ = nullptr;
      entry_ = nullptr;
      bar_.Release();
      break;
    default:
      break;
  }
  return ModuleWindowCore::OnNotify(code, argument);
}

int32_t ConsoleWindow::OnQuery(uint32_t code, uintptr_t a, uintptr_t b, uintptr_t c) {
  switch (code) {
    case kQueryWheel:
      // b is read as a signed count, and each unit moves three messages; positive counts go back
      // to older ones.
      ScrollBy(static_cast<int32_t>(static_cast<intptr_t>(b)) * kWheelMessages);
      return 1;
    case kQueryScrollInfo: {
      auto* info = reinterpret_cast<ScrollInfo*>(a);
      if (!info) return 0;
      // Messages scroll up and down; nothing scrolls across.
      *info = b == 0 ? scroll_.Info(console_.Get(), filter_.MinLevel(), shown_) : ScrollInfo{};
      return 1;
    }
    case kQueryScrollTo:
      // Only vertical scrolling applies, so a request for any other direction is refused.
      if (b != 0) return 0;
      scroll_.ScrollTo(console_.Get(), filter_.MinLevel(), static_cast<int32_t>(a), shown_);
      Repaint();
      return 1;
    default:
      return ModuleWindowCore::OnQuery(code, a, b, c);
  }
}

}  // namespace vk2::gui
