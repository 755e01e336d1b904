/*
 * An in-memory playlist for tests, with items in list order, a separate shuffle order, per-id hold
 * counts, listeners, and counters plus a diary of the calls made. One mutex guards all of this
 * state, and the methods named with Locked expect it to be held already. Methods that change the
 * items release the mutex before calling Notify. Lock and Unlock hold the same mutex across calls,
 * and the diary marks entries written outside them. A test can shape answers with RefuseAdds,
 * HoldBackNotices and AfterNextAnswer. Removed items that are still held keep their record and
 * neighbours, so the Get/Step calls can answer for them.
 */
#include "tests/support/fake_playlist.h"

#include <algorithm>
#include <iterator>

#include "core/playlist/playlist_errors.h"
#include "foundation/text/tstring.h"
#include "foundation/util/result.h"

namespace vk2::test {

namespace {
// What a playlist answers for an id it does not know, before its error table is registered.
const int32_t kIdNotFound = PlaylistErrorCodes()(PlaylistError::kIdNotFound);
}  // namespace

// Each item is inserted directly, not through AddItems, so there is no diary entry and no refusal.
// The URL is formatted from `nextId_` before InsertLocked increments it, so the number in the URL
// equals the item's id. A negative duration leaves the duration unset. Notify runs once, after the
// whole batch and outside the lock.
std::vector<uint32_t> FakePlaylist::AddFiles(const std::vector<double>& durations) {
  std::vector<uint32_t> ids;
  {
    std::lock_guard lock(mutex_);
    for (double d : durations) {
      ItemInfo item;
      item.SetUrl(TString::Format(u"file:///%u.wav", nextId_));
      if (d >= 0.0) item.SetDuration(static_cast<float>(d), kDurationVerified);
      ids.push_back(InsertLocked(std::move(item), items_.size()));
    }
  }
  Notify();
  return ids;
}

// Each title goes through AddItems on its own, so each one writes an "add 1" diary entry, sends
// its own notice, and counts against RefuseAdds.
std::vector<uint32_t> FakePlaylist::AddTitles(std::initializer_list<const char*> titles) {
  std::vector<uint32_t> ids;
  for (const char* title : titles) {
    ItemInfo item;
    item.url = Utf16(title);
    item.Set(kUrlPresent);
    item.SetTitle(Utf16(title));
    TArray<uint32_t> out;
    AddItems(&item, 1, kPlaylistBottom, &out);
    ids.push_back(out[0]);
  }
  return ids;
}

std::vector<uint32_t> FakePlaylist::Ids() {
  std::lock_guard lock(mutex_);
  return OrderLocked(false);
}

std::vector<std::string> FakePlaylist::Urls() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> urls;
  for (const ItemInfo& item : items_)
    urls.push_back(Utf8(item.url));
  return urls;
}

std::vector<std::string> FakePlaylist::Diary() {
  std::lock_guard lock(mutex_);
  return diary_;
}

void FakePlaylist::ClearDiary() {
  std::lock_guard lock(mutex_);
  diary_.clear();
}

void FakePlaylist::RefuseAdds(int count) {
  std::lock_guard lock(mutex_);
  refuseAdds_ = count;
}

int FakePlaylist::Reshuffles() {
  std::lock_guard lock(mutex_);
  return reshuffles_;
}

int FakePlaylist::HoldCount(uint32_t id) {
  std::lock_guard lock(mutex_);
  return HoldCountLocked(id);
}

int FakePlaylist::TotalHolds() {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (auto& hold : holds_)
    n += hold.second;
  return n;
}

int FakePlaylist::LockDepth() {
  std::lock_guard lock(mutex_);
  return lockDepth_;
}

size_t FakePlaylist::ListenerCount() {
  std::lock_guard lock(mutex_);
  return listeners_.size();
}

int FakePlaylist::Shutdowns() {
  std::lock_guard lock(mutex_);
  return shutdowns_;
}

void FakePlaylist::LogShutdownsTo(std::vector<std::string>* log) {
  std::lock_guard lock(mutex_);
  shutdownLog_ = log;
}

int FakePlaylist::IdleScanSettings() {
  std::lock_guard lock(mutex_);
  return idleScanSettings_;
}

IdleScanMode FakePlaylist::IdleMode() {
  std::lock_guard lock(mutex_);
  return idleMode_;
}

void FakePlaylist::AfterNextAnswer(std::function<void()> change) {
  std::lock_guard lock(mutex_);
  afterNextAnswer_ = std::move(change);
}

int FakePlaylist::FindLocked(uint32_t id) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

int FakePlaylist::HoldCountLocked(uint32_t id) const {
  for (auto& [held, n] : holds_) {
    if (held == id) return n;
  }
  return 0;
}

// New ids go to the front of the shuffle order, so with no other changes the shuffle order runs
// newest first.
uint32_t FakePlaylist::InsertLocked(ItemInfo item, size_t at) {
  item.id = nextId_++;
  item.Set(kIdPresent);
  shuffle_.insert(shuffle_.begin(), item.id);
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
  return items_[at].id;
}

std::vector<uint32_t> FakePlaylist::OrderLocked(bool shuffle) const {
  if (shuffle) return shuffle_;
  std::vector<uint32_t> ids;
  for (auto& item : items_)
    ids.push_back(item.id);
  return ids;
}

void FakePlaylist::NoteLocked(std::string what) {
  // The suffix " unlocked" tells a test that a call came in while no Lock was held.
  diary_.push_back(lockDepth_ > 0 ? what : what + " unlocked");
}

void FakePlaylist::HoldBackNotices(bool holdBack) {
  std::lock_guard lock(mutex_);
  holdBackNotices_ = holdBack;
}

// The listener list is copied under the lock and called outside it, so a listener may call back
// into the playlist. While notices are held back they are dropped, not queued.
void FakePlaylist::Notify() {
  std::vector<MPlaylistListener*> listeners;
  {
    std::lock_guard lock(mutex_);
    if (holdBackNotices_) return;
    listeners = listeners_;
  }
  for (MPlaylistListener* l : listeners)
    l->OnChange(nullptr);
}

int32_t FakePlaylist::Shutdown() {
  std::lock_guard lock(mutex_);
  if (shutdownLog_) shutdownLog_->push_back(Utf8(name_));
  ++shutdowns_;
  return kOk;
}

// Shuts down only if nothing has called Shutdown yet, so an explicit shutdown is never counted
// twice.
void FakePlaylist::BeforeDestroy() {
  if (Shutdowns() == 0) Shutdown();
}

int32_t FakePlaylist::GetName(TString* name) {
  std::lock_guard lock(mutex_);
  *name = name_;
  return kOk;
}

int32_t FakePlaylist::SetName(const TString& name) {
  std::lock_guard lock(mutex_);
  name_ = name;
  return kOk;
}

int32_t FakePlaylist::AddItems(const ItemInfo* records, uint32_t count, uint32_t afterId,
                               TArray<uint32_t>* outIds) {
  {
    std::lock_guard lock(mutex_);
    NoteLocked("add " + std::to_string(count));
    // A refusal uses up one count and is checked before validation, so a refused call writes its
    // diary entry but changes nothing else.
    if (refuseAdds_ > 0) return --refuseAdds_, kErrRefused;
    for (uint32_t i = 0; i < count; ++i) {
      // Every record is checked before any is inserted, so one bad record adds nothing. A record
      // must have a URL and must not carry an id.
      if (!records[i].Has(kUrlPresent) || records[i].Has(kIdPresent)) return kErrBadData;
    }
    // kPlaylistTop inserts at index 0 and increments `at`, so the records keep their given order
    // at the top. Any other `afterId` appends at the end.
    size_t at = afterId == kPlaylistTop ? 0 : items_.size();
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t id = InsertLocked(records[i], at++);
      if (outIds) outIds->Append(id);
    }
  }
  Notify();
  return kOk;
}

int32_t FakePlaylist::RemoveItems(const uint32_t* ids, uint32_t count) {
  int32_t removed = 0;
  {
    std::lock_guard lock(mutex_);
    // All ids are checked first, so a single unknown id removes nothing and returns kIdNotFound.
    for (uint32_t i = 0; i < count; ++i) {
      if (FindLocked(ids[i]) < 0) return kIdNotFound;
    }
    for (uint32_t i = 0; i < count; ++i) {
      const int at = FindLocked(ids[i]);
      if (at < 0) continue;  // listed twice
      ++removed;
      Removed r;
      r.item = items_[at];
      // The neighbours are recorded as they are at the moment of removal, with 0 at either end.
      // Only a held item keeps this record, for StepLocked and GetUIDInfo.
      r.next = at + 1 < static_cast<int>(items_.size()) ? items_[at + 1].id : 0;
      r.prev = at > 0 ? items_[at - 1].id : 0;
      if (HoldCountLocked(ids[i]) > 0) removed_.push_back(r);
      items_.erase(items_.begin() + at);
      std::erase(shuffle_, ids[i]);
    }
  }
  Notify();
  // Returns the number removed, not kOk. An id listed twice counts once.
  return removed;
}

int32_t FakePlaylist::RemoveAll() {
  std::vector<uint32_t> ids;
  {
    std::lock_guard lock(mutex_);
    NoteLocked("remove all");
    ids = OrderLocked(false);
  }
  // The ids are copied under the lock, but RemoveItems runs after it is released, because
  // RemoveItems takes the lock itself.
  RemoveItems(ids.data(), static_cast<uint32_t>(ids.size()));
  return kOk;
}

int32_t FakePlaylist::HoldItems(const uint32_t* ids, uint32_t count) {
  std::lock_guard lock(mutex_);
  // Every id must be live before any hold is added. Repeated holds on one id stack, and each needs
  // its own release.
  for (uint32_t i = 0; i < count; ++i) {
    if (FindLocked(ids[i]) < 0) return kIdNotFound;
  }
  for (uint32_t i = 0; i < count; ++i) {
    auto it =
        std::find_if(holds_.begin(), holds_.end(), [&](auto& h) { return h.first == ids[i]; });
    if (it == holds_.end()) {
      holds_.emplace_back(ids[i], 1);
    } else {
      ++it->second;
    }
  }
  return kOk;
}

int32_t FakePlaylist::ReleaseItems(const uint32_t* ids, uint32_t count) {
  std::lock_guard lock(mutex_);
  for (uint32_t i = 0; i < count; ++i) {
    auto it =
        std::find_if(holds_.begin(), holds_.end(), [&](auto& h) { return h.first == ids[i]; });
    if (it == holds_.end()) return kIdNotFound;
    // The last release of an id also forgets its removed record. Releases for ids before a missing
    // one in the array stay applied.
    if (--it->second == 0) {
      holds_.erase(it);
      std::erase_if(removed_, [&](const Removed& r) { return r.item.id == ids[i]; });
    }
  }
  return kOk;
}

int32_t FakePlaylist::GetFirstUID(uint32_t* id, uint8_t shuffle) {
  std::lock_guard lock(mutex_);
  auto order = OrderLocked(shuffle);
  *id = order.empty() ? 0 : order.front();
  return kOk;
}

// A live id steps to its neighbour in the chosen order, giving 0 past either end.
int32_t FakePlaylist::StepLocked(uint32_t id, uint32_t* to, uint8_t shuffle, bool forward) {
  const auto order = OrderLocked(shuffle);
  auto it = std::find(order.begin(), order.end(), id);
  if (it == order.end()) {
    // A removed item still held keeps the neighbours it had, and leads past those removed too
    // to the first one in the list, as the playlist's own links do.
    const auto removed = [&](uint32_t of) {
      return std::find_if(removed_.begin(), removed_.end(),
                          [&](const Removed& r) { return r.item.id == of; });
    };
    auto at = removed(id);
    if (at == removed_.end()) return kIdNotFound;
    uint32_t next = forward ? at->next : at->prev;
    // Walks through removed neighbours until it reaches a live id. The budget is the number of
    // removed records, so a walk that loops ends at 0. Example: A B C D, with B and C held, remove
    // B (next C) and then C (next D); the next of B goes through C to D.
    for (size_t budget = removed_.size(); next != 0 && FindLocked(next) < 0; --budget) {
      at = removed(next);
      next = at == removed_.end() || budget == 0 ? 0 : (forward ? at->next : at->prev);
    }
    *to = next;
    return kOk;
  }
  if (forward) {
    *to = ++it == order.end() ? 0 : *it;
  } else {
    *to = it == order.begin() ? 0 : *(it - 1);
  }
  return kOk;
}

int32_t FakePlaylist::GetNextUID(uint32_t id, uint32_t* next, uint8_t shuffle) {
  int32_t result;
  std::function<void()> change;
  {
    std::lock_guard lock(mutex_);
    result = StepLocked(id, next, shuffle, true);
    // The exchange clears the hook, so only one call runs it. The hook runs after the lock is
    // released, so it may change the playlist before the caller acts on the answer.
    change = std::exchange(afterNextAnswer_, nullptr);
  }
  if (change) change();
  return result;
}

int32_t FakePlaylist::GetPrevUID(uint32_t id, uint32_t* prev, uint8_t shuffle) {
  std::lock_guard lock(mutex_);
  return StepLocked(id, prev, shuffle, false);
}

int32_t FakePlaylist::Reshuffle() {
  std::lock_guard lock(mutex_);
  ++reshuffles_;
  return kOk;
}

int32_t FakePlaylist::Lock(uint32_t* token) {
  // The mutex stays held until Unlock and raises the depth that NoteLocked checks. The token is
  // always 1, and Unlock ignores it.
  mutex_.lock();
  ++lockDepth_;
  *token = 1;
  return kOk;
}

int32_t FakePlaylist::Unlock(uint32_t) {
  --lockDepth_;
  mutex_.unlock();
  return kOk;
}

int32_t FakePlaylist::GetCurrentItems(TArray<ItemInfo>* out, uint32_t* revision) {
  std::lock_guard lock(mutex_);
  NoteLocked("list");
  // Returns id-only records in list order, which CopyFrom fills in with GetItemsInfo. The revision
  // is always 1.
  out->Clear();
  for (const ItemInfo& item : items_) {
    ItemInfo idOnly;
    idOnly.id = item.id;
    idOnly.Set(kIdPresent);
    out->Append(std::move(idOnly));
  }
  if (revision) *revision = 1;
  return kOk;
}

int32_t FakePlaylist::GetCount() {
  std::lock_guard lock(mutex_);
  return static_cast<int32_t>(items_.size());
}

int32_t FakePlaylist::GetUIDIndex(uint32_t id) {
  std::lock_guard lock(mutex_);
  const int at = FindLocked(id);
  return at < 0 ? kIdNotFound : at;
}

int32_t FakePlaylist::GetUIDAtIndex(int32_t index, uint32_t* id) {
  std::lock_guard lock(mutex_);
  const int32_t n = static_cast<int32_t>(items_.size());
  // A negative index counts from the end: -1 with 3 items gives index 2.
  if (index < 0) index += n;
  if (index < 0 || index >= n) return kErrNotFound;
  *id = items_[index].id;
  return kOk;
}

int32_t FakePlaylist::GetTotalPlayTime(double* seconds, uint32_t* type) {
  double until = 0.0;
  return TotalPlayTimeUntil(seconds ? seconds : &until, type, 0);
}

int32_t FakePlaylist::TotalPlayTimeUntil(double* seconds, uint32_t* type, uint32_t stopId) {
  std::lock_guard lock(mutex_);
  double total = 0.0;
  uint32_t kind = kDurationVerified;
  for (auto& item : items_) {
    if (item.id == stopId) break;
    // One item without a duration makes the type unknown for the whole total. Its duration field
    // is still added.
    if (!item.Has(kDurationPresent)) kind = kDurationUnknown;
    total += item.duration;
  }
  if (seconds) *seconds = total;
  if (type) *type = kind;
  return kOk;
}

int32_t FakePlaylist::SetItemInfo(uint32_t id, const ItemInfo& record) {
  {
    std::lock_guard lock(mutex_);
    const int at = FindLocked(id);
    if (at < 0) return kIdNotFound;
    // The whole record is replaced, but the id is kept even if `record` carries a different one or
    // none.
    items_[at] = record;
    items_[at].id = id;
  }
  Notify();
  return kOk;
}

int32_t FakePlaylist::GetItemsInfo(ItemInfo* records, uint32_t count) {
  std::lock_guard lock(mutex_);
  NoteLocked("info");
  for (uint32_t i = 0; i < count; ++i) {
    const int at = FindLocked(records[i].id);
    if (at < 0) return kErrNotFound;
    records[i] = items_[at];
  }
  return kOk;
}

int32_t FakePlaylist::GetUIDInfo(uint32_t id, ItemInfo* record) {
  std::lock_guard lock(mutex_);
  const int at = FindLocked(id);
  if (at >= 0) {
    *record = items_[at];
    return kOk;
  }
  // A removed item that is still held is still answered for, from the copy taken when it was
  // removed.
  for (auto& r : removed_) {
    if (r.item.id == id) {
      *record = r.item;
      return kOk;
    }
  }
  return kIdNotFound;
}

int32_t FakePlaylist::CopyFrom(MPlaylist* source, uint8_t append) {
  TArray<ItemInfo> copied;
  uint32_t revision = 0;
  // Reads the source's ids first, then the full records for those ids in one call.
  if (source->GetCurrentItems(&copied, &revision) < 0) return kErrFailed;
  if (copied.Count() > 0 && source->GetItemsInfo(&copied[0], copied.Count()) < 0) {
    return kErrFailed;
  }
  if (!append) {
    std::lock_guard lock(mutex_);
    // Clears items and shuffle order directly, without a notice and without touching holds or
    // removed records.
    items_.clear();
    shuffle_.clear();
  }
  for (ItemInfo& item : copied) {
    // Clearing the id flag lets AddItems accept the record and give it a fresh id. Each copy
    // writes its own diary entry and sends its own notice.
    item.Clear(kIdPresent);
    AddItems(&item, 1, kPlaylistBottom, nullptr);
  }
  return kOk;
}

int32_t FakePlaylist::AddRemoveListener(MPlaylistListener* listener, uint8_t add, uint8_t) {
  std::lock_guard lock(mutex_);
  auto it = std::find(listeners_.begin(), listeners_.end(), listener);
  if (add) {
    // Adding a listener twice is refused, and so is removing one that was never added. Both return
    // errors.
    if (it != listeners_.end()) return kErrAlreadyPresent;
    listeners_.push_back(listener);
  } else {
    if (it == listeners_.end()) return kErrNotFound;
    listeners_.erase(it);
  }
  return kOk;
}

int32_t FakePlaylist::SetIdleScan(IdleScanMode mode, uint8_t) {
  std::lock_guard lock(mutex_);
  // Counts every call and keeps only the last mode. The second argument is ignored.
  ++idleScanSettings_;
  idleMode_ = mode;
  return kOk;
}

}  // namespace vk2::test
