// The "[playlist]" section of a PLS file read in one pass over its text, the way the runtime's
// INI reader reads it (lines, blanks and tabs trimmed, ';' and '#' comments, keys in any case,
// the first of a key counting, a section met again continuing the first), but without building
// a document: the values stay views into the text, and the numbered keys go straight to their
// entry, so that reading costs one pass and little more memory than the text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vk2 {

struct PlsEntryText {
  // Absent keys have no data (a present empty value points into the text).
  std::string_view file, title, author, length;
};

struct PlsSectionText {
  std::string_view numberOfEntries, cachedInfo, version;
  // Entry n at [n - 1]; numbers above `maxNumber` are left out.
  std::vector<PlsEntryText> entries;
};

// `maxNumber` bounds the entries kept (no file has more entries than lines).
PlsSectionText ScanPlsSection(std::string_view text, uint32_t maxNumber);

// An integer value as the INI reader reads it: blanks around, an optional sign, decimal or "0x"
// hexadecimal, within 32 bits.
std::optional<int32_t> PlsInteger(std::string_view value);

}  // namespace vk2
