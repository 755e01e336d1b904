// The player's listeners. Held without a reference while registered; each delivery takes a
// reference to every listener registered when it began and calls each of them, one removed
// meanwhile included, so that listeners may add and remove listeners from inside OnEvent.
#pragma once

#include <cstdint>

#include "component/object/registration_list.h"
#include "interfaces/core/player.h"

namespace vk2 {

class PlayerListenerList {
 public:
  // -6 when present, -9 for null.
  int32_t Add(MPlayerListener* listener);
  // -5 when absent. Returns once a delivery in flight on another thread has finished, so the
  // listener is never called after this returns.
  int32_t Remove(MPlayerListener* listener);
  // Calls every listener registered now, in registration order.
  void Deliver(MPlayer* player, int32_t code, const char16_t* text);

 private:
  RegistrationList<MPlayerListener*> listeners_;
};

}  // namespace vk2
