#include "audio/decoders/mpeg/core/frame_index.h"

namespace vk2 {

bool MpegFrameIndex::Note(int64_t frame, int64_t position) {
  if (!enabled_ || frame != known_ || position < 0) return false;
  if (frame % stride_ == 0) {
    if (starts_.size() == kMaxEntries) {
      // Full: keep the entries of even k, a stride twice as long.
      size_t kept = 0;
      for (size_t k = 0; k < starts_.size(); k += 2)
        starts_[kept++] = starts_[k];
      starts_.resize(kept);
      stride_ *= 2;
    }
    if (frame % stride_ == 0) starts_.push_back(position);
  }
  previousStart_ = lastStart_;
  lastStart_ = position;
  ++known_;
  return true;
}

void MpegFrameIndex::DropLast() {
  if (known_ == 0) return;
  --known_;
  if (known_ % stride_ == 0 && static_cast<int64_t>(starts_.size()) > known_ / stride_)
    starts_.pop_back();
  lastStart_ = previousStart_;
  previousStart_ = -1;
  if (known_ > 0 && lastStart_ < 0) {
    // The frame before was not at hand: the run ends at the last entry.
    known_ = (static_cast<int64_t>(starts_.size()) - 1) * stride_ + 1;
    lastStart_ = starts_.empty() ? -1 : starts_.back();
    if (starts_.empty()) known_ = 0;
  }
}

bool MpegFrameIndex::Nearest(int64_t frame, int64_t* found, int64_t* position) const {
  if (known_ == 0 || frame < 0) return false;
  if (frame >= known_ - 1) {
    *found = known_ - 1;
    *position = lastStart_;
    return true;
  }
  const int64_t k = frame / stride_;
  *found = k * stride_;
  *position = starts_[static_cast<size_t>(k)];
  return true;
}

}  // namespace vk2
