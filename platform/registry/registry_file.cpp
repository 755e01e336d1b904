/*
 * Keeps a registry tree in one text file shared between processes, or only in memory for the run.
 * A RegistryFile caches the parsed tree and re-reads it when the file's stamp changes; its
 * generation counts changes of content, not re-reads. Updates take an exclusive lock file, re-read
 * under it, apply the change to a copy and write atomically only when the tree differs. The Reg*
 * functions all go through DefaultRegistry, placed by VK2_REGISTRY or the user's config folder.
 */
#include "platform/registry/registry_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/environment.h"
#include "platform/file_lock.h"
#include "platform/registry/registry_format.h"
#include "platform/user_folders.h"
#include "platform/whole_file.h"

namespace vk2::registry {
namespace {

// Long enough for a slow disk, short enough that a stuck process cannot hang the others.
constexpr uint32_t kLockTimeoutMs = 20000;

// The root's name goes in front, so the three roots are children of one tree.
std::vector<std::string> FullPath(RootKey root, const std::string& keyPath) {
  std::vector<std::string> path = SplitKeyPath(keyPath);
  path.insert(path.begin(), RootKeyName(root));
  return path;
}

}  // namespace

namespace {

// An empty path with inMemory false means there is nowhere to keep the registry and updates fail;
// inMemory is set only when the folder lookup found none and marked it notTheUsersOwn.
struct RegistryPlace {
  std::string path;
  bool inMemory = false;
};

RegistryPlace DefaultRegistryPlace() {
  std::optional<std::string> explicitPath = GetEnv("VK2_REGISTRY");
  if (explicitPath && !explicitPath->empty()) return {*explicitPath};
  const UserFolderLookup folder = LookUpUserFolder(UserFolder::kConfig, FolderNote::kQuiet);
  if (folder.path.empty()) return {{}, folder.notTheUsersOwn};
  return {folder.path + "/registry.xml"};
}

}  // namespace

std::string DefaultRegistryPath() {
  return DefaultRegistryPlace().path;
}

RegistryFile::RegistryFile(std::string path) : path_(std::move(path)) {}

std::shared_ptr<RegistryFile> RegistryFile::InMemory() {
  auto file = std::make_shared<RegistryFile>(std::string());
  file->inMemory_ = true;
  return file;
}

// Called with mutex_ held; returns whether the file could be read, a missing file counting as an
// empty tree that was read.
bool RegistryFile::RefreshLocked(std::string* error, bool force) {
  if (inMemory_) {
    // Nothing on disk to follow: the tree is what this run wrote.
    if (!loaded_) ++generation_;
    loaded_ = true;
    return true;
  }
  std::optional<FileStamp> stamp = StampOf(path_);
  // With the stamp unchanged the cached tree stands and the earlier read's outcome is given again,
  // unless force asks for a re-read.
  if (loaded_ && !force && stamp == stamp_) return readable_;
  RegistryKey fresh;
  bool ok = true;
  if (stamp) {
    std::string text;
    if (std::error_code ec = ReadWholeFile(path_, &text)) {
      if (ec != std::errc::no_such_file_or_directory) {
        ok = false;
        if (error) *error = path_ + ": " + ec.message();
      }
    } else if (!ParseRegistryText(text, &fresh, error)) {
      ok = false;
      if (error) *error = path_ + ": " + *error;
    }
  }
  // The generation moves on the first load and then only when the content differs, so rewriting
  // the same text leaves it unchanged.
  if (!loaded_ || !(fresh == tree_)) ++generation_;
  tree_ = std::move(fresh);
  stamp_ = stamp;
  loaded_ = true;
  readable_ = ok;
  return ok;
}

bool RegistryFile::Read(const std::function<void(const RegistryKey& root)>& reader) {
  std::lock_guard lock(mutex_);
  // The reader runs under mutex_ and gets the tree as just refreshed, even when the read failed.
  bool ok = RefreshLocked(nullptr);
  reader(tree_);
  return ok;
}

bool RegistryFile::Update(const std::function<bool(RegistryKey& root)>& change,
                          std::string* error) {
  std::lock_guard lock(mutex_);
  if (inMemory_) {
    RefreshLocked(nullptr);
    RegistryKey edited = tree_;
    // A change that returns false or leaves the tree equal bumps nothing and still counts as
    // success.
    if (!change(edited) || edited == tree_) return true;
    tree_ = std::move(edited);
    ++generation_;
    return true;
  }
  if (path_.empty()) {
    if (error) *error = "there is no folder for the registry";
    return false;
  }
  if (std::error_code ec = MakeFolders(ParentFolder(path_))) {
    if (error) *error = "cannot make the folder of " + path_ + ": " + ec.message();
    return false;
  }
  // The lock spans the re-read, the change and the write, so two processes updating at once do not
  // lose each other's edits.
  FileLock fileLock;
  if (std::error_code ec =
          fileLock.Acquire(path_ + ".lock", FileLockMode::kExclusive, kLockTimeoutMs)) {
    if (error) *error = "cannot lock " + path_ + ": " + ec.message();
    return false;
  }
  RemoveAbandonedTemporaries(path_);
  std::string readError;
  // Under the lock the file is what the last writer left; read it whatever the stamp says.
  if (!RefreshLocked(&readError, true)) {
    // Keep the unreadable file for inspection rather than writing over it.
    std::string aside;
    if (MoveAside(path_, ".bad", &aside)) {
      if (error) *error = readError;
      return false;
    }
    std::fprintf(stderr, "velkora2: registry %s is damaged (%s); kept as %s\n", path_.c_str(),
                 readError.c_str(), aside.c_str());
    // The edit then starts from an empty tree, with readable_ set.
    tree_ = RegistryKey();
    readable_ = true;
  }
  RegistryKey edited = tree_;
  if (!change(edited)) return true;
  if (edited == tree_) return true;
  if (std::error_code ec = WriteFileAtomic(path_, FormatRegistryText(edited))) {
    if (error) *error = "cannot write " + path_ + ": " + ec.message();
    return false;
  }
  tree_ = std::move(edited);
  // The stamp of this write is kept, so the next Read does not parse again what this process just
  // wrote.
  stamp_ = StampOf(path_);
  ++generation_;
  return true;
}

// Refreshes first, so a change another process wrote to the file moves the number too.
uint64_t RegistryFile::Generation() {
  std::lock_guard lock(mutex_);
  RefreshLocked(nullptr);
  return generation_;
}

const char* RootKeyName(RootKey root) {
  switch (root) {
    case RootKey::kClassesRoot:
      return "HKEY_CLASSES_ROOT";
    case RootKey::kCurrentUser:
      return "HKEY_CURRENT_USER";
    case RootKey::kLocalMachine:
      return "HKEY_LOCAL_MACHINE";
  }
  // Reached only for a value outside the enum's three names.
  return "HKEY_CLASSES_ROOT";
}

std::shared_ptr<RegistryFile> DefaultRegistry() {
  static std::mutex mutex;
  static std::shared_ptr<RegistryFile> current;
  // The place is worked out again on each call, outside the lock; a different path or in-memory
  // choice replaces the shared instance, while the same one keeps its cache and generation.
  const RegistryPlace place = DefaultRegistryPlace();
  std::lock_guard lock(mutex);
  if (!current || current->Path() != place.path || current->KeptInMemory() != place.inMemory) {
    current =
        place.inMemory ? RegistryFile::InMemory() : std::make_shared<RegistryFile>(place.path);
  }
  return current;
}

bool RegReadString(RootKey root, const std::string& keyPath, const std::string& valueName,
                   std::string* value) {
  bool found = false;
  DefaultRegistry()->Read([&](const RegistryKey& tree) {
    const RegistryKey* key = tree.Find(FullPath(root, keyPath));
    const RegistryValue* v = key ? key->FindValue(valueName) : nullptr;
    // Only a string value answers; *value is left untouched when nothing is found.
    if (v && v->type == ValueType::kString) {
      *value = v->text;
      found = true;
    }
  });
  return found;
}

bool RegReadNumber(RootKey root, const std::string& keyPath, const std::string& valueName,
                   uint64_t* value) {
  bool found = false;
  DefaultRegistry()->Read([&](const RegistryKey& tree) {
    const RegistryKey* key = tree.Find(FullPath(root, keyPath));
    const RegistryValue* v = key ? key->FindValue(valueName) : nullptr;
    if (v && v->type != ValueType::kString) {
      *value = v->number;
      found = true;
    }
  });
  return found;
}

bool RegWriteString(RootKey root, const std::string& keyPath, const std::string& valueName,
                    const std::string& value) {
  return DefaultRegistry()->Update([&](RegistryKey& tree) {
    // Make creates any missing keys on the way; the result is Update's, false when the registry
    // could not be updated.
    tree.Make(FullPath(root, keyPath)).SetString(valueName, value);
    return true;
  });
}

bool RegWriteNumber(RootKey root, const std::string& keyPath, const std::string& valueName,
                    ValueType type, uint64_t value) {
  return DefaultRegistry()->Update([&](RegistryKey& tree) {
    tree.Make(FullPath(root, keyPath)).SetNumber(valueName, type, value);
    return true;
  });
}

bool RegDeleteValue(RootKey root, const std::string& keyPath, const std::string& valueName) {
  bool removed = false;
  bool ok = DefaultRegistry()->Update([&](RegistryKey& tree) {
    RegistryKey* key = tree.Find(FullPath(root, keyPath));
    removed = key && key->RemoveValue(valueName);
    // Returning removed skips the write when the value is absent, and the call then returns false.
    return removed;
  });
  return ok && removed;
}

bool RegDeleteKey(RootKey root, const std::string& keyPath) {
  bool removed = false;
  bool ok = DefaultRegistry()->Update([&](RegistryKey& tree) {
    std::vector<std::string> path = FullPath(root, keyPath);
    // The last element is taken out of its parent; when the parent key is absent nothing is
    // written and false is returned.
    std::string last = path.back();
    path.pop_back();
    RegistryKey* parent = tree.Find(path);
    removed = parent && parent->RemoveChild(last);
    return removed;
  });
  return ok && removed;
}

}  // namespace vk2::registry
