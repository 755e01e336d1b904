/*
 * Tracks selected indexes for a list it does not hold, and keeps the count, current item, anchor
 * and first shown row in step as items are inserted or removed. Picks hand the index set to
 * PickItem with each index as its own key, then make the item current and scroll it into view.
 * After every change to the count, page size or top, the top is clamped so a page never runs past
 * the end.
 */
#include "oru/gui/controls/item_selection.h"

#include <algorithm>

namespace vk2::brint {

void ItemSelection::SetMultiple(bool multiple) {
  multiple_ = multiple;
  // The set is ordered, so switching to single choice keeps the lowest selected index.
  if (!multiple_ && selected_.size() > 1) selected_ = {*selected_.begin()};
}

void ItemSelection::Inserted(int32_t index, int32_t count) {
  if (count <= 0 || index < 0 || index > count_) return;
  count_ += count;
  std::set<int32_t> moved;
  for (int32_t i : selected_)
    moved.insert(i >= index ? i + count : i);
  selected_ = std::move(moved);
  if (current_ >= index) current_ += count;
  // A -1 anchor or current is never at or past a valid index, so it stays -1.
  if (anchor_ >= index) anchor_ += count;
}

void ItemSelection::Removed(int32_t index, int32_t count) {
  if (count <= 0 || index < 0 || index + count > count_) return;
  count_ -= count;
  std::set<int32_t> kept;
  for (int32_t i : selected_) {
    if (i < index) kept.insert(i);
    if (i >= index + count) kept.insert(i - count);
  }
  selected_ = std::move(kept);
  const auto shift = [&](int32_t& i) {
    if (i >= index + count) {
      i -= count;
    } else if (i >= index) {
      // A current item or anchor inside the removed span lands on the item that now sits at
      // `index`, clamped to the new last item, or on -1 when the list is empty. For example, 5
      // items with 3..4 removed and current 4 give count 3 and current 2.
      i = count_ == 0 ? -1 : std::min(index, count_ - 1);
    }
  };
  shift(current_);
  shift(anchor_);
  ClampTop();
}

void ItemSelection::Clear() {
  count_ = 0;
  selected_.clear();
  current_ = anchor_ = -1;
  top_ = 0;
}

bool ItemSelection::Select(int32_t index, bool selected) {
  if (index < 0 || index >= count_) return false;
  // Deselecting an item that was not selected reports no change.
  if (!selected) return selected_.erase(index) != 0;
  if (selected_.count(index)) return false;
  if (!multiple_) selected_.clear();
  selected_.insert(index);
  return true;
}

bool ItemSelection::Pick(int32_t index, ItemPick how) {
  if (index < 0 || index >= count_) return false;
  // A single-choice list turns toggles and ranges into a plain pick.
  if (!multiple_) how = ItemPick::kOnly;
  const PickResult result = PickItem(selected_, index, anchor_, how, [](int32_t i) { return i; });
  anchor_ = result.anchor;
  current_ = index;
  ScrollToShow(index);
  return result.changed;
}

bool ItemSelection::Step(int32_t delta, bool extend) {
  if (count_ == 0) return false;
  return Pick(SteppedIndex(current_, delta, count_), extend ? ItemPick::kRange : ItemPick::kOnly);
}

void ItemSelection::SetPageItems(int32_t items) {
  page_ = std::max(1, items);
  ClampTop();
}

void ItemSelection::SetTop(int32_t top) {
  top_ = top;
  ClampTop();
}

void ItemSelection::ClampTop() {
  // For example, 10 items with a page of 4 keep the top within 0..6. With fewer items than a page,
  // the top is 0.
  top_ = std::clamp(top_, 0, std::max(0, count_ - page_));
}

void ItemSelection::ScrollToShow(int32_t index) {
  if (index < 0 || index >= count_) return;
  if (index < top_) top_ = index;
  // Scrolling down puts the index on the last visible row.
  if (index >= top_ + page_) top_ = index - page_ + 1;
  ClampTop();
}

}  // namespace vk2::brint
