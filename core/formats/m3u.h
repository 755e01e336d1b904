// M3U playlists, plain or extended ("#EXTM3U" with "#EXTINF:" lines), between a stream and an
// array of item records.
#pragma once

#include <cstdint>

#include "interfaces/core/item_info.h"
#include "interfaces/core/playlist_stream.h"

namespace vk2 {

// Clears `items` and reads the entries; the count read, or kErrPlaylistNoStream or
// kErrPlaylistUnreadable (with `items` empty).
int32_t ReadM3u(PlaylistStream* stream, ItemInfoArray* items);

// Writes the items that have a URL, in order; `extended` adds the header and an information
// line per item that has a duration or a title; `relative` writes local files relative to the
// stream's folder where that form reads back as the same name. An item whose name the format
// cannot hold (held_names.h) is left out, and `warn` (when given) tells the person. The count
// written, or kErrPlaylistNoStream, kErrPlaylistUnreadable (the stream cannot be rewound) or
// kErrPlaylistWrite.
int32_t WriteM3u(PlaylistStream* stream, const ItemInfoArray& items, bool extended, bool relative,
                 void (*warn)(const TString& line) = nullptr);

}  // namespace vk2
