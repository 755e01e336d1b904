#include "audio/engine/genericout/playback_session.h"

#include <cmath>
#include <limits>
#include <utility>

#include "component/module/media_error_table.h"
#include "foundation/util/result.h"
#include "interfaces/audio/chain_types.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/thread_priority.h"

namespace vk2 {

PlaybackSession::PlaybackSession(GenericOutputShared& shared, CallbackList& callbacks, Setup setup)
    : shared_(shared),
      callbacks_(callbacks),
      setup_(std::move(setup)),
      device_(setup_.device),
      volume_(setup_.volume),
      rampLevel_(setup_.rampLevel),
      realtime_(setup_.realtime) {}

bool PlaybackSession::Open() {
  if (!device_->Open(setup_.format.Get(), setup_.bufferSeconds)) {
    startResult_ = MediaError(kMsIncompatibleFormat);
    return false;
  }
  if (!device_->SetVolume(rampLevel_ * volume_) || !device_->SetBalance(setup_.balance)) {
    device_->Close();
    startResult_ = MediaError(kMsDeviceFailed);
    return false;
  }
  deviceOpen_ = true;
  noPollDelay_ = device_->NoPollDelay();
  view_ = PlaybackView{};
  view_.bufferSize = device_->BufferSize();
  view_.bytesPerSecond = device_->BytesPerSecond();
  heard_.Reset(0.0, 0);
  heard_.SetCurrentStreamId(0);
  Publish();
  startResult_ = kOk;
  return true;
}

void PlaybackSession::Run() {
  thread_.store(std::this_thread::get_id());
  Events events;
  Open();
  started_.Set();

  if (deviceOpen_) {
    uint32_t waitMs = 0;
    while (!stopRequested_) {
      // Every command sets the wake event, so the sleep in between is as long as the audio
      // allows. It is measured in the device's time, so it counts on the clock the device plays
      // by.
      Clock* deviceClock = device_->PlaybackClock();
      Clock& clock = deviceClock ? *deviceClock : CurrentClock();
      Lent([&] { shared_.Wake().Wait(waitMs, clock); });
      ServeCommands();
      ParkWhileSuspended();
      if (stopRequested_) break;
      // Ending, its events go out below once the device is closed: the next item may be started
      // on the word of this end and open a device that takes one stream at a time.
      if (!Pass(events)) break;
      Fire(events);
      waitMs = IdleWaitMs();
    }
  }

  packet_ = nullptr;
  {
    ScopedLock lock(shared_.Lock());
    shared_.state = kChainStopped;
    shared_.tail = nullptr;
  }
  // Commands go nowhere from here on; what is still queued was for a session that ends.
  shared_.Detach(this);
  // A device handed to the follower is the follower's to close.
  if (deviceOpen_ && !HandedOver()) device_->Close();
  if (ownDevice_) ownDevice_->Close();
  ownDevice_ = nullptr;
  deviceOpen_ = false;
  if (offer_) std::exchange(offer_, nullptr)->Withdraw();
  if (adopted_) adopted_->SetFollowerGone();
  playing_ = false;
  if (priorityKnown_ && priorityPlaying_) {
    SetCurrentThreadPriority(ThreadPriority::kNormal);
    DebugOutput("PlaybackThread->Normal\n");
  }
  // These events may be what makes the owner let go of everything: this thread may then hold
  // the endpoint's last reference (the shutdown gate, held since the start, keeps the module
  // mapped until the thread's last step).
  Fire(events);
  AnswerSeeks();
  AnswerSuspensions();
  ended_.Set();
}

bool PlaybackSession::EnterShutdownGate() {
  if (!inShutdownGate_ && setup_.gate) inShutdownGate_ = setup_.gate->Enter() != 0;
  return inShutdownGate_ || !setup_.gate;
}

void PlaybackSession::LeaveShutdownGate() {
  if (!inShutdownGate_) return;
  inShutdownGate_ = false;
  setup_.gate->Leave();
}

void PlaybackSession::ServeCommands() {
  for (PlaybackCommand& c : shared_.TakeCommands())
    Execute(c);
}

void PlaybackSession::Execute(PlaybackCommand& c) {
  bool ok = true;
  switch (c.kind) {
    case PlaybackCommandKind::kPlay:
      // A flush stopped the device; the next write restarts it. A device the thread closed
      // (the stream ended by itself) has nothing to play.
      if (deviceOpen_ && !restartPending_) {
        playing_ = device_->Play();
        ok = playing_;
      }
      StopKeepingCued();
      break;
    case PlaybackCommandKind::kPause:
      if (!deviceOpen_) break;
      if (restartPending_) {
        restartPending_ = false;
        playing_ = false;
        break;
      }
      playing_ = false;
      // A pause while the end of the stream is played out really pauses: the drain is cut
      // short and taken up again on the next play.
      drainCut_ = true;
      ok = device_->Pause();
      break;
    case PlaybackCommandKind::kSuspend:
      suspendRequested_ = true;
      // A drain under way ends early; the end is played out after the resume.
      drainCut_ = true;
      if (c.reply) suspendReplies_.push_back(c.reply);
      if (parked_) AnswerSuspensions();
      return;
    case PlaybackCommandKind::kResume:
      suspendRequested_ = false;
      break;
    case PlaybackCommandKind::kSeek:
      flushPending_ = true;
      flushTime_ = c.value;
      if (c.reply) seekReplies_.push_back(c.reply);
      return;
    case PlaybackCommandKind::kStop:
      // A follower stopped before its sound is heard gives the device back to the leader, whose
      // end still plays out of it; what a handed-over device still holds is the follower's to
      // drop.
      if (adopted_ && deviceOpen_ && adopted_->GiveBack()) {
        deviceOpen_ = false;
      } else if (deviceOpen_ && !HandedOver()) {
        device_->Flush();
      }
      stopRequested_ = true;
      suspendRequested_ = false;
      break;
    case PlaybackCommandKind::kVolume:
      volume_ = c.value;
      ok = SetDeviceVolume();
      break;
    case PlaybackCommandKind::kBalance:
      ok = !deviceOpen_ || device_->SetBalance(c.value);
      break;
    case PlaybackCommandKind::kRamp: {
      const double now = CurrentStreamTime();
      ramp_ = Ramp{true, now, now + c.seconds, c.value, c.to};
      rampLevel_ = c.value;
      {
        ScopedLock lock(shared_.Lock());
        shared_.rampLevel = rampLevel_;
      }
      ok = SetDeviceVolume();
      break;
    }
    case PlaybackCommandKind::kPriority:
      realtime_ = c.value != 0;
      realtimeChanged_ = true;
      break;
    case PlaybackCommandKind::kWake:
      break;
    case PlaybackCommandKind::kAdopt:
      // Served by the thread itself at its next pass: taking a device writes to it.
      if (offer_) offer_->Withdraw();
      offer_ = c.tail;
      return;
  }
  if (c.reply) c.reply->Answer(ok);
}

void PlaybackSession::AnswerSeeks() {
  for (auto& reply : seekReplies_)
    reply->Answer(true);
  seekReplies_.clear();
}

void PlaybackSession::AnswerSuspensions() {
  for (auto& reply : suspendReplies_)
    reply->Answer(true);
  suspendReplies_.clear();
}

void PlaybackSession::ParkWhileSuspended() {
  if (!suspendRequested_ || stopRequested_) return;
  parked_ = true;
  AnswerSuspensions();
  while (suspendRequested_ && !stopRequested_) {
    // Only a command (the resume, a stop) ends the suspension.
    Lent([&] { shared_.Wake().Wait(kInfinite); });
    ServeCommands();
  }
  parked_ = false;
}

void PlaybackSession::StopFromThread(int32_t code, int32_t argument, Events& events) {
  {
    ScopedLock lock(shared_.Lock());
    shared_.state = kChainStopped;
    endedItself_.store(true, std::memory_order_release);
  }
  playing_ = false;
  restartPending_ = false;
  if (!HandedOver()) {
    device_->Pause();
    device_->Close();
  }
  deviceOpen_ = false;
  Collect(events, code, argument);
}

bool PlaybackSession::Pass(Events& events) {
  ApplyPriority();
  if (ramp_.active) RampStep();

  if (flushPending_) Flush(events);
  if (stopRequested_) return false;
  if (offer_) Adopt();

  progressed_ = false;
  written_ = 0;
  if (!packet_ && !Fetch(events)) return false;

  const uint32_t free = DeviceFree();
  lastFree_ = free;
  if (playing_) view_.maxFree = std::max(view_.maxFree, free);
  if (!Write(free)) {
    // A device closed or reopened between streams refuses writes too, and playback goes on
    // past those; only a device whose sound output went for good stops it, with its reason.
    if (const int32_t lost = DeviceLost(); lost < 0) {
      StopFromThread(kEventUpstreamFailed, lost, events);
      return false;
    }
  }
  AdvanceHeard(free, events);
  if (flushAwaitingWrite_ && SeekLanded()) {
    flushAwaitingWrite_ = false;
    AnswerSeeks();
  }

  if (packet_ && offset_ >= packet_->byteCount) {
    if (packet_->flags & kPacketLast) {
      // A seek while the end waited to be played out goes on from the new position.
      return !FinishStream(events);
    }
    packet_ = nullptr;
  }

  notificationDue_ = NotificationStep();
  return true;
}

uint32_t PlaybackSession::IdleWaitMs() const {
  // A packet used up while the device may have room left: the next one at once.
  if (progressed_ && !packet_) return 0;
  // A seek is answered once the device holds the new position; its caller waits for that.
  if (flushAwaitingWrite_) return 1;
  const uint32_t bufferSize = view_.bufferSize;
  const uint32_t bytesPerSecond = view_.bytesPerSecond;
  const uint32_t free = lastFree_ - std::min(written_, lastFree_);
  const uint32_t refill = std::max(bufferSize / kRefillDivisor, WriteThreshold(bufferSize) + 1);
  // Nothing written although there is room: a source of empty packets, which must not spin.
  if (!progressed_ && free >= refill) return noPollDelay_ ? 0 : 1;
  // A device that does not play makes no room, and nothing falls due while it stands: the
  // thread sleeps until a command (play, seek, stop, ...) wakes it.
  if (!playing_) return kInfinite;
  if (bytesPerSecond == 0) return kIdleWaitMs;
  auto millisFor = [bytesPerSecond](int64_t bytes) {
    return static_cast<double>(bytes) * 1000.0 / bytesPerSecond;
  };
  double ms = std::min<double>(kIdleWaitMs, millisFor(refill - std::min(free, refill)));
  if (nextIdChange_ >= 0) ms = std::min(ms, millisFor(nextIdChange_ - heardBytes_));
  ms = std::min(ms, notificationDue_ * 1000.0);
  if (ramp_.active) ms = std::min<double>(ms, kRampStepMs);
  // Rounded up, so the thread wakes after the moment rather than just before it.
  return static_cast<uint32_t>(std::clamp(std::ceil(ms), 1.0, double{kIdleWaitMs}));
}

}  // namespace vk2
