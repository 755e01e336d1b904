/*
 * Keeps a list view's rows in step with one playlist and shows the player's state on them. The
 * media core's threads reach the control only through OnChange and PlayerEar, which post tasks
 * through PostToLoop; each task holds the shared `self_` cell, which StopListening clears, so a
 * late task does nothing. Posted change lists queue in `waiting_`, and ApplyTurn and ApplyQueued
 * apply them a bounded number of rows per turn, resuming a cut-short list through the `applying*`
 * fields. Row lookups go through `rowIndexes_`, which RowsChanged marks for a fresh read. Drops,
 * deletes, undo and redo change the playlist and record on `stacks_` rather than touching the
 * rows.
 */
#include "gui/playlist_view/playlist_list_control.h"

#include <algorithm>

#include "component/object/query.h"
#include "component/script/script_factory.h"
#include "component/script/script_report.h"
#include "gui/app/gui_thread.h"
#include "gui/playlist_view/playlist_cells.h"
#include "gui/playlist_view/playlist_column.h"
#include "gui/playlist_view/playlist_row.h"
#include "interfaces/ids.h"
#include "interfaces/script/script_data_entity.h"

namespace vk2::gui {

// Hears the player's events on the player's event thread and hands them to the loop.
class PlaylistListControl::PlayerEar final
    : public ComObject<PlayerEar, SilentFace<MPlayerListener>> {
 public:
  explicit PlayerEar(PlaylistListControl* owner) : owner_(owner) {}
  // Only the event code is kept. The player pointer and the text are dropped, and OnPlayerEvent
  // asks the player again on the loop when it needs the current item.
  void OnEvent(MPlayer*, int32_t code, const char16_t*) override {
    owner_->PostToLoop([code](PlaylistListControl& control) { control.OnPlayerEvent(code); });
  }

 private:
  PlaylistListControl* const owner_;
};

// `self_` is a heap cell holding `this`. Every posted task keeps its own copy of the shared_ptr,
// so the cell stays readable after the control is gone.
PlaylistListControl::PlaylistListControl(MPlaylistView* view, MPlaylist* playlist, MPlayer* player,
                                         const PlaylistSkin* skin)
    : view_(view),
      playlist_(playlist),
      player_(player),
      skin_(skin),
      self_(std::make_shared<PlaylistListControl*>(this)) {
  // The listener is added before the rows are read, so a change made between the two still arrives
  // as a change list; `builtIds_` keeps an addition already read by BuildRows from being shown
  // twice.
  if (playlist_) {
    playlist_->AddRemoveListener(this, 1, 1);
    BuildRows();
  }
  if (player_) {
    // `ear_` keeps the listener alive so that StopListening can hand the same object back for
    // removal.
    ear_ = RefPtr<PlayerEar>(new PlayerEar(this));
    player_->AddRemoveListener(ear_.Get(), 1);
  }
  // Runs even without a player, which leaves `playersItem_` at 0 and `playing_` false.
  ReadPlayerInfo();
}

// After Orphan this does nothing, since `listening_` is already false.
PlaylistListControl::~PlaylistListControl() {
  StopListening();
  // The rows go with the list view, which the window releases next.
}

void PlaylistListControl::StopListening() {
  // The guard makes a second call harmless: Orphan and then the destructor both call this.
  if (!listening_) return;
  listening_ = false;
  // Removal waits for a delivery in flight, so nothing calls in after this.
  if (player_ && ear_) player_->AddRemoveListener(ear_.Get(), 0);
  if (playlist_) playlist_->AddRemoveListener(this, 0, 1);
  // Nothing posts any more; what was posted finds no control to run with.
  *self_ = nullptr;
}

template <class Task>
void PlaylistListControl::PostToLoop(Task task) {
  // The lambda copies the shared cell, not `this`. When it runs, it reads the pointer that the
  // cell holds at that moment.
  PostToWindowLoop(view_, [self = self_, task = std::move(task)] {
    if (PlaylistListControl* control = *self) task(*control);
  });
}

// `skin_` is swapped only after listening stops. Skin() returns whatever `skin_` holds, so rows
// drawn from now on use `standIn`.
void PlaylistListControl::Orphan(const PlaylistSkin* standIn) {
  StopListening();
  skin_ = standIn;
}

void PlaylistListControl::AddColumns() {
  struct Spec {
    const char16_t* name;
    double share;
    int32_t minimum;
    int32_t maximum;
    uint32_t flags;
  };
  // Each entry gives a width share, a minimum, a maximum and flags. The shares add up to 1.0 (0.05
  // + 0.35 + 0.25 + 0.2 + 0.15), and only "#" has a fixed maximum (40) and a flag.
  static constexpr Spec kColumns[] = {
      {u"#", 0.05, 16, 40, kColumnSelectedSet},   {u"Name", 0.35, 16, kColumnUnlimited, 0},
      {u"Author", 0.25, 16, kColumnUnlimited, 0}, {u"Genre", 0.2, 16, kColumnUnlimited, 0},
      {u"Time", 0.15, 16, kColumnUnlimited, 0},
  };
  for (const Spec& spec : kColumns) {
    RefPtr<PlaylistColumn> column(
        new PlaylistColumn(this, spec.name, spec.share, spec.minimum, spec.maximum, spec.flags));
    view_->AddColumn(column.Get());
    // A name's index in `columnNames_` equals its column's index, which ColumnClicked uses to find
    // the sort key.
    columnNames_.emplace_back(spec.name);
  }
  ClearSearch();
}

// Every failure, whether no registry, no script object for the playlist, or a failed creation,
// returns before anything is added.
void PlaylistListControl::PublishPlaylist(MScriptObject* viewScript) {
  auto* members =
      viewScript ? static_cast<MScriptMemberRegistry*>(viewScript->GetMemberRegistry()) : nullptr;
  RefPtr<MScriptObject> playlistScript = Query<MScriptObject>(playlist_.Get(), kIID_MScriptObject);
  if (!members || !playlistScript) return;
  RefPtr<MScriptObject> item;
  if (CreateScriptInstance(kIID_ScriptDataEntity, nullptr, item.PutVoid()) < 0 || !item) return;
  ScriptDataEntity* data = AsDataEntity(item.Get());
  if (!data) return;
  TString uid;
  playlistScript->GetUid(&uid);
  item->SetName(TString(u"playlist"));
  data->SetValue(uid);
  members->AddChild(item.Get());
}

RefPtr<MListViewRow> PlaylistListControl::MakeRow(uint32_t id) {
  return RefPtr<MListViewRow>(new PlaylistRow(this, id));
}

// Any old place map is marked stale first. A failed read or an empty playlist leaves the view as
// it is. `rows` holds the references while SetRows takes the raw pointers in one call, and each id
// goes into `builtIds_`.
void PlaylistListControl::BuildRows() {
  RowsChanged();
  TArray<uint32_t> ids;
  if (playlist_->GetCurrentList(&ids, nullptr) < 0 || ids.IsEmpty()) return;
  std::vector<RefPtr<MListViewRow>> rows;
  std::vector<MListViewRow*> raw;
  rows.reserve(ids.Count());
  raw.reserve(ids.Count());
  builtIds_.reserve(ids.Count());
  for (uint32_t id : ids) {
    rows.push_back(MakeRow(id));
    raw.push_back(rows.back().Get());
    builtIds_.insert(id);
  }
  view_->SetRows(raw.data(), static_cast<int32_t>(raw.size()));
}

// GetRows hands the row out with a reference, which is released here. The result is 0 when the
// index has no row.
uint32_t PlaylistListControl::IdAt(int32_t index) {
  MListViewRow* row = nullptr;
  if (!view_->GetRows(index, 1, &row) || !row) return 0;
  const uint32_t id = row->GetId();
  row->Release();
  return id;
}

// The insertion index comes from `afterId`: kPlaylistTop gives 0, kPlaylistBottom gives the row
// count, and otherwise it is one past that id's row. With five rows and `afterId` on row 2, that
// is 3. The result is -1 when `afterId` has no row.
int32_t PlaylistListControl::InsertIndex(uint32_t afterId) {
  if (afterId == kPlaylistTop) return 0;
  const int32_t rows = view_->RowCount();
  if (afterId == kPlaylistBottom) return rows;
  // Batches arriving one after another each go after the last row: found without a search.
  if (rows > 0 && IdAt(rows - 1) == afterId) return rows;
  const int32_t at = view_->IndexOfId(afterId);
  return at < 0 ? -1 : at + 1;
}

// A null list becomes an empty SharedChanges, which ApplyQueued treats as "read the whole list
// again". The call always returns 0.
int32_t PlaylistListControl::OnChange(const PlaylistChangeList* changes) {
  // The list is the caller's only during this call.
  SharedChanges copy;
  if (changes) copy = std::make_shared<const PlaylistChangeList>(*changes);
  // Lists enter `waiting_` in the order their tasks run. ApplyTurn is tried at once, but if a turn
  // is already posted, the new list waits behind it.
  PostToLoop([copy](PlaylistListControl& control) {
    control.waiting_.push_back(copy);
    control.ApplyTurn();
  });
  return 0;
}

void PlaylistListControl::ApplyTurn() {
  // A turn already on its way takes what waits, in order.
  if (turnPosted_ || !ApplyQueued()) return;
  // What is left waits for a later turn, after the loop has served its window.
  turnPosted_ = true;
  // The posted turn clears the flag before applying, so it can post the next one. The chain goes
  // on until ApplyQueued reports that nothing is left.
  PostToLoop([](PlaylistListControl& control) {
    control.turnPosted_ = false;
    control.ApplyTurn();
  });
}

bool PlaylistListControl::ApplyQueued(uint32_t rows) {
  // The budget is at least 1, so a call with 0 still makes progress.
  uint32_t budget = std::max(rows, 1u);
  for (;;) {
    if (!applying_) {
      if (waiting_.empty()) return false;
      SharedChanges next = std::move(waiting_.front());
      waiting_.pop_front();
      // A null entry is applied whole at once and costs no budget.
      if (!next) {
        ApplyChanges(nullptr);
        continue;
      }
      applying_ = std::move(next);
      applyingRecord_ = applyingDone_ = 0;
      // Called once for each list taken, before any of its records are applied.
      ForgetSortWhenReordered();
    }
    // With the budget spent, the list stays in `applying_`, and the next turn resumes at
    // `applyingRecord_` and `applyingDone_`.
    if (budget == 0) return true;
    const TArray<PlaylistChange>& records = applying_->records;
    while (applyingRecord_ < records.Count() && budget > 0) {
      const PlaylistChange& change = records[applyingRecord_];
      if (change.type == PlaylistChangeType::kItemsAdded) {
        // An addition goes in a part at a time, each part after the one before it.
        if (applyingDone_ == 0) applyingAfter_ = change.idAfter;
        // The part is capped by the budget left. With 16384 rows per turn, an addition of 40000
        // ids goes in as 16384, 16384 and 7232, and each part goes after the last id of the part
        // before.
        const uint32_t part = std::min(budget, change.ids.Count() - applyingDone_);
        const uint32_t* ids = change.ids.begin() + applyingDone_;
        if (part > 0 && AddRowsOf(ids, part, applyingAfter_) < 0) {
          applyingDone_ = change.ids.Count();  // nowhere to go: the rest cannot either
        } else {
          applyingDone_ += part;
          if (part > 0) applyingAfter_ = ids[part - 1];
        }
        // Every record costs at least one unit, even an empty one. The min keeps the unsigned
        // budget from wrapping below zero.
        budget -= std::min(budget, std::max(part, 1u));
        // Ids are left only when the budget ran out here, so the next turn continues this same
        // record.
        if (applyingDone_ < change.ids.Count()) return true;
        ++applyingRecord_;
        applyingDone_ = 0;
        continue;
      }
      // Neighbouring removal records go together, in one pass over the rows.
      uint32_t end = applyingRecord_;
      TArray<uint32_t> removed;
      while (end < records.Count() && records[end].type == PlaylistChangeType::kItemsRemoved) {
        for (uint32_t id : records[end].ids)
          removed.Append(id);
        ++end;
      }
      // A group of removals is never cut across turns. It may cost more than the budget left,
      // which then drops to 0.
      if (end > applyingRecord_) {
        RemoveRowsOf(removed);
        budget -= std::min(budget, std::max(removed.Count(), 1u));
        applyingRecord_ = end;
        continue;
      }
      // Any record type other than an addition or a removal is applied whole, at a cost of its id
      // count.
      ApplyChange(change);
      budget -= std::min(budget, std::max(change.ids.Count(), 1u));
      ++applyingRecord_;
    }
    // Once the list is finished, the next pass of the loop takes the next waiting list. If records
    // are left, `applying_` stays, and the check at the top of the loop returns true.
    if (applyingRecord_ >= records.Count()) applying_.reset();
  }
}

// Applies a list whole, with no budget. Null rebuilds every row from the playlist; `builtIds_` is
// cleared so that BuildRows refills it from the fresh list.
void PlaylistListControl::ApplyChanges(const PlaylistChangeList* changes) {
  ForgetSortWhenReordered();
  if (!changes) {
    RowsChanged();
    builtIds_.clear();
    view_->RemoveAllRows();
    BuildRows();
    view_->InvalidateRows(0, -1);
    return;
  }
  // A removal of rows apart comes as one record per run: neighbouring removal records go
  // together, in one pass over the rows.
  const TArray<PlaylistChange>& records = changes->records;
  // `i` is advanced inside both branches, not in the loop header.
  for (uint32_t i = 0; i < records.Count();) {
    if (records[i].type != PlaylistChangeType::kItemsRemoved) {
      ApplyChange(records[i++]);
      continue;
    }
    TArray<uint32_t> removed;
    for (; i < records.Count() && records[i].type == PlaylistChangeType::kItemsRemoved; ++i) {
      for (uint32_t id : records[i].ids)
        removed.Append(id);
    }
    RemoveRowsOf(removed);
  }
}

// Duplicate ids collapse in the set. Id 0 and ids without rows are left out, and the pairs are
// sorted by index. For ids {7, 3, 7}, with 3 on row 5 and 7 on row 1, the result is [(1, 7), (5,
// 3)].
std::vector<std::pair<int32_t, uint32_t>> PlaylistListControl::IndexesOf(const uint32_t* ids,
                                                                         size_t count) {
  std::vector<std::pair<int32_t, uint32_t>> pairs;
  if (count == 0 || view_->RowCount() <= 0) return pairs;
  const std::unordered_set<uint32_t> wanted(ids, ids + count);
  pairs.reserve(wanted.size());
  for (uint32_t id : wanted) {
    const int32_t at = RowOf(id);
    if (at >= 0) pairs.emplace_back(at, id);
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

// Reads every row once and releases each reference. If GetRows fails, the map stays empty and
// stale, so the next RowOf tries again. The stored count lets RowOf notice a row count that
// changed without RowsChanged being called.
void PlaylistListControl::ReadRowIndexes() {
  rowIndexes_.clear();
  rowIndexesStale_ = false;
  rowIndexesCount_ = view_->RowCount();
  if (rowIndexesCount_ <= 0) return;
  std::vector<MListViewRow*> rows(static_cast<size_t>(rowIndexesCount_), nullptr);
  if (!view_->GetRows(0, rowIndexesCount_, rows.data())) {
    rowIndexesStale_ = true;
    return;
  }
  rowIndexes_.reserve(rows.size());
  for (int32_t i = 0; i < rowIndexesCount_; ++i) {
    MListViewRow* row = rows[static_cast<size_t>(i)];
    // If an id appears twice, emplace keeps its first index.
    rowIndexes_.emplace(row->GetId(), i);
    row->Release();
  }
}

// Id 0 never has a row. The map is read again when it is marked stale or the row count differs,
// and a hit is checked against the row before it is trusted.
int32_t PlaylistListControl::RowOf(uint32_t id) {
  if (id == 0) return -1;
  if (rowIndexesStale_ || rowIndexesCount_ != view_->RowCount()) ReadRowIndexes();
  auto found = rowIndexes_.find(id);
  if (found == rowIndexes_.end()) return -1;
  // The map is checked against the row it names, so rows moved behind the control's back cost
  // one more pass rather than a wrong row.
  if (IdAt(found->second) == id) return found->second;
  // The second read is returned without another check.
  ReadRowIndexes();
  found = rowIndexes_.find(id);
  return found == rowIndexes_.end() ? -1 : found->second;
}

// Removed ids leave `builtIds_`, so a later addition of the same id gets a row again.
void PlaylistListControl::RemoveRowsOf(const TArray<uint32_t>& ids) {
  RowsChanged();
  for (uint32_t id : ids)
    builtIds_.erase(id);
  // A single id is removed by direct lookup, repainting from its row down; handing over the
  // current row is then left to the view.
  if (ids.Count() == 1) {
    const int32_t at = view_->IndexOfId(ids[0]);
    if (at < 0) return;
    view_->RemoveRows(at, 1);
    view_->InvalidateRows(at, -1);
    return;
  }
  const int32_t rowCount = view_->RowCount();
  // Reached by an empty list as well, since only a count of exactly one takes the path above.
  if (ids.IsEmpty() || rowCount <= 0) return;
  // One pass: the rows that stay replace the list, since each removal on its own would move
  // every row after it.
  const std::unordered_set<uint32_t> gone(ids.begin(), ids.end());
  std::vector<MListViewRow*> rows(static_cast<size_t>(rowCount), nullptr);
  if (!view_->GetRows(0, rowCount, rows.data())) return;
  // The current id is read before the rows are replaced, since SetRows may change it.
  const uint32_t current = view_->GetCurrentId();
  std::vector<MListViewRow*> kept;
  kept.reserve(rows.size());
  int32_t first = -1;
  bool currentGone = false;
  uint32_t successor = 0;
  for (int32_t i = 0; i < rowCount; ++i) {
    MListViewRow* row = rows[static_cast<size_t>(i)];
    const uint32_t id = row->GetId();
    if (gone.contains(id)) {
      if (first < 0) first = i;
      // Id 0 stands for "no current row", so it never counts as the current row going.
      if (id != 0 && id == current) currentGone = true;
      continue;
    }
    // The successor is the first kept row after the removed current row. With rows A B C D,
    // current B, and B and C removed, it is D. With C and D removed and D current, no row follows,
    // so it is B, the last kept row.
    if (currentGone && successor == 0) successor = id;
    kept.push_back(row);
  }
  // `first` stays -1 when none of the ids had a row, and then the view is not touched.
  if (first >= 0) {
    // A removed current row hands over to the first row after it that stays (the last row when
    // none does), as when the rows go one at a time.
    if (currentGone && successor == 0 && !kept.empty()) successor = kept.back()->GetId();
    // The references from GetRows are released only after this, so each row is still referenced
    // while the view takes the kept list.
    view_->SetRows(kept.data(), static_cast<int32_t>(kept.size()));
    if (successor != 0) view_->SetCurrentId(successor);
    // Every row from the first removed one down has moved up, so all of them are repainted.
    view_->InvalidateRows(first, -1);
  }
  for (MListViewRow* row : rows)
    row->Release();
}

// Returns -1 when `afterId` has no row and 0 when every id is already shown. Otherwise it returns
// the number of rows inserted together, in the given order, at one index.
int32_t PlaylistListControl::AddRowsOf(const uint32_t* ids, uint32_t count, uint32_t afterId) {
  const int32_t at = InsertIndex(afterId);
  if (at < 0) return -1;
  std::vector<RefPtr<MListViewRow>> rows;
  std::vector<MListViewRow*> raw;
  rows.reserve(count);
  raw.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    // A row made from the list the control started with already stands for it.
    if (!builtIds_.empty() && builtIds_.contains(ids[i])) continue;
    rows.push_back(MakeRow(ids[i]));
    raw.push_back(rows.back().Get());
  }
  if (raw.empty()) return 0;
  // The place map is marked only when something is actually inserted.
  RowsChanged();
  view_->InsertRows(at, raw.data(), static_cast<int32_t>(raw.size()));
  view_->InvalidateRows(at, -1);
  return static_cast<int32_t>(raw.size());
}

void PlaylistListControl::ApplyChange(const PlaylistChange& change) {
  const auto count = static_cast<int32_t>(change.ids.Count());
  // An update leaves every row where it is, so the place map stays good.
  if (change.type != PlaylistChangeType::kItemsUpdated) RowsChanged();
  switch (change.type) {
    case PlaylistChangeType::kItemsAdded:
      AddRowsOf(change.ids.begin(), change.ids.Count(), change.idAfter);
      return;
    case PlaylistChangeType::kItemsRemoved:
      // The ids need not be neighbours in the list.
      RemoveRowsOf(change.ids);
      return;
    // Each updated row is marked so that its data is read again. The repaint covers the span from
    // the lowest to the highest index, rows in between included: updates on rows 2 and 9 repaint 2
    // up to 10.
    case PlaylistChangeType::kItemsUpdated: {
      const auto pairs = IndexesOf(change.ids.begin(), change.ids.Count());
      for (const auto& [at, id] : pairs) {
        MListViewRow* row = nullptr;
        if (view_->GetRows(at, 1, &row) && row) {
          // Rows that are not PlaylistRow are skipped.
          if (auto* playlistRow = dynamic_cast<PlaylistRow*>(row)) playlistRow->MarkNotFetched();
          row->Release();
        }
      }
      if (!pairs.empty()) view_->InvalidateRows(pairs.front().first, pairs.back().first + 1);
      return;
    }
    case PlaylistChangeType::kItemsMoved: {
      // The moved ids now follow `idAfter` in order; they may have come from anywhere.
      uint32_t previous = change.idAfter;
      // `lowest` tracks the smallest index touched, so the repaint starts there.
      int32_t lowest = view_->RowCount();
      for (uint32_t id : change.ids) {
        const int32_t from = view_->IndexOfId(id);
        if (from < 0) continue;
        int32_t to = 0;
        if (previous != kPlaylistTop) {
          int32_t after = view_->IndexOfId(previous);
          // If the anchor has no row, the place is unknown: the rest of the moves are skipped and
          // everything is repainted.
          if (after < 0) {
            view_->InvalidateRows(0, -1);
            return;
          }
          if (after > from) --after;  // its index once the moved row has left
          // With rows A B C D and A moved after C, C's index 2 becomes 1 once A leaves, so A goes
          // to index 2, right after C.
          to = after + 1;
        }
        if (to != from) view_->MoveRows(to, from, 1);
        lowest = std::min({lowest, from, to});
        previous = id;
      }
      view_->InvalidateRows(lowest, -1);
      return;
    }
    case PlaylistChangeType::kAllItemsRemoved:
      builtIds_.clear();
      view_->RemoveAllRows();
      view_->InvalidateRows(0, -1);
      return;
    // The ids give the new order of every row. A count that differs from the row count leaves the
    // rows untouched.
    case PlaylistChangeType::kAllItemsMoved: {
      const int32_t rowCount = view_->RowCount();
      if (count != rowCount || count == 0) return;
      std::vector<MListViewRow*> rows(static_cast<size_t>(count), nullptr);
      if (!view_->GetRows(0, count, rows.data())) return;
      // The rows are sorted by id so that each id of the new order is found by binary search.
      std::vector<MListViewRow*> sorted = rows;
      std::sort(sorted.begin(), sorted.end(),
                [](MListViewRow* a, MListViewRow* b) { return a->GetId() < b->GetId(); });
      std::vector<MListViewRow*> order;
      order.reserve(rows.size());
      for (uint32_t id : change.ids) {
        auto found =
            std::lower_bound(sorted.begin(), sorted.end(), id,
                             [](MListViewRow* row, uint32_t v) { return row->GetId() < v; });
        // Any id without a row stops the loop, and the size check below then leaves the order as
        // it was.
        if (found == sorted.end() || (*found)->GetId() != id) break;
        order.push_back(*found);
      }
      if (order.size() == rows.size()) {
        view_->ReplaceRows(0, order.data(), count);
        view_->InvalidateRows(0, -1);
      }
      // The references from GetRows are released whether or not the rows were replaced.
      for (MListViewRow* row : rows)
        row->Release();
      return;
    }
    default:
      return;
  }
}

void PlaylistListControl::ReadPlayerInfo() {
  PlayerInfo info;
  // Without a player, or when GetInfo fails, both fields are cleared. Any bit under
  // kPlayerStateMask counts as playing.
  if (player_ && player_->GetInfo(&info) >= 0) {
    playersItem_ = info.currentId;
    playing_ = (info.state & kPlayerStateMask) != 0;
  } else {
    playersItem_ = 0;
    playing_ = false;
  }
}

void PlaylistListControl::InvalidateId(uint32_t id) {
  if (id == 0) return;
  const int32_t at = view_->IndexOfId(id);
  if (at >= 0) view_->InvalidateRows(at, at + 1);
}

// A change of play state repaints only the player's item. A change of item repaints the old and
// the new row; if GetInfo fails, the item stays the same and that one row is repainted.
void PlaylistListControl::OnPlayerEvent(int32_t code) {
  switch (code) {
    case kPlayerPlaying:
      playing_ = true;
      InvalidateId(playersItem_);
      break;
    case kPlayerPlayFailed:
    case kPlayerStopping:
      playing_ = false;
      InvalidateId(playersItem_);
      break;
    case kPlayerCurrentIdChanged: {
      const uint32_t old = playersItem_;
      PlayerInfo info;
      if (player_ && player_->GetInfo(&info) >= 0) playersItem_ = info.currentId;
      InvalidateId(old);
      InvalidateId(playersItem_);
      break;
    }
    default:
      break;
  }
}

// True only when every distinct id has a row. For ids {4, 4, 9}, two are distinct, so if 9 has no
// row the single pair found gives false. A single id skips building the set.
bool PlaylistListControl::SortedIndexes(const std::vector<uint32_t>& ids,
                                        std::vector<std::pair<int32_t, uint32_t>>* pairs) {
  *pairs = IndexesOf(ids.data(), ids.size());
  const size_t distinct =
      ids.size() == 1 ? 1 : std::unordered_set<uint32_t>(ids.begin(), ids.end()).size();
  return pairs->size() == distinct;
}

bool PlaylistListControl::DropRows(MListViewRow* const* rows, int32_t count, int32_t target) {
  if (!playlist_ || !rows || count <= 0) return false;
  std::vector<uint32_t> ids;
  for (int32_t i = 0; i < count; ++i)
    ids.push_back(rows[i]->GetId());
  std::vector<std::pair<int32_t, uint32_t>> pairs;
  if (!SortedIndexes(ids, &pairs)) return false;
  // Dropped before row `target`: after the nearest row above it that does not move.
  const int32_t rowCount = view_->RowCount();
  // A target outside the rows means the end. `above` starts at the row just above the drop point.
  int32_t above = (target < 0 || target > rowCount) ? rowCount - 1 : target - 1;
  // The search compares only indexes, which works because `pairs` is sorted by index.
  auto moving = [&](int32_t index) {
    return std::binary_search(pairs.begin(), pairs.end(), std::pair<int32_t, uint32_t>(index, 0),
                              [](const auto& a, const auto& b) { return a.first < b.first; });
  };
  // Moving rows above the drop point are passed over. With rows 2 and 3 moving and a drop before
  // row 4, `above` goes 3, 2, 1, and the items go after row 1's id; if every row above moves, they
  // go to kPlaylistTop.
  while (above >= 0 && moving(above))
    --above;
  auto record = std::make_unique<PlaylistUndoRecord>();
  record->kind = PlaylistUndoRecord::kMove;
  // The runs are worked out from the rows as they stand before the move, since IdAt reads the
  // view.
  record->runs = SplitRuns(pairs, [&](int32_t index) { return IdAt(index); });
  for (const auto& pair : pairs)
    record->movedIds.push_back(pair.second);
  record->target = above >= 0 ? IdAt(above) : kPlaylistTop;
  const int32_t moved = playlist_->MoveItems(
      record->movedIds.data(), static_cast<uint32_t>(record->movedIds.size()), record->target);
  // A failed move leaves the stacks untouched.
  if (moved < 0) return false;
  stacks_.Push(std::move(record));
  return true;
}

void PlaylistListControl::RemoveSelection() {
  // The first call with no buffer gives the count. The second fills the buffer, and the vector is
  // cut to the smaller count so that only filled entries are used.
  const int32_t count = view_->GetSelection(nullptr, 0);
  if (count <= 0) return;
  std::vector<uint32_t> ids(static_cast<size_t>(count));
  ids.resize(static_cast<size_t>(std::min(count, view_->GetSelection(ids.data(), count))));
  RemoveIds(std::move(ids));
}

void PlaylistListControl::RemoveIds(std::vector<uint32_t> ids) {
  // Nothing happens unless every id has a row. Each item's info is read before the removal, so
  // Undo can add it back; a failed read stops before anything is removed.
  if (!playlist_ || ids.empty()) return;
  std::vector<std::pair<int32_t, uint32_t>> pairs;
  if (!SortedIndexes(ids, &pairs)) return;
  auto record = std::make_unique<PlaylistUndoRecord>();
  record->kind = PlaylistUndoRecord::kRemoval;
  record->runs = SplitRuns(pairs, [&](int32_t index) { return IdAt(index); });
  for (UndoRun& run : record->runs) {
    for (uint32_t id : run.ids) {
      ItemInfo item;
      if (playlist_->GetUIDInfo(id, &item) < 0) return;
      run.records.push_back(std::move(item));
    }
  }
  std::vector<uint32_t> sortedIds;
  for (const auto& pair : pairs)
    sortedIds.push_back(pair.second);
  // The ids are removed in row order. A failed removal pushes no record.
  if (playlist_->RemoveItems(sortedIds.data(), static_cast<uint32_t>(sortedIds.size())) < 0) return;
  stacks_.Push(std::move(record));
}

void PlaylistListControl::Undo() {
  auto record = stacks_.PopUndo();
  if (!record || !playlist_) return;
  // The runs are replayed in recorded order. A failure stops partway, and the record is not moved
  // to the redo stack.
  for (UndoRun& run : record->runs) {
    int32_t result = 0;
    if (record->kind == PlaylistUndoRecord::kMove) {
      result =
          playlist_->MoveItems(run.ids.data(), static_cast<uint32_t>(run.ids.size()), run.before);
    } else {
      // The items come back under their old ids, so older records still name them; the mark
      // tells whoever reads them that they were put back by an undo.
      for (ItemInfo& item : run.records)
        item.Set(kIdPresent | kReinsertedByUndo);
      result = playlist_->AddItems(run.records.data(), static_cast<uint32_t>(run.records.size()),
                                   run.before, nullptr);
    }
    if (result < 0) return;
  }
  stacks_.PushRedo(std::move(record));
}

// A move is replayed with its original ids and target, and PushUndoKeepRedo leaves the rest of the
// redo stack in place.
void PlaylistListControl::Redo() {
  auto record = stacks_.PopRedo();
  if (!record || !playlist_) return;
  if (record->kind == PlaylistUndoRecord::kMove) {
    if (playlist_->MoveItems(record->movedIds.data(),
                             static_cast<uint32_t>(record->movedIds.size()), record->target) >= 0) {
      stacks_.PushUndoKeepRedo(std::move(record));
    }
    return;
  }
  // A redone removal is a new removal: its record is pushed as any action's is, which empties
  // the redo stack.
  std::vector<uint32_t> ids;
  // Goes through RemoveIds, so every id must have a row again, and the item info is read afresh.
  for (const UndoRun& run : record->runs)
    ids.insert(ids.end(), run.ids.begin(), run.ids.end());
  RemoveIds(std::move(ids));
}

// ColumnSortKey turns the column's name into a key and a token, and names it does not accept do
// not sort.
bool PlaylistListControl::ColumnClicked(int32_t column) {
  if (!playlist_ || column < 0 || column >= static_cast<int32_t>(columnNames_.size())) return false;
  PlaylistSortKey key = PlaylistSortKey::kTitle;
  TString token;
  if (!ColumnSortKey(columnNames_[static_cast<size_t>(column)], &key, &token)) return false;
  // The direction flips only when this column was last sorted ascending. Clicking Name three times
  // gives ascending, descending, then ascending again.
  const bool ascending = !(sortColumn_ == column && sortAscending_);
  // Under the playlist's lock the revision read is the sort's own. Its change list reaches the
  // loop after this returns, so it always finds the sort recorded.
  uint32_t lock = 0;
  if (playlist_->Lock(&lock) < 0) return false;
  const int32_t sorted = playlist_->Sort(key, ascending ? 1 : 0, token);
  const uint32_t revision = playlist_->GetCurrentVersion();
  // Unlocked before the result is checked, so the lock is released even when the sort fails.
  playlist_->Unlock(lock);
  if (sorted < 0) return false;
  sortColumn_ = column;
  sortAscending_ = ascending;
  sortRevision_ = revision;
  // The rows repaint when the new order comes; the header's mark may change alone.
  view_->Invalidate(nullptr);
  return true;
}

int32_t PlaylistListControl::SortedColumn(bool* ascending) {
  if (ascending) *ascending = sortAscending_;
  return sortColumn_;
}

// Asks the playlist what changed since the revision taken right after the sort. Only a reordering
// clears the mark, and a failed query keeps it.
void PlaylistListControl::ForgetSortWhenReordered() {
  if (sortColumn_ < 0) return;
  TArray<uint32_t> changed;
  uint8_t reordered = 0;
  if (playlist_->GetChangeList(&changed, &reordered, sortRevision_, nullptr) < 0 || !reordered) {
    return;
  }
  sortColumn_ = -1;
  view_->Invalidate(nullptr);
}

TString PlaylistListControl::SearchText() {
  return search_;
}

void PlaylistListControl::ClearSearch() {
  search_ = TString();
  // Each new search text starts forward from row 0 until a match moves the position.
  searchPosition_ = 0;
  searchForward_ = true;
}

void PlaylistListControl::SelectionOrCurrentChanged() {
  // While Search moves the current row, `searching_` keeps the callback this triggers from
  // clearing the text being typed.
  if (!searching_) ClearSearch();
}

int32_t PlaylistListControl::CurrentRow() {
  const uint32_t id = view_->GetCurrentId();
  // -1 when there is no current row.
  return id ? view_->IndexOfId(id) : -1;
}

bool PlaylistListControl::RowMatches(int32_t index, const TString& text) {
  MListViewRow* row = nullptr;
  if (!view_->GetRows(index, 1, &row) || !row) return false;
  bool match = false;
  if (auto* playlistRow = dynamic_cast<PlaylistRow*>(row)) {
    // Only these three columns are searched. Rows that are not PlaylistRow never match.
    for (const char16_t* column : {u"Name", u"Author", u"Genre"}) {
      if (playlistRow->Text(column, index).Find(text.c_str(), false) >= 0) {
        match = true;
        break;
      }
    }
  }
  row->Release();
  return match;
}

// The search starts at `position` itself, so a longer text that still matches stays on the same
// row. It wraps once to the other end and stops on reaching the start again. With 10 rows,
// starting at 7 going forward, it checks 7, 8, 9 and then 0 to 6.
bool PlaylistListControl::Search(int32_t position, bool forward) {
  const TString text = SearchText();
  const int32_t count = view_->RowCount();
  if (count == 0 || text.IsEmpty()) return false;
  int32_t i = position;
  bool wrapped = false;
  for (;;) {
    // A start outside the rows, such as -1 from F3 going backward on row 0, wraps at once and then
    // covers the whole list a single time.
    if (i < 0 || i >= count) {
      if (wrapped) return false;
      wrapped = true;
      i = forward ? 0 : count - 1;
    }
    if (wrapped && i == position) return false;
    if (RowMatches(i, text)) {
      const uint32_t id = IdAt(i);
      searchPosition_ = i;
      searchForward_ = forward;
      searching_ = true;
      view_->SetCurrentId(id);
      view_->ScrollToShow(id);
      view_->SearchMatched(i);
      searching_ = false;
      return true;
    }
    i += forward ? 1 : -1;
  }
}

// The current row is repainted only if there was text. The selection is always cleared.
bool PlaylistListControl::Escape() {
  const bool hadText = !search_.IsEmpty();
  ClearSearch();
  if (hadText) {
    const int32_t row = CurrentRow();
    if (row >= 0) view_->InvalidateRows(row, row + 1);
  }
  view_->SetSelection(nullptr, 0);
  return false;  // the list view hears Escape too
}

bool PlaylistListControl::Backspace() {
  // Taken even with nothing to delete.
  if (search_.IsEmpty()) return true;
  search_ = search_.Mid(0, static_cast<int32_t>(search_.Length()) - 1);
  // Searches again from the last match with the shortened text. When nothing matches, the current
  // row is repainted.
  if (!Search(searchPosition_, searchForward_)) {
    const int32_t row = CurrentRow();
    if (row >= 0) view_->InvalidateRows(row, row + 1);
  }
  return true;
}

bool PlaylistListControl::TypeCharacter(char16_t c) {
  const TString before = search_;
  search_ += c;
  // The search starts at the last match's row, which is itself included.
  if (Search(searchPosition_, searchForward_)) return true;
  search_ = before;  // nothing matches: the character is taken back
  return false;
}

bool PlaylistListControl::KeyDown(int32_t key, uint32_t modifiers) {
  // Only these three letters are taken with Ctrl. Any other key falls through to the plain keys,
  // so Ctrl+Delete still removes the selection.
  if (modifiers & kModCtrl) {
    switch (key) {
      case 'z':
      case 'Z':
        Undo();
        return true;
      case 'y':
      case 'Y':
        Redo();
        return true;
      case 'd':
      case 'D':
        // Emptying the list is not kept for undo.
        if (playlist_) playlist_->RemoveAll();
        return true;
      default:
        break;
    }
  }
  switch (key) {
    case kKeyDelete:
      RemoveSelection();
      return true;
    case kKeyEnter: {
      const uint32_t id = view_->GetCurrentId();
      // Taken even when there is no current row or no player.
      if (id != 0 && player_) player_->SeekToUID(id, 0.0, 1, 1, 1);
      return true;
    }
    case kKeyF3: {
      // The search starts from the row after the current one, or the row before it with Shift.
      // With no current row, the key is taken and nothing happens.
      const int32_t row = CurrentRow();
      if (row < 0) return true;
      const bool backward = (modifiers & kModShift) != 0;
      searchForward_ = !backward;
      Search(backward ? row - 1 : row + 1, !backward);
      return true;
    }
    case kKeyEscape:
      return Escape();
    case kKeyBackspace:
      return Backspace();
    default:
      return false;
  }
}

bool PlaylistListControl::Text(const char16_t* text, int32_t length) {
  bool took = false;
  // A negative length means the text is zero-terminated. Characters below 32 are skipped. The text
  // counts as taken once any other character is seen, even one that TypeCharacter took back for
  // lack of a match.
  for (int32_t i = 0; text && (length < 0 ? text[i] != 0 : i < length); ++i) {
    if (text[i] >= 32) {
      TypeCharacter(text[i]);
      took = true;
    }
  }
  return took;
}

}  // namespace vk2::gui
