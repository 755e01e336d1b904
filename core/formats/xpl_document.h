// XPL text read through the runtime's XML document: the reader of every document the one-pass
// scanner leaves alone, and the reference it is held to.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/formats/xpl_entry.h"
#include "interfaces/runtime/xml_document.h"

namespace vk2 {

// Loads `text` into `doc`, fills `outline` and hands each "Entry" of the first top-level "xpl"
// element to `onEntry` in order (a false answer stops). kOk, or kErrPlaylistUnreadable when the
// document refuses the text.
int32_t ReadXplDocument(MXmlDocument* doc, std::string_view text, XplOutline* outline,
                        const std::function<bool(XplEntry&)>& onEntry);

}  // namespace vk2
