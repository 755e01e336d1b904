#include "gui/script_base/status_listener_list.h"

#include "foundation/util/result.h"

namespace vk2::gui {

int32_t GuiListenerResult(int32_t registration) {
  if (registration == kErrNotRegistered) return kErrMissingArg;
  if (registration == kErrAlreadyRegistered) return kOk;
  return registration;
}

int32_t ListenerList::AddRemoveListener(MStatusListener* listener, int32_t add) {
  if (!listener) return kErrMissingArg;
  if (!add) return GuiListenerResult(listeners_.RemoveAndWait(listener));
  const int32_t r = listeners_.Add(listener);
  if (r != 0 || quiet_) return GuiListenerResult(r);
  StatusRecord record;
  {
    std::lock_guard lock(currentMutex_);
    record.text = current_;
  }
  listener->OnStatus(record, quiet_);
  return kOk;
}

int32_t ListenerList::Broadcast(const StatusRecord& record) {
  if (record.kind == kStatusText && record.subKind == kStatusCurrent) {
    std::lock_guard lock(currentMutex_);
    current_ = record.text;
  }
  listeners_.FireNewestFirst([&](MStatusListener* l) { l->OnStatus(record, quiet_); });
  return kOk;
}

int32_t ListenerList::Post(const TString& text, uint32_t subKind) {
  StatusRecord record;
  record.subKind = subKind;
  record.text = text;
  return Broadcast(record);
}

}  // namespace vk2::gui
