// Normal switching's hand-over between two endpoints' playback sessions (see output_handover.h):
// the leader offers its playing device with the end of its stream queued, the follower takes it
// and writes its own sound right behind that end, and the leader waits until its end is heard.
#include <algorithm>
#include <cstring>
#include <utility>

#include "audio/engine/genericout/playback_session.h"
#include "interfaces/audio/chain_types.h"
#include "platform/clock.h"
#include "platform/debug_output.h"

namespace vk2 {

void PlaybackSession::KeepCued(const uint8_t* data, uint32_t count) {
  // A device that never played holds at most its buffer: more means the bytes kept would not
  // be all it was given.
  if (cued_.size() + count > view_.bufferSize) {
    StopKeepingCued();
    return;
  }
  cued_.insert(cued_.end(), data, data + count);
}

void PlaybackSession::StopKeepingCued() {
  keepingCued_ = false;
  cued_ = {};
}

bool PlaybackSession::CanAdopt(const HandoverTail& tail) {
  MOutputDevice* device = tail.Device();
  // Everything the own device was given is kept, so it can be written again elsewhere; and the
  // leader's device plays the same format.
  if (!keepingCued_ || playing_ || restartPending_ || stopRequested_ || flushPending_ ||
      view_.finished || !device || cued_.size() != view_.total) {
    return false;
  }
  if (device->FormatDiffers(setup_.format.Get())) return false;
  if (device->BufferSize() != tail.BufferSize() || device->BytesPerSecond() == 0) return false;
  // Enough of the leader's end is still queued that the first write lands before it is heard.
  return tail.LeaderQueued() > AdoptAboveBytes(tail.BufferSize(), device->BytesPerSecond());
}

void PlaybackSession::Adopt() {
  std::shared_ptr<HandoverTail> tail = std::exchange(offer_, nullptr);
  if (!CanAdopt(*tail) || !tail->Take()) {
    tail->Withdraw();
    DebugOutput("PlaybackThread->OutputDeclined\n");
    return;
  }
  DebugOutput("PlaybackThread->OutputTaken\n");
  // From here on the leader's device is this session's: its own is closed once the first bytes
  // are in the new one.
  ownDevice_ = std::exchange(device_, RefPtr<MOutputDevice>(tail->Device()));
  adopted_ = tail;
  noPollDelay_ = device_->NoPollDelay();
  view_.bufferSize = device_->BufferSize();
  view_.bytesPerSecond = device_->BytesPerSecond();
  // The heard-time map counts from the first byte given to the own device, which is the first
  // byte written again now: the bytes heard stay below 0 until the leader's end is heard.
  view_.total = 0;
  replay_ = std::move(cued_);
  replayOffset_ = 0;
  StopKeepingCued();
  // The device plays on: this stream is heard as soon as the leader's end is.
  playing_ = true;
  SetDeviceVolume();
  device_->SetBalance(setup_.balance);
  {
    ScopedLock lock(shared_.Lock());
    shared_.device = device_;
  }
  Publish();
}

bool PlaybackSession::WriteReplay(uint32_t free) {
  const uint32_t frame = std::max<uint32_t>(setup_.format ? BytesPerFrame(*setup_.format) : 1, 1);
  if (free <= WriteThreshold(view_.bufferSize) || free <= frame) return true;
  const size_t remaining = replay_.size() - replayOffset_;
  uint32_t count = static_cast<uint32_t>(std::min<size_t>(remaining, free - frame));
  if (count < remaining) count = WholeFrameBytes(count, frame);
  if (count == 0) return true;
  const bool taken = device_->Write(replay_.data() + replayOffset_, count);
  Remember(replay_.data() + replayOffset_, count);
  replayOffset_ += count;
  progressed_ = true;
  written_ = count;
  view_.total += count;
  adopted_->SetFollowerWritten(view_.total);
  Publish();
  if (replayOffset_ >= replay_.size()) replay_ = {};
  // The first bytes are in: the own device, never played, goes.
  if (ownDevice_) std::exchange(ownDevice_, nullptr)->Close();
  return taken;
}

bool PlaybackSession::HandOver(Events& events) {
  uint32_t token = 0;
  {
    ScopedLock lock(shared_.Lock());
    token = shared_.handoverToken;
  }
  // Only the end of a playing stream is handed over; one played out of a paused or cued device
  // waits for a play as before.
  if (!playing_ || restartPending_ || view_.bufferSize == 0 || view_.bytesPerSecond == 0) {
    return false;
  }
  auto tail = std::make_shared<HandoverTail>(device_, view_.bufferSize, &shared_.Wake());
  tail_ = tail;
  {
    ScopedLock lock(shared_.Lock());
    shared_.tail = tail;
  }
  auto untaken = [&] {
    tail_ = nullptr;
    ScopedLock lock(shared_.Lock());
    shared_.tail = nullptr;
    return false;
  };
  const uint32_t offerAbove = OfferAboveBytes(view_.bufferSize, view_.bytesPerSecond);
  // A device may keep back a part-filled block until it is drained, which at a low byte rate is
  // more than the margin: the queue then never falls to it. So the end is offered no longer than
  // the queue takes to play down to the margin, a little less, so that the drain still comes
  // before the device runs dry.
  Clock& clock = CurrentClock();
  const uint64_t queuedMs =
      uint64_t{tail->LeaderQueued() - std::min(tail->LeaderQueued(), offerAbove)} * 1000 /
      view_.bytesPerSecond;
  const uint64_t offerUntil = clock.NowMs() + queuedMs - std::min<uint64_t>(queuedMs, kOfferLeadMs);
  bool offered = false;
  for (;;) {
    ServeCommands();
    // A fade goes on while the end is offered.
    if (ramp_.active) RampStep();
    const HandoverTail::State state = tail->Current();
    if (state == HandoverTail::kTaken) break;
    if (state == HandoverTail::kWithdrawn) return untaken();
    // A pause, suspension, seek or stop meanwhile: the end is played out as before.
    const bool interrupted =
        stopRequested_ || flushPending_ || suspendRequested_ || !playing_ || restartPending_;
    if (interrupted || tail->LeaderQueued() <= offerAbove || clock.NowMs() >= offerUntil) {
      if (tail->Withdraw()) {
        DebugOutput(offered ? "PlaybackThread->OutputOfferedUntaken\n"
                            : "PlaybackThread->OutputNobodyToOffer\n");
        return untaken();
      }
      break;  // taken meanwhile
    }
    if (!offered) offered = HandoverSeats::Instance().Offer(token, tail);
    Lent([&] { shared_.Wake().Wait(kHandoverPollMs); });
  }
  return PlayOutTail(events);
}

bool PlaybackSession::PlayOutTail(Events& events) {
  HandoverTail& tail = *tail_;
  const uint32_t bytesPerSecond = view_.bytesPerSecond;
  auto millisFor = [bytesPerSecond](uint64_t bytes) {
    return static_cast<uint64_t>(bytes * 1000 / bytesPerSecond);
  };
  Clock& clock = CurrentClock();
  uint64_t deadline = clock.NowMs() + millisFor(tail.LeaderQueued()) + kHandoverMarginMs;
  for (;;) {
    ServeCommands();
    ParkWhileSuspended();
    if (stopRequested_) {
      // Given back meanwhile: the device is this session's again, to drop and close.
      if (!tail.LeaveToFollower()) device_->Flush();
      return true;
    }
    if (tail.GivenBack()) return TakeBack();
    // The follower is queued behind this end already: a seek comes too late to be heard.
    if (flushPending_) {
      flushPending_ = false;
      AnswerSeeks();
    }
    written_ = 0;
    AdvanceHeard(tail.LeaderFree(), events);
    notificationDue_ = NotificationStep();
    Fire(events);
    // Read before the give-back is looked at: a follower that gave the device back is gone too.
    const bool followerGone = tail.FollowerGone();
    if (tail.GivenBack()) return TakeBack();
    const uint32_t queued = tail.LeaderQueued();
    if (queued == 0 || followerGone) break;
    if (!playing_) {
      // Paused: the end waits for the play, and so does the time limit.
      Lent([&] { shared_.Wake().Wait(kInfinite); });
      deadline = clock.NowMs() + millisFor(tail.LeaderQueued()) + kHandoverMarginMs;
      continue;
    }
    if (clock.NowMs() >= deadline) break;
    double ms = std::min<double>(static_cast<double>(millisFor(queued)), kIdleWaitMs);
    ms = std::min(ms, notificationDue_ * 1000.0);
    const auto waitMs = static_cast<uint32_t>(std::clamp(ms, 1.0, double{kIdleWaitMs}));
    Lent([&] { shared_.Wake().Wait(waitMs); });
  }
  // The follower gave the device back just as this end was heard: what it wrote still goes.
  if (!tail.LeaveToFollower()) return TakeBack();
  return ReportStreamEnded(events);
}

bool PlaybackSession::TakeBack() {
  const uint32_t queued = tail_->LeaderQueued();
  std::vector<uint8_t> end;
  // Without the end kept (the buffer changed size since it was written), the follower's sound
  // stays behind it rather than the end being lost.
  if (Recent(queued, &end)) {
    device_->Flush();
    if (!end.empty()) device_->Write(end.data(), static_cast<uint32_t>(end.size()));
    if (playing_) playing_ = device_->Play();
  }
  tail_ = nullptr;
  {
    ScopedLock lock(shared_.Lock());
    shared_.tail = nullptr;
  }
  Publish();
  DebugOutput("PlaybackThread->OutputGivenBack\n");
  return false;
}

}  // namespace vk2
