// Moving records between a playlist and a record array as one step of the playlist's history.
#pragma once

#include <cstdint>

#include "interfaces/core/item_info.h"
#include "interfaces/core/playlist.h"

namespace vk2 {

// The playlist's items with their full records, in list order: the items and their order from one
// hold of its lock, the records of a large list read a piece at a time under holds of their own.
int32_t SnapshotPlaylist(MPlaylist* playlist, ItemInfoArray* records);

// Replaces the playlist's items with `records` under one hold of its lock. Records without a
// URL are refused before anything changes; should the addition still fail, the old items are
// put back. The number of items added, or a failure.
int32_t ReplacePlaylistItems(MPlaylist* playlist, ItemInfoArray records);

// Records per addition of AppendToPlaylist.
inline constexpr uint32_t kAppendBatch = 8192;

// Adds `records` (new ids) at the playlist's end and appends their ids to `ids` (may be null),
// in batches of kAppendBatch, each one addition (one change list), so that listeners hear a
// large load as it goes and in bounded parts. The number added, or a failure (the batches added
// before it stay).
int32_t AppendToPlaylist(MPlaylist* playlist, ItemInfoArray records, TArray<uint32_t>* ids);

}  // namespace vk2
