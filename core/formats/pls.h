// PLS playlists: one "[playlist]" section of numbered "file", "title", "author" and "length"
// keys, read in one pass over the text as the runtime's INI reader reads it, and written through
// the runtime's INI document. Lengths are whole seconds both
// ways; a negative length (what streams announce) reads as a duration of unknown length.
#pragma once

#include <cstdint>

#include "core/formats/playlist_documents.h"
#include "interfaces/core/item_info.h"
#include "interfaces/core/playlist_stream.h"

namespace vk2 {

// True when "[playlist]" (any case) starts somewhere before the last ten bytes.
bool IsPlsFile(PlaylistStream* stream);

// Clears `items` and reads the entries in number order; a number without a "file" key is
// skipped. The count read, or kErrPlaylistNoStream, kErrPlaylistNoDocument or
// kErrPlaylistUnreadable.
int32_t ReadPls(PlaylistStream* stream, ItemInfoArray* items, const PlaylistDocuments& documents);

// Writes the items that have a URL, numbered from 1; `cachedInfo` adds lengths, titles and
// authors; `relative` writes local files relative to the stream's folder where that form reads
// back as the same name. An item whose name the format cannot hold (held_names.h) is left out,
// and `documents.warn` (when given) tells the person. The count written,
// or kErrPlaylistNoStream, kErrPlaylistNoDocument, kErrPlaylistWrite or the code of a failed
// set operation (nothing is written then).
int32_t WritePls(PlaylistStream* stream, const ItemInfoArray& items, bool cachedInfo, bool relative,
                 const PlaylistDocuments& documents);

}  // namespace vk2
