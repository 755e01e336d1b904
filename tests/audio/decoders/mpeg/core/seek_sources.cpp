/*
 * Implements the seek-test byte sources and helpers: a wrapper that forwards every call to its
 * inner source and tallies the bytes read, a source serving one block repeated up to a total or
 * without end, a splitter that walks a file with the frame parser and copies out each whole audio
 * frame, and a heap-usage probe. The repeating source finds each byte's place in the block by
 * modulo, so the long stream is never held in memory.
 */
#include "tests/audio/decoders/mpeg/core/seek_sources.h"

#include <malloc.h>

#include <algorithm>
#include <cstring>

#include "audio/decoders/mpeg/core/frame_parser.h"
#include "audio/decoders/mpeg/core/frame_stream.h"

// gcc names AddressSanitizer with a macro, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define VK2_SEEK_SOURCES_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VK2_SEEK_SOURCES_ASAN 1
#endif
#endif

#if defined(VK2_SEEK_SOURCES_ASAN)
// The sanitizer's allocator keeps its own count; mallinfo2 does not see its heap.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace vk2::mpegtest {

int64_t CountingByteSource::Read(void* buffer, size_t bytes) {
  const int64_t got = inner_.Read(buffer, bytes);
  // Only positive results count, so a failed read returning -1 never lowers the tally.
  if (got > 0) bytesRead_ += got;
  return got;
}

int64_t CountingByteSource::ReadAt(int64_t offset, void* buffer, size_t bytes) {
  const int64_t got = inner_.ReadAt(offset, buffer, bytes);
  if (got > 0) bytesRead_ += got;
  return got;
}

RepeatingByteSource::RepeatingByteSource(std::vector<uint8_t> block, int64_t total)
    : block_(std::move(block)), total_(total) {}

// Fills from stream offset `from`, capped at the total; with a 4-byte block, total 10, from 8 and
// 5 bytes asked, the end is 10 and 2 bytes come back, the first of the block. A start past the
// total copies nothing and returns 0.
int64_t RepeatingByteSource::Copy(int64_t from, void* buffer, size_t bytes) const {
  if (block_.empty()) return 0;
  int64_t end = from + static_cast<int64_t>(bytes);
  if (total_ != kEndless) end = std::min(end, total_);
  auto* out = static_cast<uint8_t*>(buffer);
  const auto size = static_cast<int64_t>(block_.size());
  for (int64_t at = from; at < end;) {
    const int64_t inBlock = at % size;
    const int64_t n = std::min(end - at, size - inBlock);
    std::memcpy(out, block_.data() + inBlock, static_cast<size_t>(n));
    out += n;
    at += n;
  }
  return std::max<int64_t>(0, end - from);
}

int64_t RepeatingByteSource::Read(void* buffer, size_t bytes) {
  const int64_t got = Copy(position_, buffer, bytes);
  position_ += got;
  return got;
}

int64_t RepeatingByteSource::ReadAt(int64_t offset, void* buffer, size_t bytes) {
  // A live stream has no random access; an offset equal to the total is allowed and reads 0 bytes.
  if (total_ == kEndless || offset < 0 || offset > total_) return -1;
  return Copy(offset, buffer, bytes);
}

int64_t RepeatingByteSource::Seek(int64_t offset, SeekOrigin origin) {
  if (total_ == kEndless) return -1;
  const int64_t target = SeekTarget(offset, origin, position_, total_);
  if (target < 0 || target > total_) return -1;
  position_ = target;
  return target;
}

std::vector<uint8_t> AudioFrames::First(size_t count) const {
  // A count at or beyond the frame count gives all the bytes.
  const size_t end = count < starts.size() ? starts[count] : bytes.size();
  return {bytes.begin(), bytes.begin() + static_cast<long>(end)};
}

AudioFrames SplitAudioFrames(const std::vector<uint8_t>& file) {
  MemoryByteSource source(file);
  MpegFrameStream reader(source);
  MpegFrameParser parser(reader);
  AudioFrames frames;
  while (parser.NextFrame() == 0) {
    const auto start = static_cast<size_t>(parser.HeaderPosition());
    const auto length = static_cast<size_t>(parser.Header().frameLength);
    // A frame running past the file's end stops the split, so a cut-off last frame is left out.
    if (start + length > file.size()) break;
    frames.starts.push_back(frames.bytes.size());
    frames.bytes.insert(frames.bytes.end(), file.begin() + static_cast<long>(start),
                        file.begin() + static_cast<long>(start + length));
    // Skipping the payload moves the reader on to where the next header is sought.
    reader.Skip(static_cast<uint64_t>(parser.Header().PayloadLength()));
  }
  return frames;
}

size_t HeapInUse() {
#if defined(VK2_SEEK_SOURCES_ASAN)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

}  // namespace vk2::mpegtest
