// Chain events: queued from the chains' event threads, handled in order on this object's own
// event thread, where building the next item's chain may take as long as it needs without
// holding up a chain's thread or the owner's.
#include <algorithm>

#include "component/module/media_error_table.h"
#include "component/object/query.h"
#include "core/media/buffer_wait.h"
#include "core/media/chain_id.h"
#include "core/media/media_system_object.h"
#include "foundation/util/result.h"
#include "interfaces/audio/chain_types.h"
#include "interfaces/core/item_info.h"
#include "interfaces/runtime/error_registry.h"
#include "platform/debug_output.h"

namespace vk2 {
namespace {

// Chains whose follower fell due before they entered the table, remembered at most.
constexpr size_t kFollowersDueKept = 4;

double ChainNumber(MMediaChain* chain, const char16_t* name, double fallback) {
  auto info = Query<MModuleInfo>(chain, kIID_MModuleInfo);
  double value = fallback;
  if (!info || info->GetNumber(name, &value) < 0) return fallback;
  return value;
}

int32_t ChainInteger(MMediaChain* chain, const char16_t* name) {
  auto info = Query<MModuleInfo>(chain, kIID_MModuleInfo);
  int32_t value = 0;
  if (!info || info->GetInteger(name, &value) < 0) return 0;
  return value;
}

// Tells the endpoint of `follower` to take over the playing output of the endpoint of
// `leader` once that one's stream has been written to its end. Endpoints that cannot (another
// kind) are left to switch as before.
void FollowOutputOf(MMediaChain* leader, MMediaChain* follower) {
  const int32_t token = ChainInteger(leader, u"handovertoken");
  if (token == 0) return;
  if (auto props = Query<MModuleProperties>(follower, kIID_MModuleProperties)) {
    props->SetInteger(u"handoverfrom", token);
  }
}

RefPtr<MVolumeControl> VolumeOf(MMediaChain* chain) {
  RefPtr<MVolumeControl> control;
  if (chain->QueryVolumeControl(control.Put()) != 0) return nullptr;
  return control;
}

}  // namespace

int32_t MediaSystem::ChainCallback::OnEvent(MUnknown*, int32_t code, uint32_t key,
                                            int32_t argument) {
  MediaSystem* system = Owner();
  // Being destroyed: its chains are going too.
  if (!system->TryAddRef()) return kOk;
  RefPtr<MediaSystem> self = RefPtr<MediaSystem>::Adopt(system);
  system->events_.Post([self, code, key, argument] {
    self->HandleEvent(code, key & ~kChainKindMask, key & kChainKindMask, argument);
  });
  return kOk;
}

void MediaSystem::HandleEvent(int32_t code, uint32_t chainId, uint32_t kind, int32_t argument) {
  // Behind the shared output only the input being heard reports anything: the first word from
  // a queued successor means the output has moved on to it. Its time notifications are its own:
  // they fall due as soon as the output holds it, a buffer's length before it is heard.
  if (code != kEventStreamIdChanged && code != kEventTimeNotification) TakeOverIfHeard(chainId);
  switch (code) {
    case kEventStreamEnded:
      OnChainEnded(chainId);
      break;
    case kEventStreamIdChanged:
      OnStreamChanged(chainId, true);
      break;
    case kEventFormatChanged:
      OnStreamChanged(chainId, false);
      break;
    case kEventUpstreamFailed:
      OnChainFailed(chainId, DecodingErrorText(argument));
      break;
    case kEventFormatRefused:
      OnChainFailed(chainId, TString(u"audio format unacceptable"));
      break;
    case kEventTimeNotification: {
      int32_t method;
      {
        ScopedLock table(tableLock_);
        method = transition_.method;
      }
      if (method == kPlaybackCrossfade && kind == kKindPrepareCrossfade) PrepareCrossfade(chainId);
      if (method == kPlaybackCrossfade && kind == kKindStartCrossfade) StartCrossfade(chainId);
      if (method == kPlaybackSeamless && kind == kKindPrepareSeamless) PrepareSeamless(chainId);
      if (method == kPlaybackNormal && kind == kKindPrepareFollower) PrepareFollower(chainId);
      break;
    }
    case kEventDraining: {
      int32_t method;
      {
        ScopedLock table(tableLock_);
        method = transition_.method;
      }
      if (method == kPlaybackNormal) PrepareFollower(chainId);
      break;
    }
    case kEventFlushed:
      owner_.Call([](MediaSystemOwner* o) { return o->OnFlushed(); }, kOk);
      break;
    default:
      break;
  }
}

bool MediaSystem::OwnerTakesFollower(uint32_t itemId) {
  // The list may have changed while the follower was prepared: it plays only while it is
  // still the item after the ending one and the owner can make it current.
  ItemInfo next;
  if (OwnerNextItem(&next) < 0 || next.id != itemId) return false;
  return OwnerSelectItem(itemId) >= 0;
}

void MediaSystem::OnChainEnded(uint32_t chainId) {
  std::vector<ChainEntry> retired;
  uint64_t generation = 0;
  uint32_t successorItem = 0;
  uint32_t successorId = 0;
  uint32_t followerItem = 0;
  // The successor's own follower fell due before it was heard.
  uint32_t successorFollowerDue = 0;
  bool seamlessSuccessor = false;
  {
    ScopedLock table(tableLock_);
    ChainEntry* ended = table_.Find(chainId);
    if (!ended) return;
    if (transition_.method == kPlaybackNormal && ended->role == ChainRole::kCurrent) {
      if (ChainEntry* follower = table_.FollowerOf(chainId)) followerItem = follower->itemId;
    }
  }
  // Normal switching left the owner on the ending item: it moves to the follower before the
  // follower is heard, or the follower goes and the list is followed as usual.
  if (followerItem != 0 && !OwnerTakesFollower(followerItem)) {
    {
      ScopedLock table(tableLock_);
      if (ChainEntry* follower = table_.FollowerOf(chainId)) {
        const uint32_t followerId = follower->chainId;
        // And the follower's own, made for the item after it.
        if (ChainEntry* next = table_.FollowerOf(followerId)) table_.Take(next->chainId, &retired);
        table_.Take(followerId, &retired);
      }
    }
    Retire(retired);
  }
  {
    ScopedLock state(stateLock_);
    RefPtr<MMediaChain> successor;
    {
      ScopedLock table(tableLock_);
      ChainEntry* ended = table_.Find(chainId);
      if (!ended) return;
      // A successor already prepared (behind the shared output, or for a crossfade whose start
      // never came) plays now instead of advancing once more.
      ChainEntry* next = transition_.method == kPlaybackSeamless ? table_.FirstIn(ChainRole::kNext)
                                                                 : table_.FollowerOf(chainId);
      if (ended->role != ChainRole::kCurrent) {
        // A faded-out chain, or one that never got its turn.
        table_.Take(chainId, &retired);
      } else if (next) {
        seamlessSuccessor = transition_.method == kPlaybackSeamless;
        next->role = ChainRole::kCurrent;
        next->predecessor = 0;
        if (state_ == kMediaPlaying) successor = next->chain;
        successorItem = next->itemId;
        successorId = next->chainId;
        if (next->followerDue) successorFollowerDue = next->chainId;
        table_.Take(chainId, &retired);
        ApplyPendingLocked();
      } else {
        ApplyPendingLocked();
        generation = generation_;
      }
    }
    if (successor) successor->StateChange(kChainPlaying);
  }
  if (!retired.empty()) {
    // The successor is told first, as it is heard from now on; taking the ended chain down
    // can take a while.
    if (successorItem != 0) {
      // Normal switching moved the owner when it took the follower. A seamless successor the
      // owner refuses left the list meanwhile: it goes, for the item after it.
      if (seamlessSuccessor && OwnerSelectItem(successorItem) < 0) {
        Retire(retired);
        SkipRefusedSuccessor(successorId);
        return;
      }
      NotifyStreamId(successorItem);
    }
    Retire(retired);
    if (successorFollowerDue != 0) PrepareFollower(successorFollowerDue);
    return;
  }
  // The current item ended by itself.
  FollowTheList(generation);
}

void MediaSystem::FollowTheList(uint64_t generation) {
  const int32_t advanced = OwnerAdvance();
  {
    ScopedLock table(tableLock_);
    if (generation != generation_) return;
  }
  if (advanced >= 0) {
    const int32_t r = SwitchToNewChain(0);
    if (r >= 0 || r == kErrCancelled) return;
  }
  Stop();
  NotifyStreamId(0);
}

bool MediaSystem::TakeOverIfHeard(uint32_t chainId) {
  std::vector<ChainEntry> retired;
  uint32_t itemId = 0;
  {
    ScopedLock state(stateLock_);
    ScopedLock table(tableLock_);
    ChainEntry* e = table_.Find(chainId);
    if (!e || e->role != ChainRole::kNext || transition_.method != kPlaybackSeamless) return false;
    // The shared output moved on to this chain: it is what is heard now.
    if (ChainEntry* current = table_.Current()) table_.Take(current->chainId, &retired);
    if ((e = table_.Find(chainId))) {
      e->role = ChainRole::kCurrent;
      e->predecessor = 0;
      itemId = e->itemId;
    }
    ApplyPendingLocked();
  }
  // The owner's current item moves as the output reaches its sound. An item the owner refuses
  // left the list after it was queued, too late to keep it out of the output: it is neither told
  // as started nor played on.
  if (itemId != 0) {
    if (OwnerSelectItem(itemId) < 0) {
      Retire(retired);
      SkipRefusedSuccessor(chainId);
      return true;
    }
    NotifyStreamId(itemId);
  }
  Retire(retired);
  return true;
}

void MediaSystem::OnStreamChanged(uint32_t chainId, bool takeOver) {
  // Told from the item's own record when it takes over; the stream id read below says the same.
  if (takeOver && TakeOverIfHeard(chainId)) return;
  RefPtr<MMediaChain> chain;
  {
    ScopedLock table(tableLock_);
    ChainEntry* e = table_.Find(chainId);
    // Only the chain being heard speaks for the item heard: a prepared follower reports its
    // format as soon as it is cued, long before it plays.
    if (!e || e->role != ChainRole::kCurrent) return;
    chain = e->chain;
  }
  const int32_t streamId = ChainInteger(chain.Get(), u"currentstreamid");
  // The silence between seamless items is stream -1: no item.
  if (streamId > 0) NotifyStreamId(static_cast<uint32_t>(streamId));
}

void MediaSystem::OnChainFailed(uint32_t chainId, const TString& text) {
  std::vector<ChainEntry> retired;
  {
    ScopedLock table(tableLock_);
    ChainEntry* e = table_.Find(chainId);
    if (!e) return;
    // Only the chain being heard stops playback; a failing successor or scan chain just goes,
    // and the end of the current one switches as usual.
    if (e->role != ChainRole::kCurrent) table_.Take(chainId, &retired);
  }
  if (!retired.empty()) {
    Retire(retired);
    return;
  }
  Stop();
  owner_.Call([&text](MediaSystemOwner* o) { return o->OnError(text.c_str()); }, kOk);
}

TString MediaSystem::DecodingErrorText(int32_t code) {
  if (code == 0) return TString(u"decoding error");
  const ErrorRecord* record = nullptr;
  if (MErrorRegistry* registry = errors_.Registry()) record = registry->GetRecord(code, 0);
  const TString message =
      record && record->message ? Utf16(record->message) : TString(u"unknown error");
  return TString::Format(u"decoding error - %s", message.c_str());
}

void MediaSystem::PrepareCrossfade(uint32_t endingId) {
  std::shared_ptr<SwitchTicket> ticket;
  RefPtr<MMediaChain> endingChain;
  {
    ScopedLock table(tableLock_);
    ChainEntry* ending = table_.Find(endingId);
    if (!ending || ending->role != ChainRole::kCurrent || state_ != kMediaPlaying) return;
    endingChain = ending->chain;
    ticket = NewPrepareTicket();
  }
  ItemInfo item;
  int32_t r = OwnerAdvance();
  if (r >= 0) r = OwnerGetCurrentItem(&item);
  ChainEntry entry;
  if (r >= 0) r = BuildEntry(item, NextChainId(), false, kAnyAccessCost, ticket.get(), &entry);
  if (r >= 0) r = CueAndFill(entry.chain.Get(), kSwitchBufferLevel, ticket.get());
  bool prepared = false;
  double fade = 0.0;
  {
    ScopedLock state(stateLock_);
    ScopedLock table(tableLock_);
    ChainEntry* ending = table_.Find(endingId);
    if (r >= 0 && !IsStale(*ticket) && ending && ending->role == ChainRole::kCurrent) {
      entry.role = ChainRole::kNext;
      entry.predecessor = endingId;
      table_.Add(std::move(entry));
      prepared = true;
      fade = transition_.seconds;
    } else {
      ForgetTicket(ticket);
    }
  }
  if (!prepared) {
    Retire(std::move(entry));
    return;
  }
  // The endpoint's own notification for the start may come only when the ending item has been
  // played out (it falls within the audio already buffered); so the start is also kept here,
  // from the heard time. Whichever comes first starts the fade; the other finds nothing to do.
  const double total = ChainNumber(endingChain.Get(), u"totaltime", -1.0);
  const double heard = ChainNumber(endingChain.Get(), u"streamtime", -1.0);
  bool due = false;
  if (total >= 0.0 && heard >= 0.0) {
    const double left = total - fade - heard;
    const uint32_t limitMs = static_cast<uint32_t>(std::max(left, 0.0) * 1000.0) + 5000;
    due = WaitUntilHeard(endingChain.Get(), total - fade, ticket.get(), limitMs);
  }
  {
    ScopedLock table(tableLock_);
    ForgetTicket(ticket);
  }
  if (due && !ticket->IsCancelled()) StartCrossfade(endingId);
}

void MediaSystem::StartCrossfade(uint32_t endingId) {
  uint32_t streamId = 0;
  {
    ScopedLock state(stateLock_);
    RefPtr<MMediaChain> ending;
    RefPtr<MMediaChain> next;
    {
      ScopedLock table(tableLock_);
      ChainEntry* follower = table_.FollowerOf(endingId);
      if (!follower || state_ != kMediaPlaying) return;
      next = follower->chain;
      if (ChainEntry* e = table_.Find(endingId)) ending = e->chain;
    }
    double remaining = -1.0;
    if (ending) {
      const double total = ChainNumber(ending.Get(), u"totaltime", -1.0);
      const double heard = ChainNumber(ending.Get(), u"streamtime", -1.0);
      if (total >= 0.0 && heard >= 0.0) remaining = total - heard;
    }
    double seconds;
    {
      ScopedLock table(tableLock_);
      seconds = transition_.seconds;
    }
    // Too little left to fade: the next item simply starts.
    if (ending && remaining > 0.0 && seconds * 0.5 <= remaining) {
      RefPtr<MVolumeControl> out = VolumeOf(ending.Get());
      RefPtr<MVolumeControl> in = VolumeOf(next.Get());
      // Ramps scale the user's volume, which each endpoint keeps.
      if (out) out->RampVolume(1.0, 0.0, remaining);
      if (in) in->RampVolume(0.0, 1.0, remaining);
    }
    next->StateChange(kChainPlaying);
    {
      ScopedLock table(tableLock_);
      if (ChainEntry* e = table_.Find(endingId)) e->role = ChainRole::kFinished;
      if (ChainEntry* n = table_.FollowerOf(endingId)) {
        n->role = ChainRole::kCurrent;
        n->predecessor = 0;
      }
      ApplyPendingLocked();
    }
    streamId = static_cast<uint32_t>(ChainInteger(next.Get(), u"streamid"));
  }
  if (streamId != 0) NotifyStreamId(streamId);
}

void MediaSystem::PrepareFollower(uint32_t endingId) {
  std::shared_ptr<SwitchTicket> ticket;
  uint32_t endingItem;
  RefPtr<MMediaChain> endingChain;
  bool endingHeard = false;
  {
    ScopedLock table(tableLock_);
    ChainEntry* ending = table_.Find(endingId);
    // An item still being switched to: its follower is made once it is committed. A few are
    // remembered; ids of chains already gone drop out.
    if (!ending) {
      if (followersDue_.size() >= kFollowersDueKept) followersDue_.erase(followersDue_.begin());
      followersDue_.push_back(endingId);
    }
    // Made when it fell due and again when the end is pulled (or after a seek back): the
    // follower made the first time stands. A short item cued behind another gets its own
    // follower at once: its end comes less than a buffer's length after it is first heard.
    if (!ending || (ending->role != ChainRole::kCurrent && ending->role != ChainRole::kNext) ||
        state_ != kMediaPlaying || table_.FollowerOf(endingId)) {
      return;
    }
    endingItem = ending->itemId;
    endingChain = ending->chain;
    endingHeard = ending->role == ChainRole::kCurrent;
    ticket = NewPrepareTicket();
  }
  // The owner names the item after the ending one and keeps the ending one current until the
  // follower is heard, so a Next meanwhile still steps from the song that plays.
  ItemInfo item;
  int32_t r = endingHeard ? OwnerNextItem(&item) : OwnerItemAfter(endingItem, &item);
  // The same item again (repeat one): its own chain starts over at the end, as ever.
  if (r >= 0 && item.id == endingItem) r = kErrFailed;
  ChainEntry entry;
  if (r >= 0) r = BuildEntry(item, NextChainId(), false, kAnyAccessCost, ticket.get(), &entry);
  // The follower's output writes on behind the ending one's last sound, in the same sound
  // stream, when the two play the same format.
  if (r >= 0) FollowOutputOf(endingChain.Get(), entry.chain.Get());
  if (r >= 0) r = CueAndFill(entry.chain.Get(), kSwitchBufferLevel, ticket.get());
  {
    ScopedLock state(stateLock_);
    ScopedLock table(tableLock_);
    ForgetTicket(ticket);
    ChainEntry* ending = table_.Find(endingId);
    // Otherwise the end of the ending chain switches as it always did.
    if (r >= 0 && !IsStale(*ticket) && ending &&
        (ending->role == ChainRole::kCurrent || ending->role == ChainRole::kNext)) {
      entry.role = ChainRole::kNext;
      entry.predecessor = endingId;
      table_.Add(std::move(entry));
      DebugOutput("Follower cued.\n");
      return;
    }
  }
  Retire(std::move(entry));
}

void MediaSystem::PrepareSeamless(uint32_t endingId) {
  std::shared_ptr<SwitchTicket> ticket;
  uint32_t endingItem;
  RefPtr<MMediaChain> endingChain;
  bool endingHeard = false;
  {
    ScopedLock table(tableLock_);
    ChainEntry* ending = table_.Find(endingId);
    // A successor queued behind the shared output and not yet heard prepares its own as well:
    // the output pulls its last packet a buffer's length after it pulled its first.
    if (!ending || ending->role == ChainRole::kScan || ending->role == ChainRole::kFinished ||
        state_ != kMediaPlaying) {
      return;
    }
    endingItem = ending->itemId;
    endingChain = ending->chain;
    endingHeard = ending->role == ChainRole::kCurrent;
    ticket = NewPrepareTicket();
  }
  // The owner stays on the item heard until its successor is heard (TakeOverIfHeard), so that a
  // Next or Previous meanwhile steps from the song that plays.
  ItemInfo item;
  int32_t r = endingHeard ? OwnerNextItem(&item) : OwnerItemAfter(endingItem, &item);
  if (r >= 0 && item.id == endingItem) {
    // The same item again (repeat one): the chain plays it again by itself.
    if (auto props = Query<MModuleProperties>(endingChain, kIID_MModuleProperties)) {
      props->SetInteger(u"repeat", 1);
    }
    r = kErrFailed;
  }
  ChainEntry entry;
  if (r >= 0) r = BuildEntry(item, NextChainId(), false, kAnyAccessCost, ticket.get(), &entry);
  if (r >= 0) r = CueAndFill(entry.chain.Get(), kSwitchBufferLevel, ticket.get());
  uint32_t playsNow = 0;  // the chain id of a successor that plays at once
  {
    ScopedLock state(stateLock_);
    ScopedLock table(tableLock_);
    ForgetTicket(ticket);
    if (r >= 0 && !IsStale(*ticket) && state_ == kMediaPlaying) {
      ChainEntry* ending = table_.Find(endingId);
      if (ending) {
        entry.role = ChainRole::kNext;
        entry.predecessor = endingId;
        table_.Add(std::move(entry));
        DebugOutput("Successor cued.\n");
        return;
      }
      // The old item is already over: this one plays now.
      entry.role = ChainRole::kCurrent;
      RefPtr<MMediaChain> chain = entry.chain;
      playsNow = entry.chainId;
      table_.Add(std::move(entry));
      chain->StateChange(kChainPlaying);
    }
  }
  if (playsNow != 0) {
    // Refused: its item left the list since the owner named it.
    if (OwnerSelectItem(item.id) < 0) SkipRefusedSuccessor(playsNow);
    return;
  }
  Retire(std::move(entry));
}

}  // namespace vk2
