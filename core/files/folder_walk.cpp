#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/files/folder_walk.h"
#include "foundation/util/result.h"
#include "platform/abandonable_call.h"

namespace vk2 {
namespace {

struct Walk {
  TArray<TString>* out;
  uint32_t flags;
  TString pattern;  // last component
  std::set<std::pair<dev_t, ino_t>> visited;
  int32_t listed = 0;
};

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The names in `folder` ("." and ".." left out), each with whether it is a folder; false when the
// folder cannot be read or its file system did not answer within kPathLookLimitMs. The listing
// is one call, given up on as a whole as a look at a single name is: a share whose server has
// stopped answering holds it for as long as it pleases.
bool ListFolder(const std::string& folder, std::vector<std::pair<std::string, bool>>* entries) {
  struct Listed {
    bool read = false;
    std::vector<std::pair<std::string, unsigned char>> names;
  };
  auto listed = std::make_shared<Listed>();
  const CallEnd end = CallAbandonablyOn(
      folder, nullptr, kPathLookLimitMs,
      [listed, folder] {
        DIR* dir = opendir(folder.c_str());
        if (!dir) return;
        while (dirent* entry = readdir(dir)) {
          const std::string name = entry->d_name;
          if (name == "." || name == "..") continue;
          listed->names.emplace_back(name, entry->d_type);
        }
        closedir(dir);
        listed->read = true;
      },
      [] {});
  if (end != CallEnd::kReturned || !listed->read) return false;
  for (auto& [name, type] : listed->names) {
    bool isFolder = type == DT_DIR;
    // A link, or a file system that does not tell the kind in the listing: looked at, links
    // followed, and given up on as any look; what does not answer is left out.
    if (type != DT_DIR && type != DT_REG) {
      struct stat st;
      const std::error_code error = StatWithin(Join(folder, name), kPathLookLimitMs, &st);
      if (error == std::errc::timed_out) continue;
      isFolder = !error && S_ISDIR(st.st_mode);
    }
    entries->emplace_back(std::move(name), isFolder);
  }
  return true;
}

// Lists one folder (and, when asked, its subfolders). False when the folder cannot be read or
// did not answer.
bool WalkOne(Walk& walk, const std::string& folder) {
  const std::string here = folder.empty() ? "." : folder;
  struct stat self;
  if (StatWithin(here, kPathLookLimitMs, &self)) return false;
  if (!walk.visited.insert({self.st_dev, self.st_ino}).second) return true;
  std::vector<std::pair<std::string, bool>> entries;
  if (!ListFolder(here, &entries)) return false;
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> subfolders;
  for (const auto& [name, isFolder] : entries) {
    const std::string full = Join(folder, name);
    if (isFolder) subfolders.push_back(full);
    const bool wanted =
        isFolder ? (walk.flags & kWalkFolders) != 0 : (walk.flags & kWalkNoFiles) == 0;
    if (!wanted) continue;
    const TString wide = Utf16(name);
    if (WildcardCompare(wide.c_str(), walk.pattern.c_str(), false) != 0) continue;
    walk.out->Append(Utf16(full));
    ++walk.listed;
  }
  if (walk.flags & kWalkSubfolders) {
    for (const std::string& sub : subfolders)
      WalkOne(walk, sub);
  }
  return true;
}

}  // namespace

int32_t PathKind(const TString& path) {
  if (path.IsEmpty()) return kPathAbsent;
  // A share whose server has stopped answering holds the look for as long as it pleases: it is
  // given up on, so that neither the adds after it nor the exit wait on that server.
  struct stat st;
  const std::error_code error = StatWithin(Utf8(path).c_str(), kPathLookLimitMs, &st);
  if (error == std::errc::timed_out) return kPathUnanswered;
  if (error) return kPathAbsent;
  return S_ISDIR(st.st_mode) ? kPathFolder : kPathFile;
}

int32_t WalkFolder(TArray<TString>* out, uint32_t flags, const TString& pattern) {
  if (!out) return kErrMissingArg;
  if (!(flags & kWalkAppend)) out->Clear();
  std::string text = Utf8(pattern).c_str();
  const size_t slash = text.rfind('/');
  Walk walk{out, flags, TString(), {}, 0};
  std::string folder;
  if (slash == std::string::npos) {
    walk.pattern = pattern;
  } else {
    folder = slash == 0 ? "/" : text.substr(0, slash);
    walk.pattern = Utf16(text.substr(slash + 1));
  }
  if (walk.pattern.IsEmpty()) walk.pattern = u"*";
  if (!WalkOne(walk, folder)) return kErrNotFound;
  return walk.listed;
}

}  // namespace vk2
