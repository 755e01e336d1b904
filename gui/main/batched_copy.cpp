/*
 * Reads the whole source under its lock, drops the ids, empties the target unless appending, then
 * adds the records in batches with a BatchPacer pause between them.
 */
#include "gui/main/batched_copy.h"

#include <algorithm>

#include "foundation/util/result.h"

namespace vk2::gui {
namespace {

// The ids and their info are read under one hold, so both come from one moment; the lock is
// released even when a read fails.
int32_t ReadWhole(MPlaylist* source, TArray<ItemInfo>* records) {
  uint32_t token = 0;
  int32_t r = source->Lock(&token);
  if (r < 0) return r;
  r = source->GetCurrentItems(records, nullptr);
  if (r >= 0 && !records->IsEmpty()) r = source->GetItemsInfo(records->Data(), records->Count());
  source->Unlock(token);
  return r;
}

}  // namespace

int32_t CopyInBatches(MPlaylist* source, MPlaylist* target, bool append, uint32_t batch) {
  if (!source || !target) return kErrMissingArg;
  // Appending a list to itself goes through CopyFrom; replacing a list with itself changes
  // nothing.
  if (source == target) return append ? target->CopyFrom(source, 1) : kOk;
  TArray<ItemInfo> records;
  int32_t r = ReadWhole(source, &records);
  if (r < 0) return r;
  // The copies are new items of the target: they take new ids.
  for (ItemInfo& record : records) {
    record.Clear(kIdPresent);
    record.id = 0;
    record.extra = false;
  }
  if (!append) {
    r = target->RemoveAll();
    if (r < 0) return r;
  }
  // A batch of 0 would never advance `done`, so it becomes 1.
  batch = std::max(batch, 1u);
  const uint32_t count = records.Count();
  BatchPacer pacer;
  for (uint32_t done = 0; done < count;) {
    const uint32_t n = std::min(batch, count - done);
    pacer.BatchStarts();
    r = target->AddItems(records.Data() + done, n, kPlaylistBottom, nullptr);
    if (r < 0) return r;
    done += n;
    // No pause after the last batch: 10000 items go as 4096, 4096 and 1808, with two pauses.
    if (done < count) pacer.PauseAfterBatch();
  }
  return static_cast<int32_t>(count);
}

}  // namespace vk2::gui
