#include "gui/bridge/kept_playlist.h"

#include <algorithm>

#include "foundation/util/result.h"
#include "platform/clock.h"

namespace vk2::gui {

namespace {

// What one delivery of changes holds.
struct ChangeKinds {
  bool listChanged = false;  // entries added, removed or moved
  bool learned = false;      // information of entries updated
  bool scanEnded = false;
};

ChangeKinds KindsOf(const PlaylistChangeList* changes) {
  ChangeKinds kinds;
  if (!changes) {
    kinds.listChanged = true;
    return kinds;
  }
  for (const PlaylistChange& change : changes->records) {
    switch (change.type) {
      case PlaylistChangeType::kItemsUpdated:
        kinds.learned = true;
        break;
      case PlaylistChangeType::kIdleScanStopped:
        kinds.scanEnded = true;
        break;
      case PlaylistChangeType::kIdleScanStarted:
      case PlaylistChangeType::kIdleScanSettingChanged:
        break;  // not kept in the file
      default:
        kinds.listChanged = true;
    }
  }
  return kinds;
}

}  // namespace

KeptPlaylist::KeptPlaylist(std::function<bool()> save, uint32_t delayMs, uint32_t longestHoldMs,
                           uint32_t learnedHoldMs)
    : save_(std::move(save)),
      delayMs_(delayMs),
      longestHoldMs_(longestHoldMs),
      learnedHoldMs_(learnedHoldMs),
      saver_("vk2-list-save", delayMs, [this] { SaveNow(); }) {}

void KeptPlaylist::Watch(MPlaylist* playlist, bool asSaved) {
  if (!playlist) return;
  {
    std::lock_guard lock(mutex_);
    if (watched_) return;
    watched_ = RefPtr<MPlaylist>(playlist);
    saved_ = asSaved;
    savedRevision_ = playlist->GetCurrentVersion();
  }
  // With details: a change of the list and what the scan learned are saved on their own times.
  playlist->AddRemoveListener(this, 1, 1);
  // Keeping was turned on before the list was in place.
  bool unsaved = false;
  {
    std::lock_guard lock(mutex_);
    unsaved = unsaved_;
  }
  if (unsaved) saver_.Request();
}

void KeptPlaylist::KeepNow() {
  bool watching = false;
  {
    std::lock_guard lock(mutex_);
    NoteListChangeLocked(CurrentClock().NowMs());
    // The file may not hold the list any more (it was not written while keeping was off).
    saved_ = false;
    watching = watched_ != nullptr;
  }
  if (!watching) return;
  {
    std::lock_guard wake(pause_->mutex);
    pause_->cv.notify_all();
  }
  saver_.Request();
}

void KeptPlaylist::NoteListChangeLocked(uint64_t now) {
  lastChangeMs_ = now;
  if (!unsaved_) firstUnsavedMs_ = now;
  unsaved_ = true;
}

void KeptPlaylist::Stop() {
  RefPtr<MPlaylist> watched;
  {
    std::lock_guard lock(mutex_);
    watched = std::move(watched_);
    if (watched) finished_ = watched;
  }
  // Waits for a delivery in flight, so no change asks for a save after the thread ends.
  if (watched) watched->AddRemoveListener(this, 0, 0);
  {
    std::lock_guard lock(pause_->mutex);
    stopping_ = true;
    pause_->cv.notify_all();
  }
  saver_.Stop();
}

void KeptPlaylist::Finish() {
  Stop();
  RefPtr<MPlaylist> playlist;
  {
    std::lock_guard lock(mutex_);
    playlist = finished_;
    if (playlist && saved_ && savedRevision_ == playlist->GetCurrentVersion()) return;
  }
  const uint32_t revision = playlist ? playlist->GetCurrentVersion() : 0;
  const bool wrote = save_ && save_();
  std::lock_guard lock(mutex_);
  saved_ = wrote && playlist;
  savedRevision_ = revision;
}

uint64_t KeptPlaylist::DueLocked() const {
  uint64_t due = kNoDeadline;
  if (unsaved_) due = std::min(lastChangeMs_ + delayMs_, firstUnsavedMs_ + longestHoldMs_);
  if (learnedUnsaved_) due = std::min(due, learnedDueMs_);
  return due;
}

void KeptPlaylist::SaveNow() {
  RefPtr<MPlaylist> playlist;
  {
    std::unique_lock wait(pause_->mutex);
    for (;;) {
      if (stopping_) return;
      uint64_t until = 0;
      {
        std::lock_guard lock(mutex_);
        until = DueLocked();
        // Saved already by the run before, with the change that asked for this one.
        if (until == kNoDeadline) return;
        if (CurrentClock().NowMs() >= until) {
          unsaved_ = false;
          learnedUnsaved_ = false;
          playlist = watched_;
          // The file holds the list as it stands: the changes were heard after it was read or
          // written (the restore's own, delivered late), and there is nothing to write.
          if (playlist && saved_ && savedRevision_ == playlist->GetCurrentVersion()) return;
          break;
        }
      }
      // Changes still come, or only what was learned waits: the save waits until its time, and
      // a change meanwhile wakes it to reckon again.
      CurrentClock().WaitUntil(pause_, wait, until);
    }
  }
  // Read before the save: a change made during it leaves the revision behind the list, and the
  // exit save then writes it again.
  const uint32_t revision = playlist ? playlist->GetCurrentVersion() : 0;
  const bool wrote = save_ && save_();
  std::lock_guard lock(mutex_);
  saved_ = wrote && playlist;
  savedRevision_ = revision;
}

int32_t KeptPlaylist::OnChange(const PlaylistChangeList* changes) {
  const ChangeKinds kinds = KindsOf(changes);
  if (!kinds.listChanged && !kinds.learned && !kinds.scanEnded) return kOk;
  {
    std::lock_guard lock(mutex_);
    const uint64_t now = CurrentClock().NowMs();
    if (kinds.listChanged) NoteListChangeLocked(now);
    if (kinds.learned && !learnedUnsaved_) {
      learnedUnsaved_ = true;
      learnedDueMs_ = now + learnedHoldMs_;
    }
    // What the scan learned goes out once it has ended, not at the longest hold.
    if (kinds.scanEnded && learnedUnsaved_) learnedDueMs_ = std::min(learnedDueMs_, now + delayMs_);
  }
  {
    // A save waiting for what was learned may now be due sooner.
    std::lock_guard wake(pause_->mutex);
    pause_->cv.notify_all();
  }
  saver_.Request();
  return kOk;
}

}  // namespace vk2::gui
