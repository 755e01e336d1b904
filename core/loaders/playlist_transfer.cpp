#include "core/loaders/playlist_transfer.h"

#include <algorithm>
#include <utility>

#include "core/loaders/playlist_lock.h"
#include "foundation/util/result.h"

namespace vk2 {
namespace {

// Records as new items: ids are the playlist's to give.
void AsNewItems(ItemInfoArray* records) {
  for (ItemInfo& record : *records) {
    record.Clear(kIdPresent);
    record.id = 0;
  }
}

bool AllHaveUrls(const ItemInfoArray& records) {
  for (const ItemInfo& record : records) {
    if (!record.Has(kUrlPresent) || record.url.IsEmpty()) return false;
  }
  return true;
}

// Records copied under one hold of the list while it is snapshot.
constexpr uint32_t kSnapshotPiece = 4096;

}  // namespace

int32_t SnapshotPlaylist(MPlaylist* playlist, ItemInfoArray* records) {
  if (!playlist || !records) return kErrMissingArg;
  uint32_t revision = 0;
  {
    PlaylistLock lock(playlist);
    records->Clear();
    int32_t r = playlist->GetCurrentItems(records, &revision);
    if (r < 0) return r;
    if (records->Count() <= kSnapshotPiece) {
      r = records->IsEmpty() ? kOk : playlist->GetItemsInfo(records->Data(), records->Count());
      return r < 0 ? r : kOk;
    }
  }
  // A large list's records are copied a piece at a time, each under a hold of its own, so that
  // those who read the list meanwhile (a window drawing it, a load adding to it) wait for one
  // piece, not for the whole copy. The ids and their order come from one state of the list; an
  // item's record is its latest.
  for (uint32_t done = 0; done < records->Count(); done += kSnapshotPiece) {
    const uint32_t n = std::min(kSnapshotPiece, records->Count() - done);
    PlaylistLock lock(playlist);
    if (playlist->GetItemsInfo(records->Data() + done, n) < 0) {
      // An item went away before its piece was read: the copy is made again, whole, under one
      // hold, rather than save a list that never was.
      records->Clear();
      int32_t r = playlist->GetCurrentItems(records, &revision);
      if (r >= 0 && !records->IsEmpty())
        r = playlist->GetItemsInfo(records->Data(), records->Count());
      return r < 0 ? r : kOk;
    }
  }
  return kOk;
}

int32_t ReplacePlaylistItems(MPlaylist* playlist, ItemInfoArray records) {
  if (!playlist) return kErrMissingArg;
  if (!AllHaveUrls(records)) return kErrBadData;
  AsNewItems(&records);
  PlaylistLock lock(playlist);
  ItemInfoArray old;
  int32_t r = SnapshotPlaylist(playlist, &old);
  if (r < 0) return r;
  r = playlist->RemoveAll();
  if (r < 0) return r;
  if (records.IsEmpty()) return 0;
  r = playlist->AddItems(records.Data(), records.Count(), kPlaylistTop, nullptr);
  if (r < 0) {
    AsNewItems(&old);
    if (!old.IsEmpty()) playlist->AddItems(old.Data(), old.Count(), kPlaylistTop, nullptr);
    return r;
  }
  return static_cast<int32_t>(records.Count());
}

int32_t AppendToPlaylist(MPlaylist* playlist, ItemInfoArray records, TArray<uint32_t>* ids) {
  if (!playlist) return kErrMissingArg;
  if (records.IsEmpty()) return 0;
  AsNewItems(&records);
  for (uint32_t done = 0; done < records.Count();) {
    const uint32_t n = std::min(kAppendBatch, records.Count() - done);
    TArray<uint32_t> added;
    const int32_t r = playlist->AddItems(records.Data() + done, n, kPlaylistBottom, &added);
    if (r < 0) return r;
    if (ids) {
      for (uint32_t id : added)
        ids->Append(id);
    }
    done += n;
  }
  return static_cast<int32_t>(records.Count());
}

}  // namespace vk2
