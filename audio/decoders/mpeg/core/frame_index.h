#pragma once
// Where frames start, for exact seeks back into what has been read: the start of every Nth frame
// of the run of frames read in order from the first. Bounded: when it is full, every other entry
// goes and N doubles, so a file of any length costs at most kMaxEntries positions, and a seek
// reads on over fewer than N frames from the entry before its target.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vk2 {

class MpegFrameIndex {
 public:
  static constexpr size_t kMaxEntries = 4096;
  static constexpr int64_t kFirstStride = 16;

  // Only a seekable source of known length keeps an index; a stream keeps none.
  void Enable() { enabled_ = true; }
  bool Enabled() const { return enabled_; }

  // Frame `frame` starts at `position`. Taken only when it is the next frame of the run known
  // from the first; anything else (a frame after a jump) leaves the index as it is. True when
  // taken.
  bool Note(int64_t frame, int64_t position);
  // Takes back the frame noted last (it was not a frame after all).
  void DropLast();

  // Frames 0 to KnownFrames() - 1 have known starts.
  int64_t KnownFrames() const { return known_; }
  // The frame at or before `frame` nearest to it whose start is known: its number and start.
  // False when nothing is known.
  bool Nearest(int64_t frame, int64_t* found, int64_t* position) const;
  int64_t Stride() const { return stride_; }
  size_t Entries() const { return starts_.size(); }

 private:
  std::vector<int64_t> starts_;  // the start of frame k * stride_ at k
  int64_t stride_ = kFirstStride;
  int64_t known_ = 0;
  int64_t lastStart_ = -1;      // the start of frame known_ - 1
  int64_t previousStart_ = -1;  // the start of frame known_ - 2, -1 when not at hand
  bool enabled_ = false;
};

}  // namespace vk2
