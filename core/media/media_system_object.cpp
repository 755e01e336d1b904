/*
 * Implements the media system's entry points that build no chain: creation, teardown, transition,
 * volume and balance settings, the position hold, access to the current chain, the property calls
 * forwarded to that chain, and the calls relayed to the owner. Shared fields are read and written
 * under the table lock only. Chain references are copied while that lock is held, and the chains
 * are called after it is left. Teardown takes the state lock and then the table lock to stop the
 * chains, and retires them only after both locks are left.
 */
#include "core/media/media_system_object.h"

#include <cmath>

#include "component/object/query.h"
#include "core/media/media_system_factory.h"
#include "foundation/util/result.h"
#include "interfaces/audio/chain_types.h"
#include "interfaces/audio/media_types.h"

namespace vk2 {

RefPtr<MMediaSystem> CreateMediaSystem() {
  // The nothrow new yields null when allocation fails, so a failed allocation returns a null
  // pointer instead of throwing.
  auto* system = new (std::nothrow) MediaSystem();
  return system ? RefPtr<MMediaSystem>(system) : nullptr;
}

MediaSystem::MediaSystem() = default;

MediaSystem::~MediaSystem() = default;

MUnknown* MediaSystem::QueryMore(const Guid& iid) {
  // Both interface ids resolve to the same PropertiesFace sub-object, which sends each call back
  // into this object's property methods.
  if (iid == kIID_MModuleInfo || iid == kIID_MModuleProperties) return &properties_;
  return nullptr;
}

void MediaSystem::BeforeDestroy() {
  std::vector<ChainEntry> entries;
  {
    ScopedLock state(stateLock_);
    {
      ScopedLock table(tableLock_);
      // The tickets are cancelled first, so a switch or scan still building finds its ticket
      // cancelled and does not add its chain once the table has been emptied.
      CancelBuildsLocked();
      StopAllLocked(&entries);
    }
    for (ChainEntry& e : entries) {
      // Scan chains are only retired and are not stopped; the others are stopped under the state
      // lock, like any other transition.
      if (e.role != ChainRole::kScan) e.chain->StateChange(kChainStopped);
    }
  }
  // Retire runs after both locks are left, because no chain may be released under either lock.
  Retire(entries);
  // The event thread is stopped last, after every retired chain has been unregistered from the
  // callback.
  events_.Stop();
}

int32_t MediaSystem::SetOwner(MediaSystemOwner* owner) {
  owner_.Set(owner);
  // An owner that leaves is about to let this object go, and the program may then unload the
  // modules: chain work still running on the event thread (a follower being built when playback
  // stopped) would hold the last reference and run on in a module already gone.
  if (!owner) events_.WaitForQueued(OwnerSlot::kSettleLimitMs);
  return kOk;
}

int32_t MediaSystem::GetTransition(int32_t* method, double* seconds) {
  if (!method || !seconds) return kErrMissingArg;
  ScopedLock table(tableLock_);
  // While a switch is under way, reads and writes go to the pending copy, which ApplyPendingLocked
  // moves into transition_ when the switch ends, so the caller sees its own latest setting.
  const Transition& t = pendingFlag_ ? pending_ : transition_;
  *method = t.method;
  *seconds = t.seconds;
  return kOk;
}

int32_t MediaSystem::SetTransition(int32_t method, double seconds) {
  if (!IsKnownPlaybackMethod(method)) return kErrOutOfRange;
  // kKeepTransitionTime changes only the method and keeps the stored seconds; any other value must
  // be finite and not negative, so NaN and infinity are refused.
  const bool keepTime = seconds == kKeepTransitionTime;
  if (!keepTime && !(std::isfinite(seconds) && seconds >= 0.0)) return kErrOutOfRange;
  ScopedLock table(tableLock_);
  Transition& t = pendingFlag_ ? pending_ : transition_;
  t.method = method;
  if (!keepTime) t.seconds = seconds;
  return kOk;
}

int32_t MediaSystem::GetState() {
  ScopedLock table(tableLock_);
  return state_;
}

int32_t MediaSystem::SetVolume(double volume) {
  // The range test is negated so that NaN, which fails every comparison, is refused as well.
  if (!(volume >= 0.0 && volume <= 1.0)) return kErrOutOfRange;
  std::vector<RefPtr<MMediaChain>> chains;
  {
    ScopedLock table(tableLock_);
    volume_ = volume;
    // The references are copied under the lock and used after it, so no chain is called while the
    // table lock is held.
    chains = table_.Chains();
  }
  for (const RefPtr<MMediaChain>& chain : chains) {
    RefPtr<MVolumeControl> control;
    // Chains without a volume control are skipped, and the control's result is not passed back;
    // the call reports success once the value is stored.
    if (chain->QueryVolumeControl(control.Put()) == 0 && control) control->SetVolume(volume);
  }
  return kOk;
}

int32_t MediaSystem::SetBalance(double balance) {
  // The negated test also refuses NaN.
  if (!(balance >= -1.0 && balance <= 1.0)) return kErrOutOfRange;
  std::vector<RefPtr<MMediaChain>> chains;
  {
    ScopedLock table(tableLock_);
    balance_ = balance;
    chains = table_.Chains();
  }
  for (const RefPtr<MMediaChain>& chain : chains) {
    RefPtr<MVolumeControl> control;
    if (chain->QueryVolumeControl(control.Put()) == 0 && control) control->SetBalance(balance);
  }
  return kOk;
}

int32_t MediaSystem::HoldPosition(double seconds) {
  ScopedLock table(tableLock_);
  heldPosition_ = seconds;
  // Holds nest: each call overwrites the held position and adds one to the count, which is
  // returned. Two holds return 1 and then 2, and they need two releases.
  return ++holdCount_;
}

int32_t MediaSystem::ReleasePosition() {
  ScopedLock table(tableLock_);
  if (holdCount_ > 0) --holdCount_;
  // Only the last release resets the position to -1, which GetPlayInfo reads as no hold; an extra
  // release leaves the count at 0.
  if (holdCount_ == 0) heldPosition_ = -1.0;
  return holdCount_;
}

int32_t MediaSystem::GetCurrentChain(MMediaChain** chain, uint32_t* chainId) {
  if (!chain) return kErrMissingArg;
  *chain = nullptr;
  ScopedLock table(tableLock_);
  ChainEntry* current = table_.Current();
  if (!current) return kErrNotFound;
  *chain = RefPtr<MMediaChain>(current->chain).Detach();
  if (chainId) *chainId = current->chainId;
  return kOk;
}

// ---- Properties of the current chain ----

RefPtr<MMediaChain> MediaSystem::PropertyChain(uint32_t* chainId) {
  ScopedLock table(tableLock_);
  // When no chain is current, a scan chain answers instead, so properties can still be read while
  // only a scan chain exists.
  ChainEntry* e = table_.CurrentOrScan();
  if (!e) return nullptr;
  if (chainId) *chainId = e->chainId;
  return e->chain;
}

RefPtr<MModuleProperties> MediaSystem::PropertyFace() {
  // The result is null when there is no chain or the chain lacks the interface; the callers then
  // report kMsWrongState.
  return Query<MModuleProperties>(PropertyChain(), kIID_MModuleProperties);
}

int32_t MediaSystem::GetString(const char16_t* name, TString* value) {
  RefPtr<MModuleProperties> props = PropertyFace();
  return props ? props->GetString(name, value) : MediaError(kMsWrongState);
}

int32_t MediaSystem::GetInteger(const char16_t* name, int32_t* value) {
  // currentchainid is answered from the table and names only the current chain, never a scan
  // chain; every other name goes to the chain's properties.
  if (name && value && TString(name).Equals(u"currentchainid", false)) {
    ScopedLock table(tableLock_);
    ChainEntry* current = table_.Current();
    if (!current) return MediaError(kMsWrongState);
    *value = static_cast<int32_t>(current->chainId);
    return kOk;
  }
  RefPtr<MModuleProperties> props = PropertyFace();
  return props ? props->GetInteger(name, value) : MediaError(kMsWrongState);
}

int32_t MediaSystem::GetNumber(const char16_t* name, double* value) {
  RefPtr<MModuleProperties> props = PropertyFace();
  return props ? props->GetNumber(name, value) : MediaError(kMsWrongState);
}

int32_t MediaSystem::Describe(PropertyDescriptionList* list) {
  RefPtr<MModuleProperties> props = PropertyFace();
  return props ? props->Describe(list) : MediaError(kMsWrongState);
}

int32_t MediaSystem::SetString(const char16_t* name, const char16_t* value) {
  RefPtr<MModuleProperties> props = PropertyFace();
  return props ? props->SetString(name, value) : MediaError(kMsWrongState);
}

int32_t MediaSystem::SetInteger(const char16_t* name, int32_t value) {
  RefPtr<MModuleProperties> props = PropertyFace();
  return props ? props->SetInteger(name, value) : MediaError(kMsWrongState);
}

int32_t MediaSystem::SetNumber(const char16_t* name, double value) {
  RefPtr<MModuleProperties> props = PropertyFace();
  return props ? props->SetNumber(name, value) : MediaError(kMsWrongState);
}

int32_t MediaSystem::LoadSettings(MPreferenceStore* store) {
  ScopedLock table(tableLock_);
  // Only the store is kept, with a reference; nothing is read from it here.
  settings_ = RefPtr<MPreferenceStore>(store);
  return kOk;
}

int32_t MediaSystem::SaveSettings(MPreferenceStore*) {
  // Nothing is written; the call always succeeds.
  return kOk;
}

int32_t MediaSystem::SendFilterMessage(const char16_t* text, uint32_t reserved) {
  std::vector<RefPtr<MMediaChain>> chains;
  {
    ScopedLock table(tableLock_);
    chains = table_.Chains();
  }
  // No chain: no filter is in use, and a message for an unused filter is ignored.
  int32_t result = kOk;
  bool first = true;
  for (const RefPtr<MMediaChain>& chain : chains) {
    auto props = Query<MModuleProperties>(chain, kIID_MModuleProperties);
    if (!props) continue;
    const int32_t r = props->SendFilterMessage(text, reserved);
    // The first chain's result is kept unless a later chain succeeds, and then the last success
    // wins. Results -5 then 0 return 0, and results 0 then -5 also return 0.
    if (first || r >= 0) result = r;
    first = false;
  }
  return result;
}

// ---- Owner calls ----

int32_t MediaSystem::OwnerGetCurrentItem(ItemInfo* item) {
  // kErrAccessDenied is what the slot returns when it cannot call an owner.
  return owner_.Call([item](MediaSystemOwner* o) { return o->GetCurrentItem(item); },
                     kErrAccessDenied);
}

int32_t MediaSystem::OwnerAdvance() {
  return owner_.Call([](MediaSystemOwner* o) { return o->Advance(); }, kErrAccessDenied);
}

int32_t MediaSystem::OwnerNextItem(ItemInfo* item) {
  return owner_.Call([item](MediaSystemOwner* o) { return o->GetNextItem(item); },
                     kErrAccessDenied);
}

int32_t MediaSystem::OwnerItemAfter(uint32_t itemId, ItemInfo* item) {
  // Asked without moving the owner's current item: it stays on the item heard (what the window
  // marks, and where a Next steps from) until the successor is heard.
  return owner_.Call([itemId, item](MediaSystemOwner* o) { return o->GetItemAfter(itemId, item); },
                     kErrAccessDenied);
}

int32_t MediaSystem::OwnerSelectItem(uint32_t itemId) {
  return owner_.Call([itemId](MediaSystemOwner* o) { return o->SelectItem(itemId); },
                     kErrAccessDenied);
}

void MediaSystem::NotifyStreamId(uint32_t itemId) {
  // The owner's result is ignored and the fallback is kOk, so a missing owner is no error here.
  owner_.Call([itemId](MediaSystemOwner* o) { return o->OnStreamIdChanged(itemId); }, kOk);
}

}  // namespace vk2
