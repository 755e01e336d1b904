// Follows a temporary playlist while an add-files job loads into it and adds each batch that
// arrives there to the job's target at once, so that the target's count grows as the load goes
// instead of only once the whole load is in. After each addition the target stays free for a
// while (BatchPacer), so that the window's reads of the target are not shut out by the load. The
// target is touched only once something has arrived: a job that loads nothing leaves it as it was;
// a replacing job empties it just before the first batch goes in.
//
// Threads: the batches go on the temporary playlist's worker (its listener thread); Start,
// Finish and Stop on the job's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "foundation/util/ref_ptr.h"
#include "gui/main/batch_pacer.h"
#include "interfaces/core/playlist.h"

namespace vk2::gui {

class BatchForwarder final : public MPlaylistListener {
 public:
  // `beforeFirst` (may be empty) runs once, before the first addition to the target, and
  // `afterFirst` (may be empty) once that addition is in.
  BatchForwarder(MPlaylist* source, MPlaylist* target, bool append,
                 std::function<void()> beforeFirst, std::function<void()> afterFirst = {});
  ~BatchForwarder() { Stop(); }
  BatchForwarder(const BatchForwarder&) = delete;
  BatchForwarder& operator=(const BatchForwarder&) = delete;

  // Listens to the source; false when it cannot.
  bool Start();
  // Stops listening (waiting for a batch under way), then adds what has not gone yet, in
  // batches. The number of items added to the target in all, or the first failure.
  int32_t Finish();
  // Stops listening; what has not gone stays behind.
  void Stop();

  // MPlaylistListener: the source's worker.
  int32_t OnChange(const PlaylistChangeList* changes) override;

 private:
  // Adds `count` records (their ids are dropped) at the target's end in paced additions of
  // kPacedBatch at most. Under mutex_.
  void Add(ItemInfo* records, uint32_t count);

  RefPtr<MPlaylist> source_;
  RefPtr<MPlaylist> target_;
  const bool append_;
  std::function<void()> beforeFirst_;
  std::function<void()> afterFirst_;
  bool listening_ = false;  // the job's thread
  std::mutex mutex_;
  uint32_t forwarded_ = 0;  // under mutex_: the source's first items that went
  bool touched_ = false;    // under mutex_: the target was changed
  bool lost_ = false;       // under mutex_: the source changed other than by additions at its end
  int32_t failure_ = 0;     // under mutex_
  BatchPacer pacer_;        // under mutex_
};

}  // namespace vk2::gui
