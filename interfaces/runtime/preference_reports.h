// What a person should know of the preference file while the program runs: a save the disk
// refused (once for each cause) and the first save that worked after one; and, for the parts
// of the player that act on a setting as it changes, each value changed. The user interface
// listens so that it shows them where the person looks; while none listens, the runtime writes
// them to the console itself. Every report is on stderr either way.
//
// Threads: any thread adds and removes listeners. A listener is called on the thread that saved
// (the preferences' own saving thread, most often), outside the preferences' locks; one that
// touches windows posts to the GUI loop thread.
#pragma once

#include <cstdint>

#include "foundation/text/tstring.h"
#include "interfaces/unknown.h"

namespace vk2 {

// Not reference counted: remove it before it goes.
class MPreferenceReportListener {
 public:
  // `text` is a whole sentence that names the file and the cause.
  virtual void OnPreferenceReport(const TString& text) = 0;

 protected:
  ~MPreferenceReportListener() = default;
};

// Told of each value set or removed through a store, on the thread that changed it, once the
// preferences' locks are let go; it may read the preferences. Not reference counted: remove it
// before it goes.
class MPreferenceChangeListener {
 public:
  // `section`: the section's path from the top, its names joined by '/' (names compare without
  // regard to ASCII case); `name`: the value's.
  virtual void OnPreferenceChanged(const TString& section, const TString& name) = 0;

 protected:
  ~MPreferenceChangeListener() = default;
};

class MPreferenceReports : public MUnknown {
 public:
  // add 1 adds (-6 when present); 0 removes (-5 when absent) and returns once no report under
  // way on another thread still calls the listener.
  virtual int32_t AddRemoveListener(MPreferenceReportListener* listener, int32_t add) = 0;
  // The same for listeners to changed values.
  virtual int32_t AddRemoveChangeListener(MPreferenceChangeListener* listener, int32_t add) = 0;

 protected:
  ~MPreferenceReports() = default;
};

}  // namespace vk2
