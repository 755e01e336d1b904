#include "gui/bridge/kept_playlist.h"

#include <algorithm>

#include "foundation/util/result.h"
#include "platform/clock.h"

namespace vk2::gui {

KeptPlaylist::KeptPlaylist(std::function<bool()> save, uint32_t delayMs, uint32_t longestHoldMs)
    : save_(std::move(save)),
      delayMs_(delayMs),
      longestHoldMs_(longestHoldMs),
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
  playlist->AddRemoveListener(this, 1, 0);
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

void KeptPlaylist::SaveNow() {
  RefPtr<MPlaylist> playlist;
  for (;;) {
    uint64_t until = 0;
    {
      std::lock_guard lock(mutex_);
      const uint64_t now = CurrentClock().NowMs();
      until = std::min(lastChangeMs_ + delayMs_, firstUnsavedMs_ + longestHoldMs_);
      if (!unsaved_ || now >= until) {
        unsaved_ = false;
        playlist = watched_;
        break;
      }
    }
    // Changes still come: the save waits until the pause after the last one is long enough (or
    // the first has waited its longest), not a whole delay more.
    std::unique_lock wait(pause_->mutex);
    if (stopping_) return;
    CurrentClock().WaitUntil(pause_, wait, until);
    if (stopping_) return;
  }
  // Read before the save: a change made during it leaves the revision behind the list, and the
  // exit save then writes it again.
  const uint32_t revision = playlist ? playlist->GetCurrentVersion() : 0;
  const bool wrote = save_ && save_();
  std::lock_guard lock(mutex_);
  saved_ = wrote && playlist;
  savedRevision_ = revision;
}

int32_t KeptPlaylist::OnChange(const PlaylistChangeList*) {
  {
    std::lock_guard lock(mutex_);
    lastChangeMs_ = CurrentClock().NowMs();
    if (!unsaved_) firstUnsavedMs_ = lastChangeMs_;
    unsaved_ = true;
  }
  saver_.Request();
  return kOk;
}

}  // namespace vk2::gui
