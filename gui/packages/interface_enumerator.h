// The list of installed interfaces: packages found under the interface folder (and those the
// runtime's enumeration service already describes), read through the markup engine's loader,
// checked, and kept as records under identifiers that stay unique while the program runs. Each
// package read from a listing leaves its description with the service, so that the next run
// lists it again from there without opening it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/text/tstring.h"
#include "gui/packages/interface_record.h"
#include "gui/packages/package_services.h"
#include "interfaces/runtime/enumeration_service.h"

namespace vk2 {

class InterfaceEnumerator {
 public:
  // `firstIdentifier` 0: taken from the millisecond clock (XOR 0xAAAAAAAA).
  explicit InterfaceEnumerator(PackageServices services, uint32_t firstIdentifier = 0);
  InterfaceEnumerator(const InterfaceEnumerator&) = delete;
  InterfaceEnumerator& operator=(const InterfaceEnumerator&) = delete;

  // The start-up scan. True when at least one interface is known afterwards.
  bool Scan();
  // Adds the interfaces at `path` (a package or a folder of them; nothing for an empty path),
  // then tells the user interface that the list changed. The number added.
  uint32_t InstallPackage(const TString& path);
  uint32_t AddInterfacesFrom(const TString& path);
  // Reads the package; with a description node, rewrites it from what was read.
  uint32_t LoadPackage(const TString& path, MXmlNode* description);
  // Lists the package's interfaces from its stored description.
  uint32_t LoadDescription(const TString& path, MXmlNode* description);

  bool FindByName(const TString& uniqueName, InterfaceRecord* out);
  bool FindById(uint32_t identifier, InterfaceRecord* out);
  bool GetIds(std::vector<uint32_t>* out);
  // With `alsoDescription`, true only when the package's description lost the interface.
  bool RemoveById(uint32_t identifier, bool alsoDescription);
  bool RemoveByName(const TString& uniqueName, bool alsoDescription);
  // Forgets the folder's descriptions and removes every interface of a package in it.
  uint32_t RemoveInterfacesIn(const TString& folder);

  size_t Count();
  // What was logged for the packages that gave no interface since the last scan began, one
  // line each (a person can be told why an interface chosen before is missing).
  TString Failures();

 private:
  uint32_t TakeIdentifier();
  bool RemoveRecord(const InterfaceRecord& record, bool alsoDescription);
  // Applies the length and duplicate rules; appends the detail text. True when accepted.
  bool Admit(const InterfaceRecord& record, TString* detail);
  // Admits a record read from a description: no message; of two packages with the same unique
  // name the later one wins, as when they are read.
  bool AdmitDescribed(const InterfaceRecord& record);
  TString DefaultText(const char16_t* key);
  void ReadDefinition(MInterfaceDefinition* definition, InterfaceRecord* record);
  // The entries of one walk of the enumeration service, started by `begin`.
  std::vector<EnumerationEntry> Walk(const std::function<int32_t(MEnumerationService*)>& begin);
  void SaveDescriptions();

  PackageServices services_;
  RefPtr<MEnumerationService> enumeration_;  // null when the runtime has none
  std::mutex walkLock_;  // the service walks one listing at a time; installs run on a worker
  std::recursive_mutex lock_;
  uint32_t nextIdentifier_;
  std::vector<InterfaceRecord> records_;
  // Each package's last-write time (seconds) when it was last read, by path: a package read
  // again is new only when it changed since.
  std::map<std::u16string, int64_t> readTimes_;
  TString failures_;
};

}  // namespace vk2
