// The endpoint's chain states: starting, suspending, resuming and stopping its playback session,
// and seeks. Every step that changes the device is a command the playback thread serves.
#include <memory>

#include "audio/engine/genericout/generic_output.h"
#include "audio/engine/genericout/playback_session.h"
#include "component/module/runtime_access.h"
#include "foundation/util/result.h"
#include "interfaces/audio/chain_types.h"
#include "interfaces/ids.h"
#include "platform/event.h"

namespace vk2 {

namespace {
PlaybackCommand Command(PlaybackCommandKind kind, std::shared_ptr<PlaybackReply> reply = nullptr) {
  PlaybackCommand c;
  c.kind = kind;
  c.reply = std::move(reply);
  return c;
}
}  // namespace

bool GenericOutput::Ask(PlaybackCommand command, uint32_t limitMs) {
  auto reply = std::make_shared<PlaybackReply>();
  command.reply = reply;
  std::shared_ptr<PlaybackSession> session = shared_.Send(std::move(command));
  if (!session) return true;
  // A session that ends before it answers had closed its device: nothing refused.
  if (WaitAny({&reply->done, &session->Ended()}, limitMs) != 0) return true;
  return reply->ok;
}

void GenericOutput::AwaitSeek(PlaybackSession& session, PlaybackReply& reply) {
  WaitAny({&reply.done, &session.Ended()}, kFlushWaitMs);
}

bool GenericOutput::DevicePlay() {
  return Ask(Command(PlaybackCommandKind::kPlay));
}

bool GenericOutput::DevicePause() {
  return Ask(Command(PlaybackCommandKind::kPause));
}

void GenericOutput::SetState(int32_t state) {
  ScopedLock lock(shared_.Lock());
  shared_.state = state;
}

bool GenericOutput::ThreadRunning() const {
  return session_ && !session_->HasEnded() && !session_->EndedItself();
}

bool GenericOutput::WaitForOldThread() {
  // Judged by the session, not by the thread record: a thread a stop gave up on was detached
  // and may still be on its way out.
  if (session_ && !session_->HasEnded()) {
    // Asked from inside its own event, it cannot end meanwhile.
    if (session_->OnOwnThread()) return false;
    shared_.Send(Command(PlaybackCommandKind::kStop));
    if (!session_->Ended().Wait(kThreadWaitLimitMs)) return false;
  }
  if (thread_.IsStarted()) {
    thread_.Join(nullptr, kThreadWaitLimitMs);
    thread_.CloseHandle();
  }
  return true;
}

int32_t GenericOutput::StartPlayback() {
  // An old thread (one that stopped itself at the end of a stream) ends before a new one starts.
  if (!WaitForOldThread()) return kErrRefused;
  PlaybackSession::Setup setup;
  int32_t previous = kChainStopped;
  {
    ScopedLock lock(shared_.Lock());
    if (!shared_.device || !shared_.format) return MediaError(kMsIncompatibleFormat);
    setup.device = shared_.device;
    setup.format = shared_.format;
    setup.bufferSeconds = shared_.bufferMs * 0.001;
    setup.volume = shared_.volume;
    setup.rampLevel = shared_.rampLevel;
    setup.balance = shared_.balance;
    setup.realtime = shared_.realtime;
    setup.gate = CreateRuntimeObject<MShutdownGate>(kRuntimeRootClass, kIID_MShutdownGate);
    shared_.suspended = false;
    shared_.pendingSeek = nullptr;
    previous = shared_.state;
  }
  auto session = std::make_shared<PlaybackSession>(shared_, callbackList_, std::move(setup));
  if (!session->EnterShutdownGate()) return kErrRefused;  // the runtime shuts down
  shared_.Attach(session);
  // The thread fills the device from here on, so the endpoint is cued until the caller sets the
  // state it asked for: what the thread reports meanwhile (a short stream already draining) finds
  // it running, not stopped.
  SetState(kChainCued);
  session_ = session;
  AddRef();  // the thread's own reference
  if (!thread_.Start([this, session] {
        SetCurrentThreadName("vk2 playback");
        session->Run();
        Release();
        session->LeaveShutdownGate();
      })) {
    Release();
    session->LeaveShutdownGate();
    shared_.Detach(session.get());
    session_ = nullptr;
    SetState(previous);
    return kErrRefused;
  }
  if (!session->Started().Wait(kThreadWaitLimitMs)) {
    // The device did not open in time: the thread is told to end and left to do so.
    shared_.Send(Command(PlaybackCommandKind::kStop));
    SetState(kChainStopped);
    return MediaError(kMsDeviceFailed);
  }
  if (session->StartResult() < 0) SetState(kChainStopped);
  return session->StartResult();
}

bool GenericOutput::StopPlayback(bool pauseFirst) {
  std::shared_ptr<PlaybackReply> paused;
  if (pauseFirst) {
    paused = std::make_shared<PlaybackReply>();
    shared_.Send(Command(PlaybackCommandKind::kResume));
    shared_.Send(Command(PlaybackCommandKind::kPause, paused));
  }
  shared_.Send(Command(PlaybackCommandKind::kStop));
  {
    ScopedLock lock(shared_.Lock());
    shared_.suspended = false;
  }
  // A pause the thread never answered (it ended by itself first) refused nothing.
  auto pauseResult = [&paused] { return !paused || !paused->done.Wait(0) || paused->ok; };
  if (!thread_.IsStarted()) return pauseResult();
  if (thread_.IsCurrent()) {
    // Stopped from inside one of its own events: it ends when the event returns.
    thread_.Detach();
    return pauseResult();
  }
  // One wait, for the end: the pause and the stop are served in order before it.
  const bool ended = !session_ || session_->Ended().Wait(kThreadWaitLimitMs);
  if (ended) {
    thread_.Join(nullptr, kThreadWaitLimitMs);
    thread_.CloseHandle();
  } else {
    // Blocked upstream beyond every time limit: it ends by itself, holding the endpoint.
    thread_.Detach();
  }
  return pauseResult();
}

void GenericOutput::Suspend(bool wasPlaying) {
  wasPlaying_ = wasPlaying;
  if (!session_) return;
  {
    ScopedLock lock(shared_.Lock());
    shared_.suspended = true;
  }
  auto parked = std::make_shared<PlaybackReply>();
  std::shared_ptr<PlaybackSession> session =
      shared_.Send(Command(PlaybackCommandKind::kSuspend, parked));
  // The thread parks at its next pass, which comes now; one that ends instead wakes the waiter
  // too. Past the limit the thread parks at its next pass all the same.
  if (session && !session->OnOwnThread()) {
    WaitAny({&parked->done, &session->Ended()}, kThreadWaitLimitMs);
  }
}

void GenericOutput::Resume() {
  {
    ScopedLock lock(shared_.Lock());
    shared_.suspended = false;
  }
  shared_.Send(Command(PlaybackCommandKind::kResume));
}

int32_t GenericOutput::StateChange(int32_t state) {
  ScopedLock op(opLock_);
  int32_t current = CurrentState();
  const int32_t deviceFailed = MediaError(kMsDeviceFailed);
  int32_t r = kOk;
  if (!IsKnownChainState(state)) return MediaError(kMsUnknownState);
  // Format detection only changes the state. Entered from a running state (a filter inserted
  // into a cued chain), the endpoint keeps running, and leaving it goes on from where it was:
  // a stop then really stops.
  if (current == kChainFormatDetection && ThreadRunning()) current = detectionFrom_;
  if (state == kChainFormatDetection) {
    if (current != kChainFormatDetection) detectionFrom_ = current;
    SetState(state);
    return kOk;
  }
  switch (current) {
    case kChainStopped:
    case kChainFormatDetection:
      if (state == kChainCued) {
        r = StartPlayback();
      } else if (state == kChainPlaying) {
        r = StartPlayback();
        if (r >= 0 && !DevicePlay()) {
          StopPlayback(false);
          SetState(kChainStopped);
          r = deviceFailed;
        }
      }
      break;
    case kChainSuspended:
      if (state == kChainStopped) {
        const bool paused = StopPlayback(true);
        // Stopped either way; a refused pause is still reported.
        SetState(kChainStopped);
        return paused ? kOk : deviceFailed;
      }
      if (state == kChainCued) {
        if (wasPlaying_ && !DevicePause()) return deviceFailed;
        Resume();
      } else if (state == kChainPlaying) {
        if (!wasPlaying_ && !DevicePlay()) return deviceFailed;
        Resume();
      }
      if (state != kChainStopped && session_ && !session_->OnOwnThread()) {
        // A seek made while parked is answered here, once its flush is done.
        std::shared_ptr<PlaybackReply> seek;
        {
          ScopedLock lock(shared_.Lock());
          seek = std::move(shared_.pendingSeek);
        }
        if (seek) AwaitSeek(*session_, *seek);
      }
      break;
    case kChainCued:
      if (state == kChainSuspended) {
        Suspend(false);
      } else if (state == kChainStopped) {
        StopPlayback(false);
      } else if (state == kChainPlaying) {
        if (!DevicePlay()) {
          StopPlayback(false);
          SetState(kChainStopped);
          return deviceFailed;
        }
      }
      break;
    case kChainPlaying:
      if (state == kChainStopped) {
        const bool paused = StopPlayback(true);
        SetState(kChainStopped);
        return paused ? kOk : deviceFailed;
      }
      if (state == kChainCued) {
        if (!DevicePause()) return deviceFailed;
      } else if (state == kChainSuspended) {
        Suspend(true);
      }
      break;
    default:
      return MediaError(kMsUnknownState);
  }
  if (r < 0) return r;
  // A thread that stopped itself meanwhile (end of stream, upstream failure) left the state at 1.
  ScopedLock lock(shared_.Lock());
  if (state == kChainStopped || !session_ || !session_->EndedItself()) shared_.state = state;
  return kOk;
}

int32_t GenericOutput::Seek(double seconds, uint32_t, uint32_t flush) {
  std::shared_ptr<PlaybackSession> session;
  auto reply = std::make_shared<PlaybackReply>();
  bool suspended = false;
  {
    // Under the shared lock throughout, so that the seek goes to the session of the state read.
    ScopedLock lock(shared_.Lock());
    if (shared_.state == kChainStopped || shared_.state == kChainFormatDetection) {
      return StoppedError();
    }
    if (!(flush & 0xFF)) return kOk;
    PlaybackCommand c = Command(PlaybackCommandKind::kSeek, reply);
    c.value = seconds;
    session = shared_.Send(std::move(c));
    if (!session) return kOk;
    suspended = shared_.suspended;
    if (suspended) shared_.pendingSeek = reply;
  }
  // A play that follows at once must not hear what the device held from before the seek: wait
  // until the playback thread has dropped it. A parked thread flushes when it runs again, and
  // the resume waits.
  if (!suspended && !session->OnOwnThread() && !session->EndedItself()) AwaitSeek(*session, *reply);
  return kOk;
}

}  // namespace vk2
