// Putting a large list of records at the top of a playlist without holding its lock for the
// whole list: the GUI and the player wait for one batch at most, never for the whole load. What
// the playlist already holds stays, after them: the list kept from the last run comes back
// before the files that were given while it was read.
#pragma once

#include <atomic>
#include <cstdint>

#include "gui/main/batch_pacer.h"
#include "interfaces/core/item_info.h"
#include "interfaces/core/playlist.h"

namespace vk2::gui {

// Records per addition of RefillPlaylist.
inline constexpr uint32_t kRefillBatch = kPacedBatch;

// Adds `records` (as new items, in order) at the playlist's top, before the items it holds, in
// batches of kRefillBatch, each one addition under one short hold of the lock, then a pause half
// as long as that hold (at most 100 ms, BatchPacer) in which other threads have the list, each
// after the last item of the batch before (at the top when another thread removed that one
// meanwhile). Left alone, the end is what one addition of every record
// at the top gives. Records without a URL are refused before anything changes; should an
// addition fail, the items added go again. Once `stop` (may be null) is set, from any thread,
// the items added go again and no more come (a batch under way goes in, then goes): the answer
// is then kErrCancelled. The number added, or a failure.
int32_t RefillPlaylist(MPlaylist* playlist, ItemInfoArray records,
                       const std::atomic<bool>* stop = nullptr);

}  // namespace vk2::gui
