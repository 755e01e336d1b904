#include "platform/audio/dsound/ds_buffer.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"

namespace vk2 {

namespace {
constexpr size_t kPumpChunkBytes = 64 * 1024;
// The sink holds a part of what the buffer has: enough to ride out a late drain pass on a busy
// machine, and enough that the drain and the sound server's requests come a few times a second
// rather than every few milliseconds (each costs the process a wake-up). Stop, pause and seeks
// act on the sink at once; volume changes are heard after what it holds, at most this long. The
// first sound is not held back by it: the sink starts playing on its first frame.
constexpr uint32_t kMinSinkMillis = 20;
constexpr uint32_t kMaxSinkMillis = 250;
// How often the drain thread looks in on a sink that asks for its data itself.
constexpr uint32_t kAskedWatchMillis = 1000;
}  // namespace

int32_t DsBuffer::Create(const DsBufferDesc& desc, std::unique_ptr<PcmSink> sink,
                         const DsBufferOptions& options, std::unique_ptr<DsBuffer>& out,
                         std::string* sinkError) {
  out.reset();
  if (!sink) return kDsErrInvalidParam;
  PcmFormat pcm;
  if (!WaveFormatToPcm(desc.format, pcm)) return kDsErrBadFormat;
  if (desc.bufferBytes < kDsBufferMinBytes || desc.bufferBytes > kDsBufferMaxBytes ||
      desc.bufferBytes < pcm.BlockAlign()) {
    return kDsErrInvalidParam;
  }
  std::unique_ptr<DsBuffer> buffer(new DsBuffer(desc, std::move(sink), options));
  {
    std::lock_guard lock(buffer->mutex_);
    const int32_t r = buffer->OpenSinkLocked();
    if (r < 0) {
      if (sinkError) *sinkError = buffer->sink_->LastError();
      return r;
    }
  }
  if (options.startThread) {
    DsBuffer* b = buffer.get();
    if (!b->drainThread_.Start([b] {
          SetCurrentThreadName("vk2 ds drain");
          b->DrainLoop();
        })) {
      return kDsErrOutOfMemory;
    }
    // The device's own thread plays the part of a sound card's transfers: it must not wait
    // behind the rest of the machine, or the stream runs dry. Real time is left alone: a real-time
    // thread spinning on a lock a preempted thread holds would stall the very stream it feeds.
    b->drainThread_.TrySetPriority(ThreadPriority::kHighest);
    if (options.threadPriority != ThreadPriority::kNormal) {
      b->drainThread_.SetPriority(options.threadPriority);
    }
  }
  out = std::move(buffer);
  return kDsOk;
}

DsBuffer::DsBuffer(const DsBufferDesc& desc, std::unique_ptr<PcmSink> sink,
                   const DsBufferOptions& options)
    : options_(options), sink_(std::move(sink)), format_(desc.format), flags_(desc.flags) {
  WaveFormatToPcm(format_, pcm_);
  // Whole frames only, so the drain always hands the sink aligned data.
  data_.resize(desc.bufferBytes / pcm_.BlockAlign() * pcm_.BlockAlign());
  FillSilence(pcm_, data_.data(), data_.size());
}

DsBuffer::~DsBuffer() {
  // From here on the sink's thread calls nothing here.
  sink_->SetRoomListener(nullptr);
  {
    std::lock_guard lock(mutex_);
    stopThread_ = true;
  }
  wake_.Set();
  if (drainThread_.IsStarted()) drainThread_.Join();
  sink_->Close();
}

int32_t DsBuffer::OpenSinkLocked() {
  const uint64_t bufferMillis = uint64_t{data_.size()} * 1000 / pcm_.BytesPerSecond();
  sinkMillis_ = options_.sinkMillis ? options_.sinkMillis
                                    : static_cast<uint32_t>(std::clamp<uint64_t>(
                                          bufferMillis / 4, kMinSinkMillis, kMaxSinkMillis));
  // Only the drain thread's buffer is fed on the sink's requests; one pumped by its owner is
  // fed when the owner says.
  sinkAsks_ = options_.startThread && sink_->SetRoomListener([this] { OnSinkAsks(); });
  if (!sink_->Open(options_.deviceId, pcm_, sinkMillis_)) {
    // A sound server that cannot be reached is no answer about the format.
    return sink_->RefusedFormat() ? kDsErrBadFormat : kDsErrNoDriver;
  }
  // A buffer is created stopped.
  if (!playing_ && !sink_->Pause(true)) {
    sink_->Close();
    return kDsErrNoDriver;
  }
  return kDsOk;
}

uint32_t DsBuffer::QueuedInSinkLocked() {
  if (!sink_->IsOpen()) return 0;
  const uint64_t written = sink_->FramesWritten();
  const uint64_t played = sink_->FramesPlayed();
  const uint64_t bytes = (written - std::min(written, played)) * pcm_.BlockAlign();
  return static_cast<uint32_t>(std::min<uint64_t>(bytes, data_.size()));
}

int32_t DsBuffer::Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1,
                       void** part2, uint32_t* bytes2, uint32_t flags) {
  if (!part1 || !bytes1) return kDsErrInvalidParam;
  std::lock_guard lock(mutex_);
  if (lost_) return kDsErrBufferLost;
  const auto size = static_cast<uint32_t>(data_.size());
  if (flags & kDsLockEntireBuffer) {
    offset = 0;
    bytes = size;
  } else if (flags & kDsLockFromWriteCursor) {
    offset = writeCursor_;
  }
  if (bytes == 0 || bytes > size || offset >= size) return kDsErrInvalidParam;
  const uint32_t first = std::min(bytes, size - offset);
  const uint32_t second = bytes - first;
  if (second != 0 && (!part2 || !bytes2)) return kDsErrInvalidParam;
  LockedRegion region{offset, bytes, std::vector<uint8_t>(bytes)};
  std::memcpy(region.copy.data(), data_.data() + offset, first);
  if (second) std::memcpy(region.copy.data() + first, data_.data(), second);
  locks_.push_back(std::move(region));
  std::vector<uint8_t>& copy = locks_.back().copy;
  *part1 = copy.data();
  *bytes1 = first;
  if (part2) *part2 = second ? copy.data() + first : nullptr;
  if (bytes2) *bytes2 = second;
  return kDsOk;
}

int32_t DsBuffer::Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(locks_.begin(), locks_.end(),
                         [&](const LockedRegion& r) { return r.copy.data() == part1; });
  if (!part1 || it == locks_.end()) return kDsErrInvalidParam;
  const auto size = static_cast<uint32_t>(data_.size());
  const uint32_t first = std::min(it->bytes, size - it->offset);
  const uint32_t second = it->bytes - first;
  if (bytes1 > first || bytes2 > second || (bytes2 != 0 && part2 != it->copy.data() + first)) {
    return kDsErrInvalidParam;
  }
  std::memcpy(data_.data() + it->offset, it->copy.data(), bytes1);
  if (bytes2) std::memcpy(data_.data(), it->copy.data() + first, bytes2);
  locks_.erase(it);
  return kDsOk;
}

int32_t DsBuffer::Play(uint32_t reserved1, uint32_t /*priority*/, uint32_t flags) {
  if (reserved1 != 0) return kDsErrInvalidParam;
  std::lock_guard lock(mutex_);
  if (lost_) return kDsErrBufferLost;
  looping_ = (flags & kDsPlayLooping) != 0;
  endReached_ = false;
  if (!playing_) {
    if (!sink_->Pause(false)) {
      lost_ = true;
      return kDsErrBufferLost;
    }
    playing_ = true;
  }
  wake_.Set();
  return kDsOk;
}

int32_t DsBuffer::Stop() {
  std::lock_guard lock(mutex_);
  if (!playing_) return kDsOk;
  playing_ = false;
  endReached_ = false;
  if (!sink_->Pause(true)) {
    lost_ = true;
    return kDsErrBufferLost;
  }
  return kDsOk;
}

int32_t DsBuffer::GetStatus(uint32_t* status) {
  if (!status) return kDsErrInvalidParam;
  std::lock_guard lock(mutex_);
  *status = (playing_ ? kDsStatusPlaying : 0) | (playing_ && looping_ ? kDsStatusLooping : 0) |
            (lost_ ? kDsStatusBufferLost : 0);
  return kDsOk;
}

int32_t DsBuffer::GetCurrentPosition(uint32_t* playCursor, uint32_t* writeCursor) {
  std::lock_guard lock(mutex_);
  const auto size = static_cast<uint32_t>(data_.size());
  const uint32_t queued = QueuedInSinkLocked();
  if (playCursor) *playCursor = (writeCursor_ + size - queued) % size;
  if (writeCursor) *writeCursor = writeCursor_;
  return kDsOk;
}

int32_t DsBuffer::SetCurrentPosition(uint32_t offset) {
  std::lock_guard lock(mutex_);
  if (offset >= data_.size()) return kDsErrInvalidParam;
  if (lost_) return kDsErrBufferLost;
  sink_->Flush();
  writeCursor_ = offset / pcm_.BlockAlign() * pcm_.BlockAlign();
  endReached_ = false;
  if (playing_) {
    refillHeld_ = true;
    refillAtMs_ = SystemClock().NowMs() + RefillStepMillisLocked();
  }
  return kDsOk;
}

int32_t DsBuffer::SetFormat(const WaveFormat& format) {
  PcmFormat pcm;
  if (!WaveFormatToPcm(format, pcm)) return kDsErrBadFormat;
  std::lock_guard lock(mutex_);
  if (!locks_.empty()) return kDsErrInvalidCall;
  const size_t size = data_.size() / pcm.BlockAlign() * pcm.BlockAlign();
  if (size < kDsBufferMinBytes || size == 0) return kDsErrInvalidParam;
  const PcmFormat oldPcm = pcm_;
  sink_->Close();
  pcm_ = pcm;
  if (OpenSinkLocked() < 0) {
    // Keep the buffer usable in its old format.
    pcm_ = oldPcm;
    lost_ = OpenSinkLocked() < 0;
    return kDsErrBadFormat;
  }
  format_ = format;
  data_.resize(size);
  FillSilence(pcm_, data_.data(), data_.size());
  writeCursor_ = 0;
  dataMarked_ = false;
  ranOut_ = false;
  endReached_ = false;
  lost_ = false;
  UpdateGainsLocked();
  wake_.Set();
  return kDsOk;
}

int32_t DsBuffer::GetFormat(WaveFormat* format) {
  if (!format) return kDsErrInvalidParam;
  std::lock_guard lock(mutex_);
  *format = format_;
  return kDsOk;
}

void DsBuffer::UpdateGainsLocked() {
  const float volume = CentibelsToGain(volume_);
  gains_.left = volume * (pan_ > 0 ? CentibelsToGain(-pan_) : 1.0f);
  gains_.right = volume * (pan_ < 0 ? CentibelsToGain(pan_) : 1.0f);
  gains_.others = volume;
}

int32_t DsBuffer::SetVolume(int32_t centibels) {
  if (centibels < kDsVolumeMin || centibels > kDsVolumeMax) return kDsErrInvalidParam;
  std::lock_guard lock(mutex_);
  volume_ = centibels;
  UpdateGainsLocked();
  return kDsOk;
}

int32_t DsBuffer::GetVolume(int32_t* centibels) {
  if (!centibels) return kDsErrInvalidParam;
  std::lock_guard lock(mutex_);
  *centibels = volume_;
  return kDsOk;
}

int32_t DsBuffer::SetPan(int32_t pan) {
  if (pan < kDsPanLeft || pan > kDsPanRight) return kDsErrInvalidParam;
  std::lock_guard lock(mutex_);
  pan_ = pan;
  UpdateGainsLocked();
  return kDsOk;
}

int32_t DsBuffer::GetPan(int32_t* pan) {
  if (!pan) return kDsErrInvalidParam;
  std::lock_guard lock(mutex_);
  *pan = pan_;
  return kDsOk;
}

int32_t DsBuffer::Restore() {
  std::lock_guard lock(mutex_);
  if (!lost_) return kDsOk;
  sink_->Close();
  playing_ = false;
  const int32_t r = OpenSinkLocked();
  if (r < 0) return r;
  lost_ = false;
  return kDsOk;
}

int32_t DsBuffer::SetDataEnd(uint32_t end) {
  std::lock_guard lock(mutex_);
  if (end >= data_.size()) return kDsErrInvalidParam;
  dataMarked_ = true;
  dataEnd_ = end;
  ranOut_ = false;
  return kDsOk;
}

bool DsBuffer::RanOutOfData() {
  std::lock_guard lock(mutex_);
  return dataMarked_ && ranOut_;
}

size_t DsBuffer::DataAheadLocked() const {
  if (!dataMarked_) return data_.size();
  if (ranOut_) return 0;
  const size_t size = data_.size();
  const size_t ahead = (dataEnd_ + size - writeCursor_) % size;
  return ahead / pcm_.BlockAlign() * pcm_.BlockAlign();
}

std::string DsBuffer::LostReason() {
  std::lock_guard lock(mutex_);
  return lost_ ? sink_->LastError() : std::string();
}

bool DsBuffer::SetThreadPriority(ThreadPriority priority) {
  return drainThread_.IsStarted() && drainThread_.SetPriority(priority);
}

uint32_t DsBuffer::Size() {
  std::lock_guard lock(mutex_);
  return static_cast<uint32_t>(data_.size());
}

size_t DsBuffer::Pump() {
  std::lock_guard lock(mutex_);
  return PumpLocked();
}

void DsBuffer::OnSinkAsks() {
  std::unique_lock lock(mutex_, std::try_to_lock);
  // Whoever holds the lock may be waiting for the sink's own lock, which this thread holds.
  if (!lock.owns_lock()) {
    wake_.Set();
    return;
  }
  // Stopping a one-shot play waits on the sink, and a held refill is timed: both are the drain
  // thread's.
  if (stopThread_ || !playing_ || lost_ || endReached_ || refillHeld_) return;
  PumpLocked();
  // A loss seen here stops the buffer; the drain thread has nothing more to do for it.
}

size_t DsBuffer::PumpLocked() {
  if (!playing_ || lost_) return 0;
  if (endReached_) {
    // A one-shot play stops once the sink has played its last byte.
    if (QueuedInSinkLocked() == 0) {
      playing_ = false;
      endReached_ = false;
      sink_->Pause(true);
    }
    return 0;
  }
  if (sink_->HasFailed()) {
    lost_ = true;
    playing_ = false;
    return 0;
  }
  const size_t align = pcm_.BlockAlign();
  size_t room = sink_->WritableBytes();
  size_t moved = 0;
  while (room >= align) {
    size_t piece = std::min({room, data_.size() - writeCursor_, kPumpChunkBytes});
    // The sink wants more than was written: what lies past the mark is older sound, and the
    // sink gets silence in its place (a sink left to run dry would stop the cursors).
    const size_t ahead = DataAheadLocked();
    if (ahead == 0) ranOut_ = true;
    if (!ranOut_) piece = std::min(piece, ahead);
    piece = piece / align * align;
    if (piece == 0) break;
    scratch_.resize(piece);
    if (ranOut_) {
      FillSilence(pcm_, scratch_.data(), piece);
    } else {
      ApplyPcmGain(pcm_, gains_, data_.data() + writeCursor_, scratch_.data(), piece);
    }
    const int64_t n = sink_->Write(scratch_.data(), piece);
    if (n < 0) {
      lost_ = true;
      playing_ = false;
      break;
    }
    if (n == 0) break;
    writeCursor_ += static_cast<uint32_t>(n);
    moved += static_cast<size_t>(n);
    room -= static_cast<size_t>(n);
    if (writeCursor_ >= data_.size()) {
      writeCursor_ = 0;
      if (!looping_) {
        endReached_ = true;
        break;
      }
    }
  }
  return moved;
}

bool DsBuffer::SinkHoldsHalfLocked() {
  const uint64_t half = pcm_.BytesPerSecond() * sinkMillis_ / 2000;
  return QueuedInSinkLocked() >= half;
}

uint32_t DsBuffer::RefillStepMillisLocked() const {
  return std::max<uint32_t>(2, sinkMillis_ / 4);
}

uint32_t DsBuffer::NextPumpMillisLocked() {
  if (refillHeld_) {
    const uint64_t now = SystemClock().NowMs();
    return static_cast<uint32_t>(refillAtMs_ > now ? refillAtMs_ - now : 0);
  }
  // A sink that asks for its data is fed on its requests, which come as it plays; the thread
  // only looks in now and then.
  if (sinkAsks_ && !endReached_) return kAskedWatchMillis;
  // The next pass comes when the sink has played down to half of its latency: its data goes in
  // fewer, larger writes than at a fixed period, and half the latency is still queued when it
  // is topped up. A sink that holds less (starting, after an underrun, playing out the end) is
  // looked at a few times per latency, and so is one that plays by a clock of its own (a
  // capture), whose time this thread's sleep does not follow.
  const uint32_t step = RefillStepMillisLocked();
  const uint64_t rate = pcm_.BytesPerSecond();
  if (rate == 0 || &sink_->PlaybackClock() != &SystemClock()) return step;
  const uint64_t queuedMs = uint64_t{QueuedInSinkLocked()} * 1000 / rate;
  const uint64_t half = sinkMillis_ / 2;
  return queuedMs >= half + step ? static_cast<uint32_t>(queuedMs - half) : step;
}

void DsBuffer::DrainLoop() {
  for (;;) {
    uint32_t waitMs = kInfinite;
    {
      std::lock_guard lock(mutex_);
      if (stopThread_) break;
      // Stopped or lost, there is nothing to move: sleep until Play (or the end) wakes it.
      if (playing_ && !lost_) waitMs = NextPumpMillisLocked();
    }
    // Real time, as the sink plays.
    const bool woken = wake_.Wait(waitMs, SystemClock());
    std::lock_guard lock(mutex_);
    if (stopThread_) break;
    if (refillHeld_) {
      // Woken before the held refill is due (a request, a state change): not yet.
      if (SystemClock().NowMs() < refillAtMs_) continue;
      refillHeld_ = false;
    } else if (!woken && sinkAsks_ && !endReached_ && SinkHoldsHalfLocked()) {
      // A look-in on a sink its requests keep fed: a write now would be a few frames, and
      // would wake the sink's thread for them.
      continue;
    }
    PumpLocked();
  }
}

}  // namespace vk2
