// Copying one playlist's items into another in batches: each batch is one addition (one hold
// of the target's lock, one change list), so that the target's count grows as the copy goes,
// its listeners hear a bounded number of changes, and a reader of the target (the list view
// painting) never waits for the whole copy; between batches the target stays free for a while
// (BatchPacer).
#pragma once

#include <cstdint>

#include "gui/main/batch_pacer.h"
#include "interfaces/core/playlist.h"

namespace vk2::gui {

// Items per addition.
inline constexpr uint32_t kCopyBatch = kPacedBatch;

// Copies `source`'s items (with new ids) after `target`'s items when `append` is set, else in
// place of them. The source is read whole under its lock first. The number of items copied, or
// a failure (the batches added before it stay).
int32_t CopyInBatches(MPlaylist* source, MPlaylist* target, bool append,
                      uint32_t batch = kCopyBatch);

}  // namespace vk2::gui
