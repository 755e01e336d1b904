// What the endpoint's owner side and its playback session both reach, under the one lock they
// share: the chain state recorded, the connection (device, chain, upstream, format), the levels
// and settings a new session starts from, the time notifications, the figures the session
// publishes for the playback properties, and the queue of commands to the running session.
//
// The lock is held for short reads and writes, and while a sender serves its command on a lent
// session (one device call); never while waiting for the thread, never while calling a chain,
// an upstream or a callback. Outside the session the device is asked only for what it can tell
// at any time (free space, format, properties); everything that changes it is the session's.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "audio/common/notification_list.h"
#include "audio/engine/genericout/heard_time.h"
#include "audio/engine/genericout/output_handover.h"
#include "audio/engine/genericout/playback_command.h"
#include "foundation/util/ref_ptr.h"
#include "interfaces/audio/audio_format.h"
#include "interfaces/audio/audio_module.h"
#include "interfaces/audio/media_chain.h"
#include "interfaces/audio/output_device.h"
#include "platform/critical_section.h"
#include "platform/event.h"

namespace vk2 {

class PlaybackSession;

// The playback figures the session publishes as it writes and hears.
struct PlaybackView {
  uint32_t bufferSize = 0;  // N
  uint64_t total = 0;       // bytes written
  uint32_t maxFree = 0;     // the most room seen while playing
  uint32_t bytesPerSecond = 0;
  bool finished = false;  // the last packet is written
  HeardPosition heard;
};

class GenericOutputShared {
 public:
  static constexpr int32_t kInitialState = 1;

  CriticalSection& Lock() { return lock_; }

  // ---- Commands ----
  // Makes `session` the one commands go to, with an empty queue.
  void Attach(const std::shared_ptr<PlaybackSession>& session);
  // The session ends: commands go nowhere from now on.
  void Detach(const PlaybackSession* session);
  // The session commands go to; null when none runs.
  std::shared_ptr<PlaybackSession> Current();
  // Queues `command` for the running session and wakes its thread; while the session is lent,
  // or on its own thread, the caller serves it at once. Returns the session that serves it, or
  // null when none runs (the command is dropped, its reply never answered).
  std::shared_ptr<PlaybackSession> Send(PlaybackCommand command);
  // Playback thread: the commands queued so far, oldest first.
  std::deque<PlaybackCommand> TakeCommands();
  // Set by every command sent; the playback thread sleeps on it.
  Event& Wake() { return wake_; }

  // ---- Lending ----
  // While the playback thread waits (asleep, in the upstream, in the device's drain, in a
  // receiver of its events) it cannot serve commands. It lends the session instead: a sender
  // then serves its command itself, under the lock, and wakes the thread; a pause, suspension,
  // seek or stop also sets the drain's wake event, which cuts a drain short. False when a
  // command waits: it is served first.
  bool Lend();
  // The wait is over: commands are queued again.
  void Reclaim();
  Event& DrainWake() { return drainWake_; }

  // ---- Time notifications ----
  int32_t AddNotification(MAudioCallback* callback, double seconds, uint32_t key);
  // Waits until no notification is being fired on another thread, so none is called after
  // this returns.
  int32_t RemoveNotification(MAudioCallback* callback, double seconds, uint32_t key);
  // Playback thread: takes the entries `due` picks and marks them as being fired, until
  // EndFiring.
  template <class Pred>
  std::vector<TimeNotification> TakeForFiring(Pred due) {
    ScopedLock lock(lock_);
    BeginFiringLocked();
    return notifications_.TakeIf(due);
  }
  void EndFiring();
  // Under the lock.
  const NotificationList& Notifications() const { return notifications_; }

  // ---- Guarded by the lock ----
  int32_t state = kInitialState;
  RefPtr<MOutputDevice> device;
  // Not counted here (the chain holds the endpoint); the session counts it while it calls it.
  MMediaChain* chain = nullptr;
  AudioModuleOutput* upstream = nullptr;
  RefPtr<AudioFormat> format;
  double volume = 1.0;
  double rampLevel = 1.0;  // the ramp's share of the volume (the session keeps it current)
  double balance = 0.0;
  uint32_t bufferMs = 0;
  bool realtime = false;
  // The owner side: a suspension is in effect (a seek then waits for the resume), and the seek
  // whose landing the resume waits for.
  bool suspended = false;
  std::shared_ptr<PlaybackReply> pendingSeek;
  PlaybackView view;
  // Normal switching: this endpoint's token, and the token of the endpoint whose playing
  // output it takes over (0: none). See output_handover.h.
  const uint32_t handoverToken = HandoverSeats::NewToken();
  uint32_t handoverFrom = 0;
  // While the end of this endpoint's stream plays out of a device it offered or handed over:
  // the device's room as this endpoint counts it.
  std::shared_ptr<HandoverTail> tail;

 private:
  void BeginFiringLocked();

  CriticalSection lock_;
  std::shared_ptr<PlaybackSession> session_;
  std::deque<PlaybackCommand> commands_;
  Event wake_{EventReset::kAuto};
  bool lent_ = false;
  Event drainWake_{EventReset::kAuto};
  NotificationList notifications_;
  // Notifications being fired: by which thread, how deeply; `fireIdle_` is set when none are.
  std::thread::id firingThread_;
  uint32_t firingDepth_ = 0;
  Event fireIdle_{EventReset::kManual, true};
};

}  // namespace vk2
