#include "gui/bridge/playlist_refill.h"

#include <algorithm>
#include <utility>
#include <vector>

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

}  // namespace

int32_t RefillPlaylist(MPlaylist* playlist, ItemInfoArray records, const std::atomic<bool>* stop) {
  if (!playlist) return kErrMissingArg;
  if (!AllHaveUrls(records)) return kErrBadData;
  AsNewItems(&records);
  std::vector<TArray<uint32_t>> added;  // batch by batch
  auto undo = [&](int32_t r) {
    for (const TArray<uint32_t>& batch : added) {
      // A batch that is partly gone (the list was replaced meanwhile) goes item by item.
      if (batch.IsEmpty() || playlist->RemoveItems(batch.Data(), batch.Count()) >= 0) continue;
      for (uint32_t id : batch)
        playlist->RemoveItems(&id, 1);
    }
    return r;
  };
  uint32_t after = kPlaylistTop;
  BatchPacer pacer;
  for (uint32_t done = 0; done < records.Count();) {
    if (stop && stop->load()) return undo(kErrCancelled);
    const uint32_t n = std::min(kRefillBatch, records.Count() - done);
    TArray<uint32_t> ids;
    pacer.BatchStarts();
    int32_t r = playlist->AddItems(records.Data() + done, n, after, &ids);
    if (r < 0 && after != kPlaylistTop) {
      // The last item added is gone: the rest go to the top, as the list stands now.
      ids.Clear();
      r = playlist->AddItems(records.Data() + done, n, kPlaylistTop, &ids);
    }
    const bool whole = r >= 0 && ids.Count() == n;
    if (whole) after = ids[n - 1];
    added.push_back(std::move(ids));
    if (!whole) return undo(r < 0 ? r : kErrFailed);
    done += n;
    // The window's reads of one frame fit in before the next batch.
    if (done < records.Count()) pacer.PauseAfterBatch();
  }
  // A stop that came during the last batch: what went in may have gone in after the list was
  // replaced.
  if (stop && stop->load()) return undo(kErrCancelled);
  return static_cast<int32_t>(records.Count());
}

}  // namespace vk2::gui
