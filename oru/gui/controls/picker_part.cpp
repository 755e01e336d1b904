/*
 * A drop-down picker: a button part that owns an item list and a current index and, while open, a
 * popup host whose root PickerMenuPart draws the items and takes choices. Item changes arrive
 * through the observer set in the constructor and keep the current index and the menu highlight in
 * range. OpenMenu creates the popup, places it and registers it with the loop, so a press outside
 * closes it. CloseMenu detaches the menu before closing the popup. Choose closes the menu, sets
 * the current item and notifies the outer element.
 */
#include "oru/gui/controls/picker_part.h"

#include <algorithm>
#include <new>

#include "component/object/query.h"
#include "foundation/util/result.h"
#include "oru/gui/controls/item_rows.h"
#include "oru/gui/host/drop_down_place.h"
#include "oru/gui/loop/gui_loop.h"

namespace vk2::brint {

PickerPart::PickerPart(MUnknown* outer)
    : WindowPartOf(outer), button_(*this), items_(ItemListObject::Make()) {
  items_->SetObserver([this](const ItemListChange& change) { OnItemsChanged(change); });
}

PickerPart::~PickerPart() {
  // Cleared before anything else so that a list outliving the picker never calls into it.
  items_->SetObserver(nullptr);
  CloseMenu();
}

int32_t PickerPart::Create(MUnknown* outer, const Guid& iid, void** out) {
  if (!out) return kErrMissingArg;
  *out = nullptr;
  auto* part = new (std::nothrow) PickerPart(outer);
  if (!part) return kErrOutOfMemory;
  return part->HandOut(iid, out);
}

RefPtr<MPicker> PickerPart::Face() {
  // Prefers the outer object's MPicker, so calls such as PaintMenuBackground reach a wrapper's
  // implementation when it offers one.
  if (RefPtr<MPicker> face = vk2::Query<MPicker>(Outer(), kIID_MPicker)) return face;
  return RefPtr<MPicker>(this);
}

void PickerPart::OnItemsChanged(const ItemListChange& change) {
  // The current item stays with its item; a removed current item leaves none.
  if (change.kind == ItemListChange::Kind::kInserted && current_ >= change.index) {
    current_ += change.count;
  } else if (change.kind == ItemListChange::Kind::kRemoved && current_ >= change.index) {
    // For example, current 5 with 3 items removed at 2 becomes 2, while current 3 falls inside the
    // span and becomes -1.
    current_ = current_ < change.index + change.count ? -1 : current_ - change.count;
  }
  if (menu_) {
    // Clamped to the last row. An emptied list leaves -1.
    menu_->SetHighlight(std::min(menu_->Highlight(), items_->Count() - 1));
    menu_->Repaint();
  }
  Repaint();
}

int32_t PickerPart::GetItems(MItemList** out) {
  if (!out) return kErrMissingArg;
  // The caller receives its own reference.
  items_->AddRef();
  *out = items_.Get();
  return 0;
}

int32_t PickerPart::ItemsChanged() {
  // Caller-made changes may have shortened the list, so a current index past the end becomes none.
  if (current_ >= items_->Count()) current_ = -1;
  Repaint();
  if (menu_) menu_->Repaint();
  return 0;
}

int32_t PickerPart::SetCurrent(int32_t index) {
  // -1 is allowed and means no item is shown.
  if (index < -1 || index >= items_->Count()) return kErrOutOfRange;
  if (index != current_) {
    current_ = index;
    Repaint();
  }
  return 0;
}

void PickerPart::Choose(int32_t index) {
  if (index < 0 || index >= items_->Count()) return;
  // Holds the outer element across CloseMenu and the notice, so it stays valid through both.
  RefPtr<MWindowElement> keep(Outer());
  CloseMenu();
  SetCurrent(index);
  keep->Notify(kNotifyItemChosen, static_cast<uintptr_t>(index));
}

int32_t PickerPart::OpenMenu() {
  // Already open counts as success.
  if (popup_) return 0;
  HostWindowObject* host = Host();
  GuiLoop* loop = Loop();
  if (!host || !loop || items_->Count() == 0) return kErrWrongState;
  RefPtr<HostWindowObject> popup;
  const int32_t r = HostWindowObject::CreatePopup(loop, &popup);
  if (r != 0) return r;
  RefPtr<PickerMenuPart> menu = PickerMenuPart::Make(this);
  popup->SetRoot(menu.Get());
  // Right under the picker (above it when there is no room below), as wide as it, one row per
  // item, on the display; from where the window really is.
  RectI own = RectInHost();
  const RectI shown = host->ShownRect();
  own.Offset(shown.left, shown.top);
  // One row per item. For example, 5 items at the default 18 pixels give a height of 90.
  const SizeI size{own.Width(), RowHeightOf(items_.Get()) * items_->Count()};
  const RectI display = ScreenAround(PointI{own.left, own.top}, loop->Backend().Monitors());
  // If no display surrounds the picker, the list goes straight under it, unadjusted.
  const PointI at = display.Empty() ? PointI{own.left, own.bottom}
                                    : PlaceDropDown(own, size, DropDownOpening::kUnder, display);
  const RectI rect{at.x, at.y, at.x + size.width, at.y + size.height};
  popup->SetScreenRect(&rect);
  popup->SetAlwaysOnTop(1);
  popup->Show(1);
  // The highlight starts on the current item, or none.
  menu->SetHighlight(current_);
  popup_ = popup;
  menu_ = menu.Get();
  loop->AddPopup(popup.Get(), [this] {
    CloseMenu();
    // A press on the picker itself closed the list; its click must not open it again.
    justDismissed_ = true;
    // The zero-delay timer clears the flag on a later loop turn, so only a press in the same turn
    // (OnQuery's left-down) turns it into reopenBlocked_.
    StartTimer(0, [this] { justDismissed_ = false; });
  });
  return 0;
}

int32_t PickerPart::CloseMenu() {
  if (!popup_) return 0;
  // Clearing popup_ first makes a nested CloseMenu return at once.
  RefPtr<HostWindowObject> popup = std::move(popup_);
  // The popup host still holds the menu part, so it must stop calling back into this picker.
  if (menu_) menu_->Forget();
  menu_ = nullptr;
  if (GuiLoop* loop = Loop()) loop->RemovePopup(popup.Get());
  popup->Close();
  return 0;
}

MWindowElement* PickerPart::MenuWindow() {
  return menu_ ? menu_->Self() : nullptr;
}

// Draws nothing here; a wrapper's MPicker, reached through Face(), can paint the background.
int32_t PickerPart::PaintMenuBackground(MWindowElement*, MCanvas*, uintptr_t) {
  return 0;
}

bool PickerPart::OnPaint(MCanvas* canvas, const PaintRecord& record) {
  (void)record;
  // ItemAt gives null for -1 or an out-of-range index, so no current item draws nothing.
  MListItem* item = items_->ItemAt(current_);
  if (!item) return false;
  const SizeI size = Size();
  const RectI rect{0, 0, size.width, size.height};
  item->DrawItem(canvas, &rect, kItemCurrent | (IsEnabled() ? 0 : kItemDisabled), 0);
  return true;
}

int32_t PickerPart::OnHitCode(PointI point) {
  const int32_t code = WindowPart::OnHitCode(point);
  // Any hit also asks for input focus, so a click lets the picker take keys.
  return code == kHitNone ? code : code | kHitInputFocus;
}

void PickerPart::OnNotify(uint32_t code, uintptr_t argument) {
  // The button behaviour sees every notice before the picker acts on it.
  button_.OnNotify(code, argument);
  switch (code) {
    case kNotifyClick:
      if (popup_) {
        CloseMenu();
      } else if (!reopenBlocked_) {
        OpenMenu();
      }
      // The block applies to one click only.
      reopenBlocked_ = false;
      break;
    case kNotifyHidden:
    case kNotifyDisabled:
    case kNotifyDestroyed:
      CloseMenu();
      break;
    default:
      break;
  }
}

bool PickerPart::Key(const KeyEvent& key) {
  const int32_t count = items_->Count();
  if (menu_) {
    const int32_t at = menu_->Highlight();
    switch (key.key) {
      case kKeyUp:
        // Wraps around: from the first row, or from no highlight, Up goes to the last row.
        menu_->SetHighlight(at <= 0 ? count - 1 : at - 1);
        return true;
      case kKeyDown:
        // From the last row, or from no highlight, Down goes to the first row.
        menu_->SetHighlight(at < 0 || at >= count - 1 ? 0 : at + 1);
        return true;
      case kKeyEnter:
        if (at >= 0) {
          Choose(at);
        } else {
          CloseMenu();
        }
        return true;
      case kKeyEscape:
        CloseMenu();
        return true;
      default:
        return false;
    }
  }
  switch (key.key) {
    case kKeyUp:
    case kKeyDown: {
      // An empty list still consumes the key.
      if (count == 0) return true;
      const int32_t step = key.key == kKeyUp ? -1 : 1;
      // With no current item, either arrow chooses the first item. At either end the target equals
      // current, so no choice or notice is sent.
      const int32_t target = current_ < 0 ? 0 : std::clamp(current_ + step, 0, count - 1);
      if (target != current_) Choose(target);
      return true;
    }
    case kKeyEnter:
    case ' ':
      OpenMenu();
      return true;
    default:
      return false;
  }
}

int32_t PickerPart::OnQuery(uint32_t code, uintptr_t a, uintptr_t b, uintptr_t c) {
  if (code == kQueryLeftDown) {
    // Each press copies the dismissal flag and clears it, so only the press that closed the list
    // blocks the click that follows.
    reopenBlocked_ = justDismissed_;
    justDismissed_ = false;
  }
  if (code == kQueryKeyDown) {
    const auto* key = reinterpret_cast<const KeyEvent*>(a);
    // Keys never reach the button behaviour; 1 means handled.
    return key && Key(*key) ? 1 : 0;
  }
  return button_.OnQuery(code, a, b, c);
}

// ---- The popup list ----

RefPtr<PickerMenuPart> PickerMenuPart::Make(PickerPart* picker) {
  return RefPtr<PickerMenuPart>(new PickerMenuPart(picker));
}

void PickerMenuPart::SetHighlight(int32_t index) {
  if (index == highlight_) return;
  highlight_ = index;
  Repaint();
}

int32_t PickerMenuPart::IndexAt(PointI point) const {
  if (!picker_ || point.y < 0 || point.x < 0 || point.x >= Size().width) return -1;
  // For example, y 40 with 18-pixel rows gives row 2. Points below the last row give -1.
  const int32_t index = point.y / RowHeightOf(picker_->Items());
  return index < picker_->Items()->Count() ? index : -1;
}

bool PickerMenuPart::OnPaint(MCanvas* canvas, const PaintRecord& record) {
  (void)record;
  if (!picker_) return false;
  picker_->Face()->PaintMenuBackground(Self(), canvas, 0);
  const SizeI size = Size();
  const int32_t current = picker_->GetCurrent();
  DrawItemRows(canvas, picker_->Items(), 0, size.width, size.height, [&](int32_t index) {
    uint32_t state = 0;
    // The highlighted row is drawn as both hovered and selected.
    if (index == highlight_) state |= kItemHover | kItemSelected;
    if (index == current) state |= kItemCurrent;
    return state;
  });
  return true;
}

int32_t PickerMenuPart::OnQuery(uint32_t code, uintptr_t a, uintptr_t b, uintptr_t c) {
  (void)b;
  (void)c;
  const auto* point = reinterpret_cast<const PointI*>(a);
  switch (code) {
    case kQueryPointerMove:
      // A pointer outside the rows clears the highlight to -1.
      if (point) SetHighlight(IndexAt(*point));
      return 1;
    case kQueryLeftDown:
      // The press is consumed; a choice waits for the release.
      return 1;
    case kQueryLeftUp: {
      // Chosen on release over an item; the picker closes this list (and this part).
      const int32_t index = point ? IndexAt(*point) : -1;
      if (index >= 0 && picker_) picker_->Choose(index);
      return 1;
    }
    default:
      return 0;
  }
}

}  // namespace vk2::brint
