/*
 * Registers itself for preference reports only when both the status list and the report service
 * exist, and posts each report to the status list as an error.
 */
#include "gui/app/preference_reports_shown.h"

#include "component/module/runtime_access.h"
#include "interfaces/ids.h"

namespace vk2::gui {

PreferenceReportsShown::PreferenceReportsShown(RefPtr<MListenerList> status)
    : status_(std::move(status)),
      reports_(CreateRuntimeObject<MPreferenceReports>(kServiceClass, kIID_MPreferenceReports)) {
  if (reports_ && status_) reports_->AddRemoveListener(this, 1);
}

PreferenceReportsShown::~PreferenceReportsShown() {
  // Same condition as the constructor, so only a registered listener is removed.
  if (reports_ && status_) reports_->AddRemoveListener(this, 0);
}

void PreferenceReportsShown::OnPreferenceReport(const TString& text) {
  status_->Post(text, kStatusError);
}

}  // namespace vk2::gui
