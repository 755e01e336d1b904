// Shows what the runtime reports of the preference file (a save the disk refused, and the save
// that worked again after) on the status bar as a failure, and so in the console, where the
// person looks; the runtime alone could only write it to stderr and the console.
#pragma once

#include "foundation/util/ref_ptr.h"
#include "interfaces/gui/listener_list.h"
#include "interfaces/runtime/preference_reports.h"

namespace vk2::gui {

class PreferenceReportsShown final : public MPreferenceReportListener {
 public:
  // Listens from now on, when the runtime offers the reports.
  explicit PreferenceReportsShown(RefPtr<MListenerList> status);
  // Returns once no report is being shown any more.
  ~PreferenceReportsShown();
  PreferenceReportsShown(const PreferenceReportsShown&) = delete;
  PreferenceReportsShown& operator=(const PreferenceReportsShown&) = delete;

  // On the thread that saved: the status list takes records from any thread and its status bar
  // posts them to the GUI loop.
  void OnPreferenceReport(const TString& text) override;

 private:
  RefPtr<MListenerList> status_;
  RefPtr<MPreferenceReports> reports_;
};

}  // namespace vk2::gui
