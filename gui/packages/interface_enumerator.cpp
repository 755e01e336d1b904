/*
 * Builds and keeps the list of installed interfaces. Scan first walks what the enumeration service
 * already knows: described packages are listed from their stored XML and the rest are opened. It
 * then walks the interface folder once per package extension and once for sub-folders, opening
 * only the entries flagged to-read. LoadPackage parses a package's index, turns each definition
 * into a record, passes it through Admit and rewrites the package's description; described
 * packages go through LoadDescription and AdmitDescribed instead. Both paths record the package's
 * last-write time in readTimes_, which decides whether a later record with the same unique name
 * replaces the one already listed.
 */
#include "gui/packages/interface_enumerator.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "foundation/util/result.h"
#include "gui/packages/package_description.h"
#include "interfaces/markup/interface_definition.h"
#include "interfaces/runtime/console.h"
#include "platform/clock.h"

namespace vk2 {
namespace {

namespace fs = std::filesystem;

constexpr const char16_t* kIndexName = u"index.mml";
// Unique names shorter than this are refused, both when read from a package and when listed from a
// description.
constexpr int32_t kMinUniqueNameLength = 13;
// Only XORed into the clock-derived first identifier; an identifier passed in is used as given.
constexpr uint32_t kIdentifierMask = 0xAAAAAAAA;
// The loader's answer for a package without the member asked for.
constexpr int32_t kLoaderMemberMissing = -17;
// The listing options of the scan's last pattern and of a folder install.
constexpr uint32_t kScanFolderOptions = kEnumListFolders | kEnumListFoldersOnly;
// Unlike the scan's last pattern, an install does not add kEnumListFoldersOnly.
constexpr uint32_t kInstallFolderOptions = kEnumListFolders;

// A package's last-write time in whole seconds; false when it cannot be read (gone).
bool LastWriteSeconds(const TString& path, int64_t* out) {
  std::error_code error;
  const fs::path fsPath(Utf8(path).c_str());
  // A folder package changes when its index does.
  const fs::path probe = fs::is_directory(fsPath, error) ? fsPath / "index.mml" : fsPath;
  // The error_code overloads do not throw, so a missing path or index ends in false. The seconds
  // count from the file clock's epoch and are only compared with other values from this function.
  const auto time = fs::last_write_time(probe, error);
  if (error) return false;
  *out = std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
  return true;
}

TString Attribute(MXmlNode* node, const char16_t* name) {
  TString value;
  // A failed read gives an empty text, which ReadPairs then treats like a missing attribute.
  if (node->GetAttribute(name, &value) < 0) return TString();
  return value;
}

// The element's `frame` or `remote` children with both names set, last first.
std::vector<WindowPair> ReadPairs(MXmlNode* element, const char16_t* tag) {
  std::vector<WindowPair> pairs;
  const int32_t count = element->GetChildCount(tag, kXmlElement);
  // Walking from the last index down puts the markup's last pair first. package_description writes
  // and reads pairs in list order, so a record listed from a description keeps this same order.
  for (int32_t i = count - 1; i >= 0; --i) {
    RefPtr<MXmlNode> child;
    if (element->GetChild(tag, static_cast<uint32_t>(i), kXmlElement, child.Put()) < 0) continue;
    WindowPair pair{Attribute(child.Get(), u"name"), Attribute(child.Get(), u"window")};
    // Pairs lacking either attribute are dropped here, unlike package_description's ReadPairs,
    // which keeps them.
    if (pair.name.IsEmpty() || pair.window.IsEmpty()) continue;
    pairs.push_back(std::move(pair));
  }
  return pairs;
}

bool SamePath(const TString& a, const TString& b) {
  return a.Equals(b, false);
}

TString FailedToAdd(const TString& path, const TString& detail) {
  return TString::Format(u"warning: failed to add interface from %s -- %s\n", path, detail);
}

}  // namespace

// Without a first identifier, the high-resolution counter scaled to milliseconds, truncated to 32
// bits and XORed with the mask gives the start.
InterfaceEnumerator::InterfaceEnumerator(PackageServices services, uint32_t firstIdentifier)
    : services_(std::move(services)),
      nextIdentifier_(firstIdentifier
                          ? firstIdentifier
                          : static_cast<uint32_t>(HighResCounter() * 1000 / HighResFrequency()) ^
                                kIdentifierMask) {
  // Fetched once. With no service, Walk returns no entries and every description update is
  // skipped.
  if (services_.enumerationService) enumeration_ = services_.enumerationService();
}

std::vector<EnumerationEntry> InterfaceEnumerator::Walk(
    const std::function<int32_t(MEnumerationService*)>& begin) {
  std::vector<EnumerationEntry> entries;
  if (!enumeration_) return entries;
  // Held from begin through the last Next, so one walk's calls are never mixed with another's. The
  // entries are copied out so callers handle them after the lock is released.
  std::lock_guard hold(walkLock_);
  if (begin(enumeration_.Get()) < 0) return entries;
  EnumerationEntry entry;
  while (enumeration_->Next(&entry))
    entries.push_back(std::move(entry));
  return entries;
}

void InterfaceEnumerator::SaveDescriptions() {
  // A failure is the service's to report; the list in memory is whole either way.
  if (enumeration_) enumeration_->Save();
}

uint32_t InterfaceEnumerator::TakeIdentifier() {
  std::lock_guard hold(lock_);
  // Post-increment under the lock gives each caller a distinct value; past the largest uint32_t it
  // wraps to 0.
  return nextIdentifier_++;
}

size_t InterfaceEnumerator::Count() {
  std::lock_guard hold(lock_);
  return records_.size();
}

TString InterfaceEnumerator::DefaultText(const char16_t* key) {
  return services_.languageText ? services_.languageText(key) : TString();
}

TString InterfaceEnumerator::Failures() {
  std::lock_guard hold(lock_);
  return failures_;
}

bool InterfaceEnumerator::Scan() {
  {
    std::lock_guard hold(lock_);
    failures_ = TString();
  }
  TString folder = services_.programFolder().ConcatText(u"/interfaces");
  RefPtr<MPreferenceStore> prefs = services_.guiPreferences ? services_.guiPreferences() : nullptr;
  // With a store, its interface_path replaces the program-folder default handed to PrepString.
  if (prefs) {
    prefs->PrepString(u"interface_path", folder.c_str());
    prefs->GetString(u"interface_path", &folder);
  }
  for (const EnumerationEntry& entry :
       Walk([&](MEnumerationService* service) { return service->BeginKnown(prefs.Get()); })) {
    // Packages the service marks as described are listed from their stored XML without being
    // opened. The others are read and their description rewritten.
    if (entry.flags & kEnumEntryDescribed) {
      LoadDescription(entry.path, entry.description.Get());
    } else {
      LoadPackage(entry.path, entry.description.Get());
    }
  }
  // Listed packages whose description is current were listed from it above, unopened.
  const TString base = folder.ConcatText(u"/");
  const auto readListed = [&](const TString& location, uint32_t options) {
    for (const EnumerationEntry& entry : Walk([&](MEnumerationService* service) {
           return service->BeginListing(location.c_str(), options);
         })) {
      if (entry.flags & kEnumEntryToRead) LoadPackage(entry.path, entry.description.Get());
    }
  };
  // One files-only pattern per package extension, base + "*." + the extension; afterwards "*" with
  // the folder options picks up folder packages.
  for (const char16_t* extension : kPackageExtensions) {
    readListed(base.ConcatText(u"*.").ConcatText(extension), 0);
  }
  readListed(base.ConcatText(u"*"), kScanFolderOptions);
  // Not stored here: the start-up does not wait for the disk, and what a scan learnt can be
  // learnt again. The runtime stores it when it shuts down.
  const size_t count = Count();
  // An empty list after both walks is reported as an error and returns false; otherwise the count
  // is reported.
  if (count == 0) {
    services_.log(kConsoleError, TString(u"Error: - no interfaces found\n"));
    return false;
  }
  services_.log(kConsoleProgress,
                TString::Format(u"%u Interface(s) found\n", static_cast<uint32_t>(count)));
  return true;
}

uint32_t InterfaceEnumerator::InstallPackage(const TString& path) {
  // interfacesChanged is called even for an empty path or when nothing was added.
  const uint32_t added = path.IsEmpty() ? 0 : AddInterfacesFrom(path);
  if (services_.interfacesChanged) services_.interfacesChanged();
  return added;
}

uint32_t InterfaceEnumerator::AddInterfacesFrom(const TString& path) {
  uint32_t added = 0;
  if (services_.isPackage(path)) {
    // A package with a description (one of a listed folder) keeps it in step with what is
    // installed, so that an interface removed from it and installed again is there after a
    // restart.
    RefPtr<MXmlNode> description;  // stays null without one
    if (enumeration_) enumeration_->GetDescription(path.c_str(), description.Put());
    // For a single package, LoadPackage rewrites the service's description node when there is one,
    // and only then are descriptions saved.
    added = LoadPackage(path, description.Get());
    if (description) SaveDescriptions();
  } else {
    for (const EnumerationEntry& entry : Walk([&](MEnumerationService* service) {
           return service->BeginListing(path.c_str(), kInstallFolderOptions);
         })) {
      // Entries flagged either to-read or as packages are read; all other entries of the listing
      // are skipped.
      if (entry.flags & (kEnumEntryToRead | kEnumEntryPackage)) {
        added += LoadPackage(entry.path, entry.description.Get());
      }
    }
    SaveDescriptions();
  }
  // LoadPackage already logged a warning for each package that gave nothing, so a failed install
  // logs one further line with an empty detail.
  if (added == 0) services_.log(kConsoleWarning, FailedToAdd(path, TString()));
  return added;
}

void InterfaceEnumerator::ReadDefinition(MInterfaceDefinition* definition,
                                         InterfaceRecord* record) {
  // Empty fields take the language service's default_interface texts. The unique name has no
  // default, so an empty one stays empty and Admit refuses it by length.
  const auto orDefault = [this](TString value, const char16_t* key) {
    return value.IsEmpty() ? DefaultText(key) : value;
  };
  TString text;
  definition->GetCosmeticName(&text);
  record->cosmeticName = orDefault(text, u"default_interface/cosmetic_name");
  text = TString();
  definition->GetUniqueName(&text);
  record->uniqueName = text;
  text = TString();
  definition->GetAuthor(&text);
  record->author = orDefault(text, u"default_interface/author");
  text = TString();
  definition->GetUrlTitle(&text);
  record->urlTitle = orDefault(text, u"default_interface/url_title");
  text = TString();
  definition->GetUrl(&text);
  record->url = orDefault(text, u"default_interface/url");
  text = TString();
  definition->GetVersionText(&text);
  record->version = orDefault(text, u"default_interface/version");
  record->mmlVersion = static_cast<uint32_t>(definition->GetMmlVersion());
  // The package's own element (a property named "Velkora2") lists its frames and remotes.
  RefPtr<MXmlNode> own;
  if (definition->GetProperty(u"Velkora2", own.Put()) >= 0 && own) {
    record->frames = ReadPairs(own.Get(), u"frame");
    record->remotes = ReadPairs(own.Get(), u"remote");
  }
}

bool InterfaceEnumerator::Admit(const InterfaceRecord& record, TString* detail) {
  // Checked before the lock is taken; the message's "<= 12 chars" matches the 13-character
  // minimum.
  if (record.uniqueName.Length() < kMinUniqueNameLength) {
    detail->AppendPrintf(
        u"Interface unique_name \"%s\" is not suitable (<= 12 chars)!  This interface was not "
        u"added.\n",
        record.uniqueName);
    return false;
  }
  std::lock_guard hold(lock_);
  const InterfaceRecord* existing = nullptr;
  for (const InterfaceRecord& other : records_) {
    if (other.uniqueName.Equals(record.uniqueName, false)) {
      existing = &other;
      break;
    }
  }
  if (existing) {
    int64_t newTime = 0, oldTime = 0;
    bool newer;
    // A record whose own package cannot be timed never replaces an existing one.
    if (!LastWriteSeconds(record.path, &newTime)) {
      newer = false;
    } else if (SamePath(existing->path, record.path)) {
      // The same package read again: new only when it changed since it was read.
      auto read = readTimes_.find(std::u16string(existing->path.view()));
      // Only a read time recorded by an earlier load lets it replace. Read at 100 and unchanged,
      // 100 > 100 fails and the record is refused; changed to 150, it replaces the old one.
      // LoadPackage stores the new time only after admitting, so this compares against the
      // previous read.
      newer = read != readTimes_.end() && newTime > read->second;
    } else {
      // An older package that can no longer be read gives way to the one that can.
      newer = !LastWriteSeconds(existing->path, &oldTime) || newTime > oldTime;
    }
    if (!newer) {
      detail->AppendPrintf(
          u"Interface unique_name \"%s\" is not unique!  This interface was not added.\n",
          record.uniqueName);
      return false;
    }
    detail->AppendPrintf(
        u"Interface unique_name \"%s\" is not unique!  Replacing older interface.\n",
        record.uniqueName);
    // Every record with the name is removed, then the new one is appended at the end of the list.
    std::erase_if(records_, [&](const InterfaceRecord& other) {
      return other.uniqueName.Equals(record.uniqueName, false);
    });
  }
  records_.push_back(record);
  return true;
}

uint32_t InterfaceEnumerator::LoadPackage(const TString& path, MXmlNode* description) {
  TString detail;
  uint32_t added = 0;
  std::error_code error;
  RefPtr<MResourceFile> archive = services_.newArchive ? services_.newArchive() : nullptr;
  RefPtr<MInterfaceLoader> loader;
  // The checks run in order, and the first failure sets the detail. When newLoader gives nothing,
  // the detail stays empty.
  if (!fs::exists(fs::path(Utf8(path).c_str()), error)) {
    detail = u"package does not exist";
  } else if (!archive || !archive->OpenFile(path.c_str())) {
    detail = u"invalid package format";
  } else if ((loader = services_.newLoader ? services_.newLoader() : nullptr)) {
    // The index is parsed with the services' load options and no parent definition.
    const LoadContext options = services_.loadOptions();
    TString parseError;
    const std::string index = Utf8(TString(kIndexName));
    const int32_t r =
        loader->LoadFromPackage(archive.Get(), index.c_str(), &options, &parseError, nullptr);
    if (r < 0) {
      detail = u"DUV Parse error";
      if (!parseError.IsEmpty()) {
        detail += u"\t\n";
        detail += parseError;
      } else if (r == kLoaderMemberMissing) {
        detail.AppendPrintf(u"\t\n %s not found in package!\n", kIndexName);
      }
    } else {
      int64_t readTime = 0;
      // Taken before the records are admitted but stored only after them, so Admit compares
      // against the previous read.
      const bool timed = LastWriteSeconds(path, &readTime);
      // The old description is emptied so that it lists exactly what this read found.
      if (description) ClearDescription(description);
      const int32_t count = loader->Count();
      for (int32_t i = 0; i < count; ++i) {
        RefPtr<MInterfaceDefinition> definition;
        if (loader->GetByIndex(i, definition.Put()) < 0 || !definition) continue;
        InterfaceRecord record;
        record.identifier = TakeIdentifier();
        record.path = path;
        ReadDefinition(definition.Get(), &record);
        if (Admit(record, &detail)) ++added;
        // Every definition is described, including those Admit refused, so the description follows
        // the package rather than the list.
        if (description) DescribeInterface(description, record);
      }
      // This is the loader's count, which exceeds the elements written when GetByIndex skipped
      // any; ReadDescription reads no more than are present.
      if (description) SetDescribedCount(description, static_cast<uint32_t>(count));
      if (timed) {
        std::lock_guard hold(lock_);
        readTimes_[std::u16string(path.view())] = readTime;
      }
    }
  }
  // Zero admitted counts as a failure, which is logged and kept for Failures. Otherwise any
  // refusals collected in detail are logged as one warning.
  if (added == 0) {
    const TString failed = FailedToAdd(path, detail);
    services_.log(kConsoleWarning, failed);
    std::lock_guard hold(lock_);
    failures_ += failed;
  } else if (!detail.IsEmpty()) {
    services_.log(kConsoleWarning, TString::Format(u"warning: %s\n", detail));
  }
  return added;
}

bool InterfaceEnumerator::AdmitDescribed(const InterfaceRecord& record) {
  std::lock_guard hold(lock_);
  for (const InterfaceRecord& other : records_) {
    if (!other.uniqueName.Equals(record.uniqueName, false)) continue;
    // The same package (or one that cannot be compared) keeps what is listed.
    int64_t newTime = 0, oldTime = 0;
    // Unlike Admit, a same-path duplicate never replaces: the record listed first stays, as do
    // records whose two times cannot both be read. Only a strictly later time wins.
    if (SamePath(other.path, record.path) || !LastWriteSeconds(record.path, &newTime) ||
        !LastWriteSeconds(other.path, &oldTime) || newTime <= oldTime) {
      return false;
    }
    std::erase_if(records_, [&](const InterfaceRecord& listed) {
      return listed.uniqueName.Equals(record.uniqueName, false);
    });
    // Stop after the first match, because the erase invalidates the loop's iterator; the new
    // record is appended below.
    break;
  }
  records_.push_back(record);
  return true;
}

uint32_t InterfaceEnumerator::LoadDescription(const TString& path, MXmlNode* description) {
  uint32_t added = 0;
  TString detail;
  std::vector<InterfaceRecord> stored;
  if (description) {
    // Field defaults come from the language service. A null description lists nothing, and the
    // package is reported as failed.
    stored = ReadDescription(description, path,
                             [this](const char16_t* key) { return DefaultText(key); });
  }
  for (InterfaceRecord& record : stored) {
    record.identifier = TakeIdentifier();
    // Refused when the package was read, refused again: the list does not depend on whether a
    // package was read or described.
    if (record.uniqueName.Length() < kMinUniqueNameLength) {
      detail.AppendPrintf(
          u"Interface unique_name \"%s\" is not suitable (<= 12 chars)!  This interface was not "
          u"added.\n",
          record.uniqueName);
      continue;
    }
    if (AdmitDescribed(record)) ++added;
  }
  if (added > 0) {
    // The description was made from the package as it is now: a later change is newer.
    int64_t readTime = 0;
    if (LastWriteSeconds(path, &readTime)) {
      std::lock_guard hold(lock_);
      readTimes_[std::u16string(path.view())] = readTime;
    }
  }
  if (added == 0) {
    const TString failed = FailedToAdd(path, detail);
    services_.log(kConsoleWarning, failed);
    std::lock_guard hold(lock_);
    failures_ += failed;
  } else if (!detail.IsEmpty()) {
    services_.log(kConsoleWarning, TString::Format(u"warning: %s\n", detail));
  }
  return added;
}

bool InterfaceEnumerator::FindByName(const TString& uniqueName, InterfaceRecord* out) {
  // An empty name matches nothing, not even a record whose unique name is empty.
  if (uniqueName.IsEmpty()) return false;
  std::lock_guard hold(lock_);
  for (const InterfaceRecord& record : records_) {
    if (record.uniqueName.Equals(uniqueName, false)) {
      *out = record;
      return true;
    }
  }
  return false;
}

bool InterfaceEnumerator::FindById(uint32_t identifier, InterfaceRecord* out) {
  std::lock_guard hold(lock_);
  for (const InterfaceRecord& record : records_) {
    if (record.identifier == identifier) {
      *out = record;
      return true;
    }
  }
  return false;
}

bool InterfaceEnumerator::GetIds(std::vector<uint32_t>* out) {
  std::lock_guard hold(lock_);
  out->clear();
  for (const InterfaceRecord& record : records_)
    out->push_back(record.identifier);
  return true;
}

bool InterfaceEnumerator::RemoveRecord(const InterfaceRecord& record, bool alsoDescription) {
  bool result = true;
  // With alsoDescription, a missing service, description or interface entry makes the result
  // false, yet the record is still removed from the list below.
  if (alsoDescription) {
    result = false;
    RefPtr<MXmlNode> description;
    if (enumeration_ &&
        enumeration_->GetDescription(record.path.c_str(), description.Put()) == kOk &&
        description) {
      result = RemoveDescribedInterface(description.Get(), record.uniqueName);
      if (result) SaveDescriptions();
    }
  }
  std::lock_guard hold(lock_);
  // Removal is by unique name, so every record sharing that name goes, not only the one found.
  std::erase_if(records_, [&](const InterfaceRecord& other) {
    return other.uniqueName.Equals(record.uniqueName, false);
  });
  return result;
}

bool InterfaceEnumerator::RemoveById(uint32_t identifier, bool alsoDescription) {
  InterfaceRecord record;
  // False when the identifier is unknown, in which case RemoveRecord is not reached.
  return FindById(identifier, &record) && RemoveRecord(record, alsoDescription);
}

bool InterfaceEnumerator::RemoveByName(const TString& uniqueName, bool alsoDescription) {
  InterfaceRecord record;
  return FindByName(uniqueName, &record) && RemoveRecord(record, alsoDescription);
}

uint32_t InterfaceEnumerator::RemoveInterfacesIn(const TString& folder) {
  // The service forgets the descriptions below the folder before the folder is walked.
  if (enumeration_) enumeration_->Forget(folder.c_str(), kEnumForgetBelow);
  std::vector<TString> paths;
  std::error_code error;
  // Any iteration error ends the walk quietly; a folder that cannot be opened removes no records.
  for (fs::recursive_directory_iterator it(fs::path(Utf8(folder).c_str()), error), end;
       !error && it != end; it.increment(error)) {
    // Folders too: a package may be a folder.
    paths.push_back(WideFromNarrow(it->path().string().c_str()));
  }
  std::lock_guard hold(lock_);
  const size_t before = records_.size();
  std::erase_if(records_, [&](const InterfaceRecord& record) {
    for (const TString& path : paths) {
      if (SamePath(record.path, path)) return true;
    }
    return false;
  });
  // The number of records removed, matched by path against every file and folder found.
  return static_cast<uint32_t>(before - records_.size());
}

}  // namespace vk2
