// Normal switching without a gap: an endpoint whose stream has been written to its end hands its
// open output device, still playing that end, to the endpoint cued for the next item, which
// writes its own sound into it right behind the last bytes. No stream closes or opens between
// the two items and nothing waits for a drain, so the follower is heard the moment the leader
// ends, however late either thread runs.
//
// The pairing is explicit: the media system tells the follower whose output it may take (the
// leader's token, see the endpoint's "handoverfrom" property). The leader offers its device as
// a tail; the follower takes it when it can write behind it in time (same format, never played,
// enough of the leader's sound still queued), or declines, and the leader then plays its end out
// as before. Taken or withdrawn is decided once, by whoever changes the tail's state first.
//
// A follower stopped once it took the device (its item was dropped before it was heard) gives
// the device back while the leader's end still waits to be heard: the leader then drops what the
// follower wrote behind its end and plays that end out itself.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "foundation/util/ref_ptr.h"
#include "interfaces/audio/output_device.h"
#include "platform/event.h"

namespace vk2 {

class GenericOutputShared;

// The leader's device with the end of its stream queued, shared by the leader's and the
// follower's playback sessions.
class HandoverTail {
 public:
  enum State { kOffered, kTaken, kWithdrawn };

  // `leaderWake` wakes the leader's thread; it is set only while the leader waits for its end.
  HandoverTail(RefPtr<MOutputDevice> device, uint32_t bufferSize, Event* leaderWake)
      : device_(std::move(device)), bufferSize_(bufferSize), leaderWake_(leaderWake) {}

  MOutputDevice* Device() const { return device_.Get(); }
  uint32_t BufferSize() const { return bufferSize_; }
  State Current() const { return state_.load(std::memory_order_acquire); }
  // The follower takes the device; false when the leader withdrew first.
  bool Take() { return Change(kTaken); }
  // The offer ends untaken (the leader plays its end out, or the follower declines); false when
  // the follower took it first.
  bool Withdraw() { return Change(kWithdrawn); }

  // Follower: the bytes it has written behind the leader's.
  void SetFollowerWritten(uint64_t bytes) { followerWritten_.store(bytes); }
  // Follower: its session ended; the leader need not wait for its end any longer.
  void SetFollowerGone() { followerGone_.store(true); }
  bool FollowerGone() const { return followerGone_.load(); }

  // Follower, stopped after it took the device: the device goes back to the leader while the
  // leader still waits for its end to be heard. False once the leader is done with the tail (the
  // device is then the follower's alone).
  bool GiveBack();
  bool GivenBack() const { return givenBack_.load(std::memory_order_acquire); }
  // Leader: its end was heard and it leaves the device to the follower. False when the device
  // was given back first.
  bool LeaveToFollower();

  // Bytes of the leader's still to be heard.
  uint32_t LeaderQueued() const {
    const uint32_t free = std::min(device_->FreeSpace(), bufferSize_);
    const uint64_t queued = bufferSize_ - free;
    const uint64_t behind = followerWritten_.load();
    return queued > behind ? static_cast<uint32_t>(queued - behind) : 0;
  }
  // The device's room as the leader counts it: what the follower queued counts as free.
  uint32_t LeaderFree() const { return bufferSize_ - std::min(LeaderQueued(), bufferSize_); }

 private:
  bool Change(State to) {
    State expected = kOffered;
    return state_.compare_exchange_strong(expected, to, std::memory_order_acq_rel);
  }

  const RefPtr<MOutputDevice> device_;
  const uint32_t bufferSize_;
  std::atomic<State> state_{kOffered};
  std::atomic<uint64_t> followerWritten_{0};
  std::atomic<bool> followerGone_{false};
  // The give-back and the leader's leave are decided once, under the mutex, which also keeps the
  // leader's wake event valid while it is set.
  std::mutex returnMutex_;
  Event* leaderWake_;
  bool leaderLeft_ = false;
  std::atomic<bool> givenBack_{false};
};

// Which endpoint follows which, across every endpoint of the process.
class HandoverSeats {
 public:
  static HandoverSeats& Instance();
  // A token no other endpoint of the process has (never 0).
  static uint32_t NewToken();

  // `follower` takes the output of the endpoint with token `leader` when it is offered; 0
  // unseats it. A leader has one follower: a newer seat replaces an older one.
  void Seat(GenericOutputShared* follower, uint32_t leader);
  void Unseat(GenericOutputShared* follower);
  // Sends `tail` to the running session of the follower seated behind `leader`. False when no
  // follower is seated or none of its sessions runs.
  bool Offer(uint32_t leader, const std::shared_ptr<HandoverTail>& tail);

 private:
  std::mutex mutex_;
  std::unordered_map<uint32_t, GenericOutputShared*> seats_;  // leader token -> follower
};

}  // namespace vk2
