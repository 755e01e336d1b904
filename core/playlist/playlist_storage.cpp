/*
 * Keeps a playlist's items in pooled records: the ordered list, id maps for live and
 * removed-but-held items, chains of items sharing a URL, and per-name token counts. Insert checks
 * every id before changing anything, then gives each record the list's hold and enters it in the
 * list and maps. RemoveRun and RemoveAll take items out of the list and pass each through Leave or
 * Unlist and DropHold. The hold count decides whether a record goes straight back to the pool or
 * waits in removed_ until HoldItems' matching ReleaseItems drop it to zero.
 */
#include "core/playlist/playlist_storage.h"

#include "foundation/util/result.h"

namespace vk2 {
namespace {

// Copies the view into an owned std::u16string, so map keys do not depend on the TString they came
// from.
std::u16string Key(const TString& s) {
  return std::u16string(s.view());
}

}  // namespace

PlaylistStorage::PlaylistStorage(const PlaylistErrorCodes& codes) : codes_(codes) {}

// Frees records straight to the pool without touching the maps or recordsInUse_; the snapshot is
// taken before Clear empties the list.
PlaylistStorage::~PlaylistStorage() {
  // Records still held by callers die with the playlist; the pool frees their blocks.
  TArray<PlaylistItem*> listed;
  list_.Snapshot(&listed);
  list_.Clear();
  for (PlaylistItem* item : listed)
    pool_.Free(item);
  removed_.ForEach([this](uint32_t, PlaylistItem* item) { pool_.Free(item); });
}

PlaylistItem* PlaylistStorage::TakeRecord() {
  PlaylistItem* item = pool_.Alloc();
  // Counted only on success, so recordsInUse_ matches the records actually handed out.
  if (item) ++recordsInUse_;
  return item;
}

void PlaylistStorage::ReturnRecord(PlaylistItem* item) {
  if (!item) return;
  // Expects a record that came from TakeRecord, or the count drifts.
  --recordsInUse_;
  pool_.Free(item);
}

PlaylistItem* PlaylistStorage::FindLive(uint32_t id) const {
  PlaylistItem* const* item = live_.Find(id);
  return item ? *item : nullptr;
}

PlaylistItem* PlaylistStorage::FindRemoved(uint32_t id) const {
  PlaylistItem* const* item = removed_.Find(id);
  return item ? *item : nullptr;
}

PlaylistItem* PlaylistStorage::Find(uint32_t id) const {
  PlaylistItem* item = FindLive(id);
  return item ? item : FindRemoved(id);
}

PlaylistItem* PlaylistStorage::FirstForUrl(const TString& url) const {
  const UrlChain* chain = urls_.Find(Key(url));
  return chain ? chain->first : nullptr;
}

// Links are reset first, so an item without a URL is left unchained; appending at the tail keeps
// storing order: A then B under one URL gives first=A, last=B, A.urlNext=B.
void PlaylistStorage::AddUrl(PlaylistItem* item) {
  item->urlPrev = item->urlNext = nullptr;
  if (!item->info.Has(kUrlPresent)) return;
  UrlChain& chain = urls_[Key(item->info.url)];
  item->urlPrev = chain.last;
  if (chain.last) {
    chain.last->urlNext = item;
  } else {
    chain.first = item;
  }
  chain.last = item;
}

// Example: removing B from A-B-C relinks A and C and returns early; removing A sets first=B, and
// removing the only item erases the entry so FirstForUrl gives null.
void PlaylistStorage::RemoveUrl(PlaylistItem* item) {
  if (!item->info.Has(kUrlPresent)) return;
  PlaylistItem* prev = item->urlPrev;
  PlaylistItem* next = item->urlNext;
  item->urlPrev = item->urlNext = nullptr;
  if (prev) prev->urlNext = next;
  if (next) next->urlPrev = prev;
  // Only an end of the chain changes the map's entry.
  if (prev && next) return;
  const std::u16string key = Key(item->info.url);
  UrlChain* chain = urls_.Find(key);
  if (!chain) return;
  if (!prev) chain->first = next;
  if (!next) chain->last = prev;
  if (!chain->first) urls_.Erase(key);
}

void PlaylistStorage::ChangeUrl(PlaylistItem* item, const TString& url) {
  // Must run before SetUrl: RemoveUrl finds the chain under the item's old URL.
  RemoveUrl(item);
  item->info.SetUrl(url);
  AddUrl(item);
}

void PlaylistStorage::CountTokens(const PlaylistItem* item) {
  if (!item->info.Has(kTokensPresent)) return;
  const auto& tokens = item->info.tokens;
  for (uint32_t i = 0; i < tokens.Count(); ++i) {
    // Counts each distinct name once per item: tokens [x, y, x] add 1 to x and 1 to y.
    bool seen = false;
    for (uint32_t j = 0; j < i && !seen; ++j)
      seen = tokens[j].name == tokens[i].name;
    if (!seen) ++tokens_[Key(tokens[i].name)];
  }
}

void PlaylistStorage::UncountTokens(const PlaylistItem* item) {
  if (!item->info.Has(kTokensPresent)) return;
  const auto& tokens = item->info.tokens;
  for (uint32_t i = 0; i < tokens.Count(); ++i) {
    bool seen = false;
    for (uint32_t j = 0; j < i && !seen; ++j)
      seen = tokens[j].name == tokens[i].name;
    // Mirrors CountTokens' de-duplication; a name reaching zero is erased, so TokenCounts lists
    // only names in use.
    if (seen) continue;
    auto it = tokens_.find(Key(tokens[i].name));
    if (it != tokens_.end() && --it->second == 0) tokens_.erase(it);
  }
}

TArray<TokenCount> PlaylistStorage::TokenCounts() const {
  TArray<TokenCount> out;
  // Order follows the unordered_map and is unspecified.
  for (const auto& [name, count] : tokens_)
    out.Append({TString(std::u16string_view(name)), count});
  return out;
}

int32_t PlaylistStorage::Insert(uint32_t index, PlaylistItem* const* items, uint32_t n) {
  // index equal to Count appends at the end.
  if (index > list_.Count()) return kErrNotFound;
  if (n > 0 && !items) return kErrMissingArg;
  // Two items under one id would corrupt the maps: an id in use, live or removed-but-held, or
  // repeated within the call, refuses the whole insertion.
  std::unordered_map<uint32_t, bool> incoming;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t id = items[i]->Id();
    if (id == 0 || IdInUse(id) || !incoming.emplace(id, true).second)
      return codes_(PlaylistError::kIdTaken);
  }
  for (uint32_t i = 0; i < n; ++i) {
    PlaylistItem* item = items[i];
    // extra is the removed mark Unlist sets; holds of 1 is the list's own hold; neighbour ids
    // matter only once the item is removed.
    item->info.extra = false;
    item->info.Set(kIdPresent);
    item->listPrev = item->listNext = 0;
    item->holds.store(1);
  }
  // The maps are filled only after the list accepts the run, so a failed list insertion leaves
  // them untouched.
  if (!list_.Insert(index, items, n)) return kErrOutOfMemory;
  for (uint32_t i = 0; i < n; ++i) {
    live_[items[i]->Id()] = items[i];
    AddUrl(items[i]);
    CountTokens(items[i]);
  }
  return kOk;
}

void PlaylistStorage::Leave(PlaylistItem* item, uint32_t prevId, uint32_t nextId) {
  // Map removal comes before Unlist, which may return the record to the pool.
  live_.Erase(item->Id());
  RemoveUrl(item);
  UncountTokens(item);
  Unlist(item, prevId, nextId);
}

void PlaylistStorage::Unlist(PlaylistItem* item, uint32_t prevId, uint32_t nextId) {
  item->listPrev = prevId;
  item->listNext = nextId;
  item->info.extra = true;
  // Held by the list alone, the record goes straight back to the pool.
  int32_t listOnly = 1;
  // Succeeds only when the list's hold is the sole one. Example: holds=3 fails, the item goes into
  // removed_, and DropHold leaves 2 until two releases.
  if (item->holds.compare_exchange_strong(listOnly, 0)) {
    ReturnRecord(item);
    return;
  }
  removed_[item->Id()] = item;
  DropHold(item);
}

void PlaylistStorage::DropHold(PlaylistItem* item) {
  // fetch_sub returns the old count, so old minus 1 is the new one; at 0 the item leaves removed_
  // and is freed.
  if (item->holds.fetch_sub(1) - 1 > 0) return;
  removed_.Erase(item->Id());
  ReturnRecord(item);
}

bool PlaylistStorage::RemoveRun(uint32_t index, uint32_t n) {
  // Written as n > Count - index so index + n cannot overflow; Count=5, index=3, n=3 gives 3 > 2
  // and fails.
  if (index > list_.Count() || n > list_.Count() - index) return false;
  if (n == 0) return true;
  PlaylistItem* before = index > 0 ? list_.At(index - 1) : nullptr;
  PlaylistItem* after = list_.At(index + n);
  // Ids of the items just outside the run, 0 at an end; every item in the run records the same
  // pair.
  const uint32_t prevId = before ? before->Id() : 0;
  const uint32_t nextId = after ? after->Id() : 0;
  TArray<PlaylistItem*> run;
  // Reserved before the list changes, so an allocation failure returns false with nothing removed.
  if (!run.Reserve(n)) return false;
  for (uint32_t i = 0; i < n; ++i)
    run.Append(list_.At(index + i));
  list_.Remove(index, n);
  for (PlaylistItem* item : run)
    Leave(item, prevId, nextId);
  return true;
}

void PlaylistStorage::RemoveAll() {
  TArray<PlaylistItem*> all;
  list_.Snapshot(&all);
  list_.Clear();
  live_.Clear();
  urls_.Clear();
  tokens_.clear();
  for (PlaylistItem* item : all) {
    // RemoveUrl is not called here because urls_ is already empty, so the links are reset by hand.
    item->urlPrev = item->urlNext = nullptr;
    Unlist(item, 0, 0);
  }
}

int32_t PlaylistStorage::HoldItems(const uint32_t* ids, uint32_t n) {
  if (n > 0 && !ids) return kErrMissingArg;
  // Every id is checked before any hold is added, so an unknown id leaves all counts as they were.
  for (uint32_t i = 0; i < n; ++i) {
    if (!Find(ids[i])) return codes_(PlaylistError::kIdNotFound);
  }
  for (uint32_t i = 0; i < n; ++i)
    Find(ids[i])->holds.fetch_add(1);
  return kOk;
}

int32_t PlaylistStorage::ReleaseItems(const uint32_t* ids, uint32_t n) {
  if (n > 0 && !ids) return kErrMissingArg;
  // A release may only give back holds that callers took: the list's own hold is not theirs,
  // and a repeated id must not free a record twice.
  std::unordered_map<PlaylistItem*, int32_t> wanted;
  for (uint32_t i = 0; i < n; ++i) {
    PlaylistItem* item = Find(ids[i]);
    if (!item) return codes_(PlaylistError::kIdNotFound);
    // Groups repeated ids by record, so ids [5, 5] ask for two holds on one item.
    ++wanted[item];
  }
  for (const auto& [item, count] : wanted) {
    // A listed item's count includes the list's hold: holds=3 on a live item gives 2 caller holds.
    const int32_t callerHolds = item->holds.load() - (item->IsRemoved() ? 0 : 1);
    if (count > callerHolds) return codes_(PlaylistError::kIdNotFound);
  }
  // Drops happen only after every check; count never exceeds holds, so a record is freed at most
  // on its last drop.
  for (const auto& [item, count] : wanted) {
    for (int32_t i = 0; i < count; ++i)
      DropHold(item);
  }
  return kOk;
}

}  // namespace vk2
