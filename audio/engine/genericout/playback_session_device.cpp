// The playback session's work with the device: fetching, writing, flushing, the heard time and
// playing out the end of the stream.
#include <algorithm>
#include <cstring>

#include "audio/engine/genericout/playback_session.h"
#include "component/module/media_error_table.h"
#include "foundation/util/result.h"
#include "interfaces/audio/chain_types.h"
#include "platform/clock.h"

namespace vk2 {

void PlaybackSession::Publish() {
  ScopedLock lock(shared_.Lock());
  shared_.view = view_;
  shared_.view.heard = heard_.Position();
}

double PlaybackSession::CurrentStreamTime() {
  const uint32_t free = deviceOpen_ ? DeviceFree() : 0;
  const int64_t heard = static_cast<int64_t>(free) + static_cast<int64_t>(view_.total) -
                        static_cast<int64_t>(view_.bufferSize);
  return heard_.TimeAt(heard, view_.bytesPerSecond);
}

bool PlaybackSession::Fetch(Events& events) {
  AudioModuleOutput* upstream = nullptr;
  {
    ScopedLock lock(shared_.Lock());
    upstream = shared_.upstream;
  }
  AudioPacket* raw = nullptr;
  const int32_t r =
      upstream ? Lent([&] { return upstream->GetPacket(&raw); }) : MediaError(kMsNotInChain);
  RefPtr<AudioPacket> packet = RefPtr<AudioPacket>::Adopt(raw);
  if (r < 0 || !packet) {
    StopFromThread(kEventUpstreamFailed, r < 0 ? r : kErrFailed, events);
    return false;
  }
  heard_.Append(packet.Get(), view_.total);
  packet_ = std::move(packet);
  offset_ = 0;
  AudioFormat* format = packet_->format;
  if (format && device_->FormatDiffers(format)) {
    StopKeepingCued();
    if (!device_->ChangeFormat(format)) {
      StopFromThread(kEventFormatRefused, 0, events);
      return false;
    }
    view_.bufferSize = device_->BufferSize();
    view_.bytesPerSecond = device_->BytesPerSecond();
    Publish();
    Collect(events, kEventFormatChanged);
  }
  return true;
}

void PlaybackSession::Flush(Events& events) {
  flushPending_ = false;
  // Drop what was queued before the seek: packets up to the first one that starts a stream or
  // follows a discontinuity.
  packet_ = nullptr;
  AudioModuleOutput* upstream = nullptr;
  {
    ScopedLock lock(shared_.Lock());
    upstream = shared_.upstream;
  }
  while (upstream && !stopRequested_) {
    AudioPacket* raw = nullptr;
    const int32_t r = Lent([&] { return upstream->GetPacket(&raw); });
    RefPtr<AudioPacket> packet = RefPtr<AudioPacket>::Adopt(raw);
    if (r < 0 || !packet) break;
    if (packet->flags & (kPacketFirst | kPacketDiscontinuity)) {
      packet_ = std::move(packet);
      offset_ = 0;
      break;
    }
    // A stream position the decoder has not reached yet: a moment before asking again, and a
    // stop meanwhile is heeded.
    Lent([&] { shared_.Wake().Wait(1); });
  }
  heard_.Reset(flushTime_, view_.total);
  view_.finished = false;
  if (packet_) heard_.Append(packet_.Get(), view_.total);
  Publish();
  Collect(events, kEventFlushed);
  StopKeepingCued();
  device_->Flush();
  // Only a playing device restarts at the next write; a paused one stays paused.
  restartPending_ = playing_;
  // The seek is answered once the new position's first bytes are in the device: a play that
  // followed at once would otherwise start a device that holds nothing yet.
  flushAwaitingWrite_ = packet_ != nullptr;
  if (!flushAwaitingWrite_) AnswerSeeks();
}

bool PlaybackSession::SeekLanded() const {
  const bool packetDone = !packet_ || offset_ >= packet_->byteCount;
  // A playing device goes on from the first bytes written.
  if (playing_) return progressed_ || packetDone;
  // A device that waits to play is filled as it was before the seek (or up to the end of the
  // stream): a play that follows at once would otherwise start a device that holds a single
  // packet, and one that plays from its own buffer would run into silence.
  if (packetDone) return packet_ && (packet_->flags & kPacketLast);
  // The device took nothing of a packet it has: it is as full as it gets.
  return !progressed_;
}

int32_t PlaybackSession::DeviceLost() {
  int32_t code = 0;
  if (device_->GetInteger(kOutputDeviceLost, &code) < 0) return 0;
  return code < 0 ? code : 0;
}

uint32_t PlaybackSession::DeviceFree() {
  return tail_ ? tail_->LeaderFree() : device_->FreeSpace();
}

void PlaybackSession::RestartIfPending() {
  if (!restartPending_) return;
  device_->Play();
  restartPending_ = false;
  playing_ = true;
}

bool PlaybackSession::Write(uint32_t free) {
  if (replayOffset_ < replay_.size()) return WriteReplay(free);
  if (!packet_ || offset_ >= packet_->byteCount) return true;
  const uint32_t frame =
      std::max<uint32_t>(packet_->format ? BytesPerFrame(*packet_->format) : 1, 1);
  if (free <= WriteThreshold(view_.bufferSize) || free <= frame) return true;
  const uint32_t remaining = packet_->byteCount - offset_;
  // One frame of the device buffer always stays free; writes are whole frames (a packet that
  // ends in a partial frame gives its tail as it is).
  uint32_t count = std::min(remaining, free - frame);
  if (count < remaining) count = WholeFrameBytes(count, frame);
  if (count == 0) return true;
  const bool taken = device_->Write(packet_->data + offset_, count);
  Remember(packet_->data + offset_, count);
  if (keepingCued_ && !playing_) KeepCued(packet_->data + offset_, count);
  RestartIfPending();
  offset_ += count;
  progressed_ = true;
  written_ = count;
  view_.total += count;
  if (adopted_) adopted_->SetFollowerWritten(view_.total);
  // At once: the time properties count the device's room against the bytes written.
  Publish();
  return taken;
}

void PlaybackSession::AdvanceHeard(uint32_t free, Events& events) {
  // What had been heard when the room was measured, before this pass wrote.
  const int64_t before = static_cast<int64_t>(view_.total) - written_;
  const int64_t heard =
      before - (static_cast<int64_t>(view_.bufferSize) - static_cast<int64_t>(free));
  const bool idChanged = heard_.Advance(heard);
  heardBytes_ = heard;
  nextIdChange_ = heard_.NextIdChangeAt();
  Publish();
  if (idChanged) Collect(events, kEventStreamIdChanged);
}

bool PlaybackSession::ReportStreamEnded(Events& events) {
  {
    ScopedLock lock(shared_.Lock());
    shared_.state = kChainStopped;
    endedItself_.store(true, std::memory_order_release);
  }
  FireRemainingNotifications();
  Collect(events, kEventStreamEnded);
  return true;
}

bool PlaybackSession::FinishStream(Events& events) {
  view_.finished = true;
  Publish();
  Collect(events, kEventDraining);
  Fire(events);
  // A stream that ends before it is heard has nothing to write behind another's end.
  if (offer_) std::exchange(offer_, nullptr)->Withdraw();
  StopKeepingCued();
  // What is in the device buffer is played out before the endpoint stops. A stream that ended
  // while the device was not playing (cued, paused) waits to be played: stopping here would
  // lose the audio still in the buffer. A pause or a suspension during the drain cuts it short.
  for (;;) {
    for (;;) {
      ServeCommands();
      // Suspended while the end waits to be played out: parked here as anywhere else.
      ParkWhileSuspended();
      if (stopRequested_) return true;
      if (flushPending_) return false;
      RestartIfPending();
      if (playing_) break;
      // Play, stop, seek and suspension are all commands, which set the wake event.
      Lent([&] { shared_.Wake().Wait(kInfinite); });
    }
    drainCut_ = false;
    ServeCommands();
    // The next item writes on behind this end when it can; otherwise the end is played out.
    if (!stopRequested_ && !flushPending_ && playing_ && HandOver(events)) return true;
    // A fade (a crossfade's end) reaches the level it aims at as the end is heard; the drain
    // below would hold the level it stands at.
    RampThroughTheEnd();
    // A pause, suspension, seek or stop served on the way into the drain cuts it short before
    // it starts; one served during it wakes it.
    bool drained = false;
    const bool completed =
        LentIf([&] { return !stopRequested_ && !flushPending_ && playing_ && !drainCut_; },
               [&] { drained = device_->Drain(&shared_.DrainWake()); });
    if (completed) {
      // The end was never heard: the sound output went away while it played out.
      if (!drained) {
        if (const int32_t lost = DeviceLost(); lost < 0) {
          StopFromThread(kEventUpstreamFailed, lost, events);
          return true;
        }
      }
    }
    ServeCommands();
    if (stopRequested_) return true;
    if (flushPending_) return false;
    if (completed && playing_ && !drainCut_) break;
  }
  return ReportStreamEnded(events);
}

void PlaybackSession::RampThroughTheEnd() {
  const uint32_t bytesPerSecond = view_.bytesPerSecond;
  if (!ramp_.active || bytesPerSecond == 0) return;
  const uint32_t bufferSize = view_.bufferSize;
  auto queued = [&] { return bufferSize - std::min(DeviceFree(), bufferSize); };
  auto millisFor = [bytesPerSecond](uint64_t bytes) { return bytes * 1000 / bytesPerSecond; };
  const uint64_t margin = uint64_t{bytesPerSecond} * kRampEndMarginMs / 1000;
  Clock* deviceClock = device_->PlaybackClock();
  Clock& clock = deviceClock ? *deviceClock : CurrentClock();
  uint64_t lastLeft = queued();
  uint64_t movedAt = clock.NowMs();
  for (;;) {
    ServeCommands();
    // A pause, suspension, seek or stop: the drain's own handling takes over.
    if (stopRequested_ || flushPending_ || suspendRequested_ || !playing_ || drainCut_) return;
    RampStep();
    if (!ramp_.active) return;
    const uint64_t left = queued();
    const uint64_t now = clock.NowMs();
    if (left <= margin) return;
    if (left < lastLeft) {
      lastLeft = left;
      movedAt = now;
    } else if (now - movedAt >= kIdleWaitMs) {
      // A device may keep back a part-filled block until it is drained: what it holds stops
      // playing down, and the drain takes over.
      return;
    }
    const uint64_t ms = std::min<uint64_t>(kRampStepMs, millisFor(left - margin));
    Lent([&] { shared_.Wake().Wait(static_cast<uint32_t>(std::max<uint64_t>(ms, 1)), clock); });
  }
}

void PlaybackSession::Remember(const uint8_t* data, uint32_t count) {
  // The device's buffer changed size (another format, another device): the ring starts afresh.
  if (recent_.size() != view_.bufferSize) {
    recent_.assign(view_.bufferSize, 0);
    recentEnd_ = 0;
    recentCount_ = 0;
  }
  const size_t size = recent_.size();
  if (size == 0) return;
  // Only the last `size` bytes of a larger write can be kept.
  if (count > size) {
    data += count - size;
    count = static_cast<uint32_t>(size);
  }
  const size_t first = std::min<size_t>(count, size - recentEnd_);
  std::memcpy(recent_.data() + recentEnd_, data, first);
  std::memcpy(recent_.data(), data + first, count - first);
  recentEnd_ = (recentEnd_ + count) % size;
  recentCount_ = std::min(recentCount_ + count, size);
}

bool PlaybackSession::Recent(uint32_t count, std::vector<uint8_t>* out) const {
  if (count > recentCount_) return false;
  const size_t size = recent_.size();
  out->resize(count);
  if (count == 0) return true;
  const size_t start = (recentEnd_ + size - count) % size;
  const size_t first = std::min<size_t>(count, size - start);
  std::memcpy(out->data(), recent_.data() + start, first);
  std::memcpy(out->data() + first, recent_.data(), count - first);
  return true;
}

}  // namespace vk2
