#include "core/player/player_listeners.h"

#include "foundation/util/ref_ptr.h"
#include "foundation/util/result.h"

namespace vk2 {

int32_t PlayerListenerList::Add(MPlayerListener* listener) {
  if (!listener) return kErrMissingArg;
  return listeners_.Add(listener);
}

int32_t PlayerListenerList::Remove(MPlayerListener* listener) {
  return listeners_.RemoveAndWait(listener);
}

void PlayerListenerList::Deliver(MPlayer* player, int32_t code, const char16_t* text) {
  // The references go before the delivery counts as over: a remover may free the listener then.
  listeners_.FireTaken([](MPlayerListener* l) { return RefPtr<MPlayerListener>(l); },
                       [&](const RefPtr<MPlayerListener>& l) { l->OnEvent(player, code, text); });
}

}  // namespace vk2
