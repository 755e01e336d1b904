// The playlist list: turns one playlist of the media core into the rows of a list view and
// keeps them in step with the playlist's change lists and the player's events; handles the
// keyboard (delete, play, type-ahead search, undo, redo, clear), moving rows by dropping and
// sorting by a clicked column header.
//
// Threads: everything runs on the GUI loop thread that owns the view, except the two entries
// the media core calls (OnChange, and the player's events through PlayerEar): they copy what
// they were told and post it to that loop, so the control's state and the view are touched by
// the loop alone and the control holds no lock. The loop applies the change lists it is handed
// a bounded number of rows per turn, so that a list arriving in many batches, or one very large
// addition, never holds the loop for long. Without a loop to post to, changes are not followed.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "component/object/com_object.h"
#include "foundation/util/ref_ptr.h"
#include "gui/playlist_view/playlist_row_context.h"
#include "gui/playlist_view/playlist_skin.h"
#include "gui/playlist_view/playlist_undo.h"
#include "interfaces/core/player.h"
#include "interfaces/core/playlist.h"
#include "interfaces/gui/function_keys.h"
#include "interfaces/gui/list_view.h"
#include "interfaces/script/script_object.h"

namespace vk2::gui {

class PlaylistRow;

class PlaylistListControl final : public PlaylistRowContext, public MPlaylistListener {
 public:
  // Follows `playlist` and `player` (either may be null) in `view`, whose rows it owns.
  // `skin` belongs to the view window and outlives the control.
  PlaylistListControl(MPlaylistView* view, MPlaylist* playlist, MPlayer* player,
                      const PlaylistSkin* skin);
  ~PlaylistListControl();
  PlaylistListControl(const PlaylistListControl&) = delete;
  PlaylistListControl& operator=(const PlaylistListControl&) = delete;

  // The skin's owner goes before the control: the control stops following the playlist and the
  // player (removal waits for a delivery in flight, so nothing is posted from their threads
  // after this; what was posted before is dropped) and draws with `standIn` from now on.
  void Orphan(const PlaylistSkin* standIn);

  // Appends the five columns and clears the search (the window was created).
  void AddColumns();
  // Gives scripts of the view the playlist: a data item "playlist", a child of `viewScript`,
  // whose value is the playlist's script-object id. Nothing when either is no script object.
  void PublishPlaylist(MScriptObject* viewScript);

  // ---- the list view's callbacks ----
  // Dragged rows were dropped before row `target` (-1: at the end).
  bool DropRows(MListViewRow* const* rows, int32_t count, int32_t target);
  void SelectionOrCurrentChanged();
  // The header of `column` was clicked: the playlist sorts by it, ascending, or descending when
  // the list still stands sorted ascending by that column. False when the column does not sort.
  bool ColumnClicked(int32_t column);

  // ---- input; true when the control took it ----
  // Keys of the GUI layer (Key codes and kMod* modifiers).
  bool KeyDown(int32_t key, uint32_t modifiers);
  // Typed text.
  bool Text(const char16_t* text, int32_t length);

  // ---- actions ----
  void RemoveSelection();
  void RemoveIds(std::vector<uint32_t> ids);
  void Undo();
  void Redo();
  // Searches from the row at `position` in the given direction; true on a match.
  bool Search(int32_t position, bool forward);

  // Rows the loop adds or removes at most per turn while change lists wait; an addition larger
  // than that goes in over several turns.
  static constexpr uint32_t kRowsPerTurn = 16384;

  // MPlaylistListener: the playlist's thread. Posts a copy of the list to the loop.
  int32_t OnChange(const PlaylistChangeList* changes) override;
  // Applies a change list whole (null: the list is read again whole). GUI loop thread.
  void ApplyChanges(const PlaylistChangeList* changes);
  // Applies queued change lists, about `rows` rows' worth; true when more wait (a turn of the
  // loop later takes them). GUI loop thread.
  bool ApplyQueued(uint32_t rows = kRowsPerTurn);
  // A player event, posted to the loop by the player's listener. GUI loop thread.
  void OnPlayerEvent(int32_t code);

  // PlaylistRowContext.
  const PlaylistSkin& Skin() override { return *skin_; }
  MPlaylist* Playlist() override { return playlist_.Get(); }
  MPlayer* Player() override { return player_.Get(); }
  int32_t RowCount() override { return view_->RowCount(); }
  int32_t ColumnCount() override { return view_->ColumnCount(); }
  bool PlayerPlaying() override { return playing_; }
  uint32_t PlayersItem() override { return playersItem_; }
  TString SearchText() override;
  int32_t SortedColumn(bool* ascending) override;

  UndoStacks& Stacks() { return stacks_; }

 private:
  void StopListening();
  class PlayerEar;
  // Runs `task` with the control on its loop, unless the control stopped following by then.
  template <class Task>
  void PostToLoop(Task task);

  // A change list heard and not yet applied whole (null: read the list again whole).
  using SharedChanges = std::shared_ptr<const PlaylistChangeList>;
  // Applies what waits, and asks the loop for a later turn for what is left, unless one is on
  // its way. GUI loop thread.
  void ApplyTurn();

  void BuildRows();
  void ApplyChange(const PlaylistChange& change);
  // Adds rows for `count` ids from `ids` after the row of `afterId`; the rows added.
  int32_t AddRowsOf(const uint32_t* ids, uint32_t count, uint32_t afterId);
  // Removes the rows of `ids` in one pass over the rows, whatever their number.
  void RemoveRowsOf(const TArray<uint32_t>& ids);
  // Index-ordered (index, id) pairs of those of `ids` that have rows, found through the map of
  // the rows' places.
  std::vector<std::pair<int32_t, uint32_t>> IndexesOf(const uint32_t* ids, size_t count);
  // The row index of `id` (-1: none), from the map of the rows' places.
  int32_t RowOf(uint32_t id);
  // The rows were added, removed or reordered: the map of their places is read again when next
  // asked.
  void RowsChanged() { rowIndexesStale_ = true; }
  void ReadRowIndexes();
  void ReadPlayerInfo();
  void InvalidateId(uint32_t id);
  int32_t InsertIndex(uint32_t afterId);
  RefPtr<MListViewRow> MakeRow(uint32_t id);
  uint32_t IdAt(int32_t index);
  // Index-sorted (index, id) pairs of `ids`; false when an id has no row.
  bool SortedIndexes(const std::vector<uint32_t>& ids,
                     std::vector<std::pair<int32_t, uint32_t>>* pairs);
  // Any reordering of the playlist since the last header sort ends its mark.
  void ForgetSortWhenReordered();
  void ClearSearch();
  bool Escape();
  bool Backspace();
  bool TypeCharacter(char16_t c);
  bool RowMatches(int32_t index, const TString& text);
  int32_t CurrentRow();

  MPlaylistView* const view_;
  RefPtr<MPlaylist> playlist_;
  RefPtr<MPlayer> player_;
  const PlaylistSkin* skin_;
  bool listening_ = true;
  RefPtr<PlayerEar> ear_;
  // What posted tasks reach the control through: cleared on the loop when it stops following,
  // so a task that runs later finds nothing to do.
  std::shared_ptr<PlaylistListControl*> self_;
  // Change lists handed to the loop and not yet applied whole, and whether a turn that applies
  // them is on its way (loop thread).
  std::deque<SharedChanges> waiting_;
  bool turnPosted_ = false;
  // The list being applied over several turns (loop thread): its next record, and for an
  // addition cut short, how many of its ids are in and the id the next go after.
  SharedChanges applying_;
  uint32_t applyingRecord_ = 0;
  uint32_t applyingDone_ = 0;
  uint32_t applyingAfter_ = 0;

  // Ids of rows made from the list the control started with and not removed since: an
  // addition of one of them that arrives later is already shown. A set, so that a large
  // addition checks each id in constant time rather than searching the rows.
  std::unordered_set<uint32_t> builtIds_;
  // Each row's index by its id, read in one pass over the rows after they last changed, and the
  // row count then. The background scan updates items one at a time for as long as it runs: a
  // search of the rows for each would cost the list's length per item.
  std::unordered_map<uint32_t, int32_t> rowIndexes_;
  int32_t rowIndexesCount_ = 0;
  bool rowIndexesStale_ = true;
  UndoStacks stacks_;

  TString search_;
  int32_t searchPosition_ = 0;
  bool searchForward_ = true;
  bool searching_ = false;

  // The last header sort: its column (-1: none, or the list was reordered since), direction and
  // the playlist's revision right after it.
  std::vector<TString> columnNames_;
  int32_t sortColumn_ = -1;
  bool sortAscending_ = true;
  uint32_t sortRevision_ = 0;

  bool playing_ = false;
  uint32_t playersItem_ = 0;
};

}  // namespace vk2::gui
