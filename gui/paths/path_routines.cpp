/*
 * Splits, joins and tests paths, lists folders by wildcard and sorts keyed entries, with each
 * splitter and lister written once as a template over char16_t and char text; the narrow and wide
 * public functions only pick an instantiation. FindFiles splits the pattern path into folder and
 * pattern, reads the folder with opendir/readdir and stats each entry to tell folders from files.
 * When recursive, one set of entered folders is carried through every nested call so each folder
 * is listed once.
 */
#include "gui/paths/path_routines.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <set>
#include <string_view>
#include <utility>

namespace vk2::gui {
namespace {

template <class CharT>
constexpr bool IsSeparatorChar(CharT c) {
  return c == CharT('/') || c == CharT('\\');
}

template <class CharT>
int32_t LastSeparator(std::basic_string_view<CharT> path) {
  // Scans from the end; -1 means no separator, which callers turn into their whole-path or "."
  // cases.
  for (size_t i = path.size(); i-- > 0;) {
    if (IsSeparatorChar(path[i])) return static_cast<int32_t>(i);
  }
  return -1;
}

template <class CharT>
BasicTString<CharT> DirectoryOf(const CharT* path) {
  if (!path) return {};
  std::basic_string_view<CharT> view(path);
  int32_t cut = LastSeparator(view);
  // A cut above 0 keeps the prefix ("a/b/c" gives "a/b"); a cut at 0 ("/etc") falls through and
  // yields empty, so the root separator is never returned.
  if (cut > 0) return BasicTString<CharT>(view.substr(0, static_cast<size_t>(cut)));
  if (!view.empty() && IsSeparatorChar(view[0])) return {};
  const CharT dot[] = {CharT('.'), CharT(0)};
  return BasicTString<CharT>(dot);
}

template <class CharT>
BasicTString<CharT> FileNameOf(const CharT* path) {
  if (!path) return {};
  std::basic_string_view<CharT> view(path);
  int32_t cut = LastSeparator(view);
  // cut + 1 turns -1 into 0, so a path without a separator is returned whole, while "a/b/" yields
  // an empty name.
  return BasicTString<CharT>(view.substr(static_cast<size_t>(cut + 1)));
}

bool StatPath(const char16_t* path, struct stat* st) {
  // A null or empty path counts as absent without calling stat.
  if (!path || !*path) return false;
  return ::stat(NarrowFromWide(path).c_str(), st) == 0;
}

template <class CharT>
int CompareMatch(const CharT* text, const CharT* pattern);

template <>
int CompareMatch<char16_t>(const char16_t* text, const char16_t* pattern) {
  return WildcardCompare(text, pattern, true);
}
template <>
int CompareMatch<char>(const char* text, const char* pattern) {
  // Narrow text is widened so both instantiations match through the same wildcard routine.
  return WildcardCompare(WideFromNarrow(text).c_str(), WideFromNarrow(pattern).c_str(), true);
}

template <class CharT>
BasicTString<CharT> JoinAny(const BasicTString<CharT>& folder, const CharT* name) {
  BasicTString<CharT> out = folder;
  uint32_t n = folder.Length();
  // Adds a separator only when missing: "a" with "b" and "a/" with "b" both give "a/b", and an
  // empty folder gives "/b".
  if (n == 0 || !IsSeparatorChar(folder[n - 1])) out += CharT(kPathSeparator);
  out += name;
  return out;
}

// The folders a recursive search has entered, by device and inode: links may lead back to a
// folder already searched (a cycle, or two ways to one folder), and each is searched once.
using FolderSet = std::set<std::pair<dev_t, ino_t>>;

template <class CharT>
int32_t FindFilesIn(TArray<BasicTString<CharT>>* out, const CharT* patternPath, uint8_t options,
                    FolderSet* entered) {
  if (!(options & kFindKeepList)) out->Clear();
  if (!patternPath) return 0;
  std::basic_string_view<CharT> view(patternPath);
  int32_t cut = LastSeparator(view);
  BasicTString<CharT> folder;
  BasicTString<CharT> pattern;
  if (cut >= 0) {
    // A pattern like "/x*" cuts at 0; keeping one character leaves the folder "/" instead of an
    // empty one.
    folder = BasicTString<CharT>(view.substr(0, static_cast<size_t>(cut == 0 ? 1 : cut)));
    pattern = BasicTString<CharT>(view.substr(static_cast<size_t>(cut + 1)));
  } else {
    const CharT dot[] = {CharT('.'), CharT(0)};
    folder = dot;
    pattern = BasicTString<CharT>(view);
  }
  NarrowString narrowFolder;
  if constexpr (sizeof(CharT) == 1) {
    narrowFolder = folder;
  } else {
    narrowFolder = NarrowFromWide(folder.c_str());
  }
  if (options & kFindRecursive) {
    struct stat self {};
    // The starting folder is recorded before listing so a link that leads back to it is not
    // entered again.
    if (::stat(narrowFolder.c_str(), &self) == 0) entered->emplace(self.st_dev, self.st_ino);
  }
  DIR* dir = ::opendir(narrowFolder.c_str());
  // An unreadable folder adds nothing; the list has already been cleared unless kFindKeepList was
  // given.
  if (!dir) return 0;
  int32_t added = 0;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    BasicTString<CharT> wideName;
    if constexpr (sizeof(CharT) == 1) {
      wideName = entry->d_name;
    } else {
      wideName = WideFromNarrow(entry->d_name);
    }
    BasicTString<CharT> full = JoinAny(folder, wideName.c_str());
    NarrowString fullNarrow;
    if constexpr (sizeof(CharT) == 1) {
      fullNarrow = full;
    } else {
      fullNarrow = NarrowFromWide(full.c_str());
    }
    struct stat st {};
    // stat follows links, so a link to a folder is treated as a folder; an entry stat cannot read
    // counts as a file.
    bool isFolder = ::stat(fullNarrow.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    bool matches = CompareMatch(wideName.c_str(), pattern.c_str()) == 0;
    if (isFolder) {
      if (matches && (options & kFindAddFolders)) {
        out->Append(full);
        ++added;
      }
      // Subfolders are entered whether or not their own names match; emplace reports false for a
      // device and inode already entered, which stops cycles.
      if ((options & kFindRecursive) && entered->emplace(st.st_dev, st.st_ino).second) {
        BasicTString<CharT> sub = JoinAny(full, pattern.c_str());
        int32_t found =
            FindFilesIn(out, sub.c_str(), static_cast<uint8_t>(options | kFindKeepList), entered);
        if (found < 0) {
          ::closedir(dir);
          return found;
        }
        added += found;
      }
    } else if (matches && !(options & kFindNoFiles)) {
      out->Append(full);
      ++added;
    }
  }
  ::closedir(dir);
  return added;
}

template <class CharT>
int32_t FindFilesAny(TArray<BasicTString<CharT>>* out, const CharT* patternPath, uint8_t options) {
  FolderSet entered;
  return FindFilesIn(out, patternPath, options, &entered);
}

void QuickSort(SortEntry* entries, int32_t low, int32_t high, bool descending) {
  while (low < high) {
    // The middle element's key is copied before any swap, so moving that element does not change
    // the pivot; descending only reverses the two comparisons.
    int32_t pivot = entries[low + (high - low) / 2].key;
    int32_t i = low;
    int32_t j = high;
    while (i <= j) {
      if (descending) {
        while (entries[i].key > pivot)
          ++i;
        while (entries[j].key < pivot)
          --j;
      } else {
        while (entries[i].key < pivot)
          ++i;
        while (entries[j].key > pivot)
          --j;
      }
      if (i <= j) std::swap(entries[i++], entries[j--]);
    }
    // Recurse into the smaller side so the depth stays logarithmic.
    if (j - low < high - i) {
      QuickSort(entries, low, j, descending);
      low = i;
    } else {
      QuickSort(entries, i, high, descending);
      high = j;
    }
  }
}

}  // namespace

TString PathDirectory(const char16_t* path) {
  return DirectoryOf(path);
}
NarrowString PathDirectoryNarrow(const char* path) {
  return DirectoryOf(path);
}
TString PathFileName(const char16_t* path) {
  return FileNameOf(path);
}
NarrowString PathFileNameNarrow(const char* path) {
  return FileNameOf(path);
}

TString JoinPath(const TString& folder, const char16_t* name) {
  return JoinAny(folder, name);
}

bool FileExists(const char16_t* path) {
  struct stat st {};
  return StatPath(path, &st);
}

bool IsFolder(const char16_t* path) {
  struct stat st {};
  return StatPath(path, &st) && S_ISDIR(st.st_mode);
}

bool GetFileWriteTime(const char16_t* path, FileTimeRecord* out) {
  struct stat st {};
  if (!StatPath(path, &st)) return false;
  std::tm parts{};
  time_t when = st.st_mtime;
  if (!::localtime_r(&when, &parts)) return false;
  out->second = parts.tm_sec;
  out->minute = parts.tm_min;
  out->hour = parts.tm_hour;
  out->day = parts.tm_mday;
  out->month = parts.tm_mon;
  // tm_year counts from 1900 and is made a full year; tm_mon stays zero-based as the record
  // expects.
  out->year = parts.tm_year + 1900;
  return true;
}

int32_t CompareTimeRecords(const FileTimeRecord& a, const FileTimeRecord& b) {
  const int32_t FileTimeRecord::*order[] = {&FileTimeRecord::year,   &FileTimeRecord::month,
                                            &FileTimeRecord::day,    &FileTimeRecord::hour,
                                            &FileTimeRecord::minute, &FileTimeRecord::second};
  for (auto field : order) {
    // Fields are compared from most to least significant: months 3 and 5 in the same year give -2.
    if (a.*field != b.*field) return a.*field - b.*field;
  }
  return 0;
}

int32_t FindFiles(TArray<TString>* out, const char16_t* patternPath, uint8_t options) {
  return FindFilesAny(out, patternPath, options);
}

int32_t FindFilesNarrow(TArray<NarrowString>* out, const char* patternPath, uint8_t options) {
  return FindFilesAny(out, patternPath, options);
}

void SortEntries(TArray<SortEntry>* entries, bool descending) {
  // Fewer than two entries are already sorted, and the early return also keeps high from becoming
  // -1.
  if (entries->Count() < 2) return;
  QuickSort(entries->Data(), 0, static_cast<int32_t>(entries->Count()) - 1, descending);
}

TString ConcatNarrow(const TString& text, const char* narrow) {
  TString out = text;
  AppendNarrow(&out, narrow);
  return out;
}

void AppendNarrow(TString* text, const char* narrow) {
  // A null narrow string leaves the text unchanged.
  if (narrow) *text += WideFromNarrow(narrow);
}

}  // namespace vk2::gui
