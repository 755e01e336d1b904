#include "gui/bridge/kept_playlist.h"

#include "foundation/util/result.h"

namespace vk2::gui {

KeptPlaylist::KeptPlaylist(std::function<void()> save, uint32_t delayMs)
    : saver_("vk2-list-save", delayMs, std::move(save)) {}

void KeptPlaylist::Watch(MPlaylist* playlist) {
  if (!playlist) return;
  {
    std::lock_guard lock(mutex_);
    if (watched_) return;
    watched_ = RefPtr<MPlaylist>(playlist);
  }
  playlist->AddRemoveListener(this, 1, 0);
}

void KeptPlaylist::Stop() {
  RefPtr<MPlaylist> watched;
  {
    std::lock_guard lock(mutex_);
    watched = std::move(watched_);
  }
  // Waits for a delivery in flight, so no change asks for a save after the thread ends.
  if (watched) watched->AddRemoveListener(this, 0, 0);
  saver_.Stop();
}

int32_t KeptPlaylist::OnChange(const PlaylistChangeList*) {
  saver_.Request();
  return kOk;
}

}  // namespace vk2::gui
