/*
 * Keeps source bytes in buffer_ between head_ and tail_. Peek fills that window, Read and Skip
 * consume from its front, Unread pushes bytes back in front of it, and Seek empties it. position_
 * follows what the consumer has taken, not the source's own offset. Once the source ends or fails,
 * Peek stops reading from it until Seek or Reset clears the end flag.
 */
#include "foundation/bytes/lookahead_stream.h"

#include <algorithm>
#include <cstring>

namespace vk2 {

namespace {
// The smallest read asked of the source, and the spare room left after growing in Unread.
constexpr size_t kChunk = 16384;
}  // namespace

LookaheadStream::LookaheadStream(ByteSource& source) : source_(source) {
  Reset();
}

void LookaheadStream::Reset() {
  head_ = tail_ = 0;
  sourceEnded_ = false;
  sourceError_ = 0;
  const int64_t start = source_.Tell();
  positionKnown_ = start >= 0;
  position_ = positionKnown_ ? start : 0;
}

bool LookaheadStream::AtEnd() {
  return Peek(1) == 0;
}

void LookaheadStream::Compact() {
  if (head_ == 0) return;
  std::memmove(buffer_.data(), buffer_.data() + head_, Available());
  tail_ -= head_;
  head_ = 0;
}

size_t LookaheadStream::Peek(size_t n) {
  while (Available() < n && !sourceEnded_) {
    // Move the live bytes to the front only when that frees real room; amortised linear.
    if (head_ > 0 && (head_ >= buffer_.size() / 2 || tail_ + kChunk > buffer_.size())) Compact();
    // A Peek(100000) with 10 bytes available asks the source for 99990 bytes; a small peek still
    // asks for a full chunk.
    const size_t want = std::max(kChunk, n - Available());
    if (buffer_.size() < tail_ + want) buffer_.resize(tail_ + want);
    const int64_t got = source_.Read(buffer_.data() + tail_, want);
    // A failing source ends the look-ahead as the end of the stream does, until a seek.
    if (got <= 0) {
      sourceEnded_ = true;
      if (got < 0) sourceError_ = got;
    } else {
      tail_ += static_cast<size_t>(got);
    }
  }
  return std::min(n, Available());
}

int64_t LookaheadStream::Read(void* buffer, size_t bytes) {
  // With nothing buffered the caller's buffer is filled directly, with no copy. A zero result here
  // does not mark the source as ended.
  if (Available() == 0 && !sourceEnded_) {
    const int64_t got = source_.Read(buffer, bytes);
    if (got > 0) position_ += got;
    if (got < 0) {
      sourceEnded_ = true;
      sourceError_ = got;
    }
    return got;
  }
  const size_t got = Peek(bytes);
  // A stored failure is reported only when nothing is buffered; otherwise the buffered bytes are
  // returned first.
  if (got == 0 && sourceError_ < 0) return sourceError_;
  if (got) std::memcpy(buffer, buffer_.data() + head_, got);
  head_ += got;
  position_ += static_cast<int64_t>(got);
  return static_cast<int64_t>(got);
}

uint64_t LookaheadStream::Skip(uint64_t n) {
  uint64_t done = 0;
  while (done < n) {
    const size_t step = static_cast<size_t>(std::min<uint64_t>(n - done, kChunk));
    const size_t got = Peek(step);
    if (got == 0) break;
    head_ += got;
    position_ += static_cast<int64_t>(got);
    done += got;
  }
  return done;
}

void LookaheadStream::Unread(const uint8_t* data, size_t n) {
  if (n == 0) return;
  // When there is too little room before head_, the buffer is reallocated with n bytes in front.
  // For example, n=4 and 10 live bytes give a size of 16398, with the live bytes at 4..13 before
  // head_ steps back to 0.
  if (head_ < n) {
    const size_t live = Available();
    std::vector<uint8_t> grown(n + live + kChunk);
    if (live) std::memcpy(grown.data() + n, buffer_.data() + head_, live);
    buffer_.swap(grown);
    head_ = n;
    tail_ = n + live;
  }
  head_ -= n;
  std::memmove(buffer_.data() + head_, data, n);
  position_ -= static_cast<int64_t>(n);
}

int64_t LookaheadStream::Seek(int64_t offset, SeekOrigin origin) {
  if (origin == SeekOrigin::kCurrent && offset == 0) {
    // Only asks whether the source seeks: nothing moves, the look-ahead stays.
    return source_.Seek(0, SeekOrigin::kCurrent) < 0 ? -1 : Tell();
  }
  // Without a known position, SeekTarget gets -1 as the current offset; a -1 target fails with
  // nothing changed.
  const int64_t target =
      SeekTarget(offset, origin, positionKnown_ ? position_ : -1, source_.Size());
  if (target < 0) return -1;
  const int64_t reached = source_.Seek(target, SeekOrigin::kBegin);
  if (reached < 0) return -1;
  head_ = tail_ = 0;
  position_ = reached;
  positionKnown_ = true;
  sourceEnded_ = false;
  sourceError_ = 0;
  return reached;
}

int64_t LookaheadStream::ReadAt(int64_t offset, void* buffer, size_t bytes) {
  return source_.ReadAt(offset, buffer, bytes);
}

// Neither the buffer nor position_ changes; a relative offset counts from the consumer's position,
// not the source's.
int64_t LookaheadStream::ReadAt(int64_t offset, SeekOrigin origin, void* buffer, size_t bytes) {
  const int64_t target =
      SeekTarget(offset, origin, positionKnown_ ? position_ : -1, source_.Size());
  if (target < 0) return -1;
  return source_.ReadAt(target, buffer, bytes);
}

}  // namespace vk2
