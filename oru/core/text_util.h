// Text helpers of the runtime (UTF-8 inside, UTF-16 at the interfaces, converted by the
// foundation's Utf8 and Utf16): ASCII folding, trimming, identifiers as text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/text/tstring.h"
#include "foundation/util/guid.h"

namespace vk2::oru {

// ASCII case folding only.
bool EqualsNoCase(std::string_view a, std::string_view b);
std::string LowerAscii(std::string_view text);
// `text` without the spaces and tabs at either end.
std::string_view Trim(std::string_view text);

// Registry form "{XXXXXXXX-...}" through the foundation's identifier text.
std::string FormatGuid(const Guid& id);
bool ParseGuid(std::string_view text, Guid* id);

}  // namespace vk2::oru
