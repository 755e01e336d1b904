#include "gui/status_bar/status_shortening.h"

#include <string>
#include <string_view>
#include <vector>

namespace vk2::gui {
namespace {

constexpr char16_t kEllipsis = u'\u2026';

bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// Where each path starts: a '/' at the start or after a blank, or the first '/' after a URL's
// "scheme://host"; none when the text has no path. A '/' with a blank after it is not a path.
// A path runs to the next one's start, so a folder's name may hold blanks.
std::vector<size_t> PathStarts(std::u16string_view text) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'/') continue;
    if (i > 0 && text[i - 1] == u':' && i + 1 < text.size() && text[i + 1] == u'/') {
      // "scheme://": the host stays, the path starts after it.
      const size_t path = text.find(u'/', i + 2);
      if (path == std::u16string_view::npos) break;
      starts.push_back(path);
      i = path;
      continue;
    }
    const bool atWordStart = i == 0 || text[i - 1] == u' ';
    const bool followed = i + 1 < text.size() && text[i + 1] != u' ';
    if (atWordStart && followed) starts.push_back(i);
  }
  return starts;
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
  const std::vector<size_t> starts = PathStarts(whole);
  if (starts.empty()) return text;
  // Each path: its folders (up to its last '/' before the next path), then its name with the
  // words that follow it, which say what happened and stay.
  struct Path {
    std::u16string_view folders;
    std::u16string_view rest;
  };
  std::vector<Path> paths;
  for (size_t i = 0; i < starts.size(); ++i) {
    const size_t end = i + 1 < starts.size() ? starts[i + 1] : whole.size();
    const size_t lastSlash = whole.substr(0, end).rfind(u'/');
    paths.push_back(
        {whole.substr(starts[i], lastSlash - starts[i]), whole.substr(lastSlash, end - lastSlash)});
  }
  const std::u16string_view head = whole.substr(0, starts.front());

  // The paths from `first` on, path `first` keeping the last k characters of its folders, the
  // ones after it whole and the ones before it none. A cut is marked with an ellipsis.
  const auto pathsFrom = [&](size_t first, size_t cut, size_t k, std::u16string* out) {
    for (size_t i = first; i < paths.size(); ++i) {
      const std::u16string_view folders = paths[i].folders;
      const size_t kept = i < cut ? 0 : i == cut ? k : folders.size();
      if (kept < folders.size()) {
        out->push_back(kEllipsis);
        out->append(folders.substr(SuffixStart(folders, folders.size() - kept)));
      } else {
        out->append(folders);
      }
      out->append(paths[i].rest);
    }
  };
  // The folders give way first, those of the first path first.
  for (size_t cut = 0; cut < paths.size(); ++cut) {
    const std::u16string_view folders = paths[cut].folders;
    const auto withFolders = [&](size_t k) {
      std::u16string shown(head);
      pathsFrom(0, cut, k, &shown);
      return TString(std::u16string_view(shown));
    };
    const int64_t kept =
        Greatest(folders.size(), [&](size_t k) { return widthOf(withFolders(k)) <= width; });
    if (kept < 0) continue;
    // Whole folders read better than a part of one: the cut moves to the next '/' kept.
    const size_t from = folders.size() - static_cast<size_t>(kept);
    const size_t slash = folders.find(u'/', from);
    return withFolders(slash == std::u16string_view::npos ? folders.size() - from
                                                          : folders.size() - slash);
  }

  // No folder left: the text before the first path gives way from its end.
  std::u16string tail(paths.front().rest);
  pathsFrom(1, paths.size(), 0, &tail);
  const auto withHead = [&](size_t j) { return Joined(head.substr(0, PrefixEnd(head, j)), tail); };
  const int64_t front =
      Greatest(head.size(), [&](size_t j) { return widthOf(withHead(j)) <= width; });
  return withHead(front >= 0 ? static_cast<size_t>(front) : 0);
}

}  // namespace vk2::gui
