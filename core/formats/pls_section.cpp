/*
 * Reads the keys of the "[playlist]" section out of PLS text in one pass, and reads integer
 * values. ScanPlsSection cuts the text into lines, trims them, and follows section headers to know
 * whether a line belongs to the playlist section. It hands each key and value to Take, which sends
 * a numbered key to its entry and the three other known keys to their fields. Values stay views
 * into the text, so the text must outlive the result. PlsInteger reads one such value as a 32-bit
 * integer, apart from the scan.
 */
#include "core/formats/pls_section.h"

#include <charconv>

namespace vk2 {
namespace {

std::string_view TrimBlanks(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
    t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
    t.remove_suffix(1);
  return t;
}

char FoldAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// `lower` is lower case.
bool StartsFolded(std::string_view text, std::string_view lower) {
  // Only the first lower.size() characters are compared, so "File12" starts with "file"; only
  // `text` is folded, so `lower` must already be lower case.
  if (text.size() < lower.size()) return false;
  for (size_t i = 0; i < lower.size(); ++i) {
    if (FoldAscii(text[i]) != lower[i]) return false;
  }
  return true;
}

bool EqualsFolded(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() && StartsFolded(text, lower);
}

// The number a key "<name><n>" names, written as the writer writes it: decimal, no leading
// zero; 0 when the rest is no such number.
uint32_t KeyNumber(std::string_view digits) {
  // More than ten digits cannot fit 32 bits, and a leading zero makes "File01" no number, so that
  // key is ignored rather than taken as entry 1.
  if (digits.empty() || digits.size() > 10 || digits[0] == '0') return 0;
  uint64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  // Ten digits can still exceed 32 bits: "4294967296" gives 0.
  return n > UINT32_MAX ? 0 : static_cast<uint32_t>(n);
}

void KeepFirst(std::string_view* slot, std::string_view value) {
  // A view with no data marks a key not yet seen. A present value, even an empty one from
  // "File1=", points into the text, so the first occurrence wins and later duplicates are ignored.
  if (!slot->data()) *slot = value;
}

void Take(PlsSectionText* section, std::string_view key, std::string_view value,
          uint32_t maxNumber) {
  struct Numbered {
    std::string_view name;
    std::string_view PlsEntryText::*field;
  };
  static constexpr Numbered kNumbered[] = {{"file", &PlsEntryText::file},
                                           {"title", &PlsEntryText::title},
                                           {"author", &PlsEntryText::author},
                                           {"length", &PlsEntryText::length}};
  for (const Numbered& numbered : kNumbered) {
    if (!StartsFolded(key, numbered.name)) continue;
    const uint32_t n = KeyNumber(key.substr(numbered.name.size()));
    // The rest is no number, as in "FileX". No other numbered name begins the same way, so the key
    // goes on to the unnumbered names below.
    if (n == 0) break;
    // Checked before resizing, so a key such as "File4000000000" cannot make the vector grow to
    // billions of entries.
    if (n > maxNumber) return;
    // Entries grow to the highest number seen, in any order: "File12" alone makes 12 entries with
    // only [11] filled.
    if (n > section->entries.size()) section->entries.resize(n);
    KeepFirst(&(section->entries[n - 1].*numbered.field), value);
    return;
  }
  if (EqualsFolded(key, "numberofentries")) {
    KeepFirst(&section->numberOfEntries, value);
  } else if (EqualsFolded(key, "cachedinfo")) {
    KeepFirst(&section->cachedInfo, value);
  } else if (EqualsFolded(key, "version")) {
    KeepFirst(&section->version, value);
  }
}

}  // namespace

PlsSectionText ScanPlsSection(std::string_view text, uint32_t maxNumber) {
  PlsSectionText section;
  bool inSection = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack a line feed; then the rest of the text is the line.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Removes the carriage returns of CRLF line ends.
    while (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    const std::string_view t = TrimBlanks(line);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
      // Any other bracketed name ends the playlist section. Meeting "[playlist]" again resumes it,
      // and KeepFirst keeps the values already taken.
      inSection = EqualsFolded(TrimBlanks(t.substr(1, t.size() - 2)), "playlist");
      continue;
    }
    if (!inSection || t.empty() || t.front() == ';' || t.front() == '#') continue;
    const size_t eq = t.find('=');
    // The line is trimmed, so '=' at position 0 means an empty key; such a line, or one without
    // '=', names no key.
    if (eq == std::string_view::npos || eq == 0) continue;
    Take(&section, TrimBlanks(t.substr(0, eq)), TrimBlanks(t.substr(eq + 1)), maxNumber);
  }
  return section;
}

std::optional<int32_t> PlsInteger(std::string_view value) {
  std::string_view t = TrimBlanks(value);
  bool negative = false;
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  int base = 10;
  // The hexadecimal prefix is read after the sign, so "-0x10" gives -16. A bare "0x" is left as
  // decimal and then fails on the 'x'.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t.remove_prefix(2);
  }
  if (t.empty()) return std::nullopt;
  uint64_t magnitude = 0;
  // from_chars into an unsigned type takes no sign, so a second sign as in "--5" fails. A value
  // beyond 64 bits reports an error.
  const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), magnitude, base);
  if (error != std::errc() || end != t.data() + t.size()) return std::nullopt;
  // The negative range reaches one further: "-2147483648" gives INT32_MIN, while "2147483648" is
  // refused.
  if (negative ? magnitude > 2147483648ULL : magnitude > 2147483647ULL) return std::nullopt;
  return negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude))
                  : static_cast<int32_t>(magnitude);
}

}  // namespace vk2
