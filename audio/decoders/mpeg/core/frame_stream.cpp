#include "audio/decoders/mpeg/core/frame_stream.h"

#include <cstring>

namespace vk2 {

namespace {
constexpr size_t kFramePadding = 8;  // the bit reader loads eight bytes at a time
}  // namespace

MpegFrameStream::MpegFrameStream(ByteSource& source) : LookaheadStream(source) {
  frame_.assign(kFramePadding, 0);
}

int64_t MpegFrameStream::Seek(int64_t offset, SeekOrigin origin) {
  const int64_t reached = LookaheadStream::Seek(offset, origin);
  // Seek(0, kCurrent) only asks whether the source seeks.
  if (reached >= 0 && !(origin == SeekOrigin::kCurrent && offset == 0)) ++moves_;
  return reached;
}

bool MpegFrameStream::LoadFrame(size_t n) {
  if (frame_.size() < n + kFramePadding) frame_.resize(n + kFramePadding);
  const int64_t read = Read(frame_.data(), n);
  const size_t got = read > 0 ? static_cast<size_t>(read) : 0;
  std::memset(frame_.data() + got, 0, kFramePadding + (n - got));
  frameLength_ = got;
  return got == n;
}

}  // namespace vk2
