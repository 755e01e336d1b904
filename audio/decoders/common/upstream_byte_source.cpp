/*
 * Turns an upstream output's packets into a byte stream. Read copies from the packet it holds and
 * pulls the next one with GetPacket as each is used up, while position, size, seeking and reads at
 * an offset go to the MStreamReader found behind the upstream's owner. Each call that can block
 * runs inside WhileWaiting, so the wait host can let go of locks for its duration. A read failure
 * stays in failure_ until Attach, Reset or a successful Seek clears it.
 */
#include "audio/decoders/common/upstream_byte_source.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "component/module/error_entry.h"
#include "component/module/media_error_table.h"
#include "component/object/query.h"
#include "interfaces/ids.h"

namespace vk2 {

void UpstreamByteSource::Attach(AudioModuleOutput* upstream, MErrorRegistry* registry) {
  upstream_ = upstream;
  registry_ = registry;
  // Only a new upstream forgets the full packet size; Reset and Seek keep it.
  fullPacket_ = 0;
  Reset();
}

void UpstreamByteSource::Reset() {
  packet_ = nullptr;
  offset_ = 0;
  failure_ = 0;
  end_ = false;
}

int64_t UpstreamByteSource::Read(void* buffer, size_t bytes) {
  // A kept failure is answered at once, without asking a stalled upstream again.
  if (failure_ < 0) return failure_;
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < bytes && !end_) {
    if (!packet_) {
      if (!upstream_) break;
      AudioPacket* raw = nullptr;
      const int32_t r = WhileWaiting([&] { return upstream_->GetPacket(&raw); });
      // Adopt takes over the reference GetPacket handed out, so the packet is released when p or
      // packet_ lets go.
      RefPtr<AudioPacket> p = RefPtr<AudioPacket>::Adopt(raw);
      if (r < 0 || !p) {
        // A success without a packet, or the end-of-data code, means the end. With a registry, the
        // code is matched by its table entry; otherwise it is compared with
        // MediaError(kMsEndOfData).
        const bool ended =
            r >= 0 || (registry_ ? IsErrorEntry(registry_, r, kMsEndOfData, kMediaSystemTable)
                                 : r == MediaError(kMsEndOfData));
        if (ended) {
          end_ = true;
          break;
        }
        failure_ = r;
        // Bytes already copied are returned now, and the kept failure surfaces on the next call.
        return done > 0 ? static_cast<int64_t>(done) : r;
      }
      packet_ = std::move(p);
      offset_ = 0;
      streamId_ = packet_->streamId;
    }
    // The min keeps left at 0 if offset_ ever passes byteCount.
    const uint32_t left = packet_->byteCount - std::min(offset_, packet_->byteCount);
    const size_t n = std::min<size_t>(left, bytes - done);
    if (n > 0) std::memcpy(out + done, packet_->data + offset_, n);
    done += n;
    offset_ += static_cast<uint32_t>(n);
    if (offset_ >= packet_->byteCount) {
      // For example, after 4096-byte packets a 1000-byte one counts as short, and the read returns
      // what it has gathered so far.
      const bool shortOne = packet_->byteCount < fullPacket_;
      fullPacket_ = std::max(fullPacket_, packet_->byteCount);
      if (packet_->flags & kPacketLast) end_ = true;
      packet_ = nullptr;
      // A packet shorter than the reader's full ones holds all the source had: what is here goes
      // now, not after bytes that may be long in coming (a stream that fell silent).
      if (shortOne && !end_ && done > 0) break;
    }
  }
  return static_cast<int64_t>(done);
}

RefPtr<MStreamReader> UpstreamStreamReader(AudioModuleOutput* upstream) {
  if (!upstream) return nullptr;
  RefPtr<MAudioModule> owner;
  if (upstream->GetOwner(owner.Put()) < 0 || !owner) return nullptr;
  return Query<MStreamReader>(owner, kIID_MStreamReader);
}

bool UpstreamByteSource::IsSeekable() {
  RefPtr<MStreamReader> reader = Reader();
  return reader && reader->IsSeekable();
}

int64_t UpstreamByteSource::Size() {
  RefPtr<MStreamReader> reader = Reader();
  int64_t total = -1;
  if (!reader || reader->GetSize(&total, nullptr) < 0 || total < 0) return kUnknownSize;
  return total;
}

int64_t UpstreamByteSource::Tell() {
  RefPtr<MStreamReader> reader = Reader();
  int64_t position = 0;
  if (!reader || reader->GetPosition(&position) < 0) return -1;
  // The reader is past the packet held; its unread rest comes first.
  if (packet_) position -= packet_->byteCount - std::min(offset_, packet_->byteCount);
  return position;
}

int64_t UpstreamByteSource::ReadAt(int64_t offset, void* buffer, size_t bytes) {
  RefPtr<MStreamReader> reader = Reader();
  if (!reader || offset < 0) return -1;
  const uint32_t ask =
      static_cast<uint32_t>(std::min<size_t>(bytes, std::numeric_limits<uint32_t>::max()));
  uint32_t count = 0;
  if (WhileWaiting([&] { return reader->ReadAt(offset, buffer, ask, &count); }) < 0) return -1;
  return count;
}

int64_t UpstreamByteSource::Seek(int64_t offset, SeekOrigin origin) {
  RefPtr<MStreamReader> reader = Reader();
  if (!reader || !reader->IsSeekable()) return -1;
  const int64_t position = origin == SeekOrigin::kCurrent ? Tell() : 0;
  // Asked only to learn whether the source seeks: nothing moves.
  if (origin == SeekOrigin::kCurrent && offset == 0) return position;
  const int64_t target =
      SeekTarget(offset, origin, position, origin == SeekOrigin::kEnd ? Size() : 0);
  if (target < 0 || reader->SetPosition(target) < 0) return -1;
  // A successful move clears what Reset clears; streamId_ and fullPacket_ are kept.
  packet_ = nullptr;
  offset_ = 0;
  failure_ = 0;
  end_ = false;
  return target;
}

}  // namespace vk2
