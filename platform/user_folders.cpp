#include "platform/user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "platform/environment.h"
#include "platform/trusted_path.h"

namespace vk2 {
namespace {

constexpr const char* kAppFolder = "/velkora2";

std::error_code Errno(int err) {
  return {err, std::generic_category()};
}

std::optional<std::string> AbsoluteEnv(const char* name) {
  std::optional<std::string> value = GetEnv(name);
  if (!value || value->empty() || (*value)[0] != '/') return std::nullopt;
  return value;
}

std::optional<std::string> HomeFolder() {
  if (auto home = AbsoluteEnv("HOME")) return home;
  std::vector<char> buffer(4096);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_dir || found->pw_dir[0] != '/') {
    return std::nullopt;
  }
  return std::string(found->pw_dir);
}

std::optional<std::string> XdgBase(const char* variable, const char* underHome) {
  if (auto base = AbsoluteEnv(variable)) return base;
  if (auto home = HomeFolder()) return *home + underHome;
  return std::nullopt;
}

std::string LocalHostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  std::string host(name);
  for (char& c : host) {
    if (c == '/') c = '_';
  }
  return host;
}

// Where the runtime folder may lie, best first: $XDG_RUNTIME_DIR; a folder named with the uid in
// the temporary folder; a folder in the user's cache, named with the host since a home folder
// may be shared between machines. A base that is not $XDG_RUNTIME_DIR is private too.
struct RuntimeBase {
  std::string path;
  bool makePrivate;
};

std::vector<RuntimeBase> RuntimeBases() {
  std::vector<RuntimeBase> bases;
  if (auto run = AbsoluteEnv("XDG_RUNTIME_DIR")) bases.push_back({*run, false});
  const std::string tmp = AbsoluteEnv("TMPDIR").value_or("/tmp");
  bases.push_back({tmp + "/velkora2-runtime-" + std::to_string(geteuid()), true});
  if (auto cache = XdgBase("XDG_CACHE_HOME", "/.cache"))
    bases.push_back({*cache + "/velkora2-runtime-" + LocalHostName(), true});
  return bases;
}

std::string DescribeRefusedFolder(const std::string& path, std::error_code ec) {
  if (ec == std::errc::operation_not_permitted) return path + " belongs to another user";
  if (ec == std::errc::permission_denied) return path + " can be written by other users";
  if (ec == std::errc::not_a_directory) return path + " is not a folder";
  return path + ": " + ec.message();
}

// The runtime folder in `base`, made and checked; the reason it cannot be used otherwise.
std::string PrepareRuntimeFolder(const RuntimeBase& base, const std::string& folder,
                                 std::error_code* error) {
  std::error_code ec;
  if (base.makePrivate) {
    const std::string parent = base.path.substr(0, base.path.rfind('/'));
    ec = parent.empty() ? std::error_code{} : MakeFolders(parent);
    if (ec) return DescribeRefusedFolder(parent, *error = ec);
    ec = MakePrivateFolder(base.path);
    if (ec) return DescribeRefusedFolder(base.path, *error = ec);
  } else {
    ec = MakeFolders(base.path);
    if (ec) return DescribeRefusedFolder(base.path, *error = ec);
  }
  ec = MakePrivateFolder(folder);
  if (ec) return DescribeRefusedFolder(folder, *error = ec);
  PathTrust trust = CheckPathTrust(folder);
  if (trust.error) return DescribeRefusedFolder(folder, *error = trust.error);
  if (!trust.Trusted()) *error = std::make_error_code(std::errc::permission_denied);
  return trust.refusal;
}

// The notes said so far, in order. Never destroyed: a lookup may still come while the process
// ends.
struct Notes {
  std::mutex lock;
  std::vector<std::string> said;
};
Notes& SaidNotes() {
  // In static storage, not on the heap: a runtime unloaded with a note list still allocated
  // would otherwise count as a leak.
  alignas(Notes) static unsigned char storage[sizeof(Notes)];
  static Notes* notes = new (storage) Notes;
  // The texts said are let go when this copy of the code is unloaded (or the process ends); the
  // list itself stays for a lookup that still comes then.
  struct Forget {
    ~Forget() {
      std::lock_guard<std::mutex> guard(notes->lock);
      std::vector<std::string>().swap(notes->said);
    }
  };
  static Forget forget;
  return *notes;
}

// Each note once per process: the folder is looked up for every lock and socket. True when it
// was said now.
bool NoteOncePerProcess(const std::string& text) {
  {
    Notes& notes = SaidNotes();
    std::lock_guard<std::mutex> guard(notes.lock);
    if (std::find(notes.said.begin(), notes.said.end(), text) != notes.said.end()) return false;
    notes.said.push_back(text);
  }
  std::fprintf(stderr, "velkora2: %s\n", text.c_str());
  return true;
}

// Why `folder` (made when missing) is not to be used, or empty when it may: what is kept in it
// (settings, the interface in use, the log) must be the user's own, so the folder, after its
// links, is owned by the user and every step to it is out of other users' reach. `notOwn` is set
// when the folder is there but not the user's own.
std::string PrivateDataFolderRefusal(const std::string& folder, std::error_code* error,
                                     bool* notOwn) {
  // Nothing is made where others can change things: the folder would be theirs to take.
  const std::string base = folder.substr(0, folder.rfind('/'));
  struct stat baseStat {};
  if (!base.empty() && ::stat(base.c_str(), &baseStat) == 0) {
    const PathTrust trust = CheckPathTrust(base);
    if (!trust.error && !trust.Trusted()) {
      *error = std::make_error_code(std::errc::permission_denied);
      *notOwn = true;
      return trust.refusal;
    }
  }
  if (std::error_code ec = MakeFolders(folder)) return DescribeRefusedFolder(folder, *error = ec);
  const PathTrust trust = CheckPathTrust(folder);
  if (trust.error) return DescribeRefusedFolder(folder, *error = trust.error);
  if (!trust.Trusted()) {
    *error = std::make_error_code(std::errc::permission_denied);
    *notOwn = true;
    return trust.refusal;
  }
  struct stat st {};
  if (::stat(trust.realPath.c_str(), &st) != 0) {
    return DescribeRefusedFolder(trust.realPath, *error = Errno(errno));
  }
  if (st.st_uid != geteuid()) {
    *notOwn = true;
    return DescribeRefusedFolder(trust.realPath, *error = Errno(EPERM));
  }
  return {};
}

// What the player goes without when the folder is refused.
const char* WithoutFolder(UserFolder which) {
  switch (which) {
    case UserFolder::kConfig:
      return "settings, registrations and interfaces are kept for this run only";
    case UserFolder::kState:
      return "the console log is not kept";
    default:
      return "streams are not cached on disk";
  }
}

const char* FolderKind(UserFolder which) {
  switch (which) {
    case UserFolder::kConfig:
      return "configuration";
    case UserFolder::kState:
      return "state";
    default:
      return "cache";
  }
}

std::string FirstUsableRuntimeFolder(std::error_code* error) {
  bool refused = false;
  for (const RuntimeBase& base : RuntimeBases()) {
    const std::string folder = base.path + kAppFolder;
    std::error_code ec;
    const std::string why = PrepareRuntimeFolder(base, folder, &ec);
    if (!ec) {
      *error = {};
      if (refused) NoteOncePerProcess("using the runtime folder " + folder + " instead");
      return folder;
    }
    NoteOncePerProcess("the runtime folder " + folder + " is not used: " + why);
    refused = true;
    *error = ec;
  }
  return {};
}

}  // namespace

std::vector<std::string> UserFolderNotes() {
  Notes& notes = SaidNotes();
  std::lock_guard<std::mutex> guard(notes.lock);
  return notes.said;
}

std::error_code MakeFolders(const std::string& path) {
  if (path.empty()) return Errno(EINVAL);
  // Each prefix in turn; existing ones are left as they are.
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    const std::string prefix = path.substr(0, pos);
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return Errno(errno);
  }
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return Errno(errno);
  if (!S_ISDIR(st.st_mode)) return Errno(ENOTDIR);
  return {};
}

std::error_code MakePrivateFolder(const std::string& path) {
  if (path.empty()) return Errno(EINVAL);
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return Errno(errno);
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return Errno(errno);
  // Another user may have put something here first, to read or redirect what we keep in it.
  if (!S_ISDIR(st.st_mode)) return Errno(ENOTDIR);
  if (st.st_uid != geteuid()) return Errno(EPERM);
  // Others could have put things in it already: taking its mode back would not take those out.
  if ((st.st_mode & 022) != 0) return Errno(EACCES);
  if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) return Errno(errno);
  return {};
}

UserFolderLookup LookUpUserFolder(UserFolder which, FolderNote note) {
  UserFolderLookup found;
  std::optional<std::string> base;
  switch (which) {
    case UserFolder::kConfig:
      base = XdgBase("XDG_CONFIG_HOME", "/.config");
      break;
    case UserFolder::kState:
      base = XdgBase("XDG_STATE_HOME", "/.local/state");
      break;
    case UserFolder::kCache:
      base = XdgBase("XDG_CACHE_HOME", "/.cache");
      break;
    case UserFolder::kRuntime:
      found.path = FirstUsableRuntimeFolder(&found.error);
      return found;
  }
  if (!base) {
    found.error = Errno(ENOENT);
    return found;
  }
  const std::string path = *base + kAppFolder;
  const std::string why = PrivateDataFolderRefusal(path, &found.error, &found.notTheUsersOwn);
  if (!found.error) {
    found.path = path;
  } else if (note == FolderNote::kSay) {
    const std::string text = std::string("the ") + FolderKind(which) + " folder " + path +
                             " is not used: " + why + "; " + WithoutFolder(which);
    if (NoteOncePerProcess(text)) found.newNote = text;
  }
  return found;
}

UserFolderLookup LookUpDesktopFolder(const std::string& folder, const std::string& without) {
  UserFolderLookup found;
  const std::string why = PrivateDataFolderRefusal(folder, &found.error, &found.notTheUsersOwn);
  if (!found.error) {
    found.path = folder;
    return found;
  }
  const std::string text = "the folder " + folder + " is not used: " + why + "; " + without;
  if (NoteOncePerProcess(text)) found.newNote = text;
  return found;
}

std::string UserFolderPath(UserFolder which, std::error_code* error, FolderNote note) {
  UserFolderLookup found = LookUpUserFolder(which, note);
  if (error) *error = found.error;
  return std::move(found.path);
}

}  // namespace vk2
