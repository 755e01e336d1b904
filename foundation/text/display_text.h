// Text for people and for toolkits that take only valid UTF-8 (window titles, dialogs, the
// clipboard). A name read from the OS may hold escaped bytes (see utf.h): shown, each is U+FFFD.
// Never use display text for a path: it no longer names the file.
#pragma once

#include <string>
#include <string_view>

#include "foundation/text/tstring.h"

namespace vk2 {

std::string DisplayUtf8(std::u16string_view text);
TString DisplayText(const TString& text);

}  // namespace vk2
