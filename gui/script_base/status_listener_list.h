// A list of status listeners that broadcasts status records to them, newest first. Aggregated
// into the GUI main object (not quiet: a new listener hears the current text at once) and kept
// by some windows on their own (quiet). A record of sub-kind 0, whatever its kind, becomes the
// current text.
//
// Broadcasts, and the telling of the current text to a new listener, run one at a time under
// the list's order lock, listener calls included: a listener hears the records in the order in
// which they became current, so none is left with an older text than the list's. The lock is
// recursive, so a listener may add listeners or broadcast while it is told; removal does not
// take it, so a listener may be removed (and wait for a call under way to end) from any thread.
#pragma once

#include <mutex>

#include "component/object/aggregation.h"
#include "component/object/registration_list.h"
#include "interfaces/gui/listener_list.h"
#include "interfaces/ids.h"

namespace vk2::gui {

// The answer of a GUI listener registration, from the list's own: removing an absent listener
// is -9, and adding a present one leaves it registered once and answers 0.
int32_t GuiListenerResult(int32_t registration);

class ListenerList final
    : public Aggregatable<ListenerList, Face<MListenerList, kIID_MListenerList>> {
 public:
  ListenerList(MUnknown* outer, bool quiet) : Aggregatable(outer), quiet_(quiet) {}

  int32_t AddRemoveListener(MStatusListener* listener, int32_t add) override;
  int32_t Broadcast(const StatusRecord& record) override;
  int32_t Post(const TString& text, uint32_t subKind) override;

 private:
  ~ListenerList() override = default;

  const bool quiet_;
  RegistrationList<MStatusListener*> listeners_;
  std::recursive_mutex orderMutex_;
  TString current_;  // guarded by orderMutex_
};

}  // namespace vk2::gui
