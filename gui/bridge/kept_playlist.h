// The kept playlist written as it changes, not only at a clean exit: a listener on the playlist
// that asks for a save on a thread of its own, changes close together in one save, so that a
// player that is killed or loses its display keeps the list as it last was. While changes keep
// coming (a large list arriving in batches) the save waits for a pause in them, at most
// kLongestHoldMs after the first change it has not written, so that a growing list is not
// written whole again and again while it grows. What the player learns of entries by itself
// (titles, lengths and tags the idle scan reads, item by item, for hours on a large list) is no
// such change: it waits for the next save of one, the scan's end or kLearnedHoldMs, so that it
// neither rewrites a large file every few seconds nor holds a person's change back. Neither the
// GUI thread nor the playlist's worker waits for the disk. The save at exit is skipped when the
// last save already wrote the list as it stands, so that quitting with a large unchanged list
// does not write it again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "foundation/util/ref_ptr.h"
#include "interfaces/core/playlist.h"
#include "platform/clock.h"
#include "platform/coalesced_action.h"

namespace vk2::gui {

class KeptPlaylist final : public MPlaylistListener {
 public:
  // The pause after the last change that a save waits for: a burst of changes is one save, and
  // a list reaches the disk this long (plus its writing) after the last change.
  static constexpr uint32_t kSaveDelayMs = 500;
  // The longest a change waits while others keep coming.
  static constexpr uint32_t kLongestHoldMs = 10'000;
  // The longest what was learned of entries waits for a save of its own. A killed player loses
  // at most this much of the scan's work, which the next start's scan does again.
  static constexpr uint32_t kLearnedHoldMs = 300'000;

  // `save` writes the file (and decides whether it is wanted); true when it wrote it. It runs on
  // the saving thread, and on the caller's at Finish.
  explicit KeptPlaylist(std::function<bool()> save, uint32_t delayMs = kSaveDelayMs,
                        uint32_t longestHoldMs = kLongestHoldMs,
                        uint32_t learnedHoldMs = kLearnedHoldMs);
  ~KeptPlaylist() { Stop(); }
  KeptPlaylist(const KeptPlaylist&) = delete;
  KeptPlaylist& operator=(const KeptPlaylist&) = delete;

  // Saves after each change of `playlist` from now on. `asSaved`: the file holds the list as it
  // stands (it was just read from it).
  void Watch(MPlaylist* playlist, bool asSaved = false);
  // The list is to be kept as it stands now, though it did not change (keeping was turned on):
  // saved as after a change of it, once it is watched.
  void KeepNow();
  // Stops listening and ends the saving thread after the save under way; a save asked for and
  // not begun is dropped: the owner makes the last one itself.
  void Stop();
  // Stops, then makes the last save, unless the last save wrote the watched playlist at the
  // revision it stands at now.
  void Finish();

  // MPlaylistListener: on the playlist's worker. Without details a change counts as a person's.
  int32_t OnChange(const PlaylistChangeList* changes) override;

 private:
  // A change of the list noted, to be saved after the pause. `mutex_` held.
  void NoteListChangeLocked(uint64_t now);
  void SaveNow();
  // When the save of what is unsaved is due; kNoDeadline when nothing is. `mutex_` held.
  uint64_t DueLocked() const;

  std::function<bool()> save_;
  const uint32_t delayMs_;
  const uint32_t longestHoldMs_;
  const uint32_t learnedHoldMs_;
  std::mutex mutex_;
  // Under mutex_: changes to the list came since the last save began, the first and the last
  // of them when.
  bool unsaved_ = false;
  uint64_t firstUnsavedMs_ = 0;
  uint64_t lastChangeMs_ = 0;
  // Under mutex_: what was learned of entries since the last save began, and when it is due.
  bool learnedUnsaved_ = false;
  uint64_t learnedDueMs_ = 0;
  RefPtr<MPlaylist> watched_;   // under mutex_
  RefPtr<MPlaylist> finished_;  // the list watched until Stop, under mutex_
  bool saved_ = false;          // under mutex_: savedRevision_ was written
  uint32_t savedRevision_ = 0;  // under mutex_
  // Where a save waits for a pause in the changes; its mutex guards stopping_, and is held from
  // the reckoning of the wait to its start, so that a change meanwhile wakes it.
  std::shared_ptr<ClockSleeper> pause_ = std::make_shared<ClockSleeper>();
  bool stopping_ = false;
  CoalescedAction saver_;
};

}  // namespace vk2::gui
