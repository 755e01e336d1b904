#include "gui/status_bar/status_shortening.h"

#include <string>
#include <string_view>

namespace vk2::gui {
namespace {

constexpr char16_t kEllipsis = u'\u2026';

bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// Where the path starts: a '/' at the start or after a blank, or the first '/' after a URL's
// "scheme://host"; npos when the text has none. A '/' with a blank after it is not a path.
size_t PathStart(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'/') continue;
    if (i > 0 && text[i - 1] == u':' && i + 1 < text.size() && text[i + 1] == u'/') {
      // "scheme://": the host stays, the path starts after it.
      return text.find(u'/', i + 2);
    }
    const bool atWordStart = i == 0 || text[i - 1] == u' ';
    const bool followed = i + 1 < text.size() && text[i + 1] != u' ';
    if (atWordStart && followed) return i;
  }
  return std::u16string_view::npos;
}

TString Joined(std::u16string_view head, std::u16string_view tail) {
  std::u16string joined;
  joined.reserve(head.size() + tail.size() + 1);
  joined.append(head);
  joined.push_back(kEllipsis);
  joined.append(tail);
  return TString(std::u16string_view(joined));
}

// The greatest n in [0, most] for which fits(n) holds, fits being monotonic (true for small n);
// -1 when even fits(0) fails.
template <class Fits>
int64_t Greatest(size_t most, const Fits& fits) {
  if (!fits(0)) return -1;
  size_t low = 0, high = most;
  while (low < high) {
    const size_t middle = low + (high - low + 1) / 2;
    if (fits(middle)) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return static_cast<int64_t>(low);
}

// Moves a cut off the middle of a surrogate pair: a prefix end back, a suffix start forward.
size_t PrefixEnd(std::u16string_view text, size_t end) {
  return end > 0 && end < text.size() && IsHighSurrogate(text[end - 1]) ? end - 1 : end;
}
size_t SuffixStart(std::u16string_view text, size_t start) {
  return start < text.size() && IsLowSurrogate(text[start]) ? start + 1 : start;
}

}  // namespace

TString FitKeepingName(const TString& text, int32_t width,
                       const std::function<int32_t(const TString&)>& widthOf) {
  if (widthOf(text) <= width) return text;
  const std::u16string_view whole = text.view();
  const size_t start = PathStart(whole);
  if (start == std::u16string_view::npos) return text;
  const size_t lastSlash = whole.rfind(u'/');
  // The name with its '/', and whatever follows it.
  const std::u16string_view name = whole.substr(lastSlash);
  const std::u16string_view head = whole.substr(0, start);
  const std::u16string_view folders = whole.substr(start, lastSlash - start);

  // The folders' last k characters kept.
  const auto withFolders = [&](size_t k) {
    const size_t from = SuffixStart(folders, folders.size() - k);
    std::u16string tail(folders.substr(from));
    tail.append(name);
    return Joined(head, tail);
  };
  const int64_t kept =
      Greatest(folders.size(), [&](size_t k) { return widthOf(withFolders(k)) <= width; });
  if (kept >= 0) {
    // Whole folders read better than a part of one: the cut moves to the next '/' kept.
    const size_t from = folders.size() - static_cast<size_t>(kept);
    const size_t slash = folders.find(u'/', from);
    return withFolders(slash == std::u16string_view::npos ? folders.size() - from
                                                          : folders.size() - slash);
  }

  // No folder left: the text before the path gives way from its end.
  const auto withHead = [&](size_t j) { return Joined(head.substr(0, PrefixEnd(head, j)), name); };
  const int64_t front =
      Greatest(head.size(), [&](size_t j) { return widthOf(withHead(j)) <= width; });
  return withHead(front >= 0 ? static_cast<size_t>(front) : 0);
}

}  // namespace vk2::gui
