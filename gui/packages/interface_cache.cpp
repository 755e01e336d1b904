/*
 * Keeps one loader per opened package and hands out its interface definitions with use counts kept
 * per identifier. AcquireDefinition reuses an entry whose path and time both match the record.
 * Otherwise it opens the package through a new archive and LoadInterfaceFile. ReleaseDefinition
 * counts uses down and drops the definition when they reach zero, then the whole package entry
 * once it has no uses left. A failed load is logged and kept in lastFailure_ until TakeLastFailure
 * reads it. All shared state sits under one recursive lock, which LoadInterfaceFile re-enters
 * while AcquireDefinition holds it.
 */
#include "gui/packages/interface_cache.h"

#include <utility>

#include "foundation/util/result.h"
#include "interfaces/runtime/console.h"

namespace vk2 {
namespace {

constexpr const char16_t* kIndexName = u"index.mml";
constexpr int32_t kLoaderMemberMissing = -17;

}  // namespace

InterfaceCache::InterfaceCache(PackageServices services) : services_(std::move(services)) {}

InterfaceCache::~InterfaceCache() = default;

bool InterfaceCache::AcquireDefinition(const InterfaceRecord& record, MInterfaceDefinition** out,
                                       const LoadContext* context, MInterfaceDefinition* parent) {
  if (!out) return false;
  *out = nullptr;
  std::lock_guard hold(lock_);
  for (PackageEntry& entry : entries_) {
    // An entry matches only when both the path and the nine-value time match. A package whose time
    // differs gets a second entry below, beside the one still in use.
    if (!entry.path.Equals(record.path, false) || entry.time != record.time) continue;
    for (InterfaceUse& use : entry.uses) {
      if (use.identifier == record.identifier) {
        ++use.count;
        *out = RefPtr<MInterfaceDefinition>(use.definition).Detach();
        return true;
      }
    }
    RefPtr<MInterfaceDefinition> definition;
    // The package is already open but this identifier has no use yet, so the existing loader
    // answers. A failure here returns false without reopening the package.
    if (entry.loader->GetByName(record.uniqueName.c_str(), definition.Put()) < 0 || !definition) {
      return false;
    }
    entry.uses.push_back(InterfaceUse{record.identifier, 1, definition});
    *out = definition.Detach();
    return true;
  }
  RefPtr<MResourceFile> archive = services_.newArchive ? services_.newArchive() : nullptr;
  if (!archive || !archive->OpenFile(record.path.c_str())) return false;
  RefPtr<MInterfaceLoader> loader;
  if (LoadInterfaceFile(&loader, archive.Get(), kIndexName, context, record.path, parent) != 0) {
    return false;
  }
  RefPtr<MInterfaceDefinition> definition;
  if (loader->GetByName(record.uniqueName.c_str(), definition.Put()) < 0 || !definition) {
    return false;
  }
  PackageEntry entry{record.path, record.time, loader, {}};
  entry.uses.push_back(InterfaceUse{record.identifier, 1, definition});
  entries_.push_back(std::move(entry));
  *out = definition.Detach();
  return true;
}

void InterfaceCache::ReleaseDefinition(MInterfaceDefinition* definition) {
  if (!definition) return;
  // Released outside the lock: a definition's last release may reach back into the markup.
  RefPtr<MInterfaceDefinition> lastUse;
  RefPtr<MInterfaceLoader> lastLoader;
  // Declared after lastUse and lastLoader, so it is destroyed first and those references are
  // dropped only after the lock is released.
  std::lock_guard hold(lock_);
  for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
    for (auto use = entry->uses.begin(); use != entry->uses.end(); ++use) {
      if (use->definition.Get() != definition) continue;
      // Only the first use holding this pointer is counted down. While uses remain, nothing else
      // changes.
      if (--use->count > 0) return;
      lastUse = std::move(use->definition);
      entry->uses.erase(use);
      if (entry->uses.empty()) {
        lastLoader = std::move(entry->loader);
        entries_.erase(entry);
      }
      return;
    }
  }
}

int32_t InterfaceCache::LoadInterfaceFile(RefPtr<MInterfaceLoader>* out, MResourceFile* archive,
                                          const char16_t* fileName, const LoadContext* context,
                                          const TString& packagePath,
                                          MInterfaceDefinition* parent) {
  RefPtr<MInterfaceLoader> loader = services_.newLoader ? services_.newLoader() : nullptr;
  if (!loader) return kErrFailed;
  LoadContext options;
  if (context) {
    options = *context;
  } else if (services_.loadOptions) {
    options = services_.loadOptions();
  }
  TString parseError;
  const std::string name = Utf8(TString(fileName));
  const int32_t r = loader->LoadFromPackage(archive, name.c_str(), &options, &parseError, parent);
  if (r >= 0) {
    *out = std::move(loader);
    return 0;
  }
  TString message(u"Interface Parse error:\t\n");
  if (!parseError.IsEmpty()) {
    if (!packagePath.IsEmpty()) message.AppendPrintf(u"Package: \"%s\"\n", packagePath);
    message += parseError;
  } else if (r == kLoaderMemberMissing && !packagePath.IsEmpty()) {
    message.AppendPrintf(u"Error: \"%s\" not found in package!\n", packagePath);
  }
  message += u"\n\n";
  if (services_.log) services_.log(kConsoleError, message);
  {
    // This can be re-entered from AcquireDefinition, which already holds lock_; the recursive
    // mutex allows that.
    std::lock_guard hold(lock_);
    lastFailure_ = message;
  }
  return kErrFailed;
}

TString InterfaceCache::TakeLastFailure() {
  std::lock_guard hold(lock_);
  // Reset after the move, so a second call returns empty until another load fails.
  TString failure = std::move(lastFailure_);
  lastFailure_ = TString();
  return failure;
}

size_t InterfaceCache::PackageCount() {
  std::lock_guard hold(lock_);
  return entries_.size();
}

int32_t InterfaceCache::UseCount(uint32_t identifier) {
  std::lock_guard hold(lock_);
  for (const PackageEntry& entry : entries_) {
    for (const InterfaceUse& use : entry.uses) {
      // The first use with this identifier answers; the result is 0 when no package uses it.
      if (use.identifier == identifier) return use.count;
    }
  }
  return 0;
}

}  // namespace vk2
