// The runtime's GUI service: a module that drives the GUI layer (the user interface module)
// holds it from its first attach to its last detach. It offers no operation of its own; its
// holders are the runtime's record that a user interface is attached.
//
// Threads: held and released on the thread that attaches and detaches the user interface
// module (the runtime's module lock serialises them).
#pragma once

#include "interfaces/unknown.h"

namespace vk2 {

class MGuiService : public MUnknown {
 protected:
  ~MGuiService() = default;
};

}  // namespace vk2
