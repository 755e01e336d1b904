/*
 * Runs a list box over a shared item list. Item changes arrive through an observer and shift
 * `selection_`, which holds the selection, the current item and the top row. Mouse, keyboard and
 * wheel input go through `selection_` and then repaint and tell the scroll bars. Scroll bars read
 * and set the top row through kQueryScrollInfo and kQueryScrollTo. Many entry points call
 * `UpdatePage` first, so that paging follows the current height.
 */
#include "oru/gui/controls/selection_list_part.h"

#include <new>

#include "foundation/util/result.h"
#include "oru/gui/controls/item_rows.h"
#include "oru/gui/controls/scroll_bar_part.h"

namespace vk2::brint {

namespace {
constexpr int32_t kWheelRows = 3;
}  // namespace

SelectionListPart::SelectionListPart(MUnknown* outer)
    : WindowPartOf(outer), items_(ItemListObject::Make()) {
  // Changes to the list reach this part through the observer, which keeps selection indices in
  // line with the items.
  items_->SetObserver([this](const ItemListChange& change) { OnItemsChanged(change); });
}

SelectionListPart::~SelectionListPart() {
  // The caller may keep the list after the part is gone.
  items_->SetObserver(nullptr);
}

int32_t SelectionListPart::Create(MUnknown* outer, const Guid& iid, void** out) {
  if (!out) return kErrMissingArg;
  *out = nullptr;
  auto* part = new (std::nothrow) SelectionListPart(outer);
  if (!part) return kErrOutOfMemory;
  return part->HandOut(iid, out);
}

void SelectionListPart::OnItemsChanged(const ItemListChange& change) {
  switch (change.kind) {
    case ItemListChange::Kind::kInserted:
      selection_.Inserted(change.index, change.count);
      break;
    case ItemListChange::Kind::kRemoved:
      selection_.Removed(change.index, change.count);
      // A hover past the new end is dropped.
      if (hover_ >= selection_.Count()) hover_ = -1;
      break;
    case ItemListChange::Kind::kReplaced:
      break;
  }
  UpdatePage();
  Repaint();
  TellScrollBars(*this);
}

void SelectionListPart::UpdatePage() {
  // Counts only whole rows: a height of 100 with 18-pixel rows gives 5.
  selection_.SetPageItems(Size().height / RowHeightOf(items_.Get()));
}

int32_t SelectionListPart::ItemIndex(uintptr_t argument) {
  // Reads the argument as a signed index, so any value out of range gives -1.
  const auto index = static_cast<int32_t>(static_cast<intptr_t>(argument));
  return index >= 0 && index < selection_.Count() ? index : -1;
}

int32_t SelectionListPart::GetItems(MItemList** out) {
  if (!out) return kErrMissingArg;
  // The caller receives its own reference.
  items_->AddRef();
  *out = items_.Get();
  return 0;
}

int32_t SelectionListPart::IsSelected(int32_t index) {
  return selection_.IsSelected(index) ? 1 : 0;
}

int32_t SelectionListPart::SetSelected(int32_t index, int32_t selected) {
  if (index < 0 || index >= selection_.Count()) return kErrOutOfRange;
  if (selection_.Select(index, selected != 0)) Repaint();
  return 0;
}

int32_t SelectionListPart::ItemChanged(int32_t index) {
  if (index < 0 || index >= selection_.Count()) return kErrOutOfRange;
  Repaint();
  return 0;
}

int32_t SelectionListPart::SetMultiple(int32_t multiple) {
  selection_.SetMultiple(multiple != 0);
  Repaint();
  return 0;
}

int32_t SelectionListPart::GetCurrent() {
  return selection_.Current();
}

int32_t SelectionListPart::ScrollToShow(int32_t index) {
  if (index < 0 || index >= selection_.Count()) return kErrOutOfRange;
  UpdatePage();
  const int32_t before = selection_.Top();
  selection_.ScrollToShow(index);
  // Repaints and tells the scroll bars only when the top row moved.
  if (selection_.Top() != before) {
    Repaint();
    TellScrollBars(*this);
  }
  return 0;
}

int32_t SelectionListPart::GetTop() {
  return selection_.Top();
}

void SelectionListPart::SetTopRow(int32_t top) {
  UpdatePage();
  const int32_t before = selection_.Top();
  selection_.SetTop(top);
  if (selection_.Top() == before) return;
  Repaint();
  TellScrollBars(*this);
}

int32_t SelectionListPart::IndexAt(PointI point) {
  if (point.y < 0) return -1;
  // Row height divides y, so a point 40 down with 18-pixel rows and top 10 is item 12.
  const int32_t index = selection_.Top() + point.y / RowHeightOf(items_.Get());
  return index < selection_.Count() ? index : -1;
}

bool SelectionListPart::OnPaint(MCanvas* canvas, const PaintRecord& record) {
  (void)record;
  UpdatePage();
  const SizeI size = Size();
  const bool disabled = !IsEnabled();
  DrawItemRows(canvas, items_.Get(), selection_.Top(), size.width, size.height, [&](int32_t index) {
    uint32_t state = 0;
    if (selection_.IsSelected(index)) state |= kItemSelected;
    if (selection_.Current() == index) state |= kItemCurrent;
    if (hover_ == index) state |= kItemHover;
    if (disabled) state |= kItemDisabled;
    return state;
  });
  return true;
}

int32_t SelectionListPart::OnHitCode(PointI point) {
  const int32_t code = WindowPart::OnHitCode(point);
  // Adds the input-focus flag to any hit, so a click on the list can give it the keyboard.
  return code == kHitNone ? code : code | kHitInputFocus;
}

void SelectionListPart::OnNotify(uint32_t code, uintptr_t argument) {
  // A zero argument clears the hover highlight.
  if (code == kNotifyPointerTop && !argument && hover_ >= 0) {
    hover_ = -1;
    Repaint();
  }
}

void SelectionListPart::Chosen() {
  Repaint();
  TellScrollBars(*this);
  RefPtr<MWindowElement>(Outer())->Notify(kNotifyItemChosen,
                                          static_cast<uintptr_t>(selection_.Current()));
}

bool SelectionListPart::Key(const KeyEvent& key) {
  UpdatePage();
  const bool extend = (key.modifiers & kModShift) != 0;
  const int32_t page = selection_.PageItems();
  switch (key.key) {
    case kKeyUp:
      selection_.Step(-1, extend);
      break;
    case kKeyDown:
      selection_.Step(1, extend);
      break;
    case kKeyPageUp:
      selection_.Step(-page, extend);
      break;
    case kKeyPageDown:
      selection_.Step(page, extend);
      break;
    case kKeyHome:
      // Steps by the whole item count for Home and End, so the step spans the entire list.
      selection_.Step(-selection_.Count(), extend);
      break;
    case kKeyEnd:
      selection_.Step(selection_.Count(), extend);
      break;
    case kKeyEnter:
      // Enter with no current item is taken but notifies nobody.
      if (selection_.Current() < 0) return true;
      break;
    default:
      return false;
  }
  // Any navigation key that leaves a current item notifies as a choice.
  if (selection_.Current() >= 0) Chosen();
  return true;
}

int32_t SelectionListPart::OnQuery(uint32_t code, uintptr_t a, uintptr_t b, uintptr_t c) {
  (void)c;
  const auto* point = reinterpret_cast<const PointI*>(a);
  switch (code) {
    case kQueryLeftDown: {
      if (!point) return 0;
      UpdatePage();
      const int32_t index = IndexAt(*point);
      if (index < 0) return 1;
      const auto modifiers = static_cast<uint32_t>(b);
      // Shift takes precedence over Ctrl.
      const ItemPick how = (modifiers & kModShift)  ? ItemPick::kRange
                           : (modifiers & kModCtrl) ? ItemPick::kToggle
                                                    : ItemPick::kOnly;
      selection_.Pick(index, how);
      Chosen();
      return 1;
    }
    case kQueryPointerMove: {
      if (!point) return 0;
      const int32_t index = IndexAt(*point);
      if (index != hover_) {
        hover_ = index;
        Repaint();
      }
      return 1;
    }
    case kQueryWheel:
      // A wheel value of +1 moves the top up by 3 rows.
      SetTopRow(selection_.Top() - static_cast<int32_t>(static_cast<intptr_t>(b)) * kWheelRows);
      return 1;
    case kQueryKeyDown: {
      const auto* key = reinterpret_cast<const KeyEvent*>(a);
      return key && Key(*key) ? 1 : 0;
    }
    case kQueryScrollInfo: {
      auto* info = reinterpret_cast<ScrollInfo*>(a);
      if (!info) return 0;
      UpdatePage();
      *info = ScrollInfo{};
      // The horizontal axis stays all zeros, so a horizontal bar's thumb fills its track.
      if (b == 0) {  // rows scroll vertically; nothing scrolls across
        info->total = selection_.Count();
        info->page = selection_.PageItems();
        info->position = selection_.Top();
      }
      return 1;
    }
    case kQueryScrollTo:
      // The position arrives in `a` and the axis in `b`, as sent by the scroll bar's `ScrollTo`.
      if (b == 0) SetTopRow(static_cast<int32_t>(static_cast<intptr_t>(a)));
      return 1;
    default:
      return 0;
  }
}

}  // namespace vk2::brint
