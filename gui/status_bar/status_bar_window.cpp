/*
 * Implements the status bar window. Setup joins the GUI main object's listener list, and the
 * window joins its top-level window's list once attached. Each record is fed to the status line
 * under tickMutex_. The window follows the media core's notification thread only while the line's
 * level is non-zero, so FollowTicksLocked runs under that lock after every change to the line.
 * LoadStyle swaps the style and font in together under styleMutex_, and painting copies them out
 * before drawing the line's shown message.
 */
#include "gui/status_bar/status_bar_window.h"

#include "component/module/runtime_loader.h"
#include "component/object/query.h"
#include "component/window/window_font.h"
#include "gui/window_base/style_element.h"
#include "interfaces/gui/gui_application.h"
#include "interfaces/ids.h"
#include "interfaces/markup/interface_definition.h"

namespace vk2::gui {

StatusBarWindow::StatusBarWindow(MUnknown* base, Clock& clock)
    : ModuleWindow(base), line_(clock, [this] { Repaint(); }) {}

StatusBarWindow::~StatusBarWindow() {
  // Each list is left here, before the members such as line_ and the mutexes are destroyed, which
  // happens only after this body.
  if (mainList_) mainList_->AddRemoveListener(this, 0);
  if (windowList_) windowList_->AddRemoveListener(this, 0);
  // Returns only after a tick in progress on this listener.
  if (ticks_) ticks_->AddRemoveListener(this, 0);
}

void StatusBarWindow::Setup() {
  // The GUI main object answers its listener list among its interfaces.
  if (RefPtr<MGuiMain> main = CreateRuntimeObject<MGuiMain>(kGuiApplicationClass, kIID_MGuiMain))
    mainList_ = RefPtr<MListenerList>(QueryBorrowed<MListenerList>(main.Get(), kIID_MListenerList));
  // When the query finds no list, mainList_ stays null and the bar hears only its own window's
  // records.
  if (mainList_) mainList_->AddRemoveListener(this, 1);
  ticks_ = CreateRuntimeObject<MNotificationThread>(kMediaCoreClass, kIID_MNotificationThread);
  // The same lock as OnStatus and OnTick, so a record arriving on another thread during Setup
  // cannot race ticking_.
  std::lock_guard lock(tickMutex_);
  FollowTicksLocked();
}

void StatusBarWindow::FollowTicksLocked() {
  const bool wanted = line_.Level() != 0;
  // If the line's level changes from 0 to non-zero while ticking_ is false, the window joins the
  // tick list; when a tick brings the level back to 0, the next call leaves it. Equal states
  // return at once, so the window never joins twice.
  if (!ticks_ || wanted == ticking_) return;
  // Leaving from inside a tick does not wait for that tick.
  ticks_->AddRemoveListener(this, wanted ? 1 : 0);
  ticking_ = wanted;
}

void StatusBarWindow::OnTick() {
  std::lock_guard lock(tickMutex_);
  line_.Tick();
  // The tick may have lowered the line, so following again here lets the ticks stop as soon as the
  // resting line is back.
  FollowTicksLocked();
}

void StatusBarWindow::LoadStyle(MWindowDefinition* markup, MInterfaceDefinition* iface) {
  StatusBarStyle style;
  RefPtr<MFont> font;
  MXmlNode* element = markup ? markup->GetPropertyElement() : nullptr;
  // Without a definition, or with an element that has no attributes, a default style and a null
  // font are stored, and painting then uses the window's font.
  if (markup && element && element->GetAttributeCount() > 0) {
    MImageStyleDrawing* image = nullptr;
    if (markup->FindImageStyle(u"progress_fill", &image) == 0 && image)
      style.progressFill = RefPtr<MImageStyleDrawing>::Adopt(image);
    // Cleared so that a failed second lookup cannot leave the first image's pointer to be adopted
    // again.
    image = nullptr;
    if (markup->FindImageStyle(u"progress_empty", &image) == 0 && image)
      style.progressEmpty = RefPtr<MImageStyleDrawing>::Adopt(image);
    ReadRectAttribute(iface, element, u"rect_status_offset", &style.statusOffset);
    ReadRectAttribute(iface, element, u"rect_progress_offset", &style.progressOffset);
    ReadColorAttribute(iface, element, u"font_color", &style.colour);
    ReadJustificationAttribute(iface, element, u"font_justification", &style.justification);
    font = ReadFontAttribute(iface, element, u"font_style");
  }
  // The whole style is built before the lock is taken, so a paint on another thread sees either
  // the old style or the new one.
  std::lock_guard lock(styleMutex_);
  style_ = std::move(style);
  font_ = std::move(font);
}

StatusBarStyle StatusBarWindow::Style() {
  std::lock_guard lock(styleMutex_);
  // A copy, so later LoadStyle calls do not change what the caller holds.
  return style_;
}

void StatusBarWindow::OnStatus(const StatusRecord& record, bool quiet) {
  (void)quiet;
  std::lock_guard lock(tickMutex_);
  line_.OnStatus(record);
  FollowTicksLocked();
}

RefPtr<MListenerList> StatusBarWindow::TopLevelList() {
  MWindowElement* top = this;
  for (;;) {
    MWindowElement* parent = nullptr;
    // Climbs until GetValue fails or gives no parent; a window that has no parent is its own top,
    // and for it the method returns null.
    if (top->GetValue(kValueParent, &parent, sizeof parent) != 0 || !parent) break;
    top = parent;
  }
  if (top == this) return nullptr;
  return RefPtr<MListenerList>(QueryBorrowed<MListenerList>(top, kIID_MListenerList));
}

int32_t StatusBarWindow::OnPaint(MCanvas* canvas, const PaintRecord* record) {
  SizeI size;
  GetValue(kValueSize, &size, sizeof size);
  RefPtr<MFont> font;
  {
    std::lock_guard lock(styleMutex_);
    font = font_;
  }
  // The style's font, else the window's or its nearest ancestor's.
  if (!font) font = RefPtr<MFont>(markup::InheritedWindowFont(this));
  const bool drew =
      DrawStatus(canvas, RectI{0, 0, size.width, size.height}, line_.Shown(), Style(), font.Get());
  // Reports a paint when either the base class or DrawStatus drew.
  return (ModuleWindowCore::OnPaint(canvas, record) != 0 || drew) ? 1 : 0;
}

int32_t StatusBarWindow::OnNotify(uint32_t code, uintptr_t argument) {
  // The top-level list can be found only once the window has parents; the null check keeps a
  // repeated attach notice from joining twice.
  if (code == kNotifyAttached && !windowList_) {
    windowList_ = TopLevelList();
    if (windowList_) windowList_->AddRemoveListener(this, 1);
  } else if (code == kNotifyDestroyed && windowList_) {
    windowList_->AddRemoveListener(this, 0);
    windowList_ = nullptr;
  }
  return ModuleWindowCore::OnNotify(code, argument);
}

}  // namespace vk2::gui
