// XPL playlists: the media core's own XML format, the only one that keeps every member of an
// item record (duration type, tokens, scan completeness). Read in one pass over the text
// (xpl_scanner.h), through the runtime's XML document only when the text holds what the scanner
// leaves to it; written as text in one pass (xml_text_writer.h), the same text that document
// gives.
//
//   <?xpl version=1.0?>
//   <xpl><Entry><URL>..</URL><Title>..</Title><Author>..</Author>
//        <Duration_Type>Estimate</Duration_Type><Duration>215.500000</Duration>
//        <Token Name="genre">rock</Token><ScanCompletedness>BasicScan</ScanCompletedness>
//   </Entry>...</xpl>
#pragma once

#include <cstdint>

#include "core/formats/playlist_documents.h"
#include "interfaces/core/item_info.h"
#include "interfaces/core/playlist_stream.h"

namespace vk2 {

// True when "<?xpl" or the list element "<xpl" (followed by '>', '/' or a blank), in any case,
// starts somewhere before the last six bytes of the text (UTF-16 with its byte order mark read
// as text): a file whose instruction lost a byte is a damaged XPL, which ReadXpl refuses, not a
// list of lines for another format to read.
bool IsXplFile(PlaylistStream* stream);

// Clears `items` and reads every entry that has a non-empty URL. Local URLs written relative to the
// playlist's folder are resolved against it. The count read, or kErrPlaylistNoStream,
// kErrPlaylistNoDocument, kErrPlaylistUnreadable (not XML), kErrPlaylistMalformed (no "xpl"
// instruction or element, or an instruction that is not "version=<number>") or
// kErrPlaylistVersion (a version below 1.0); `items` is empty after a failure.
int32_t ReadXpl(PlaylistStream* stream, ItemInfoArray* items, const PlaylistDocuments& documents);

// Writes one entry per item that has a URL; `relative` writes local files as "file://" and a
// path relative to the stream's folder. The count written, or kErrPlaylistNoStream,
// kErrPlaylistNoDocument or kErrPlaylistWrite.
int32_t WriteXpl(PlaylistStream* stream, const ItemInfoArray& items, bool relative,
                 const PlaylistDocuments& documents);

}  // namespace vk2
