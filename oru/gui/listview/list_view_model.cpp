/*
 * Keeps a list view's rows, columns, selection, current row and scroll position behind one lock.
 * The selection, the anchor and the current row are held as row ids, so they follow rows that
 * move. Public methods take the lock. Those that can change the selection or the current row
 * gather what changed in a Notices record while locked, then pass it to the observer through
 * Deliver once the lock is released. Prune runs after rows are replaced, reset or removed: it
 * drops vanished ids, re-places the current row and clamps the top row. ClampTop keeps topRow_
 * between 0 and MaxTop whenever the page size, top row or row count may have shrunk the range.
 */
#include "oru/gui/listview/list_view_model.h"

#include <algorithm>
#include <mutex>

namespace vk2::brint {

namespace {
using Guard = std::scoped_lock<CriticalSection>;
}  // namespace

bool ListViewModel::ValidRange(int32_t index, int32_t count) const {
  // Subtracting count from the size, instead of adding it to the index, keeps the test from
  // overflowing. With 5 rows, (5, 0) is valid as an empty range at the end, while (4, 2) is not.
  return index >= 0 && count >= 0 && index <= static_cast<int32_t>(rows_.size()) - count;
}

int32_t ListViewModel::FindId(uint32_t id) const {
  // Id 0 stands for none, so it never matches, even a row that reports 0.
  if (id == 0) return -1;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i]->GetId() == id) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t ListViewModel::MaxTop() const {
  // For example, 10 rows with a page of 4 give 6. A list shorter than the page gives 0.
  return std::max<int32_t>(0, static_cast<int32_t>(rows_.size()) - pageRows_);
}

void ListViewModel::ClampTop() {
  topRow_ = std::clamp(topRow_, 0, MaxTop());
}

void ListViewModel::Deliver(const Notices& notices) {
  if (!observer_) return;
  if (notices.selection) observer_->SelectionChanged();
  if (notices.current) observer_->CurrentChanged();
}

// The ids still present are gathered once, so checking the selection costs one lookup per selected
// id.
void ListViewModel::Prune(int32_t formerCurrent, Notices& notices) {
  std::unordered_set<uint32_t> present;
  present.reserve(rows_.size());
  for (const Row& row : rows_)
    present.insert(row->GetId());
  for (auto it = selected_.begin(); it != selected_.end();) {
    if (present.count(*it)) {
      ++it;
    } else {
      it = selected_.erase(it);
      notices.selection = true;
    }
  }
  // A vanished anchor is cleared rather than moved, so the next range pick starts without one.
  if (anchorId_ && !present.count(anchorId_)) anchorId_ = 0;
  if (currentId_ && !present.count(currentId_)) {
    // The row that slid into the current row's place takes over, so keyboard work goes on there.
    const int32_t last = static_cast<int32_t>(rows_.size()) - 1;
    // formerCurrent may be −1 or past the new end, and the clamp then picks the first or last row.
    // For example, a current row formerly at index 7 in a list now 5 long becomes row 4. An empty
    // list leaves no current row.
    currentId_ = last < 0 ? 0 : rows_[std::clamp(formerCurrent, 0, last)]->GetId();
    notices.current = true;
  }
  // Rows may have left, so the top row is held within the new range.
  ClampTop();
}

// ---- rows -------------------------------------------------------------------------------------

int32_t ListViewModel::RowCount() {
  Guard guard(lock_);
  return static_cast<int32_t>(rows_.size());
}

bool ListViewModel::GetRows(int32_t index, int32_t count, std::vector<Row>* out) {
  Guard guard(lock_);
  if (!out || !ValidRange(index, count)) return false;
  // Replaces out's contents with new references to the rows in the range.
  out->assign(rows_.begin() + index, rows_.begin() + index + count);
  return true;
}

ListViewModel::Row ListViewModel::RowAt(int32_t index) {
  Guard guard(lock_);
  // A bad index gives an empty Row rather than failing.
  return ValidRange(index, 1) ? rows_[index] : Row();
}

uint32_t ListViewModel::IdAt(int32_t index) {
  Guard guard(lock_);
  return ValidRange(index, 1) ? rows_[index]->GetId() : 0;
}

// Overwrites rows in place, so the list never grows. A null row anywhere rejects the whole call
// before anything changes. The current row's index is taken before the copy, so Prune can give its
// place to whatever row now stands there.
bool ListViewModel::ReplaceRows(int32_t index, const Row* rows, int32_t count) {
  Notices notices;
  {
    Guard guard(lock_);
    if (!ValidRange(index, count) || (count && !rows)) return false;
    if (!std::all_of(rows, rows + count, [](const Row& r) { return r; })) return false;
    const int32_t formerCurrent = FindId(currentId_);
    std::copy(rows, rows + count, rows_.begin() + index);
    Prune(formerCurrent, notices);
  }
  Deliver(notices);
  return true;
}

// Unlike ReplaceRows and InsertRows, null entries are skipped rather than rejected. A null rows
// pointer leaves the list empty.
void ListViewModel::SetRows(const Row* rows, int32_t count) {
  Notices notices;
  {
    Guard guard(lock_);
    const int32_t formerCurrent = FindId(currentId_);
    rows_.clear();
    for (int32_t i = 0; rows && i < count; ++i) {
      if (rows[i]) rows_.push_back(rows[i]);
    }
    Prune(formerCurrent, notices);
  }
  Deliver(notices);
}

// No Prune, notices or ClampTop are needed here: no id vanishes and the list only grows.
bool ListViewModel::InsertRows(int32_t index, const Row* rows, int32_t count) {
  Guard guard(lock_);
  if (index < 0 || index > static_cast<int32_t>(rows_.size()) || count < 0 || (count && !rows)) {
    return false;
  }
  if (!std::all_of(rows, rows + count, [](const Row& r) { return r; })) return false;
  rows_.insert(rows_.begin() + index, rows, rows + count);
  return true;
}

bool ListViewModel::RemoveRows(int32_t index, int32_t count) {
  Notices notices;
  {
    Guard guard(lock_);
    if (!ValidRange(index, count)) return false;
    const int32_t formerCurrent = FindId(currentId_);
    rows_.erase(rows_.begin() + index, rows_.begin() + index + count);
    // Maps the current row's old index into the shortened list. A row after the block shifts down
    // by count, a row inside the block lands on index (the row that followed the block), and an
    // earlier row keeps its index. For example, removing 2 rows at 3 moves current 6 to 4 and
    // current 4 to 3.
    Prune(formerCurrent >= index + count ? formerCurrent - count : std::min(formerCurrent, index),
          notices);
  }
  Deliver(notices);
  return true;
}

// Both the source and the destination range must fit the list. Ids do not change, so no notices
// follow.
bool ListViewModel::MoveRows(int32_t destination, int32_t source, int32_t count) {
  Guard guard(lock_);
  if (!ValidRange(source, count) || !ValidRange(destination, count)) return false;
  if (destination < source) {
    // The left rotation brings the block forward. For ABCDE with destination 1, source 3 and count
    // 2, rotating [1, 5) about 3 gives ADEBC.
    std::rotate(rows_.begin() + destination, rows_.begin() + source,
                rows_.begin() + source + count);
  } else {
    // For ABCDE with source 0, count 2 and destination 2, rotating [0, 4) about 2 gives CDABE,
    // putting the block at index 2.
    std::rotate(rows_.begin() + source, rows_.begin() + source + count,
                rows_.begin() + destination + count);
  }
  return true;
}

int32_t ListViewModel::IndexOfId(uint32_t id) {
  Guard guard(lock_);
  return FindId(id);
}

void ListViewModel::RemoveAll() {
  // Going through SetRows prunes the selection and the current row and tells the observer.
  SetRows(nullptr, 0);
}

// ---- columns ----------------------------------------------------------------------------------

int32_t ListViewModel::ColumnCount() {
  Guard guard(lock_);
  return static_cast<int32_t>(columns_.size());
}

void ListViewModel::AddColumn(Column column) {
  // A null column is ignored.
  if (!column) return;
  Guard guard(lock_);
  columns_.push_back(std::move(column));
}

ListViewModel::Column ListViewModel::ColumnAt(int32_t index) {
  Guard guard(lock_);
  return index >= 0 && index < static_cast<int32_t>(columns_.size()) ? columns_[index] : Column();
}

std::vector<int32_t> ListViewModel::ColumnWidths(int32_t totalWidth) {
  Guard guard(lock_);
  std::vector<int32_t> widths;
  int32_t used = 0;
  for (const Column& column : columns_) {
    double share = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
    column->GetWidthSpec(&share, &minimum, &maximum);
    // The share's width is truncated, then held between the minimum and the larger of the minimum
    // and maximum, so a maximum below the minimum yields the minimum. For example, with 301 pixels
    // and two half shares, each column gets 150 here.
    const int32_t width = std::clamp(static_cast<int32_t>(share * totalWidth), std::max(0, minimum),
                                     std::max({0, minimum, maximum}));
    widths.push_back(width);
    used += width;
  }
  if (!widths.empty() && used < totalWidth) {
    // Rounding down leaves a few pixels; the last column takes them while its maximum allows.
    double share = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
    columns_.back()->GetWidthSpec(&share, &minimum, &maximum);
    // Continuing the example, the last column grows to 151. A maximum at or below the width it
    // already has gives it nothing.
    widths.back() = std::min(widths.back() + (totalWidth - used), std::max(widths.back(), maximum));
  }
  return widths;
}

// Each column is stored as a fraction of totalWidth, so later widths scale with the list's width.
// The last column has no neighbour and sets only its own share.
bool ListViewModel::ResizeColumn(int32_t index, int32_t width, int32_t totalWidth) {
  Guard guard(lock_);
  const int32_t count = static_cast<int32_t>(columns_.size());
  if (index < 0 || index >= count || totalWidth <= 0) return false;
  std::vector<int32_t> widths = ColumnWidths(totalWidth);
  double share = 0;
  int32_t minimum = 0;
  int32_t maximum = 0;
  columns_[index]->GetWidthSpec(&share, &minimum, &maximum);
  int32_t wanted = std::clamp(width, std::max(0, minimum), std::max({0, minimum, maximum}));
  if (index + 1 < count) {
    double nextShare = 0;
    int32_t nextMinimum = 0;
    int32_t nextMaximum = 0;
    columns_[index + 1]->GetWidthSpec(&nextShare, &nextMinimum, &nextMaximum);
    const int32_t pair = widths[index] + widths[index + 1];
    // The pair's total stays fixed, so the next column stays within its own limits. For example,
    // with widths 100 and 100 and a next column limited to 30–150, a wanted width of 180 is held
    // to 170 and the next column keeps 30.
    wanted = std::clamp(wanted, pair - std::max(nextMinimum, nextMaximum), pair - nextMinimum);
    wanted = std::max(wanted, 0);
    columns_[index + 1]->SetWidthShare(static_cast<double>(pair - wanted) / totalWidth);
  }
  columns_[index]->SetWidthShare(static_cast<double>(wanted) / totalWidth);
  return true;
}

// ---- selection --------------------------------------------------------------------------------

std::vector<uint32_t> ListViewModel::GetSelection() {
  Guard guard(lock_);
  std::vector<uint32_t> ids;
  for (const Row& row : rows_) {
    if (selected_.count(row->GetId())) ids.push_back(row->GetId());
  }
  return ids;
}

bool ListViewModel::SetSelection(const uint32_t* ids, int32_t count) {
  Notices notices;
  {
    Guard guard(lock_);
    // Every id is checked before anything changes, so one absent id, including 0, leaves the
    // selection as it was. Duplicate ids collapse in the set.
    if (count < 0 || (count && !ids)) return false;
    for (int32_t i = 0; i < count; ++i) {
      if (FindId(ids[i]) < 0) return false;
    }
    std::unordered_set<uint32_t> wanted(ids, ids + count);
    // The observer is told only when the set actually differs.
    notices.selection = wanted != selected_;
    selected_ = std::move(wanted);
  }
  Deliver(notices);
  return true;
}

bool ListViewModel::IsSelected(uint32_t id) {
  Guard guard(lock_);
  return selected_.count(id) != 0;
}

// The caller must pass a valid index; no range check is made here.
void ListViewModel::MakeCurrent(int32_t index, Notices& notices) {
  const uint32_t id = rows_[index]->GetId();
  if (id != currentId_) {
    currentId_ = id;
    notices.current = true;
  }
}

void ListViewModel::PickRow(int32_t index, ItemPick how) {
  Notices notices;
  {
    Guard guard(lock_);
    if (!ValidRange(index, 1)) return;
    // The anchor goes in as an index (−1 when it is absent), and the lambda turns indices back
    // into ids for the set.
    const PickResult result = PickItem(selected_, index, FindId(anchorId_), how,
                                       [this](int32_t i) { return rows_[i]->GetId(); });
    notices.selection = result.changed;
    // The anchor changes only when the pick reports one.
    if (result.anchor >= 0) anchorId_ = rows_[result.anchor]->GetId();
    // Whatever the pick did, the picked row becomes current.
    MakeCurrent(index, notices);
  }
  Deliver(notices);
}

void ListViewModel::SelectAll() {
  Notices notices;
  {
    Guard guard(lock_);
    for (const Row& row : rows_)
      notices.selection |= selected_.insert(row->GetId()).second;
  }
  Deliver(notices);
}

void ListViewModel::ClearSelection() {
  Notices notices;
  {
    Guard guard(lock_);
    // Clearing an empty selection sends no notice.
    notices.selection = !selected_.empty();
    selected_.clear();
  }
  Deliver(notices);
}

// ---- current row ------------------------------------------------------------------------------

uint32_t ListViewModel::GetCurrentId() {
  Guard guard(lock_);
  return currentId_;
}

int32_t ListViewModel::CurrentIndex() {
  Guard guard(lock_);
  return FindId(currentId_);
}

bool ListViewModel::SetCurrentId(uint32_t id) {
  Notices notices;
  {
    Guard guard(lock_);
    const int32_t index = FindId(id);
    if (index < 0) return false;
    MakeCurrent(index, notices);
  }
  Deliver(notices);
  return true;
}

// The target is computed under the lock, which is then released so that PickRow and ScrollToShow
// take it themselves. If rows change in between and the target no longer exists, IdAt answers 0
// and the scroll finds nothing.
void ListViewModel::StepCurrent(int32_t delta, ItemPick how) {
  int32_t target = 0;
  {
    Guard guard(lock_);
    if (rows_.empty()) return;
    const int32_t current = FindId(currentId_);
    target = SteppedIndex(current, delta, static_cast<int32_t>(rows_.size()));
  }
  PickRow(target, how);
  ScrollToShow(IdAt(target));
}

// ---- scrolling --------------------------------------------------------------------------------

void ListViewModel::SetPageRows(int32_t rows) {
  Guard guard(lock_);
  // A page of at least one row keeps MaxTop and the scroll arithmetic meaningful.
  pageRows_ = std::max(1, rows);
  ClampTop();
}

int32_t ListViewModel::PageRows() {
  Guard guard(lock_);
  return pageRows_;
}

int32_t ListViewModel::TopRow() {
  Guard guard(lock_);
  return topRow_;
}

void ListViewModel::SetTopRow(int32_t top) {
  Guard guard(lock_);
  topRow_ = top;
  ClampTop();
}

bool ListViewModel::ScrollToShow(uint32_t id) {
  Guard guard(lock_);
  const int32_t index = FindId(id);
  if (index < 0) return false;
  // For example, with top 10 and a page of 5, index 8 sets top to 8, while index 17 sets it to 13.
  if (index < topRow_) topRow_ = index;
  if (index >= topRow_ + pageRows_) topRow_ = index - pageRows_ + 1;
  ClampTop();
  return true;
}

bool ListViewModel::ScrollToEdge(uint32_t id, bool bottom) {
  Guard guard(lock_);
  const int32_t index = FindId(id);
  if (index < 0) return false;
  // For example, bottom with index 20 and a page of 5 gives top 16. A negative result is raised to
  // 0 by ClampTop.
  topRow_ = bottom ? index - pageRows_ + 1 : index;
  ClampTop();
  return true;
}

// ---- drag-moving ------------------------------------------------------------------------------

std::vector<ListViewModel::Row> ListViewModel::SelectedRows() {
  Guard guard(lock_);
  std::vector<Row> rows;
  for (const Row& row : rows_) {
    if (selected_.count(row->GetId())) rows.push_back(row);
  }
  return rows;
}

// Ids do not change, so no notices follow, and the row count stays the same, so the top row needs
// no clamp.
bool ListViewModel::MoveSelectionBefore(int32_t target) {
  Guard guard(lock_);
  const int32_t count = static_cast<int32_t>(rows_.size());
  if (target < 0 || target > count) target = count;
  // A selected target moves with the block, so the landing point slides to the next unselected
  // row.
  while (target < count && selected_.count(rows_[target]->GetId()))
    ++target;
  std::vector<Row> moved;
  std::vector<Row> kept;
  int32_t insertAt = 0;
  for (int32_t i = 0; i < count; ++i) {
    // insertAt counts the unselected rows before the target. For ABCDE with B and D selected and
    // target 1, the target slides to C, insertAt becomes 1, and the result is ABDCE.
    if (i == target) insertAt = static_cast<int32_t>(kept.size());
    (selected_.count(rows_[i]->GetId()) ? moved : kept).push_back(rows_[i]);
  }
  // Nothing selected: the rows stay as they are.
  if (moved.empty()) return false;
  // A target at the end is never met by the loop, so the block goes after every kept row.
  if (target == count) insertAt = static_cast<int32_t>(kept.size());
  kept.insert(kept.begin() + insertAt, moved.begin(), moved.end());
  rows_ = std::move(kept);
  return true;
}

}  // namespace vk2::brint
