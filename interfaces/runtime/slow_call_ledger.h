// The process's account of calls given up on that still wait in the kernel (an open or a look
// on a share whose server stopped answering; platform/abandonable_call.h): how many wait, and on
// which mounts. Every deliverable carries its own copy of the code that gives up on such calls;
// the runtime's account is the one for the process, and every deliverable that binds the
// runtime keeps its count there, so that the bound on such calls, and a mount told silent, are
// the same for every module.
//
// Reached as RuntimeRootClass with kIID_MSlowCallLedger; one object for the process, whose
// references only count. Any thread.
#pragma once

#include <cstdint>

#include "interfaces/unknown.h"

namespace vk2 {

class MSlowCallLedger : public MUnknown {
 public:
  // A call given up on is left waiting, on the mount numbered `mountId` (0: on none told).
  virtual int32_t CallLeft(uint64_t mountId) = 0;
  // That call returned at last.
  virtual int32_t CallReturned(uint64_t mountId) = 0;
  // How many calls given up on wait.
  virtual int32_t WaitingCalls() = 0;
  // 1 when a call given up on waits on the mount `mountId`; with 0, on any mount.
  virtual int32_t IsMountSilent(uint64_t mountId) = 0;

 protected:
  ~MSlowCallLedger() = default;
};

}  // namespace vk2
