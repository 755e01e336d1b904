// The runtime's service class: one preference tree and list of its report listeners, console,
// language service, GUI service and store of package descriptions per runtime, and new archive,
// XML, INI and enumeration objects per request.
#pragma once

#include <memory>
#include <string>

#include "foundation/util/ref_ptr.h"
#include "interfaces/unknown.h"

namespace vk2::oru {

class ErrorTables;
class PreferenceTree;
class PreferenceReportsObject;
class ConsoleObject;
class LanguageServiceObject;
class PackageDescriptions;
class GuiServiceObject;

class ServiceHub {
 public:
  explicit ServiceHub(ErrorTables* errors);
  ~ServiceHub();

  int32_t Create(const Guid& iid, void** out, MUnknown* outer);
  void Log(int32_t level, const std::string& text);
  // Saves changed preferences and closes the disk log.
  void Shutdown();

 private:
  ErrorTables* errors_;
  std::shared_ptr<PreferenceTree> prefs_;
  std::unique_ptr<PreferenceReportsObject> prefsReports_;
  std::unique_ptr<ConsoleObject> console_;
  std::unique_ptr<LanguageServiceObject> language_;
  std::shared_ptr<PackageDescriptions> descriptions_;
  RefPtr<GuiServiceObject> gui_;
};

}  // namespace vk2::oru
