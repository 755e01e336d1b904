/*
 * Small filesystem helpers: joining a folder and a file name with exactly one slash, and checking
 * that a path names a regular file that can be opened for reading.
 */
#include "gui/window_base/package_window_ref.h"

#include <sys/stat.h>

#include <cstdio>

namespace vk2::gui {

// "skins" with "a.xml" gives "skins/a.xml", "skins/" with "a.xml" gives the same, and an empty
// folder gives "a.xml". Only a trailing '/' is recognised as a separator.
TString PathInFolder(const TString& folder, const char16_t* name) {
  TString path = folder;
  if (!path.IsEmpty() && path[path.Length() - 1] != u'/') path += u"/";
  path += name;
  return path;
}

// The path is converted to UTF-8 first. stat rejects directories and other non-regular files.
// fopen then confirms the file can be read, and the file is closed straight away.
bool IsReadableFile(const TString& path) {
  const std::string narrow = Utf8(path);
  struct stat info {};
  if (::stat(narrow.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  FILE* file = std::fopen(narrow.c_str(), "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

}  // namespace vk2::gui
