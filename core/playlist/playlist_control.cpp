/*
 * Implements the playlist object. Items live in storage_, which looks them up by id and URL and
 * counts their tokens, while order_ keeps the shuffle chain and does the sorts. Most calls run as
 * an Operation, which holds the lease lock_ and the structure mutex. During a call, changes_
 * gathers change records, and the callback that ReleaseLease gives the lock hands them to
 * notifier_, whose thread tells the listeners. Each change raises revision_. Changes of order also
 * raise orderRevision_ and tell scan_ to look again from the first item. The scan calls back into
 * FindUnscanned and StoreScanned as its host. The Locked helpers expect their caller to hold an
 * Operation.
 */
#include "core/playlist/playlist_control.h"

#include <algorithm>
#include <new>
#include <unordered_set>
#include <utility>
#include <vector>

#include "component/module/error_entry.h"
#include "component/module/media_error_table.h"
#include "component/module/runtime_loader.h"
#include "core/media/media_system_factory.h"
#include "core/playlist/play_time.h"
#include "core/playlist/playlist_error_table.h"
#include "core/playlist/random_generator.h"
#include "foundation/util/result.h"

namespace vk2 {
namespace {

// Tags a scan fills in as tokens.
constexpr const char16_t* kScannedTokens[] = {u"album", u"genre", u"year"};

// True when the name matches one of kScannedTokens; StoreScanned writes no other token that a scan
// returns.
bool IsScannedToken(const TString& name) {
  for (const char16_t* tag : kScannedTokens) {
    if (WideCompare(name.c_str(), tag, false) == 0) return true;
  }
  return false;
}

// Whether a member is as it was: present in both with the same value, or absent from both.
template <class T>
bool Unchanged(const ItemInfo& now, const ItemInfo& then, uint32_t flag, T ItemInfo::*member) {
  // For example, a title that was "A" then and is "A" now, or that is absent both times, is
  // unchanged; a title present then and absent now is not.
  if (now.Has(flag) != then.Has(flag)) return false;
  return !now.Has(flag) || now.*member == then.*member;
}

bool SameToken(const ItemInfo& now, const ItemInfo& then, const TString& name) {
  const TString* a = now.Has(kTokensPresent) ? now.FindToken(name.c_str()) : nullptr;
  const TString* b = then.Has(kTokensPresent) ? then.FindToken(name.c_str()) : nullptr;
  // True when the name is missing from both records, or present in both with equal values; a
  // record without kTokensPresent counts as having no tokens.
  return (a == nullptr) == (b == nullptr) && (!a || *a == *b);
}

// Tokens merge by name: a present name takes the new value, a new name is appended.
void MergeTokens(TArray<ItemToken>& into, const TArray<ItemToken>& from) {
  // For example, into {album=X, year=1} merged with {year=2, genre=Y} becomes {album=X, year=2,
  // genre=Y}; tokens whose names are absent from `from` stay as they were.
  for (const ItemToken& token : from) {
    auto it = std::find_if(into.begin(), into.end(), [&](const ItemToken& t) {
      return WideCompare(t.name.c_str(), token.name.c_str(), false) == 0;
    });
    if (it != into.end()) {
      it->value = token.value;
    } else {
      into.Append(token);
    }
  }
}

}  // namespace

// One operation on the list: the lease (token 0, so it never goes stale) and the structure
// mutex, released in reverse order; the last hold hands the pending changes on. An operation
// called from inside another one on the same thread only re-enters the structure mutex: its
// thread may have lost the lease to a takeover meanwhile, and waiting for the lease there would
// wait for a thread that waits for the structure mutex.
class PlaylistControl::Operation {
 public:
  // nested_ is read before any lock is taken. held_ is false only when Acquire fails, as when
  // cancel turns true while it waits, and then the structure mutex is not entered either.
  explicit Operation(PlaylistControl& playlist, const std::atomic<bool>* cancel = nullptr)
      : playlist_(playlist),
        nested_(playlist.structure_.IsHeldByCurrentThread()),
        held_(nested_ || playlist.lock_.Acquire(0, nullptr, cancel)) {
    if (held_) playlist_.structure_.Enter();
  }
  // Leaves the structure mutex before the lease, the reverse of the constructor; a nested
  // operation gives back no lease because it took none.
  ~Operation() {
    if (!held_) return;
    playlist_.structure_.Leave();
    if (!nested_) playlist_.ReleaseLease(0);
  }
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

  // Only callers that pass a cancel flag check this; the scan's calls give up on false without
  // touching the list.
  bool Held() const { return held_; }

 private:
  PlaylistControl& playlist_;
  const bool nested_;
  const bool held_;
};

// Fills in missing settings before building the object: an error registry from the runtime, the
// default media system maker and a private id counter. Returns null when an allocation or the
// notifier's start fails.
RefPtr<PlaylistControl> PlaylistControl::Create(PlaylistSettings settings) {
  if (!settings.errors) {
    settings.errors = CreateRuntimeObject<MErrorRegistry>(kRuntimeRootClass, kIID_MErrorRegistry);
  }
  const PlaylistErrorCodes codes = RegisterPlaylistErrors(settings.errors.Get());
  if (!settings.makeMediaSystem) settings.makeMediaSystem = CreateMediaSystem;
  RefPtr<MSharedCounter> ids = settings.ids;
  if (!ids) {
    auto* own = new (std::nothrow) SharedCounter;
    if (!own) return nullptr;
    ids = RefPtr<MSharedCounter>(own);
  }
  auto* playlist = new (std::nothrow) PlaylistControl(std::move(settings), codes, std::move(ids));
  if (!playlist) return nullptr;
  // From here held owns the object, so the null return after a failed start drops it.
  RefPtr<PlaylistControl> held(playlist);
  if (!playlist->notifier_.Start()) return nullptr;
  return held;
}

// The lease lock and the idle scan use the settings' clock, or the process's current clock when
// none is given; without an isTooCostly test the scan gets the lambda below.
PlaylistControl::PlaylistControl(PlaylistSettings settings, const PlaylistErrorCodes& codes,
                                 RefPtr<MSharedCounter> ids)
    : codes_(codes),
      errors_(std::move(settings.errors)),
      ids_(std::move(ids)),
      lock_(settings.clock ? *settings.clock : CurrentClock(), settings.takeoverMs),
      storage_(codes),
      order_(storage_),
      scan_(*this, IdleScanSettings{
                       settings.clock,
                       std::move(settings.makeMediaSystem),
                       settings.isTooCostly ? std::move(settings.isTooCostly)
                                            : [this](int32_t code) {
                                                // A PrepareScan code counts as too costly when the
                                                // error registry matches it to kMsTooCostly in the
                                                // media system table.
                                                return IsErrorEntry(errors_.Get(), code,
                                                                    kMsTooCostly,
                                                                    kMediaSystemTable);
                                              },
                   }) {
  SeedRandom(TickCount());
}

PlaylistControl::~PlaylistControl() = default;

// Runs Shutdown before the parts are cleared; a repeated Shutdown only closes the scan again.
void PlaylistControl::BeforeDestroy() {
  // Nobody has to call Shutdown first: the threads end here, or let go when this is their own.
  Shutdown();
  parts_.Clear();
}

// Token 0 is the lease an Operation holds, and other tokens come from Lock; the callback queues
// the changes gathered under the lease with the notifier.
int32_t PlaylistControl::ReleaseLease(uint32_t token) {
  return lock_.Release(token, [this] { notifier_.Queue(changes_.Take()); });
}

// For example, revision_ 7 becomes 8; with order true, orderRevision_ becomes 8 too, so
// GetChangeList since 7 reports a change of order.
uint32_t PlaylistControl::NextRevision(bool order) {
  ++revision_;
  if (order) orderRevision_ = revision_;
  return revision_;
}

// The scan is told so that it looks from the first item again, because after a change of order its
// saved index may name another item.
void PlaylistControl::OrderChanged() {
  NextRevision(true);
  scan_.ListChanged();
}

// Appends the ids in list order without clearing ids first; returns false when room for them
// cannot be reserved.
bool PlaylistControl::Snapshot(TArray<uint32_t>* ids) const {
  if (!ids->Reserve(storage_.Count())) return false;
  storage_.List().ForEach([ids](const PlaylistItem* item) { ids->Append(item->Id()); });
  return true;
}

// ---- MPlaylistControl ----------------------------------------------------------------------

int32_t PlaylistControl::TotalPlayTimeUntil(double* seconds, uint32_t* type, uint32_t stopId) {
  Operation op(*this);
  const PlayTime time = TotalPlayTime(storage_.List(), stopId);
  if (seconds) *seconds = time.seconds;
  if (type) *type = time.type;
  return kOk;
}

// ---- Life and name -------------------------------------------------------------------------

int32_t PlaylistControl::Shutdown() {
  // The scan goes first and with no lock held: it may be waiting for the playlist lock.
  scan_.Close();
  // Only the first call empties the list and stops the notifier; every call closes the scan.
  if (shutDown_.exchange(true)) return kOk;
  {
    // The operation ends in its own block, so its lease is released and its changes handed on
    // before the notifier stops.
    Operation op(*this);
    RemoveAllLocked();
  }
  notifier_.Stop();
  return kOk;
}

int32_t PlaylistControl::GetName(TString* name) {
  if (!name) return kErrMissingArg;
  // The name has its own mutex and takes no lease.
  std::lock_guard lock(nameMutex_);
  *name = name_;
  return kOk;
}

int32_t PlaylistControl::SetName(const TString& name) {
  std::lock_guard lock(nameMutex_);
  name_ = name;
  return kOk;
}

// ---- Adding, removing, moving --------------------------------------------------------------

uint32_t PlaylistControl::NewId() {
  // The counter is shared by the module's playlists; an id this list already uses, or one of
  // the two values that mean "top" and "bottom", is skipped.
  for (int tries = 0; tries < 64; ++tries) {
    // Returns 0 after 64 draws that all fail; AddLocked treats 0 as failure.
    const uint32_t id = ids_->NextId();
    if (id != 0 && id != kPlaylistBottom && !storage_.IdInUse(id)) return id;
  }
  return 0;
}

int32_t PlaylistControl::AddItems(const ItemInfo* records, uint32_t count, uint32_t afterId,
                                  TArray<uint32_t>* outIds) {
  Operation op(*this);
  return AddLocked(records, count, afterId, outIds);
}

int32_t PlaylistControl::AddLocked(const ItemInfo* records, uint32_t count, uint32_t afterId,
                                   TArray<uint32_t>* outIds) {
  if (count == 0) return kOk;
  if (!records) return kErrMissingArg;
  // kPlaylistTop inserts at 0 and kPlaylistBottom at the end; any other value inserts after that
  // item, so after the item at index 2 of 5 gives index 3.
  uint32_t index = storage_.Count();
  if (afterId == kPlaylistTop) {
    index = 0;
  } else if (afterId != kPlaylistBottom) {
    PlaylistItem* after = storage_.FindLive(afterId);
    if (!after) return Code(PlaylistError::kIdNotFound);
    index = static_cast<uint32_t>(storage_.List().IndexOf(after) + 1);
  }
  // Every record is checked before any is taken: each needs a URL, and a given id must be nonzero,
  // not kPlaylistBottom, not in use and not repeated in the batch.
  std::unordered_set<uint32_t> ids;
  for (uint32_t i = 0; i < count; ++i) {
    const ItemInfo& record = records[i];
    if (!record.Has(kUrlPresent)) return Code(PlaylistError::kUrlMissing);
    if (!record.Has(kIdPresent)) continue;
    // A live id, or one a removed item still holds, would make two items answer to it.
    const uint32_t id = record.id;
    if (id == 0 || id == kPlaylistBottom || storage_.IdInUse(id) || !ids.insert(id).second)
      return Code(PlaylistError::kIdTaken);
  }

  std::vector<PlaylistItem*> items;
  // Gives every record taken so far back to storage on each failure below.
  auto giveBack = [&] {
    for (PlaylistItem* item : items)
      storage_.ReturnRecord(item);
  };
  items.reserve(count);
  // The items get the revision that OrderChanged will set: revision_ 7 gives them 8, so
  // GetChangeList since 7 lists them.
  const uint32_t revision = revision_ + 1;
  for (uint32_t i = 0; i < count; ++i) {
    PlaylistItem* item = storage_.TakeRecord();
    if (!item) {
      giveBack();
      return kErrOutOfMemory;
    }
    items.push_back(item);
    // This assignment copies only the duration-type, presence and scan bits of the record's flags.
    item->info = records[i];
    item->shufflePrev = item->shuffleNext = 0;
    if (!records[i].Has(kIdPresent)) {
      uint32_t id;
      // A drawn id also skips ids already used in this batch, whether the caller gave them or an
      // earlier draw made them.
      do {
        id = NewId();
      } while (id != 0 && ids.count(id) != 0);
      if (id == 0) {
        giveBack();
        return kErrFailed;
      }
      ids.insert(id);
      item->info.id = id;
    }
    item->info.revision = revision;
  }
  const int32_t inserted = storage_.Insert(index, items.data(), count);
  if (Failed(inserted)) {
    giveBack();
    return inserted;
  }
  // before is the count ahead of this insert: with 5 items and 3 added, the new items pass 5, 6
  // and 7 to AddToShuffle whatever their list index.
  const uint32_t before = storage_.Count() - count;
  TArray<uint32_t> added;
  added.Reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    order_.AddToShuffle(items[i], before + i);
    added.Append(items[i]->Id());
  }
  OrderChanged();
  // The change names the anchor as the caller gave it, top and bottom included.
  changes_.Added(added.Data(), added.Count(), afterId);
  if (outIds) *outIds = std::move(added);
  return kOk;
}

int32_t PlaylistControl::RemoveItems(const uint32_t* ids, uint32_t count) {
  Operation op(*this);
  // An empty request returns 0 while the lease is held; otherwise every id must be live before
  // anything is removed.
  if (count == 0) return 0;
  if (!ids) return kErrMissingArg;
  std::vector<std::pair<uint32_t, PlaylistItem*>> byIndex;
  byIndex.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    PlaylistItem* item = storage_.FindLive(ids[i]);
    if (!item) return Code(PlaylistError::kIdNotFound);
    byIndex.emplace_back(static_cast<uint32_t>(storage_.List().IndexOf(item)), item);
  }
  // After the sort by index, a repeated id shows up as two equal neighbouring indices.
  std::sort(byIndex.begin(), byIndex.end());
  for (size_t i = 1; i < byIndex.size(); ++i) {
    if (byIndex[i].first == byIndex[i - 1].first) return Code(PlaylistError::kIdRepeated);
  }
  for (const auto& entry : byIndex)
    order_.RemoveFromShuffle(entry.second);

  // Runs of neighbouring indices leave as ranges, the last run first so the earlier indices
  // stay valid; the records name the runs in list order.
  struct Run {
    uint32_t start;
    uint32_t length;
  };
  std::vector<Run> runs;
  std::vector<uint32_t> removed;
  removed.reserve(count);
  for (const auto& [index, item] : byIndex) {
    // For example, indices 2, 3, 4 and 7 make the runs {2, 3} and {7, 1}: the run at 7 is removed
    // first, and the records list 2 to 4, then 7.
    if (runs.empty() || runs.back().start + runs.back().length != index) {
      runs.push_back({index, 0});
    }
    ++runs.back().length;
    removed.push_back(item->Id());
  }
  // Counted before removal: removing every item records a single AllRemoved instead of one record
  // per run.
  const bool emptied = count == storage_.Count();
  for (auto run = runs.rbegin(); run != runs.rend(); ++run)
    storage_.RemoveRun(run->start, run->length);
  OrderChanged();
  if (emptied) {
    changes_.AllRemoved();
  } else {
    uint32_t at = 0;
    for (const Run& run : runs) {
      changes_.Removed(removed.data() + at, run.length, false);
      at += run.length;
    }
  }
  return static_cast<int32_t>(count);
}

int32_t PlaylistControl::RemoveAll() {
  Operation op(*this);
  RemoveAllLocked();
  return kOk;
}

// Records the change and raises the order revision even when the list was already empty.
void PlaylistControl::RemoveAllLocked() {
  storage_.RemoveAll();
  order_.ClearShuffle();
  OrderChanged();
  changes_.AllRemoved();
}

int32_t PlaylistControl::MoveItem(uint32_t id, uint32_t afterId) {
  return MoveItems(&id, 1, afterId);
}

int32_t PlaylistControl::MoveItems(const uint32_t* ids, uint32_t count, uint32_t afterId) {
  Operation op(*this);
  return MoveLocked(ids, count, afterId);
}

int32_t PlaylistControl::MoveLocked(const uint32_t* ids, uint32_t count, uint32_t afterId) {
  if (count == 0) return 0;
  if (!ids) return kErrMissingArg;
  // kPlaylistTop sends the first run to index 0 and kPlaylistBottom sends each run to the end; any
  // other id is an anchor, which may not be among the moved items.
  PlaylistItem* anchor = nullptr;
  const bool toBottom = afterId == kPlaylistBottom;
  if (afterId != kPlaylistTop && !toBottom) {
    anchor = storage_.FindLive(afterId);
    if (!anchor) return Code(PlaylistError::kDestinationNotFound);
  }
  std::vector<std::pair<uint32_t, PlaylistItem*>> byIndex;
  byIndex.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    PlaylistItem* item = storage_.FindLive(ids[i]);
    if (!item) return Code(PlaylistError::kIdNotFound);
    if (item == anchor) return Code(PlaylistError::kMoveAfterItself);
    byIndex.emplace_back(static_cast<uint32_t>(storage_.List().IndexOf(item)), item);
  }
  std::sort(byIndex.begin(), byIndex.end());
  for (size_t i = 1; i < byIndex.size(); ++i) {
    if (byIndex[i].first == byIndex[i - 1].first) return Code(PlaylistError::kIdRepeated);
  }

  // Each run of neighbours moves as a block; the next run follows the one before, so the moved
  // items keep their order.
  ItemList& list = storage_.List();
  size_t i = 0;
  bool first = true;
  // For example, with A B C D E F and B, C and E moved to the top, the run B C goes to 0, giving B
  // C A D E F; then E follows C, giving B C E A D F.
  while (i < byIndex.size()) {
    size_t end = i + 1;
    while (end < byIndex.size() && byIndex[end].first == byIndex[end - 1].first + 1)
      ++end;
    const auto n = static_cast<uint32_t>(end - i);
    PlaylistItem* head = byIndex[i].second;
    const auto from = static_cast<uint32_t>(list.IndexOf(head));
    uint32_t before;
    if (anchor) {
      before = static_cast<uint32_t>(list.IndexOf(anchor) + 1);
    } else {
      before = (first && !toBottom) ? 0 : list.Count();
    }
    // A target inside the run's own span, from to from + n, leaves the run in place; for example,
    // from 3 with n 2 skips the targets 3 to 5.
    if ((before < from || before > from + n) && !list.Move(from, n, before)) return kErrOutOfMemory;
    const int64_t at = list.IndexOf(head);
    // inFront is 0 when the run now starts the list; each run records a move even when it stayed
    // in place.
    const uint32_t inFront = at > 0 ? list.At(static_cast<uint32_t>(at - 1))->Id() : 0;
    TArray<uint32_t> run;
    run.Reserve(n);
    for (size_t k = i; k < end; ++k)
      run.Append(byIndex[k].second->Id());
    changes_.Moved(run.Data(), run.Count(), inFront);
    anchor = byIndex[end - 1].second;
    first = false;
    i = end;
  }
  OrderChanged();
  return static_cast<int32_t>(count);
}

int32_t PlaylistControl::HoldItems(const uint32_t* ids, uint32_t count) {
  Operation op(*this);
  return storage_.HoldItems(ids, count);
}

int32_t PlaylistControl::ReleaseItems(const uint32_t* ids, uint32_t count) {
  Operation op(*this);
  return storage_.ReleaseItems(ids, count);
}

// ---- Orders --------------------------------------------------------------------------------

int32_t PlaylistControl::GetFirstUID(uint32_t* id, uint8_t shuffle) {
  Operation op(*this);
  return order_.GetFirst(id, shuffle != 0);
}

int32_t PlaylistControl::GetNextUID(uint32_t id, uint32_t* next, uint8_t shuffle) {
  Operation op(*this);
  return order_.GetNext(id, next, shuffle != 0);
}

int32_t PlaylistControl::GetPrevUID(uint32_t id, uint32_t* prev, uint8_t shuffle) {
  Operation op(*this);
  return order_.GetPrev(id, prev, shuffle != 0);
}

int32_t PlaylistControl::Reshuffle() {
  Operation op(*this);
  return order_.Reshuffle();
}

int32_t PlaylistControl::Sort(PlaylistSortKey key, uint8_t ascending, const TString& tokenName) {
  if (key != PlaylistSortKey::kTitle && key != PlaylistSortKey::kAuthor &&
      key != PlaylistSortKey::kToken && key != PlaylistSortKey::kDuration) {
    return kErrOutOfRange;
  }
  Operation op(*this);
  // Even an empty list counts a sort as a change of order.
  OrderChanged();
  if (storage_.Count() == 0) return kOk;
  const int32_t r = order_.Sort(key, ascending != 0, tokenName);
  if (Failed(r)) return r;
  TArray<uint32_t> order;
  // The record carries every id in the new order; if the snapshot cannot be allocated, no
  // Reordered record is made, although the revision has already moved.
  if (Snapshot(&order)) changes_.Reordered(std::move(order));
  return kOk;
}

int32_t PlaylistControl::RandomizeList() {
  Operation op(*this);
  // Unlike Sort and Reverse, an empty list or a failed shuffle leaves the revision as it was.
  if (storage_.Count() == 0) return kOk;
  const int32_t r = order_.Randomize();
  if (Failed(r)) return r;
  OrderChanged();
  TArray<uint32_t> order;
  if (Snapshot(&order)) changes_.Reordered(std::move(order));
  return kOk;
}

int32_t PlaylistControl::Reverse() {
  Operation op(*this);
  OrderChanged();
  if (storage_.Count() == 0) return kOk;
  const int32_t r = order_.Reverse();
  if (Failed(r)) return r;
  TArray<uint32_t> order;
  if (Snapshot(&order)) changes_.Reordered(std::move(order));
  return kOk;
}

// ---- The lock ------------------------------------------------------------------------------

int32_t PlaylistControl::Lock(uint32_t* token) {
  if (!token) return kErrMissingArg;
  // The random step is shared and unlocked; a serial mixed in keeps two callers' tokens apart.
  uint32_t mine = NextRandom() ^ (tokenSerial_.fetch_add(1) * 0x9E3779B9u);
  // 0 stays reserved for the lease an Operation holds, so a draw of 0 becomes 1.
  if (mine == 0) mine = 1;
  lock_.Acquire(mine, token);
  return kOk;
}

int32_t PlaylistControl::Unlock(uint32_t token) {
  return ReleaseLease(token);
}

int32_t PlaylistControl::UpdateLock(uint32_t token) {
  return lock_.Renew(token);
}

// ---- Reading the list ----------------------------------------------------------------------

uint32_t PlaylistControl::GetCurrentVersion() {
  Operation op(*this);
  return revision_;
}

int32_t PlaylistControl::GetCurrentItems(TArray<ItemInfo>* items, uint32_t* revision) {
  if (!items) return kErrMissingArg;
  Operation op(*this);
  items->Clear();
  if (!items->Reserve(storage_.Count())) return kErrOutOfMemory;
  storage_.List().ForEach([items](const PlaylistItem* item) {
    // Each record holds only the id and kIdPresent; GetItemsInfo fills in the rest.
    ItemInfo record;
    record.id = item->Id();
    record.Set(kIdPresent);
    items->Append(std::move(record));
  });
  if (revision) *revision = revision_;
  return kOk;
}

int32_t PlaylistControl::GetCurrentList(TArray<uint32_t>* ids, uint32_t* revision) {
  if (!ids) return kErrMissingArg;
  Operation op(*this);
  ids->Clear();
  if (!Snapshot(ids)) return kErrOutOfMemory;
  if (revision) *revision = revision_;
  return kOk;
}

int32_t PlaylistControl::GetChangeList(TArray<uint32_t>* ids, uint8_t* orderChanged,
                                       uint32_t sinceRevision, uint32_t* revision) {
  if (!ids) return kErrMissingArg;
  Operation op(*this);
  ids->Clear();
  // For example, since 7: an item last changed at revision 9 is listed and one at 7 is not; only
  // items still on the list are walked.
  storage_.List().ForEach([&](const PlaylistItem* item) {
    if (item->info.revision > sinceRevision) ids->Append(item->Id());
  });
  if (orderChanged) *orderChanged = orderRevision_ > sinceRevision ? 1 : 0;
  if (revision) *revision = revision_;
  return kOk;
}

int32_t PlaylistControl::GetCount() {
  Operation op(*this);
  return static_cast<int32_t>(storage_.Count());
}

int32_t PlaylistControl::GetUIDIndex(uint32_t id) {
  Operation op(*this);
  PlaylistItem* item = storage_.FindLive(id);
  if (!item) return Code(PlaylistError::kIdNotFound);
  return static_cast<int32_t>(storage_.List().IndexOf(item));
}

int32_t PlaylistControl::GetUIDAtIndex(int32_t index, uint32_t* id) {
  if (!id) return kErrMissingArg;
  Operation op(*this);
  const int64_t count = storage_.Count();
  // A negative index counts from the end: with 5 items, -1 gives 4, while -6 gives -1 and 5 stays
  // 5, and both of those are not found.
  const int64_t at = index < 0 ? count + index : index;
  if (at < 0 || at >= count) return kErrNotFound;
  *id = storage_.List().At(static_cast<uint32_t>(at))->Id();
  return kOk;
}

int32_t PlaylistControl::GetUIDForURL(const TString& url, uint32_t* id) {
  if (!id) return kErrMissingArg;
  Operation op(*this);
  PlaylistItem* item = storage_.FirstForUrl(url);
  if (!item) return kErrNotFound;
  *id = item->Id();
  return kOk;
}

int32_t PlaylistControl::GetTotalPlayTime(double* seconds, uint32_t* type) {
  return TotalPlayTimeUntil(seconds, type, 0);
}

int32_t PlaylistControl::GetSongAtTime(double time, uint8_t fraction, uint32_t* id) {
  if (!id) return kErrMissingArg;
  Operation op(*this);
  if (!SongAtTime(storage_.List(), time, fraction != 0, id))
    return Code(PlaylistError::kPlayTimeUndefined);
  return kOk;
}

// ---- Item information ----------------------------------------------------------------------

void PlaylistControl::ApplyInfo(PlaylistItem* item, const ItemInfo& record, uint32_t revision) {
  // Only the members marked present in the record are written; the record's id is ignored, and the
  // item takes this revision and records an Updated change.
  ItemInfo& info = item->info;
  // The same URL again keeps the item's place among the items stored under it.
  if (record.Has(kUrlPresent) && !(info.Has(kUrlPresent) && info.url == record.url))
    storage_.ChangeUrl(item, record.url);
  if (record.Has(kTitlePresent)) info.SetTitle(record.title);
  if (record.Has(kAuthorPresent)) info.SetAuthor(record.author);
  if (record.Has(kDurationPresent)) {
    info.duration = record.duration;
    info.Set(kDurationPresent);
  }
  if (record.Has(kDurationTypePresent)) {
    info.SetDurationType(record.GetDurationType());
    info.Set(kDurationTypePresent);
  }
  if (record.Has(kTokensPresent)) {
    // Tokens are uncounted before the merge and counted again after it, so the list's token counts
    // follow the change; tokens left from a time without kTokensPresent are cleared first.
    storage_.UncountTokens(item);
    if (!info.Has(kTokensPresent)) info.tokens.Clear();
    MergeTokens(info.tokens, record.tokens);
    info.Set(kTokensPresent);
    storage_.CountTokens(item);
  }
  if (record.Has(kScanPresent)) {
    info.SetScan(record.GetScan());
    info.Set(kScanPresent);
  }
  // The record's own revision is an old one; the item takes the revision of this change.
  info.revision = revision;
  changes_.Updated(item->Id());
}

int32_t PlaylistControl::SetItemsInfo(const ItemInfo* records, uint32_t count) {
  if (count == 0) return 0;
  if (!records) return kErrMissingArg;
  Operation op(*this);
  // Every id is found before any record is applied, so one unknown id changes nothing. All the
  // records share one revision, which is not an order change, so the scan is not woken.
  std::vector<PlaylistItem*> items(count);
  for (uint32_t i = 0; i < count; ++i) {
    items[i] = storage_.FindLive(records[i].id);
    if (!items[i]) return Code(PlaylistError::kIdNotFound);
  }
  const uint32_t revision = NextRevision(false);
  for (uint32_t i = 0; i < count; ++i)
    ApplyInfo(items[i], records[i], revision);
  return static_cast<int32_t>(count);
}

int32_t PlaylistControl::SetItemInfo(uint32_t id, const ItemInfo& record) {
  Operation op(*this);
  PlaylistItem* item = storage_.FindLive(id);
  if (!item) return Code(PlaylistError::kIdNotFound);
  ApplyInfo(item, record, NextRevision(false));
  return kOk;
}

int32_t PlaylistControl::GetItemsInfo(ItemInfo* records, uint32_t count) {
  if (count > 0 && !records) return kErrMissingArg;
  Operation op(*this);
  // Each record's id picks the item, and the record is then overwritten. GetUIDInfo's own
  // Operation only re-enters the structure mutex, and records filled before a failing id stay
  // filled.
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t r = GetUIDInfo(records[i].id, &records[i]);
    if (Failed(r)) return r;
  }
  return kOk;
}

int32_t PlaylistControl::GetUIDInfo(uint32_t id, ItemInfo* record) {
  if (!record) return kErrMissingArg;
  Operation op(*this);
  PlaylistItem* item = storage_.Find(id);
  if (!item) return Code(PlaylistError::kIdNotFound);
  *record = item->info;
  // The assignment above keeps the caller's own flag bits outside the copied ones; the id and its
  // presence bit are set here.
  record->id = id;
  record->Set(kIdPresent);
  return kOk;
}

int32_t PlaylistControl::GetTokenList(TArray<PlaylistTokenCount>* tokens) {
  if (!tokens) return kErrMissingArg;
  Operation op(*this);
  *tokens = storage_.TokenCounts();
  return kOk;
}

// ---- Copying -------------------------------------------------------------------------------

int32_t PlaylistControl::CopyFrom(MPlaylist* source, uint8_t append) {
  if (!source) return kErrMissingArg;
  // Copying a list onto itself without appending would change nothing, so it returns at once.
  const bool self = source == static_cast<MPlaylist*>(this);
  if (self && !append) return kOk;
  // The source is read under its own lock and let go before this list is locked, so two lists
  // copying from each other at once never wait for each other.
  TArray<uint32_t> ids;
  TArray<ItemInfo> records;
  uint32_t token = 0;
  int32_t r = source->Lock(&token);
  if (Failed(r)) return r;
  r = source->GetCurrentList(&ids, nullptr);
  if (Succeeded(r) && ids.Count() > 0) {
    // A size short of the request after Resize means the room could not be allocated.
    records.Resize(static_cast<int32_t>(ids.Count()));
    if (records.Count() != ids.Count()) {
      r = kErrOutOfMemory;
    } else {
      for (uint32_t i = 0; i < ids.Count(); ++i)
        records[i].id = ids[i];
      r = source->GetItemsInfo(records.Data(), records.Count());
    }
  }
  source->Unlock(token);
  if (Failed(r)) return r;
  // The copies are new items of this list: they take new ids.
  for (ItemInfo& record : records) {
    // With the ids cleared, AddLocked draws new ones; an id kept from this list would fail as
    // taken.
    record.Clear(kIdPresent);
    record.id = 0;
    record.extra = false;
  }
  Operation op(*this);
  // Removing and adding happen under the same operation, so no other caller sees the list empty in
  // between.
  if (!append) RemoveAllLocked();
  r = AddLocked(records.Data(), records.Count(), kPlaylistBottom, nullptr);
  return Failed(r) ? r : kOk;
}

// ---- Listeners and the idle scan -----------------------------------------------------------

int32_t PlaylistControl::AddRemoveListener(MPlaylistListener* listener, uint8_t add,
                                           uint8_t wantsDetails) {
  return notifier_.AddRemove(listener, add != 0, wantsDetails != 0);
}

int32_t PlaylistControl::StartIdleScan() {
  return scan_.Start();
}

int32_t PlaylistControl::StopIdleScan() {
  return scan_.Stop();
}

uint8_t PlaylistControl::CurrentlyIdleScanning() {
  return scan_.Running() ? 1 : 0;
}

int32_t PlaylistControl::SetIdleScan(IdleScanMode mode, uint8_t startImmediately) {
  if (mode != IdleScanMode::kQuick && mode != IdleScanMode::kThorough) return kErrOutOfRange;
  return scan_.Configure(mode, startImmediately != 0);
}

void PlaylistControl::ReportScan(PlaylistChangeType type) {
  // Queued with the notifier at once rather than through changes_, so scan reports do not wait for
  // a lease release.
  notifier_.Queue(SingleChange(type));
}

bool PlaylistControl::FindUnscanned(uint32_t from, IdleScanMode mode, ItemInfo* copy,
                                    uint32_t* found, const std::atomic<bool>& cancel) {
  Operation op(*this, &cancel);
  if (!op.Held()) return false;
  // A from past the end, or an item without a slot, ends the search.
  const PlaylistItem* start = storage_.List().At(from);
  if (!start || !start->slot) return false;
  // From the first item on, the walk follows the segments themselves rather than looking up
  // each index again.
  uint32_t index = from;
  const ListSegment* segment = start->slot->owner;
  // The start item's offset within its segment's slots; later segments start at 0, while index
  // keeps counting across them.
  auto position = static_cast<uint32_t>(start->slot - segment->slots);
  for (; segment; segment = segment->next, position = 0) {
    for (; position < segment->count; ++position, ++index) {
      const PlaylistItem* item = segment->slots[position].item;
      const ItemInfo& info = item->info;
      const uint32_t scan = info.Has(kScanPresent) ? info.GetScan() : kScanNone;
      // An item needs a scan when it has no scan state yet, or only a basic one while the mode is
      // thorough.
      if (scan == kScanNone || (mode == IdleScanMode::kThorough && scan == kScanBasic)) {
        *copy = info;
        copy->id = item->Id();
        copy->Set(kIdPresent);
        *found = index;
        return true;
      }
    }
  }
  return false;
}

bool PlaylistControl::StoreScanned(const ItemInfo& original, const ItemInfo& scanned,
                                   const std::atomic<bool>& cancel) {
  Operation op(*this, &cancel);
  if (!op.Held()) return false;
  PlaylistItem* item = storage_.FindLive(original.id);
  // Removed meanwhile, or now naming another file: what the scan found is about nothing here.
  if (!item || !item->info.Has(kUrlPresent) || item->info.url != original.url) return false;
  // Only what the scan produces is written, and only where nobody changed the item since the
  // scan took its copy: a newer edit wins over the scan's older view.
  const ItemInfo& now = item->info;
  ItemInfo update;
  // For example, a title edited to "B" after the scan copied "A" keeps "B"; a title still at "A"
  // takes the scanned one.
  if (scanned.Has(kTitlePresent) && Unchanged(now, original, kTitlePresent, &ItemInfo::title))
    update.SetTitle(scanned.title);
  if (scanned.Has(kAuthorPresent) && Unchanged(now, original, kAuthorPresent, &ItemInfo::author))
    update.SetAuthor(scanned.author);
  // The duration is taken only when its value and type are both as copied and the scan gives both.
  const bool durationAsWas = Unchanged(now, original, kDurationPresent, &ItemInfo::duration) &&
                             now.Has(kDurationTypePresent) == original.Has(kDurationTypePresent) &&
                             now.GetDurationType() == original.GetDurationType();
  if (durationAsWas && scanned.Has(kDurationPresent) && scanned.Has(kDurationTypePresent))
    update.SetDuration(scanned.duration, scanned.GetDurationType());
  if (scanned.Has(kTokensPresent)) {
    for (const ItemToken& token : scanned.tokens) {
      if (IsScannedToken(token.name) && SameToken(now, original, token.name))
        update.tokens.Append(token);
    }
    if (!update.tokens.IsEmpty()) update.Set(kTokensPresent);
  }
  // The scan state is written even when no other member is.
  update.SetScan(scanned.GetScan());
  update.Set(kScanPresent);
  ApplyInfo(item, update, NextRevision(false));
  return true;
}

// ---- Parts ---------------------------------------------------------------------------------

int32_t PlaylistControl::AttachPart(const Guid& classId, const Guid& iid) {
  return parts_.Attach(classId, iid, Identity());
}

int32_t PlaylistControl::AddPart(MUnknown* part) {
  return parts_.Add(part);
}

int32_t PlaylistControl::QueryInterfaceAfter(const Guid& iid, void** out, uint32_t addRef,
                                             const void* after) {
  // A null after asks this object itself; otherwise the search goes on among the attached parts
  // after the one given.
  if (!after) return QueryInterface(iid, out, addRef);
  return parts_.FindAfter(iid, out, addRef, after);
}

}  // namespace vk2
