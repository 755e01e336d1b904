/*
 * Keeps the list of loaded visuals and hands out handles to them. AddFile checks a plug-in's real
 * path and loads it once to probe it. It then lists the file as a first-generation entry, as one
 * entry for each runtime visual class it registers, or both, and each entry takes an id from
 * TakeId. A handle raises its entry's useCount and HandleClosed lowers it, so removing an entry in
 * use only marks it removalPending until its last handle closes. The recursive lock_ guards
 * entries_, and entries are released outside it so their teardown does not run under the list
 * lock.
 */
#include "visual/host/visual_host_object.h"

#include <filesystem>
#include <new>

#include "component/module/module_library.h"
#include "component/module/runtime_access.h"
#include "foundation/util/result.h"
#include "interfaces/runtime/entry_points.h"
#include "interfaces/runtime/preference_store.h"
#include "interfaces/runtime/registrar.h"
#include "visual/host/file_search.h"
#include "visual/host/plugin_trust.h"
#include "visual/host/visual_entry.h"
#include "visual/host/visual_handle.h"
#include "visual/plugin/plugin_call_lock.h"
#include "visual/plugin/visual_instance.h"

namespace vk2 {
namespace {

constexpr char16_t kPluginPattern[] = u"*.vvp";

// A path that cannot be made absolute is returned unchanged.
TString AbsolutePath(const TString& path) {
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(Utf8(path).c_str(), error);
  return error ? path : Utf16(full.lexically_normal().string());
}

}  // namespace

RefPtr<VisualHostObject> VisualHostObject::Make() {
  return RefPtr<VisualHostObject>(new (std::nothrow) VisualHostObject());
}

VisualHostObject::VisualHostObject() : history_(VisualAudioHistory::Make()) {
  classes_ = CreateRuntimeObject<MClassEnumerator>(kRuntimeRootClass, kIID_MClassEnumerator);
  // Registered here as a class add/remove listener, and unregistered in Shutdown.
  if (classes_) classes_->AddRemoveChangeListener(this, 1);
}

VisualHostObject::~VisualHostObject() {
  Shutdown();
}

void VisualHostObject::Shutdown() {
  // Moving classes_ out first ends later use of it by listener calls and class lookups.
  if (RefPtr<MClassEnumerator> classes = std::move(classes_)) {
    classes->AddRemoveChangeListener(this, 0);
  }
  std::vector<std::shared_ptr<VisualEntry>> entries;
  {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    entries.swap(entries_);
  }
  // Entries go from the last to the first, outside the list lock.
  while (!entries.empty())
    entries.pop_back();
}

void VisualHostObject::OnRegistryChanged() {
  listeners_.Fire([](MVisualHostListener* l) { l->OnVisualClassesChanged(); });
}

uint32_t VisualHostObject::GetCount() {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return static_cast<uint32_t>(entries_.size());
}

uint32_t VisualHostObject::GetNextId(uint32_t id) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  // Zero asks for the first entry, returned as it stands even when its removal is pending.
  if (id == 0) return entries_.empty() ? 0 : entries_.front()->id;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i]->id != id) continue;
    for (size_t j = i + 1; j < entries_.size(); ++j) {
      if (!entries_[j]->removalPending) return entries_[j]->id;
    }
    // An id that is last, or followed only by pending entries, gives 0, and so does an unknown id.
    return 0;
  }
  return 0;
}

uint32_t VisualHostObject::GetPrevId(uint32_t id) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (id == 0) return entries_.empty() ? 0 : entries_.back()->id;
  // start stays at the end when id is unknown, so the walk then returns the last entry not pending
  // removal; with duplicate ids, the last match counts.
  size_t start = entries_.size();
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i]->id == id) start = i;
  }
  for (size_t j = start; j-- > 0;) {
    if (!entries_[j]->removalPending) return entries_[j]->id;
  }
  return 0;
}

uint8_t VisualHostObject::GetAttribute(uint32_t id, int32_t index) {
  // Indices 1 to 3 map to attributes[0] to attributes[2]; any other index, or an unknown id, gives
  // 0.
  if (index < 1 || index > 3) return 0;
  std::lock_guard<std::recursive_mutex> lock(lock_);
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if ((*it)->id == id) return (*it)->attributes[index - 1];
  }
  return 0;
}

int32_t VisualHostObject::HandOut(const std::shared_ptr<VisualEntry>& entry, MVisual** out) {
  // Callers hold lock_, which guards useCount; each handle takes a fresh id of its own.
  RefPtr<VisualHandle> handle = VisualHandle::Make(RefPtr<VisualHostObject>(this), entry, TakeId());
  if (!handle) return kErrOutOfMemory;
  ++entry->useCount;
  *out = static_cast<MVisual*>(handle.Detach());
  return kOk;
}

int32_t VisualHostObject::GetVisualById(uint32_t id, MVisual** out) {
  if (!out) return kErrMissingArg;
  *out = nullptr;
  std::lock_guard<std::recursive_mutex> lock(lock_);
  for (const auto& entry : entries_) {
    if (entry->id == id && !entry->removalPending) return HandOut(entry, out);
  }
  return kErrNotFound;
}

int32_t VisualHostObject::GetVisualByName(const char16_t* name, MVisual** out) {
  if (!out) return kErrMissingArg;
  *out = nullptr;
  if (!name) return kErrNotFound;
  std::lock_guard<std::recursive_mutex> lock(lock_);
  for (const auto& entry : entries_) {
    // The first entry whose name matches decides: a pending one gives not found even if a later
    // entry has the same name.
    if (!entry->Name().Equals(name, false)) continue;
    if (entry->removalPending) return kErrNotFound;
    return HandOut(entry, out);
  }
  return kErrNotFound;
}

int32_t VisualHostObject::AddFiles(const char16_t* pattern) {
  if (!pattern) return kErrMissingArg;
  // Each file's result is ignored, so the call succeeds whenever a pattern is given.
  for (const TString& file : FindFilesRecursive(pattern))
    AddFile(file);
  return kOk;
}

int32_t VisualHostObject::ScanVisualsPath(MPreferenceStore* section) {
  if (!section) return kErrMissingArg;
  TString folder;
  if (section->GetString(u"visuals_path", &folder) < 0 || folder.IsEmpty()) return kErrNotFound;
  TString pattern = folder;
  pattern += u"/";
  pattern += kPluginPattern;
  return AddFiles(pattern.c_str());
}

// Callers hold lock_.
bool VisualHostObject::Listed(const TString& loadPath, const Guid& classId) {
  for (const auto& entry : entries_) {
    if (entry->LoadPath() == loadPath && entry->ClassId() == classId) return true;
  }
  return false;
}

int32_t VisualHostObject::AddFile(const TString& given) {
  const TString file = AbsolutePath(given);
  // Every load of the file, the runtime's registration among them, goes through its checked real
  // path; the entry keeps the path it was given for its name.
  TString loadPath;
  // The path is checked before the list lock is taken, and a refusal or failed resolution is
  // returned as it is.
  if (const int32_t trusted = TrustedPluginPath(file, &loadPath); trusted != kOk) return trusted;
  std::lock_guard<std::recursive_mutex> lock(lock_);
  ModuleLibrary library;
  {
    // Loaded by its absolute path; the working folder stays as it is.
    PluginCallLock serialised;
    // The probe load happens under PluginCallLock, so it is serialised with plug-in calls.
    const int32_t loaded = LoadModule(&library, loadPath, kModuleNoAttach);
    if (loaded != 0) return loaded;
  }
  for (const auto& entry : entries_) {
    // A file that is already listed is listed again by clearing its pending removal.
    if (entry->LoadPath() == loadPath) {
      entry->removalPending = false;
      // The extra load only counted the library once more.
      UnloadModule(&library);
      return kErrAlreadyPresent;
    }
  }
  bool added = false;
  auto entry = std::make_shared<VisualEntry>(file, loadPath, Guid{}, History());
  entry->Library() = library;
  entry->firstGeneration = true;
  auto instance = std::make_shared<VisualInstance>(entry.get());
  // A successful Query makes the file a first-generation entry that keeps this load of the
  // library.
  const bool firstGeneration = instance->Query();
  if (firstGeneration) {
    entry->AdoptInstance(std::move(instance));
    entry->id = TakeId();
    entries_.push_back(entry);
    added = true;
  } else {
    instance.reset();
    // Cleared so that the discarded entry's teardown leaves the library for this function to
    // unload.
    entry->Library() = ModuleLibrary{};  // not the entry's to unload
  }
  // Runtime modules' entries load the file again for themselves. A file without the runtime's
  // registration export (a plain plug-in) is not offered to the runtime, which would only warn
  // that it is not a module.
  if (FindModuleExport(library, kExportRegisterOru)) AddRuntimeModules(file, loadPath, &added);
  // The probe load is released only after runtime registration has loaded the file for itself.
  if (!firstGeneration) UnloadModule(&library);
  // When nothing of either kind was listed, the result is kErrNotSupported.
  return added ? kOk : kErrNotSupported;
}

void VisualHostObject::AddRuntimeModules(const TString& file, const TString& loadPath,
                                         bool* added) {
  if (!classes_) return;
  RefPtr<MRegistrar> registrar =
      CreateRuntimeObject<MRegistrar>(kRuntimeRootClass, kIID_MRegistrar);
  // Registration goes by the checked real path, so the class module paths below can be matched
  // against it.
  if (!registrar || registrar->RegisterModuleFile(kRegisterMode, loadPath.c_str(), 0) < 0) return;
  uint32_t count = 0;
  if (classes_->GetCategoryCount(kCategoryVisualModules, &count) < 0) return;
  // Category entries are walked from the last to the first.
  for (uint32_t i = count; i-- > 0;) {
    Guid classId{};
    if (classes_->GetCategoryEntry(kCategoryVisualModules, i, &classId, nullptr) < 0) continue;
    TString module;
    if (classes_->GetClassModule(classId, &module) < 0) continue;
    // Only classes whose module file is this one, and that are not listed yet, get an entry; a
    // class whose module cannot be created is skipped.
    if (!(AbsolutePath(module) == loadPath) || Listed(loadPath, classId)) continue;
    auto entry = std::make_shared<VisualEntry>(file, loadPath, classId, History());
    auto instance = std::make_shared<VisualInstance>(entry.get());
    if (!instance->CreateModule()) continue;
    entry->AdoptInstance(std::move(instance));
    entry->id = TakeId();
    entries_.push_back(std::move(entry));
    *added = true;
  }
}

// The caller holds lock_. An entry with open handles stays listed but hidden until HandleClosed
// removes it.
void VisualHostObject::RemoveOrMark(const std::shared_ptr<VisualEntry>& entry) {
  if (entry->useCount > 0) {
    entry->removalPending = true;
    return;
  }
  std::erase(entries_, entry);
}

int32_t VisualHostObject::RemoveVisual(uint32_t id) {
  std::shared_ptr<VisualEntry> removed;
  {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    for (const auto& entry : entries_) {
      // With duplicate ids, the last match is removed.
      if (entry->id == id) removed = entry;
    }
    if (!removed) return kErrNotFound;
    RemoveOrMark(removed);
  }
  // The last reference, when it was, tears the entry down here, outside the list lock.
  return kOk;
}

int32_t VisualHostObject::RemoveVisualFile(const char16_t* given) {
  if (!given) return kErrMissingArg;
  // The probe loads the file too: only one that could have been added.
  TString path;
  if (TrustedPluginPath(AbsolutePath(given), &path) != kOk) return kErrNotFound;
  ModuleLibrary probe;
  if (LoadModule(&probe, path, kModuleNoAttach) != 0) return kErrNotFound;
  std::shared_ptr<VisualEntry> removed;
  {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    for (const auto& entry : entries_) {
      // Entries are matched by comparing their library handle with the probe's; an entry with no
      // library handle never matches.
      if (entry->Library().handle && entry->Library().handle == probe.handle) removed = entry;
    }
    // The probe is unloaded whether or not a match was found.
    UnloadModule(&probe);
    if (!removed) return kErrNotFound;
    RemoveOrMark(removed);
  }
  return kOk;
}

int32_t VisualHostObject::GetAudioHistory(MVisualAudioHistory** out) {
  if (!out) return kErrMissingArg;
  *out = history_.Get();
  return kOk;
}

int32_t VisualHostObject::NextPostEffect(MVisualPostEffect** effect, Guid* classId) {
  if (!effect || !classId) return kErrMissingArg;
  // The caller's previous effect is adopted and released when this returns, so the caller must not
  // use it afterwards.
  RefPtr<MVisualPostEffect> previous = RefPtr<MVisualPostEffect>::Adopt(*effect);
  *effect = nullptr;
  if (!classes_) return kOk;
  uint32_t count = 0;
  // A failed count leaves count at 0, so no effect is found.
  classes_->GetCategoryCount(kCategoryVisuals, &count);
  // With no previous effect the walk starts at the first class; otherwise it starts after the
  // class named by *classId.
  bool searching = !previous;
  for (uint32_t i = 0; i < count; ++i) {
    Guid member{};
    if (classes_->GetCategoryEntry(kCategoryVisuals, i, &member, nullptr) < 0) continue;
    if (!searching) {
      searching = member == *classId;
      continue;
    }
    void* made = nullptr;
    // Classes that cannot be made as a post-effect are skipped.
    if (classes_->CreateInstance(member, kIID_MVisualPostEffect, &made, nullptr) < 0 || !made) {
      continue;
    }
    *effect = static_cast<MVisualPostEffect*>(made);
    *classId = member;
    return kOk;
  }
  // *effect stays null when no later class yields one.
  return kOk;
}

int32_t VisualHostObject::AddRemoveListener(MVisualHostListener* listener, int32_t add) {
  if (!listener) return kErrMissingArg;
  return add ? listeners_.Add(listener) : listeners_.RemoveAndWait(listener);
}

int32_t VisualHostObject::Purge(int32_t force) {
  std::vector<std::shared_ptr<VisualEntry>> removed;
  {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    for (auto it = entries_.begin(); it != entries_.end();) {
      // A forced purge lists an entry no more; open handles keep it alive until they go.
      if (force || (*it)->useCount == 0) {
        // Removed entries are held in removed and released after the lock, when that vector goes
        // out of scope.
        removed.push_back(*it);
        it = entries_.erase(it);
      } else {
        (*it)->removalPending = true;
        ++it;
      }
    }
  }
  // The call always succeeds.
  return kOk;
}

void VisualHostObject::HandleClosed(const std::shared_ptr<VisualEntry>& entry) {
  // Declared before the lock guard, so the entry's last reference is dropped after the lock is
  // released.
  std::shared_ptr<VisualEntry> last;
  std::lock_guard<std::recursive_mutex> lock(lock_);
  // The count never goes below zero.
  if (entry->useCount > 0) --entry->useCount;
  if (entry->useCount == 0 && entry->removalPending) {
    last = entry;
    std::erase(entries_, entry);
  }
}

}  // namespace vk2
