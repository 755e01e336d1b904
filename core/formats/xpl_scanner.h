// XPL text read in one pass, without a document tree: a playlist of a million entries is read
// in time and memory linear in its text. The scanner takes on the XML that playlists are made of
// (elements, attributes, text, CDATA, comments, instructions, the five named entities and
// character references) and reads it exactly as the runtime's XML document reads it. Anything
// else (a document type, an unknown entity, text outside the root, UTF-16, a nul byte, any
// error) it leaves to that document, which gives the same results and the same refusals as
// always: the scanner answers false and the caller reads the text through the document.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/formats/xpl_entry.h"

namespace vk2 {

// The largest text the runtime's XML document loads.
inline constexpr uint64_t kMaxXplTextBytes = 256ull << 20;

// Scans `text`, handing each entry of the list to `onEntry` in document order (a false answer
// stops the scan). True when the whole text was read; false when the text must be read through
// the XML document instead (entries already handed over are then to be dropped).
bool ScanXplText(std::string_view text, XplOutline* outline,
                 const std::function<bool(XplEntry&)>& onEntry);

}  // namespace vk2
