// Successors whose item left the owner's list after they were prepared. A successor is cued
// seconds before it is heard; an item removed meanwhile must not be heard, so the owner reports
// every change of its list and each prepared successor is checked against the item the owner
// names now.
#include "component/object/query.h"
#include "core/media/media_system_object.h"
#include "foundation/util/result.h"
#include "interfaces/core/item_info.h"
#include "platform/debug_output.h"

namespace vk2 {

int32_t MediaSystem::RecheckSuccessors() {
  RefPtr<MediaSystem> self(this);
  // In order with the chain events: a successor being prepared is checked once it is in the
  // table.
  events_.Post([self] { self->ReviseSuccessors(); });
  return kOk;
}

void MediaSystem::TakeWithFollowersLocked(uint32_t chainId, std::vector<ChainEntry>* out) {
  for (uint32_t id = chainId; id != 0;) {
    const ChainEntry* next = table_.FollowerOf(id);
    const uint32_t nextId = next ? next->chainId : 0;
    table_.Take(id, out);
    id = nextId;
  }
}

void MediaSystem::ReviseSuccessors() {
  struct Prepared {
    uint32_t chainId;
    uint32_t itemId;
    uint32_t predecessor;
    uint32_t predecessorItem;
    bool afterCurrent;
  };
  std::vector<Prepared> prepared;
  int32_t method;
  {
    ScopedLock table(tableLock_);
    method = transition_.method;
    // A crossfade's next item is already the owner's current one.
    if (state_ == kMediaStopped || method == kPlaybackCrossfade) return;
    const ChainEntry* before = table_.Current();
    while (before) {
      const ChainEntry* next = table_.FollowerOf(before->chainId);
      if (!next) break;
      prepared.push_back(Prepared{next->chainId, next->itemId, before->chainId, before->itemId,
                                  before->role == ChainRole::kCurrent});
      before = next;
    }
  }
  for (const Prepared& p : prepared) {
    ItemInfo item;
    const int32_t r =
        p.afterCurrent ? OwnerNextItem(&item) : OwnerItemAfter(p.predecessorItem, &item);
    if (r >= 0 && item.id == p.itemId) continue;
    std::vector<ChainEntry> retired;
    {
      ScopedLock state(stateLock_);
      ScopedLock table(tableLock_);
      TakeWithFollowersLocked(p.chainId, &retired);
    }
    // Gone meanwhile: heard already, or dropped by a switch.
    if (retired.empty()) return;
    Retire(retired);
    DebugOutput("Successor dropped.\n");
    if (method == kPlaybackSeamless && p.afterCurrent) {
      RefPtr<MMediaChain> before;
      {
        ScopedLock table(tableLock_);
        if (ChainEntry* e = table_.Find(p.predecessor)) before = e->chain;
      }
      // The shared output pulls ahead of what is heard: it may have gone on to the dropped
      // successor already, leaving the item before it, which then never reports its end. That
      // item is over, and playing goes on with the item after it.
      auto info = before ? Query<MModuleInfo>(before, kIID_MModuleInfo) : nullptr;
      int32_t heard = 0;
      if (info && info->GetInteger(u"currentstreamid", &heard) < 0) {
        std::vector<ChainEntry> over;
        uint64_t generation = 0;
        {
          ScopedLock state(stateLock_);
          ScopedLock table(tableLock_);
          table_.Take(p.predecessor, &over);
          ApplyPendingLocked();
          generation = generation_;
        }
        Retire(over);
        FollowTheList(generation);
        return;
      }
    }
    // The item the owner names now takes its place, in time to follow without a gap when there
    // is time left.
    if (method == kPlaybackSeamless) {
      PrepareSeamless(p.predecessor);
    } else {
      PrepareFollower(p.predecessor);
    }
    return;
  }
}

void MediaSystem::SkipRefusedSuccessor(uint32_t chainId) {
  std::vector<ChainEntry> retired;
  uint64_t generation = 0;
  {
    ScopedLock state(stateLock_);
    ScopedLock table(tableLock_);
    TakeWithFollowersLocked(chainId, &retired);
    generation = generation_;
  }
  Retire(retired);
  DebugOutput("Successor dropped.\n");
  FollowTheList(generation);
}

}  // namespace vk2
