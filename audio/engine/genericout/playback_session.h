// One run of the endpoint's playback thread. The session owns what playing needs and nobody
// else touches: the open device, the packet being written, the heard-time map, the volume ramp,
// the drain and the thread's priority. It pulls PCM packets from upstream into the device,
// serves the owner's commands (play, pause, suspend, seek, stop, volume) between passes,
// publishes its playback figures and fires the chain's events and the time notifications.
// Whenever the thread waits (asleep, in the upstream, in the device's drain, in a receiver of
// its events) it lends the session to the senders of commands (see GenericOutputShared::Lend):
// a play, pause or volume then reaches the device at once, as the devices expect, and nobody
// waits on a thread that waits itself.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "audio/common/callback_list.h"
#include "audio/engine/genericout/generic_output_shared.h"
#include "audio/engine/genericout/heard_time.h"
#include "audio/engine/genericout/output_handover.h"
#include "audio/engine/genericout/playback_command.h"
#include "foundation/util/ref_ptr.h"
#include "interfaces/audio/audio_packet.h"
#include "interfaces/audio/output_device.h"
#include "interfaces/runtime/shutdown_gate.h"
#include "platform/event.h"

namespace vk2 {

class PlaybackSession {
 public:
  // The thread writes when more than this many bytes are free (or a quarter of a smaller
  // buffer).
  static constexpr uint32_t kWriteThreshold = 512;
  // With the device buffer topped up, the thread sleeps until this share of it is free again
  // (a quarter), so it wakes a few times a second rather than for every few milliseconds played.
  static constexpr uint32_t kRefillDivisor = 4;
  // The longest it sleeps in one go: what nothing else wakes it for (a device that plays
  // slower or faster than its rate says) is looked at this often.
  static constexpr uint32_t kIdleWaitMs = 250;
  // A volume ramp is stepped this often.
  static constexpr uint32_t kRampStepMs = 10;
  // A ramp under way while the end of the stream plays out is stepped until this much of it is
  // left to hear; the device's drain plays out the rest.
  static constexpr uint32_t kRampEndMarginMs = 100;
  // Normal switching (see output_handover.h): how often a stream written to its end looks for
  // the follower to hand its device to; and how long past its end's length it waits for that end
  // to be heard once handed over (a follower's device that stalled).
  static constexpr uint32_t kHandoverPollMs = 5;
  static constexpr uint32_t kHandoverMarginMs = 1000;
  // The device hands its sound on to the sound server some way ahead of what is heard (a quarter
  // of its buffer, at most 250 ms, for the DirectSound stand-in): a follower writes behind the
  // end only while more than that and a margin is still queued, and the end is offered until a
  // little more is left.
  static constexpr uint32_t kAdoptAboveMs = 375;
  static constexpr uint32_t kOfferAboveMs = 450;
  // The end's offer closes this long before the queue would have played down to that margin.
  static constexpr uint32_t kOfferLeadMs = 100;
  static uint32_t AdoptAboveBytes(uint32_t bufferSize, uint32_t bytesPerSecond) {
    return std::min<uint64_t>(bufferSize / 4 + bufferSize / 16,
                              uint64_t{bytesPerSecond} * kAdoptAboveMs / 1000);
  }
  static uint32_t OfferAboveBytes(uint32_t bufferSize, uint32_t bytesPerSecond) {
    return std::min<uint64_t>(bufferSize / 4 + bufferSize / 8,
                              uint64_t{bytesPerSecond} * kOfferAboveMs / 1000);
  }

  // What a session starts from, taken by the owner when it starts the thread.
  struct Setup {
    RefPtr<MOutputDevice> device;
    RefPtr<AudioFormat> format;
    double bufferSeconds = 0;
    double volume = 1.0;
    double rampLevel = 1.0;
    double balance = 0.0;
    bool realtime = false;
    // The runtime's shutdown gate (null without a runtime): held from the moment the thread
    // ends until it has let go of the endpoint, which may be the endpoint's last reference.
    RefPtr<MShutdownGate> gate;
  };

  PlaybackSession(GenericOutputShared& shared, CallbackList& callbacks, Setup setup);
  PlaybackSession(const PlaybackSession&) = delete;
  PlaybackSession& operator=(const PlaybackSession&) = delete;

  // The thread's body: opens the device, plays until stopped or the stream ends, closes it.
  void Run();
  // Holds the runtime's shutdown until LeaveShutdownGate. The starter enters before the thread
  // runs, so a shutdown waits for the whole run instead of unmapping the code the thread is still
  // in (one that ends by itself after the shutdown began). False once a shutdown began: the
  // session must not start. True without a runtime (nothing to hold).
  bool EnterShutdownGate();
  // The thread's last step, once it let go of the endpoint: leaves the shutdown gate.
  void LeaveShutdownGate();
  // Serves one command: on the session's own thread, or by its sender while the session is
  // lent.
  void Execute(PlaybackCommand& command);

  // ---- For the owner side ----
  bool OnOwnThread() const { return thread_.load() == std::this_thread::get_id(); }
  // Set once the device opened or failed to; StartResult tells which.
  Event& Started() { return started_; }
  int32_t StartResult() const { return startResult_; }
  // Set when the thread is done with the device and about to end.
  Event& Ended() { return ended_; }
  bool HasEnded() { return ended_.Wait(0); }
  // The thread stopped the endpoint by itself (end of stream, upstream or device failure).
  bool EndedItself() const { return endedItself_.load(std::memory_order_acquire); }

 private:
  struct PendingEvent {
    int32_t code;
    int32_t argument;
  };
  using Events = std::vector<PendingEvent>;
  struct Ramp {
    bool active = false;
    double start = 0, end = 0, from = 1, to = 1;
  };

  // Runs `wait` with the session lent, after serving the commands queued so far. The session's
  // state is not touched by this thread meanwhile.
  template <class F>
  auto Lent(F&& wait) {
    while (!shared_.Lend())
      ServeCommands();
    struct Reclaim {
      GenericOutputShared& shared;
      ~Reclaim() { shared.Reclaim(); }
    } reclaim{shared_};
    return wait();
  }
  // As Lent, but waits only if `worthIt()` still holds once the commands queued so far are
  // served: one served on the way in may take away the reason to wait (a pause before a drain,
  // which would then wait on a device that no longer plays). True when it waited.
  template <class Ready, class F>
  bool LentIf(Ready&& worthIt, F&& wait) {
    for (;;) {
      if (!worthIt()) return false;
      if (shared_.Lend()) break;
      ServeCommands();
    }
    struct Reclaim {
      GenericOutputShared& shared;
      ~Reclaim() { shared.Reclaim(); }
    } reclaim{shared_};
    wait();
    return true;
  }

  // The chain the endpoint serves, with a reference for the caller; null when none.
  RefPtr<MMediaChain> CountedChain();

  // ---- The loop (playback_session.cpp) ----
  bool Open();
  void ServeCommands();
  // Parks while a suspension lasts, serving commands; answers the suspensions.
  void ParkWhileSuspended();
  void AnswerSeeks();
  void AnswerSuspensions();
  // Returns false when the loop must end.
  bool Pass(Events& events);
  // How long the thread may sleep after a pass: until the device has room for a worthwhile
  // write, a stream change or a notification is heard, or a ramp step falls due.
  uint32_t IdleWaitMs() const;
  void StopFromThread(int32_t code, int32_t argument, Events& events);

  // ---- The device (playback_session_device.cpp) ----
  bool Fetch(Events& events);
  void Flush(Events& events);
  // False when the device refused the write (it goes on as written all the same).
  bool Write(uint32_t free);
  void RestartIfPending();
  // The device's failure code when its sound output went away for good, else 0.
  int32_t DeviceLost();
  // Moves the heard-time map to what the device has played when it had `free` bytes free.
  void AdvanceHeard(uint32_t free, Events& events);
  // After a flush: whether the new position is in the device far enough to answer the seek.
  bool SeekLanded() const;
  // Plays out the end of the stream. True when the loop ends; false when a seek goes on.
  bool FinishStream(Events& events);
  // A ramp under way goes on while the end of the stream plays out, stepped as the passes did,
  // until the ramp is over or little of the end is left to hear.
  void RampThroughTheEnd();
  // The stream's end was heard: the endpoint stops by itself, every notification falls due and
  // "stream ended" is collected. True, the loop's end.
  bool ReportStreamEnded(Events& events);
  // The room in the device as this stream counts it: what a follower wrote behind its end is
  // not this stream's.
  uint32_t DeviceFree();

  // ---- Normal switching's hand-over (playback_session_handover.cpp) ----
  // Leader, its stream written to the end: offers the playing device to its follower and, once
  // taken, waits until its own end has been heard. True when the stream ended so; false when
  // nobody took the device (it is played out as before).
  bool HandOver(Events& events);
  bool PlayOutTail(Events& events);
  // Leader: the follower gave the device back before its sound was heard. What it wrote behind
  // this end is dropped and the end is written again on its own; false, so that the end is
  // played out as without a hand-over.
  bool TakeBack();
  // Follower: serves an offer, taking the device when it can write behind the end in time.
  void Adopt();
  bool CanAdopt(const HandoverTail& tail);
  // What a never-played device was given, kept for a hand-over; dropped once it plays.
  void KeepCued(const uint8_t* data, uint32_t count);
  void StopKeepingCued();
  // Writes what the own device was given into the adopted one; false when there is none left.
  bool WriteReplay(uint32_t free);
  bool HandedOver() const {
    return tail_ && tail_->Current() == HandoverTail::kTaken && !tail_->GivenBack();
  }
  // Keeps what was just written among the last bytes written (as many as the device holds).
  void Remember(const uint8_t* data, uint32_t count);
  // The last `count` bytes written, oldest first; false when fewer are kept.
  bool Recent(uint32_t count, std::vector<uint8_t>* out) const;
  void Publish();
  // Stream time now heard.
  double CurrentStreamTime();
  // Writes wait for more than this much room: the write threshold, or a quarter of a device
  // buffer smaller than four times it.
  static uint32_t WriteThreshold(uint32_t bufferSize) {
    return std::min(kWriteThreshold, bufferSize / 4);
  }

  // ---- Events, ramps, notifications, priority (playback_session_events.cpp) ----
  void Collect(Events& events, int32_t code, int32_t argument = 0);
  // Fires collected events outside every lock.
  void Fire(Events& events);
  void RampStep();
  bool SetDeviceVolume();
  // Fires the notifications that fell due; answers the seconds until the next one does
  // (infinity when none will while the device plays on as it is).
  double NotificationStep();
  // Every notification still waiting falls due (the stream was heard to its end).
  void FireRemainingNotifications();
  void FireNotifications(const std::vector<TimeNotification>& due);
  void ApplyPriority();

  GenericOutputShared& shared_;
  CallbackList& callbacks_;
  const Setup setup_;

  std::atomic<std::thread::id> thread_{};
  Event started_{EventReset::kManual};
  Event ended_{EventReset::kManual};
  int32_t startResult_ = 0;
  std::atomic<bool> endedItself_{false};
  bool inShutdownGate_ = false;  // set by the starter, then the thread's own

  // The playback thread's alone from here on.
  RefPtr<MOutputDevice> device_;
  bool deviceOpen_ = false;
  bool noPollDelay_ = false;
  bool playing_ = false;
  bool restartPending_ = false;  // a flush stopped a playing device; the next write restarts it
  bool drainCut_ = false;        // a pause or suspension cut the drain under way short
  bool stopRequested_ = false;
  bool suspendRequested_ = false;
  bool parked_ = false;
  bool flushPending_ = false;
  double flushTime_ = 0;
  bool flushAwaitingWrite_ = false;  // a flush is answered once its first bytes are written
  std::vector<std::shared_ptr<PlaybackReply>> seekReplies_;
  std::vector<std::shared_ptr<PlaybackReply>> suspendReplies_;

  RefPtr<AudioPacket> packet_;
  uint32_t offset_ = 0;
  uint32_t lastFree_ = 0;
  uint32_t written_ = 0;  // bytes written in the last pass
  bool progressed_ = false;
  int64_t heardBytes_ = 0;      // heard when the last pass measured the room
  int64_t nextIdChange_ = -1;   // heard bytes at which the stream id changes; -1: none
  double notificationDue_ = 0;  // seconds from the last pass; infinity: none

  PlaybackView view_;
  HeardTimeMap heard_;

  double volume_ = 1.0;
  double rampLevel_ = 1.0;
  Ramp ramp_;

  // Normal switching's hand-over. Leader: the end of its stream offered or handed over.
  std::shared_ptr<HandoverTail> tail_;
  // Follower: the bytes its device was given while it never played (kept while `keepingCued_`),
  // an offer to serve, the tail it writes behind once taken, what it still has to write of the
  // kept bytes, and its own device, closed after the first write into the adopted one.
  std::vector<uint8_t> cued_;
  bool keepingCued_ = true;
  std::shared_ptr<HandoverTail> offer_;
  std::shared_ptr<HandoverTail> adopted_;
  std::vector<uint8_t> replay_;
  size_t replayOffset_ = 0;
  RefPtr<MOutputDevice> ownDevice_;
  // Leader: the last bytes written, a ring the size of the device buffer, so that its end can
  // be written again when its follower gives the device back.
  std::vector<uint8_t> recent_;
  size_t recentEnd_ = 0;    // where the next byte goes
  size_t recentCount_ = 0;  // bytes kept, up to the ring's size

  bool realtime_ = false;
  bool realtimeChanged_ = false;
  bool priorityKnown_ = false;
  bool priorityPlaying_ = false;
  bool priorityRealtime_ = false;
};

}  // namespace vk2
