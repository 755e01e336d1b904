#include "gui/main/batch_forwarder.h"

#include <algorithm>
#include <vector>

#include "foundation/util/result.h"
#include "gui/main/batched_copy.h"

namespace vk2::gui {

BatchForwarder::BatchForwarder(MPlaylist* source, MPlaylist* target, bool append,
                               std::function<void()> beforeFirst, std::function<void()> afterFirst)
    : source_(source),
      target_(target),
      append_(append),
      beforeFirst_(std::move(beforeFirst)),
      afterFirst_(std::move(afterFirst)) {}

bool BatchForwarder::Start() {
  if (listening_ || !source_ || !target_ || source_.Get() == target_.Get()) return false;
  listening_ = source_->AddRemoveListener(this, 1, 1) >= 0;
  return listening_;
}

void BatchForwarder::Stop() {
  if (!listening_) return;
  listening_ = false;
  source_->AddRemoveListener(this, 0, 1);
}

int32_t BatchForwarder::OnChange(const PlaylistChangeList* changes) {
  if (!changes) return kOk;
  std::lock_guard lock(mutex_);
  for (const PlaylistChange& change : changes->records) {
    if (lost_ || failure_ < 0) return kOk;
    // The job only ever adds at the end; anything else is left to Finish to sort out.
    if (change.type != PlaylistChangeType::kItemsAdded) {
      lost_ = true;
      return kOk;
    }
    std::vector<ItemInfo> records(change.ids.Count());
    for (uint32_t i = 0; i < change.ids.Count(); ++i) {
      records[i].id = change.ids[i];
      records[i].Set(kIdPresent);
    }
    if (records.empty()) continue;
    if (const int32_t r = source_->GetItemsInfo(records.data(), change.ids.Count()); r < 0) {
      // Gone again already: Finish copies what the source holds then.
      lost_ = true;
      return kOk;
    }
    Add(records.data(), change.ids.Count());
  }
  return kOk;
}

void BatchForwarder::Add(ItemInfo* records, uint32_t count) {
  // The copies are new items of the target: they take new ids.
  for (uint32_t i = 0; i < count; ++i) {
    records[i].Clear(kIdPresent);
    records[i].id = 0;
    records[i].extra = false;
  }
  const bool first = !touched_;
  if (first) {
    if (beforeFirst_) beforeFirst_();
    touched_ = true;
    if (!append_) {
      if (const int32_t r = target_->RemoveAll(); r < 0) {
        failure_ = r;
        return;
      }
    }
  }
  // In paced additions: the window's reads of one frame fit in between two of them, however
  // fast the load's batches come.
  for (uint32_t done = 0; done < count;) {
    const uint32_t n = std::min(kPacedBatch, count - done);
    pacer_.BatchStarts();
    if (const int32_t r = target_->AddItems(records + done, n, kPlaylistBottom, nullptr); r < 0) {
      failure_ = r;
      return;
    }
    forwarded_ += n;
    done += n;
    if (first && done == n && afterFirst_) afterFirst_();
    pacer_.PauseAfterBatch();
  }
}

int32_t BatchForwarder::Finish() {
  Stop();
  std::lock_guard lock(mutex_);
  if (failure_ < 0) return failure_;
  // What the source holds past what went: the load's last batches, not yet heard.
  TArray<ItemInfo> rest;
  uint32_t token = 0;
  int32_t r = source_->Lock(&token);
  if (r < 0) return r;
  r = source_->GetCurrentItems(&rest, nullptr);
  // When the target no longer matches a part of the source, a replacing job puts it in whole.
  const bool again = lost_ && touched_ && !append_;
  const uint32_t from = again ? 0 : std::min(forwarded_, rest.Count());
  if (r >= 0 && rest.Count() > from)
    r = source_->GetItemsInfo(rest.Data() + from, rest.Count() - from);
  source_->Unlock(token);
  if (r < 0) return r;
  if (again) {
    if ((r = target_->RemoveAll()) < 0) return r;
    forwarded_ = 0;
  }
  for (uint32_t done = from; done < rest.Count() && failure_ >= 0;) {
    const uint32_t n = std::min(kCopyBatch, rest.Count() - done);
    Add(rest.Data() + done, n);
    done += n;
  }
  if (failure_ < 0) return failure_;
  return static_cast<int32_t>(forwarded_);
}

}  // namespace vk2::gui
