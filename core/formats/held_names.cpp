/*
 * Compares playlist URLs, lists the forms an entry may take, and collects names that a playlist
 * format could not store so they can be warned about at the end. LeftOutNames counts every name it
 * is given but keeps only the first kNamesTold. Tell then warns once for each kept name and adds
 * one summary line when more names were left out.
 */
#include "core/formats/held_names.h"

#include <string>

#include "core/formats/playlist_paths.h"

namespace vk2 {
namespace {

constexpr int32_t kFileUrlPrefix = 7;  // "file://"

// Each control as its picture (U+0001 as U+2401, ...): the message stays on one line and shows
// where the line break was.
TString OnOneLine(const TString& text) {
  std::u16string shown(text.view());
  for (char16_t& c : shown) {
    // A control character below 0x20 moves into the Control Pictures block, so a line feed, 0x0A,
    // becomes U+240A.
    if (c < 0x20) c = static_cast<char16_t>(0x2400 + c);
  }
  return TString(std::u16string_view(shown));
}

}  // namespace

bool SameUrl(const TString& a, const TString& b) {
  if (IsFileUrl(a) && IsFileUrl(b))
    return a.view().substr(kFileUrlPrefix) == b.view().substr(kFileUrlPrefix);
  return a == b;
}

std::vector<TString> EntryForms(const TString& folder, const TString& url, bool relative) {
  std::vector<TString> forms;
  if (relative) forms.push_back(UrlToEntry(folder, url, true));
  TString whole = UrlToEntry(folder, url, false);
  // The whole form is added unless it equals the relative one, so one or two forms come back, with
  // the relative form first.
  if (forms.empty() || forms.front() != whole) forms.push_back(std::move(whole));
  return forms;
}

LeftOutNames::LeftOutNames(std::string_view format, const TString& playlistName,
                           void (*warn)(const TString& line))
    : format_(format), playlistName_(playlistName), warn_(warn) {}

void LeftOutNames::Add(const TString& url) {
  if (first_.size() < kNamesTold) first_.push_back(url);
  ++count_;
}

void LeftOutNames::Tell() const {
  if (!warn_ || count_ == 0) return;
  const TString format = Utf16(format_);
  const TString file = playlistName_.IsEmpty() ? TString(u"the playlist") : playlistName_;
  for (const TString& url : first_) {
    const TString shown = OnOneLine(IsFileUrl(url) ? url.Mid(kFileUrlPrefix) : url);
    warn_(
        TString::Format(u"Left out of %s: \"%s\": %s cannot hold this name (a line break in it, "
                        u"or a blank at either end, would read back as another name).",
                        file, shown, format));
  }
  if (count_ > first_.size()) {
    warn_(TString::Format(u"Left out of %s: %u names in all that %s cannot hold.", file, count_,
                          format));
  }
}

}  // namespace vk2
