/*
 * Prepares the filters' patterns for matching: SplitPatterns cuts a ';'-separated list into
 * trimmed patterns, and CaseBlindGlob rewrites each ASCII letter outside brackets as a class of
 * both cases.
 */
#include "oru/gui/dialogs/file_patterns.h"

#include <string>
#include <string_view>

namespace vk2::brint {

std::vector<TString> SplitPatterns(const TString& patterns) {
  std::vector<TString> parts;
  const std::u16string_view all = patterns.view();
  size_t start = 0;
  // `<=` lets the text after the last ';' be read too: "a;;b " gives "a" and "b", and an empty
  // text gives nothing.
  while (start <= all.size()) {
    size_t end = all.find(u';', start);
    if (end == std::u16string_view::npos) end = all.size();
    std::u16string_view part = all.substr(start, end - start);
    while (!part.empty() && part.front() == u' ')
      part.remove_prefix(1);
    while (!part.empty() && part.back() == u' ')
      part.remove_suffix(1);
    if (!part.empty()) parts.emplace_back(part);
    start = end + 1;
  }
  return parts;
}

NarrowString CaseBlindGlob(const TString& pattern) {
  const std::string narrow = Utf8(pattern);
  std::string glob;
  bool inClass = false;  // letters inside [...] are left as the pattern wrote them
  for (char c : narrow) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (c == '[') inClass = true;
    if (c == ']') inClass = false;
    if (!letter || inClass) {
      glob += c;
      continue;
    }
    // `c | 0x20` gives the lower case of an ASCII letter and `& ~0x20` the upper, whichever case c
    // had: 'M' gives "[mM]".
    const char lower = static_cast<char>(c | 0x20);
    glob += '[';
    glob += lower;
    glob += static_cast<char>(lower & ~0x20);
    glob += ']';
  }
  return NarrowString(glob.c_str());
}

}  // namespace vk2::brint
