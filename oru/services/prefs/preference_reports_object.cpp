/*
 * Keeps two listener lists, one for preference reports and one for value changes, and fans
 * messages out to them. Each message's UTF-8 text is converted to TString once, before any
 * listener is called.
 */
#include "oru/services/prefs/preference_reports_object.h"

#include "foundation/util/result.h"

namespace vk2::oru {

// Owned by the runtime's services; references only count.
PreferenceReportsObject::PreferenceReportsObject() : ComObject(Lifetime::kOwnedElsewhere) {}

int32_t PreferenceReportsObject::AddRemoveListener(MPreferenceReportListener* listener,
                                                   int32_t add) {
  if (!listener) return kErrMissingArg;
  // A removed listener is about to go: a report under way on the saving thread ends first.
  return add ? listeners_.Add(listener) : listeners_.RemoveAndWait(listener);
}

int32_t PreferenceReportsObject::AddRemoveChangeListener(MPreferenceChangeListener* listener,
                                                         int32_t add) {
  if (!listener) return kErrMissingArg;
  // Removal follows the same waiting rule as report listeners.
  return add ? changeListeners_.Add(listener) : changeListeners_.RemoveAndWait(listener);
}

void PreferenceReportsObject::TellChanged(const std::string& section, const std::string& name) {
  // Converted once up front, so every listener receives the same strings.
  const TString sectionText = Utf16(section);
  const TString nameText = Utf16(name);
  changeListeners_.Fire([&](MPreferenceChangeListener* listener) {
    listener->OnPreferenceChanged(sectionText, nameText);
  });
}

bool PreferenceReportsObject::Tell(const std::string& line) {
  bool heard = false;
  const TString text = Utf16(line);
  listeners_.Fire([&](MPreferenceReportListener* listener) {
    // Set inside the callback, so Tell returns true only when at least one listener was called.
    heard = true;
    listener->OnPreferenceReport(text);
  });
  return heard;
}

}  // namespace vk2::oru
