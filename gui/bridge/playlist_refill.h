// Putting a large list of records in place of a playlist's items without holding its lock for
// the whole list: the GUI and the player wait for one batch at most, never for the whole load.
#pragma once

#include <cstdint>

#include "gui/main/batch_pacer.h"
#include "interfaces/core/item_info.h"
#include "interfaces/core/playlist.h"

namespace vk2::gui {

// Records per addition of RefillPlaylist.
inline constexpr uint32_t kRefillBatch = kPacedBatch;

// Empties the playlist and adds `records` (as new items, in order) from its top in batches of
// kRefillBatch, each one addition under one short hold of the lock, then a pause half as long
// as that hold (at most 100 ms, BatchPacer) in which other threads have the list, each after the
// last item of the batch before (at the end when another thread removed that one meanwhile). Left
// alone, the end is what one addition of every record gives. Records without a URL are refused
// before anything changes; should an addition fail, the items added go and the old items come back.
// The number added, or a failure.
int32_t RefillPlaylist(MPlaylist* playlist, ItemInfoArray records);

}  // namespace vk2::gui
