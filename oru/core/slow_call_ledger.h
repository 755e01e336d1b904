// The process's account of calls given up on (interfaces/runtime/slow_call_ledger.h): the
// runtime's own copy of the count, which every deliverable that binds the runtime counts in.
#pragma once

#include <cstdint>

#include "component/object/com_object.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/slow_call_ledger.h"
#include "platform/abandonable_call.h"

namespace vk2::oru {

class SlowCallLedger final
    : public ComObject<SlowCallLedger, Face<MSlowCallLedger, kIID_MSlowCallLedger>> {
 public:
  // The process's ledger. Never destroyed: a call left waiting may return while the process
  // exits, and count here.
  static SlowCallLedger& Get();

  int32_t CallLeft(uint64_t mountId) override {
    // A binder drops the ledger before it lets the runtime go, so a call that returns later
    // never counts here once the runtime has gone.
    OwnSlowCallAccount().CallLeft(mountId);
    return 0;
  }
  int32_t CallReturned(uint64_t mountId) override {
    OwnSlowCallAccount().CallReturned(mountId);
    return 0;
  }
  int32_t WaitingCalls() override { return OwnSlowCallAccount().WaitingCalls(); }
  int32_t IsMountSilent(uint64_t mountId) override {
    return OwnSlowCallAccount().IsMountSilent(mountId) ? 1 : 0;
  }

 private:
  friend union KeptSlowCallLedger;
  SlowCallLedger() : ComObject(Lifetime::kOwnedElsewhere) {}
};

union KeptSlowCallLedger {
  KeptSlowCallLedger() : ledger() {}
  ~KeptSlowCallLedger() {}
  SlowCallLedger ledger;
};

inline SlowCallLedger& SlowCallLedger::Get() {
  static KeptSlowCallLedger kept;
  return kept.ledger;
}

}  // namespace vk2::oru
