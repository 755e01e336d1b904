/*
 * Keeps recent audio per chain key: each node stores incoming bytes in a ring addressed by stream
 * byte position, plus a list of packets that says which spans are valid and in what format. Append
 * writes into the ring and drops the oldest packets past the count and byte caps, and Trim drops
 * packets before a position the tap passes in. Fetch and Read find packets by position and reduce
 * one channel at a time to int8 through Convert. Every public method takes lock_ and then the
 * node's lock, and only SetFormat creates a node, so Append, Fetch and Read do nothing for a key
 * until SetFormat has been called for it.
 */
#include "visual/audio_history.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "visual/spectrum.h"

namespace vk2 {

RefPtr<VisualAudioHistory> VisualAudioHistory::Make() {
  // With nothrow new, a failed allocation gives an empty RefPtr instead of throwing.
  return RefPtr<VisualAudioHistory>(new (std::nothrow) VisualAudioHistory());
}

// Binary search on start. With starts 0, 400, 800, position 400 gives 1 and 401 gives 2; a
// position past the last start gives packets.size().
size_t VisualAudioHistory::Node::FirstAtOrAfter(int64_t position) const {
  auto it = std::lower_bound(packets.begin(), packets.end(), position,
                             [](const Packet& p, int64_t pos) { return p.start < pos; });
  return static_cast<size_t>(it - packets.begin());
}

// The candidate is the last packet starting at or before `position`, and it counts only if
// `position` is inside its byte span. With packets at 0 (100 four-byte frames) and 1000, position
// 399 gives 0 and 400 gives size().
size_t VisualAudioHistory::Node::Holding(int64_t position) const {
  auto it = std::upper_bound(packets.begin(), packets.end(), position,
                             [](int64_t pos, const Packet& p) { return pos < p.start; });
  if (it == packets.begin()) return packets.size();
  const size_t i = static_cast<size_t>(it - packets.begin()) - 1;
  const Packet& p = packets[i];
  return position < p.start + int64_t{p.frames} * p.format.BytesPerFrame() ? i : packets.size();
}

// `frames` is reduced before the erase so that it keeps matching the listed packets; `keep` must
// not exceed packets.size().
void VisualAudioHistory::Node::DropBefore(size_t keep) {
  for (size_t i = 0; i < keep; ++i)
    frames -= packets[i].frames;
  packets.erase(packets.begin(), packets.begin() + static_cast<std::ptrdiff_t>(keep));
}

// `need` is the span from the oldest listed byte to `total`, plus the new bytes. The ring only
// ever grows: 0 becomes 64 KiB, then 128 KiB, and so on, doubling up to kMaxBytesKept, or to
// `need` if that is larger.
bool VisualAudioHistory::Node::Reserve(size_t count) {
  const int64_t oldest = packets.empty() ? total : packets.front().start;
  const auto need = static_cast<size_t>(total - oldest) + count;
  if (need <= ringSize) return true;
  // Doubling keeps regrowth rare; once the tap trims, the ring stops growing.
  constexpr size_t kSmallest = size_t{64} << 10;
  const size_t size = std::max({need, kSmallest, std::min(ringSize * 2, size_t{kMaxBytesKept})});
  std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[size]);
  if (!grown) return false;
  const auto kept = static_cast<size_t>(total - oldest);
  std::unique_ptr<uint8_t[]> old = std::move(ring);
  const size_t oldSize = ringSize;
  ring = std::move(grown);
  ringSize = size;
  // Bytes are placed again by position modulo the new size. With an old size of 64 KiB and the
  // oldest byte at 100 KiB, the first piece read is from offset 36 KiB, and it runs at most 28 KiB
  // before the old ring wraps.
  if (kept > 0) {
    // Read the old ring through its own size, write through the new one.
    for (size_t done = 0; done < kept;) {
      const auto at = static_cast<size_t>((oldest + static_cast<int64_t>(done)) %
                                          static_cast<int64_t>(oldSize));
      const size_t n = std::min(kept - done, oldSize - at);
      CopyIn(oldest + static_cast<int64_t>(done), old.get() + at, n);
      done += n;
    }
  }
  return true;
}

// `count` must not exceed ringSize. With ringSize 1000, position 2900 and count 200, 100 bytes go
// to 900..999 and 100 go to 0..99; when nothing wraps, the second memcpy copies 0 bytes.
void VisualAudioHistory::Node::CopyIn(int64_t position, const uint8_t* bytes, size_t count) {
  const auto at = static_cast<size_t>(position % static_cast<int64_t>(ringSize));
  const size_t first = std::min(count, ringSize - at);
  std::memcpy(ring.get() + at, bytes, first);
  std::memcpy(ring.get(), bytes + first, count - first);
}

void VisualAudioHistory::Node::CopyOut(int64_t position, size_t count, uint8_t* out) const {
  const auto at = static_cast<size_t>(position % static_cast<int64_t>(ringSize));
  const size_t first = std::min(count, ringSize - at);
  std::memcpy(out, ring.get() + at, first);
  std::memcpy(out + first, ring.get(), count - first);
}

// Runs of whole frames that lie before the ring's end are converted in one call. With 6-byte
// frames and a 65536-byte ring, a frame starting at 65532 has only 4 bytes before the end, so
// `straight` is 0 and that one sample is gathered through `scratch`.
void VisualAudioHistory::Node::Convert(const Packet& p, uint32_t channel, uint32_t first,
                                       uint32_t count, int8_t* out) {
  const HistoryFormat& f = p.format;
  // A mono packet under a later stereo format repeats its channel, as mono does.
  if (channel >= f.StoredChannels()) channel = 0;
  const size_t frameBytes = f.BytesPerFrame();
  const size_t width = f.BytesPerSample();
  int64_t position = p.start + static_cast<int64_t>(first * frameBytes);
  while (count > 0) {
    const auto at = static_cast<size_t>(position % static_cast<int64_t>(ringSize));
    const size_t straight = (ringSize - at) / frameBytes;  // whole frames before the ring's end
    uint32_t n = 1;
    if (straight > 0) {
      n = static_cast<uint32_t>(std::min<size_t>(count, straight));
      ChannelToInt8(ring.get() + at, n, f, channel, out);
    } else {
      // The one frame lying across the ring's end: its sample copied out straight.
      const int64_t sample = position + static_cast<int64_t>(channel * width);
      // Growing `scratch` can throw bad_alloc; if it does, that sample becomes 0 and the loop
      // continues.
      try {
        scratch.resize(width);
        CopyOut(sample, width, scratch.data());
        *out = SampleToInt8(scratch.data(), f);
      } catch (const std::bad_alloc&) {
        *out = 0;
      }
    }
    out += n;
    count -= n;
    position += static_cast<int64_t>(n * frameBytes);
  }
}

VisualAudioHistory::Node* VisualAudioHistory::Find(uint32_t key) {
  auto it = nodes_.find(key);
  return it == nodes_.end() ? nullptr : it->second.get();
}

// Linear scan for the smallest lastUse. SetFormat passes the node it has just made, which still
// has lastUse 0, so that node is never the one dropped.
void VisualAudioHistory::DropLeastRecent(const Node* keep) {
  auto oldest = nodes_.end();
  for (auto it = nodes_.begin(); it != nodes_.end(); ++it) {
    if (it->second.get() == keep) continue;
    if (oldest == nodes_.end() || it->second->lastUse < oldest->second->lastUse) oldest = it;
  }
  // A reader holds the store's lock as long as it uses a node: none can hold this one now.
  if (oldest != nodes_.end()) nodes_.erase(oldest);
}

// A format change applies only to packets appended from now on; packets already listed keep their
// own format.
void VisualAudioHistory::SetFormat(uint32_t key, uint32_t channels, uint32_t rate, uint32_t bits,
                                   bool isFloat) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  Node* node = Find(key);
  if (!node) {
    auto made = std::make_unique<Node>();
    made->key = key;
    node = made.get();
    nodes_.emplace(key, std::move(made));
    if (nodes_.size() > kMaxChains) DropLeastRecent(node);
  }
  std::lock_guard<std::recursive_mutex> nodeGuard(node->lock);
  node->lastUse = ++tick_;
  node->format = HistoryFormat{channels, rate, bits, isFloat};
}

// Null output pointers are skipped, so a caller can ask for only some fields.
bool VisualAudioHistory::GetFormat(uint32_t key, uint32_t* channels, uint32_t* rate, uint32_t* bits,
                                   bool* isFloat) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  Node* node = Find(key);
  if (!node) return false;
  std::lock_guard<std::recursive_mutex> nodeGuard(node->lock);
  if (channels) *channels = node->format.channels;
  if (rate) *rate = node->format.rate;
  if (bits) *bits = node->format.bits;
  if (isFloat) *isFloat = node->format.isFloat;
  return true;
}

// The whole of `count` is copied and counted, even when it is not a multiple of the frame size;
// only the whole frames are listed in the packet.
void VisualAudioHistory::Append(uint32_t key, const uint8_t* bytes, uint32_t count) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  Node* node = Find(key);
  if (!node || !bytes) return;
  std::lock_guard<std::recursive_mutex> nodeGuard(node->lock);
  node->lastUse = ++tick_;
  const HistoryFormat& format = node->format;
  if (!format.Usable()) return;
  const uint32_t frames = count / format.BytesPerFrame();
  const int64_t start = node->total;
  // Positions follow the incoming bytes even when a packet cannot be kept.
  if (frames == 0) {
    node->total += count;
    return;
  }
  // A tap that cannot trim (its chain's counts unreadable or stuck) still keeps no more than
  // this; the newest packet always stays.
  const uint64_t limit = uint64_t{format.rate} * kMaxSecondsKept;
  const int64_t end = start + count;
  size_t drop = 0;
  uint64_t kept = node->frames + frames;
  // The new packet is not yet in the list, so it always survives. At 44100 Hz the frame limit is
  // 1,323,000 frames; any older packet whose start lies more than kMaxBytesKept before `end` also
  // goes.
  while (drop < node->packets.size() &&
         (kept > limit || end - node->packets[drop].start > int64_t{kMaxBytesKept})) {
    kept -= node->packets[drop].frames;
    ++drop;
  }
  if (drop > 0) node->DropBefore(drop);
  // Reserve is called after the drop, so the trimmed list determines how much ring is needed.
  if (!node->Reserve(count)) {
    // No memory for the ring to grow: what it held is given up, and this packet is a hole.
    node->DropBefore(node->packets.size());
    node->total = end;
    return;
  }
  node->CopyIn(start, bytes, count);
  node->total = end;
  try {
    node->packets.push_back(Packet{start, frames, format});
  } catch (const std::bad_alloc&) {
    // The packet stays unlisted; the history just has a hole.
    return;
  }
  node->frames += frames;
}

// The packet that holds `position` but starts before it is also dropped, because FirstAtOrAfter
// counts only starts.
void VisualAudioHistory::Trim(uint32_t key, int64_t position) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  Node* node = Find(key);
  if (!node || position <= 0) return;
  std::lock_guard<std::recursive_mutex> nodeGuard(node->lock);
  if (node->packets.empty()) return;
  node->DropBefore(node->FirstAtOrAfter(position));
}

bool VisualAudioHistory::Range(uint32_t key, int64_t* oldest, int64_t* newest) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  Node* node = Find(key);
  if (!node) return false;
  std::lock_guard<std::recursive_mutex> nodeGuard(node->lock);
  // Positions mean something only while packets are stored.
  if (node->packets.empty()) return false;
  if (oldest) *oldest = node->packets.front().start;
  // `newest` is the start of the last packet, not the end of its bytes.
  if (newest) *newest = node->packets.back().start;
  return true;
}

// The window covers kVisualWaveformSamples frames that begin that many frames before `position`.
// It returns 0 when the window does not start after `after`, which means nothing new has arrived,
// or when no stored packet holds the window's start.
int32_t VisualAudioHistory::Fetch(uint32_t key, int64_t after, int64_t position, uint32_t flags,
                                  VisualAudioRecord* record) {
  if (!record) return 0;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  Node* node = Find(key);
  if (!node) return 0;
  std::lock_guard<std::recursive_mutex> nodeGuard(node->lock);
  const HistoryFormat& format = node->format;
  if (!format.Usable() || node->packets.empty()) return 0;
  position = std::max<int64_t>(position, 0);
  after = std::max<int64_t>(after, 0);
  const size_t found = node->FirstAtOrAfter(position);
  if (found == node->packets.size()) return 0;
  const int64_t frameBytes = format.BytesPerFrame();
  const int64_t windowStart = position - int64_t{kVisualWaveformSamples} * frameBytes;
  if (windowStart <= after) return 0;
  const size_t first = node->Holding(windowStart);
  if (first >= found) return 0;

  std::memset(record, 0, sizeof *record);
  // With a window start of 176400, 4-byte frames and a rate of 44100, this gives 176400 × 1000 /
  // 176400 = 1000 ms.
  record->timeMs = windowStart * 1000 / (frameBytes * int64_t{format.rate});
  const bool stereo = format.StoredChannels() == 2;
  uint32_t offset = node->packets[first].FrameAt(windowStart);
  uint32_t written = 0;
  // Whole groups of four frames per packet; the frames before the heard packet that this
  // leaves out stay zero.
  for (size_t i = first; i < found && written < kVisualWaveformSamples; ++i) {
    const Packet& p = node->packets[i];
    // The length is rounded down to a multiple of four, so 1023 frames left becomes 1020. If fewer
    // than four remain, the loop ends and the rest of the waveform stays zero from the memset.
    uint32_t n = std::min(p.frames - offset, kVisualWaveformSamples - written) & ~3u;
    if (n == 0) break;
    node->Convert(p, 0, offset, n, record->waveform[0] + written);
    if (stereo) {
      node->Convert(p, 1, offset, n, record->waveform[1] + written);
    } else {
      std::memcpy(record->waveform[1] + written, record->waveform[0] + written, n);
    }
    written += n;
    offset = 0;
  }
  // The spectrum is computed from the int8 waveform that was just written, only when the caller
  // asks for it; mono copies channel 0's bins into channel 1.
  if (flags & kVisualWantsSpectrum) {
    ComputeSpectrum(record->waveform[0], record->spectrum[0]);
    if (stereo) {
      ComputeSpectrum(record->waveform[1], record->spectrum[1]);
    } else {
      std::memcpy(record->spectrum[1], record->spectrum[0], kVisualSpectrumBins);
    }
  }
  return 1;
}

int32_t VisualAudioHistory::Read(uint32_t key, uint32_t channel, int64_t position, uint32_t count,
                                 int8_t* destination) {
  if (!destination) return kHistoryNoDestination;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  Node* node = Find(key);
  if (!node) return kHistoryUnknownChain;
  std::lock_guard<std::recursive_mutex> nodeGuard(node->lock);
  const HistoryFormat& format = node->format;
  // The channel is checked against the node's current format, and Convert then falls back to
  // channel 0 for any older mono packet.
  if (channel >= format.StoredChannels()) return kHistoryNoSuchChannel;
  const size_t first = node->Holding(position);
  if (first >= node->packets.size()) return kHistoryOutsidePackets;
  uint32_t offset = node->packets[first].FrameAt(position);
  uint32_t copied = 0;
  // Packets are read one after another without checking for gaps between their positions.
  for (size_t i = first; i < node->packets.size() && copied < count; ++i) {
    const Packet& p = node->packets[i];
    const uint32_t n = std::min(p.frames - offset, count - copied);
    node->Convert(p, channel, offset, n, destination + copied);
    copied += n;
    offset = 0;
  }
  return copied < count ? kHistoryEndedEarly : 0;
}

// Readers hold lock_ for as long as they use a node, so the nodes destroyed here are not in use.
void VisualAudioHistory::Clear() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  nodes_.clear();
}

void VisualAudioHistory::Remove(uint32_t key) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  nodes_.erase(key);
}

}  // namespace vk2
