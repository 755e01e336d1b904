// The kept playlist written as it changes, not only at a clean exit: a listener on the playlist
// that asks for a save on a thread of its own, changes close together in one save, so that a
// player that is killed or loses its display keeps the list as it last was. Neither the GUI
// thread nor the playlist's worker waits for the disk.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "foundation/util/ref_ptr.h"
#include "interfaces/core/playlist.h"
#include "platform/coalesced_action.h"

namespace vk2::gui {

class KeptPlaylist final : public MPlaylistListener {
 public:
  // How long a change waits for others to be saved with it.
  static constexpr uint32_t kSaveDelayMs = 1000;

  // `save` writes the file (and decides whether it is wanted); it runs on the saving thread.
  explicit KeptPlaylist(std::function<void()> save, uint32_t delayMs = kSaveDelayMs);
  ~KeptPlaylist() { Stop(); }
  KeptPlaylist(const KeptPlaylist&) = delete;
  KeptPlaylist& operator=(const KeptPlaylist&) = delete;

  // Saves after each change of `playlist` from now on.
  void Watch(MPlaylist* playlist);
  // Stops listening and ends the saving thread after the save under way; a save asked for and
  // not begun is dropped: the owner makes the last one itself.
  void Stop();

  // MPlaylistListener: on the playlist's worker.
  int32_t OnChange(const PlaylistChangeList* changes) override;

 private:
  std::mutex mutex_;
  RefPtr<MPlaylist> watched_;  // under mutex_
  CoalescedAction saver_;
};

}  // namespace vk2::gui
