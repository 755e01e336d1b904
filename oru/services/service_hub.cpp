#include "oru/services/service_hub.h"

#include <cstdio>
#include <new>

#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "oru/services/console_object.h"
#include "oru/services/enumeration/enumeration_service_object.h"
#include "oru/services/enumeration/package_descriptions.h"
#include "oru/services/gui_service_object.h"
#include "oru/services/ini/ini_file_object.h"
#include "oru/services/language/language_service_object.h"
#include "oru/services/prefs/preference_reports_object.h"
#include "oru/services/prefs/preference_store_object.h"
#include "oru/services/prefs/preference_tree.h"
#include "oru/services/resources/resource_archive.h"
#include "oru/services/xml/xml_document_object.h"
#include "platform/user_folders.h"

namespace vk2::oru {
namespace {

// Hands out a new object as `iid` with one reference, or destroys it.
template <class T>
int32_t HandOutNew(T* object, const Guid& iid, void** out) {
  if (!object) return kErrOutOfMemory;
  object->AddRef();
  int32_t r = object->QueryInterface(iid, out, 1, 0);
  object->Release();
  return r;
}

// A file in a per-user folder; empty when the folder cannot be had (the service then works
// in memory only).
std::string UserFile(UserFolder folder, const char* name) {
  std::string path = UserFolderPath(folder);
  return path.empty() ? path : path + name;
}

// How long a preference change waits for others to be saved with it.
constexpr uint32_t kPreferenceSaveDelayMs = 500;

}  // namespace

ServiceHub::ServiceHub(ErrorTables* errors)
    : errors_(errors),
      prefs_(std::make_shared<PreferenceTree>(UserFile(UserFolder::kConfig, "/prefs.xml"))),
      prefsReports_(std::make_unique<PreferenceReportsObject>()),
      console_(std::make_unique<ConsoleObject>(UserFile(UserFolder::kState, "/console.log"))),
      language_(std::make_unique<LanguageServiceObject>()),
      gui_(new GuiServiceObject) {
  descriptions_ =
      std::make_shared<PackageDescriptions>(UserFile(UserFolder::kConfig, "/packages.xml"),
                                            [this](int32_t level, const std::string& line) {
                                              std::fprintf(stderr, "velkora2: %s\n", line.c_str());
                                              Log(level, line);
                                            });
  // The streams' cache is looked up now too, though only a stream reader uses it: a refused one
  // is told at the start, with the others, rather than on stderr alone when a stream plays.
  UserFolderPath(UserFolder::kCache);
  // Folders refused while the services were being set up were said on stderr only: the
  // console, where a person looks for what went wrong, gets them too.
  for (const std::string& note : UserFolderNotes())
    Log(kConsoleWarning, note);
  // The user interface shows what it is told where the person looks, the console included;
  // without one listening, the console hears it here.
  prefs_->SetReporter([this](const std::string& line) {
    std::fprintf(stderr, "velkora2: %s\n", line.c_str());
    if (!prefsReports_->Tell(line)) Log(kConsoleWarning, line);
  });
  // Those that act on a setting as it changes hear of each change.
  prefs_->SetChangeTeller([this](const std::string& section, const std::string& name) {
    prefsReports_->TellChanged(section, name);
  });
  // A change reaches the disk soon, not only at a clean exit: a killed or crashed player, or
  // one whose display went away, keeps what the person set.
  prefs_->SaveChangesWithin(kPreferenceSaveDelayMs);
}

ServiceHub::~ServiceHub() {
  Shutdown();
  // Stores may keep the tree and the descriptions past the hub; they report to stderr from now
  // on.
  prefs_->SetReporter(nullptr);
  prefs_->SetChangeTeller(nullptr);
  descriptions_->SetReporter(nullptr);
}

int32_t ServiceHub::Create(const Guid& iid, void** out, MUnknown* outer) {
  *out = nullptr;
  // Services are whole objects; none is made as a part of another.
  if (outer) return kErrNoInterface;
  if (GuidEquals(iid, kIID_MPreferenceStore)) {
    return HandOutNew(new (std::nothrow) PreferenceStoreObject(prefs_, errors_), iid, out);
  }
  if (GuidEquals(iid, kIID_MConsole)) return console_->QueryInterface(iid, out, 1, 0);
  if (GuidEquals(iid, kIID_MPreferenceReports)) {
    return prefsReports_->QueryInterface(iid, out, 1, 0);
  }
  if (GuidEquals(iid, kIID_MLanguageService)) return language_->QueryInterface(iid, out, 1, 0);
  if (GuidEquals(iid, kIID_MResourceFile) || GuidEquals(iid, kIID_MPrefsDialogRegistry)) {
    return HandOutNew(new (std::nothrow) ResourceArchiveObject, iid, out);
  }
  if (GuidEquals(iid, kIID_MXmlDocument)) {
    return HandOutNew(new (std::nothrow) XmlDocumentObject, iid, out);
  }
  if (GuidEquals(iid, kIID_MIniFile)) return HandOutNew(new (std::nothrow) IniFileObject, iid, out);
  if (GuidEquals(iid, kIID_MGuiService)) return gui_->QueryInterface(iid, out, 1, 0);
  if (GuidEquals(iid, kIID_MEnumerationService)) {
    return HandOutNew(new (std::nothrow) EnumerationServiceObject(descriptions_), iid, out);
  }
  return kErrNoInterface;
}

void ServiceHub::Log(int32_t level, const std::string& text) {
  console_->WriteUtf8(level, text);
}

void ServiceHub::Shutdown() {
  prefs_->StopSavingOnItsOwn();
  // Without a folder to keep them in, the settings were for the run only, as the start said.
  if (prefs_->Dirty() && !prefs_->Path().empty()) {
    std::string error;
    if (!prefs_->Save(&error)) std::fprintf(stderr, "velkora2: %s\n", error.c_str());
  }
  // Users save the descriptions as they change them; what one left unsaved goes now.
  if (descriptions_->Changed()) descriptions_->Save();
  console_->CloseLog();
}

}  // namespace vk2::oru
