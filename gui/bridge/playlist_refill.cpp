#include "gui/bridge/playlist_refill.h"

#include <algorithm>
#include <utility>

#include "foundation/util/result.h"
#include "gui/main/batch_pacer.h"

namespace vk2::gui {
namespace {

bool AllHaveUrls(const ItemInfoArray& records) {
  for (const ItemInfo& record : records) {
    if (!record.Has(kUrlPresent) || record.url.IsEmpty()) return false;
  }
  return true;
}

// Records as new items: ids are the playlist's to give.
void AsNewItems(ItemInfoArray* records) {
  for (ItemInfo& record : *records) {
    record.Clear(kIdPresent);
    record.id = 0;
  }
}

// The playlist's items with their records, then none: one hold of the lock.
int32_t TakeItems(MPlaylist* playlist, ItemInfoArray* old) {
  uint32_t token = 0;
  if (playlist->Lock(&token) < 0) return kErrFailed;
  uint32_t revision = 0;
  int32_t r = playlist->GetCurrentItems(old, &revision);
  if (r >= 0 && !old->IsEmpty()) r = playlist->GetItemsInfo(old->Data(), old->Count());
  if (r >= 0) r = playlist->RemoveAll();
  playlist->Unlock(token);
  return r;
}

}  // namespace

int32_t RefillPlaylist(MPlaylist* playlist, ItemInfoArray records) {
  if (!playlist) return kErrMissingArg;
  if (!AllHaveUrls(records)) return kErrBadData;
  AsNewItems(&records);
  ItemInfoArray old;
  if (const int32_t r = TakeItems(playlist, &old); r < 0) return r;
  TArray<uint32_t> added;
  uint32_t after = kPlaylistTop;
  BatchPacer pacer;
  for (uint32_t done = 0; done < records.Count();) {
    const uint32_t n = std::min(kRefillBatch, records.Count() - done);
    TArray<uint32_t> ids;
    pacer.BatchStarts();
    int32_t r = playlist->AddItems(records.Data() + done, n, after, &ids);
    if (r < 0 && after != kPlaylistTop) {
      ids.Clear();
      r = playlist->AddItems(records.Data() + done, n, kPlaylistBottom, &ids);
    }
    if (r < 0 || ids.Count() != n) {
      if (!added.IsEmpty()) playlist->RemoveItems(added.Data(), added.Count());
      AsNewItems(&old);
      if (!old.IsEmpty()) playlist->AddItems(old.Data(), old.Count(), kPlaylistTop, nullptr);
      return r < 0 ? r : kErrFailed;
    }
    for (uint32_t id : ids)
      added.Append(id);
    after = ids[n - 1];
    done += n;
    // The window's reads of one frame fit in before the next batch.
    if (done < records.Count()) pacer.PauseAfterBatch();
  }
  return static_cast<int32_t>(records.Count());
}

}  // namespace vk2::gui
