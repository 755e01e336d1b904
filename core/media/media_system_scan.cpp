// What the chains tell about their items: the play position, the stream's properties and the
// records the idle scan fills from scan chains.
#include "component/object/query.h"
#include "core/media/chain_id.h"
#include "core/media/media_system_object.h"
#include "foundation/util/result.h"
#include "interfaces/audio/chain_types.h"
#include "interfaces/core/item_info.h"

namespace vk2 {
namespace {

// Replaces the token of that name, else appends one.
void SetToken(ItemInfo* item, const char16_t* name, const TString& value) {
  // The first token whose name matches is replaced, and any later duplicate is left as it is.
  for (ItemToken& token : item->tokens) {
    if (token.name.Equals(name, false)) {
      token.value = value;
      item->Set(kTokensPresent);
      return;
    }
  }
  item->tokens.Append(ItemToken{TString(name), value});
  item->Set(kTokensPresent);
}

}  // namespace

int32_t MediaSystem::GetPlayInfo(MediaPlayInfo* info) {
  if (!info) return kErrMissingArg;
  RefPtr<MMediaChain> chain;
  double held;
  {
    ScopedLock table(tableLock_);
    info->state = state_;
    info->volume = volume_;
    info->balance = balance_;
    // The fields and the chain reference are copied under the table lock, so the chain is queried
    // after the lock is left.
    held = heldPosition_;
    if (ChainEntry* e = table_.CurrentOrScan()) chain = e->chain;
  }
  // These defaults stand when the chain cannot tell: no stream ids, total time -1 for unknown, no
  // estimate flag, and position 0.
  info->currentStreamId = 0;
  info->streamId = 0;
  info->totalTime = -1.0;
  info->totalIsEstimate = 0;
  info->streamTime = 0.0;
  if (!chain) {
    // The idle scan's media system has no owner: then there is no current item either.
    ItemInfo current;
    // Without an owner this call fails and streamId stays 0.
    if (OwnerGetCurrentItem(&current) >= 0) info->streamId = current.id;
    return kOk;
  }
  auto props = Query<MModuleInfo>(chain, kIID_MModuleInfo);
  if (!props) return kOk;
  int32_t value = 0;
  if (props->GetInteger(u"currentstreamid", &value) >= 0) info->currentStreamId = value;
  value = 0;
  if (props->GetInteger(u"streamid", &value) >= 0) info->streamId = static_cast<uint32_t>(value);
  double total = -1.0;
  if (props->GetNumber(u"totaltime", &total) < 0) total = -1.0;
  info->totalTime = total;
  int32_t estimate = 1;
  // estimate is preset to 1, so a failed query also marks the total as an estimate; only an answer
  // of 0 clears the flag.
  info->totalIsEstimate =
      props->GetInteger(u"totaltimeisestimate", &estimate) < 0 || estimate != 0 ? 1 : 0;
  double heard = held;
  // A held position (anything but -1) takes precedence over the chain's stream time. A failed
  // query gives 0, and a negative value is shown as 0, so a hold at -3 reports 0.
  if (heard == -1.0 && props->GetNumber(u"streamtime", &heard) < 0) heard = 0.0;
  info->streamTime = heard < 0.0 ? 0.0 : heard;
  return kOk;
}

int32_t MediaSystem::FillItemInfo(ItemInfo* item) {
  if (!item) return kErrMissingArg;
  MediaPlayInfo info;
  const int32_t r = GetPlayInfo(&info);
  if (r < 0) return r;
  // The play info must describe this item; otherwise the call returns kErrFailed and the item is
  // left untouched.
  if (item->id != info.streamId) return kErrFailed;
  // A duration already verified in the item is kept; otherwise a known total from the chain
  // replaces it.
  const bool verified = item->Has(kDurationPresent) && item->Has(kDurationTypePresent) &&
                        item->GetDurationType() == kDurationVerified;
  if (!verified && info.totalTime >= 0.0) {
    item->SetDuration(static_cast<float>(info.totalTime),
                      info.totalIsEstimate ? kDurationEstimate : kDurationVerified);
  }
  RefPtr<MModuleProperties> props = PropertyFace();
  if (props) {
    TString text;
    if (props->GetString(u"title", &text) >= 0) item->SetTitle(text);
    if (props->GetString(u"author", &text) >= 0) item->SetAuthor(text);
    for (const char16_t* name : {u"album", u"genre", u"year"}) {
      if (props->GetString(name, &text) >= 0) SetToken(item, name, text);
    }
  }
  // An estimated total marks the scan as basic, and an exact one as complete.
  item->SetScan(info.totalIsEstimate ? kScanBasic : kScanComplete);
  item->Set(kScanPresent);
  return kOk;
}

int32_t MediaSystem::PrepareScan(const ItemInfo* item, int32_t full, int32_t costLimit) {
  if (!item) return kErrMissingArg;
  const uint32_t itemId = item->id;
  auto playsItem = [itemId](const ChainEntry& e) {
    return e.itemId == itemId && (e.role == ChainRole::kCurrent || e.role == ChainRole::kScan);
  };
  // A Stop ends the scan's open, which may wait on a share whose server does not answer.
  auto ticket = std::make_shared<SwitchTicket>();
  {
    ScopedLock table(tableLock_);
    // An item that is already current or already scanned needs no second chain.
    if (table_.Any(playsItem)) return kOk;
    // The ticket is registered so that a Stop can cancel it and end an open that is waiting.
    tickets_.push_back(ticket);
  }
  ChainEntry entry;
  int32_t r = BuildEntry(*item, NextChainId(), true, costLimit, ticket.get(), &entry);
  // Each step runs only when the step before it succeeded.
  if (r >= 0) r = entry.chain->StateChange(kChainCued);
  if (r >= 0) r = entry.chain->Prepare(full ? kPrepareFullScan : kPrepareQuickScan);
  {
    ScopedLock table(tableLock_);
    ForgetTicket(ticket);
    // A cancel that arrives during the build turns a success into kErrCancelled.
    if (r >= 0 && ticket->IsCancelled()) r = kErrCancelled;
    // Another thread may have scanned the same item meanwhile.
    if (r >= 0 && !table_.Any(playsItem)) {
      table_.Add(std::move(entry));
      return kOk;
    }
  }
  // Every path that does not add the entry retires it outside the lock, and losing the race to
  // another scan of the same item still returns kOk.
  Retire(std::move(entry));
  return r < 0 ? r : kOk;
}

int32_t MediaSystem::DiscardScanChains() {
  std::vector<ChainEntry> scans;
  {
    ScopedLock table(tableLock_);
    // Scan chains are taken out under the lock and released after it.
    table_.TakeRole(ChainRole::kScan, &scans);
  }
  Retire(scans);
  return kOk;
}

}  // namespace vk2
