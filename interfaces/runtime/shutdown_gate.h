// The runtime's gate before its shutdown, for work that may still run modules' code after its
// owner let go of it (a destruction handed to a worker thread, callbacks under way there). The
// work enters the gate first and leaves it when done; the runtime's shutdown closes the gate
// and waits, bounded, for the work inside to leave before it detaches any module, so that
// every module the work calls is still there.
//
// Reached as RuntimeRootClass with kIID_MShutdownGate; one object for the process, whose
// references only count. Any thread.
#pragma once

#include <cstdint>

#include "interfaces/unknown.h"

namespace vk2 {

class MShutdownGate : public MUnknown {
 public:
  // 1: entered, and Leave must follow; 0: the runtime shuts down and the work must not start.
  virtual int32_t Enter() = 0;
  virtual int32_t Leave() = 0;

 protected:
  ~MShutdownGate() = default;
};

}  // namespace vk2
