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
  // A broadcast from another thread waits until the new listener has heard the current text,
  // so that what it hears next is newer.
  std::lock_guard order(orderMutex_);
  const int32_t r = listeners_.Add(listener);
  if (r != 0 || quiet_) return GuiListenerResult(r);
  StatusRecord record;
  record.text = current_;
  listener->OnStatus(record, quiet_);
  return kOk;
}

int32_t ListenerList::Broadcast(const StatusRecord& record) {
  std::lock_guard order(orderMutex_);
  if (record.subKind == kStatusCurrent) current_ = record.text;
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
