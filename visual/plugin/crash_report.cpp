/*
 * Reports a faulted visual to standard error, the runtime console, the GUI status listeners and a
 * test observer, in that order. The observer is one global, read and replaced under its own mutex.
 */
#include "visual/plugin/crash_report.h"

#include <cstdio>
#include <mutex>

#include "component/module/runtime_access.h"
#include "component/object/query.h"
#include "interfaces/gui/gui_application.h"
#include "interfaces/gui/listener_list.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/console.h"

namespace vk2 {
namespace {

std::mutex gObserverLock;
CrashObserver gObserver;

// Shows the text in every status listener of the GUI main object (the status bar among them);
// nothing when no user interface runs.
void PostToStatusListeners(const TString& text) {
  RefPtr<MGuiMain> main = CreateRuntimeObject<MGuiMain>(kGuiApplicationClass, kIID_MGuiMain);
  if (!main) return;
  if (RefPtr<MListenerList> listeners = Query<MListenerList>(main.Get(), kIID_MListenerList))
    listeners->Post(text, kStatusError);
}

}  // namespace

// The swap hands the old observer back through the by-value parameter.
CrashObserver SetCrashObserver(CrashObserver observer) {
  std::lock_guard<std::mutex> lock(gObserverLock);
  std::swap(gObserver, observer);
  return observer;
}

void ReportVisualCrash(const TString& file, const char16_t* stage) {
  const TString text = TString::Format(u"Visual '%s' crashed! (in %s)", file, stage);
  std::fprintf(stderr, "%s\n", Utf8(text).c_str());
  if (RefPtr<MConsole> console = CreateRuntimeObject<MConsole>(kServiceClass, kIID_MConsole)) {
    console->Write(kConsoleError, text.c_str(), 1);
  }
  PostToStatusListeners(text);
  // The observer is copied under the lock and called after it is released, so an observer may
  // itself call SetCrashObserver without deadlocking.
  CrashObserver observer;
  {
    std::lock_guard<std::mutex> lock(gObserverLock);
    observer = gObserver;
  }
  if (observer) observer(text);
}

}  // namespace vk2
