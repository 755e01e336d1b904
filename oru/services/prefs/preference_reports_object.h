// The runtime's one list of listeners to the preference file's reports.
#pragma once

#include <string>

#include "component/object/com_object.h"
#include "component/object/registration_list.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/preference_reports.h"

namespace vk2::oru {

class PreferenceReportsObject final
    : public ComObject<PreferenceReportsObject, Face<MPreferenceReports, kIID_MPreferenceReports>> {
 public:
  PreferenceReportsObject();

  int32_t AddRemoveListener(MPreferenceReportListener* listener, int32_t add) override;
  int32_t AddRemoveChangeListener(MPreferenceChangeListener* listener, int32_t add) override;

  // Tells every listener `line` (UTF-8); false when none listens.
  bool Tell(const std::string& line);
  // Tells every change listener that the value `name` of `section` (UTF-8) changed.
  void TellChanged(const std::string& section, const std::string& name);

 private:
  RegistrationList<MPreferenceReportListener*> listeners_;
  RegistrationList<MPreferenceChangeListener*> changeListeners_;
};

}  // namespace vk2::oru
