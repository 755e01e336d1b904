/*
 * Wraps the markup engine's scroll bar and its style object for a window that scrolls. The
 * expected order is LoadStyle, then Attach, which docks the bar hidden at the parent's right edge,
 * then Follow whenever the target's contents may have changed. `shown_` remembers the last
 * visibility that was posted, so Follow posts a command only when it flips. After Release every
 * method finds null objects and does nothing.
 */
#include "gui/window_base/docked_scroll_bar.h"

#include "component/module/runtime_loader.h"
#include "interfaces/ids.h"

namespace vk2::gui {
namespace {

// Docked at the right: keeps its place when the parent resizes, takes no keyboard focus.
constexpr uint32_t kDockFlags = kPlaceVisible | kPlaceClipToParent | kPlaceNoFocus;
// Used when there is no style object or it reports a thickness of zero or less.
constexpr int32_t kFallbackWidth = 10;

}  // namespace

DockedScrollBar::DockedScrollBar()
    : bar_(CreateRuntimeObject<MScrollBar>(kMmlModuleClass, kScrollBarClass)),
      style_(CreateRuntimeObject<MScrollBarStyle>(kMmlModuleClass, kScrollBarStyleClass)) {}

DockedScrollBar::~DockedScrollBar() = default;

// A style thickness of 0 gives 10; a thickness of 14 gives 14.
int32_t DockedScrollBar::Width() {
  const int32_t width = style_ ? style_->Thickness() : 0;
  return width > 0 ? width : kFallbackWidth;
}

void DockedScrollBar::LoadStyle(MInterfaceDefinition* iface, MXmlNode* element) {
  if (style_ && element) style_->Load(iface, element);
  if (bar_) bar_->ApplyStyle(iface, style_.Get());
}

// Left, right and bottom are aligned to the parent's far edge (1.0), and the left edge is moved
// Width pixels back. With a 14-pixel style the bar therefore covers the last 14 pixels of the
// parent and runs down to its bottom. The show command with argument 0 hides it, and `shown_` is
// cleared to match, so the first Follow that wants the bar will show it.
void DockedScrollBar::Attach(MWindowElement* parent, MWindowElement* target) {
  if (!bar_ || !parent) return;
  PropertyValue destination;
  destination.type = kPropertyObject;
  destination.object = target;
  bar_->SetProperty(kPropScrollDest, kPropertyObject, &destination);
  PlacementRecord dock;
  dock.parent = parent;
  dock.rect.offset.left = -Width();
  dock.rect.alignment.left = dock.rect.alignment.right = dock.rect.alignment.bottom = 1.0;
  dock.flags = kDockFlags;
  dock.mode = kPlaceModeChild;
  bar_->PostCommand(kCmdPlacement, 0, 0, reinterpret_cast<uintptr_t>(&dock), nullptr, 0, 0);
  bar_->PostCommand(kCmdShow, 0, 0, 0, nullptr, 0, 0);
  shown_ = false;
}

// For example, page 20 of total 50 shows the bar, and page 50 of total 50 hides it. A failed query
// changes nothing and returns false.
bool DockedScrollBar::Follow(MWindowElement* target) {
  if (!bar_ || !target) return false;
  ScrollInfo info;
  if (!target->Query(kQueryScrollInfo, reinterpret_cast<uintptr_t>(&info), 0, 0)) return false;
  const bool wanted = info.page < info.total;
  if (wanted == shown_) return false;
  shown_ = wanted;
  bar_->PostCommand(kCmdShow, 0, 0, wanted ? 1 : 0, nullptr, 0, 0);
  return true;
}

// Width still answers 10 after this, because the style is gone.
void DockedScrollBar::Release() {
  bar_ = nullptr;
  style_ = nullptr;
  shown_ = false;
}

}  // namespace vk2::gui
