#pragma once
// Byte sources for seek tests: one that counts what is read through it, and frames repeated
// into a long stream without holding it in memory (a file of known length, or a live stream that
// never ends).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/bytes/byte_source.h"

namespace vk2::mpegtest {

// Counts the bytes read through it, sequentially and at offsets.
class CountingByteSource final : public ByteSource {
 public:
  explicit CountingByteSource(ByteSource& inner) : inner_(inner) {}
  int64_t Read(void* buffer, size_t bytes) override;
  int64_t ReadAt(int64_t offset, void* buffer, size_t bytes) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override { return inner_.Seek(offset, origin); }
  int64_t Tell() override { return inner_.Tell(); }
  int64_t Size() override { return inner_.Size(); }
  int64_t BytesRead() const { return bytesRead_; }

 private:
  ByteSource& inner_;
  int64_t bytesRead_ = 0;
};

// `block` over and over: `total` bytes with size and seeking, or without end, size or seeking.
class RepeatingByteSource final : public ByteSource {
 public:
  static constexpr int64_t kEndless = -1;
  RepeatingByteSource(std::vector<uint8_t> block, int64_t total);
  int64_t Read(void* buffer, size_t bytes) override;
  int64_t ReadAt(int64_t offset, void* buffer, size_t bytes) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Tell() override { return position_; }
  int64_t Size() override { return total_; }

 private:
  int64_t Copy(int64_t from, void* buffer, size_t bytes) const;
  std::vector<uint8_t> block_;
  int64_t total_;
  int64_t position_ = 0;
};

// The audio frames of an MPEG file (its Xing frame and tags left out), each frame's start
// within them, and the bytes of the first `count` frames.
struct AudioFrames {
  std::vector<uint8_t> bytes;
  std::vector<size_t> starts;
  std::vector<uint8_t> First(size_t count) const;
};
AudioFrames SplitAudioFrames(const std::vector<uint8_t>& file);

// Bytes the process has allocated and not freed, as the allocator counts them.
size_t HeapInUse();

}  // namespace vk2::mpegtest
