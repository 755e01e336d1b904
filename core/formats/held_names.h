// Names a line-based playlist format cannot hold. M3U and PLS keep an entry on one line, with
// the blanks around it trimmed when it is read: a name with a line break in it, or a blank at
// either end, would read back as another name, and a file saved so would open another file or
// none. A writer tries the forms a URL may take (relative to the playlist's folder when asked,
// then as it is) and writes the first that its own reader reads back as the same URL; a URL with
// no such form is left out of the file, never written as another name, and the person is told.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/text/tstring.h"

namespace vk2 {

// True when both name the same thing: "file://" compares without regard to case (readers
// write it in lower case), the rest exactly.
bool SameUrl(const TString& a, const TString& b);

// What a writer may store for `url`, in order of preference: the entry relative to `folder`
// (with `relative`), then the entry as UrlToEntry gives it without `relative`.
std::vector<TString> EntryForms(const TString& folder, const TString& url, bool relative);

// The URLs a writer left out of one file, told to the person once the file is written.
class LeftOutNames {
 public:
  // `format` names the format ("M3U"); `playlistName` is the file's name (the stream's).
  LeftOutNames(std::string_view format, const TString& playlistName,
               void (*warn)(const TString& line));
  LeftOutNames(const LeftOutNames&) = delete;
  LeftOutNames& operator=(const LeftOutNames&) = delete;

  void Add(const TString& url);
  uint32_t Count() const { return count_; }
  // One line per name for the first few, then one with how many there were in all; nothing
  // when none was left out.
  void Tell() const;

 private:
  static constexpr uint32_t kNamesTold = 5;
  std::string_view format_;
  TString playlistName_;
  void (*warn_)(const TString& line);
  std::vector<TString> first_;
  uint32_t count_ = 0;
};

}  // namespace vk2
