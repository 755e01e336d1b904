/*
 * Implements the hand-over's one-time decisions on a shared tail, and the process-wide map from
 * leader tokens to followers. GiveBack and LeaveToFollower race under the tail's mutex: whichever
 * runs first wins, and the other returns false. Seat keeps at most one seat per follower. Offer
 * delivers a tail as a kAdopt command to the session of the follower seated behind the leader.
 */
#include "audio/engine/genericout/output_handover.h"

#include "audio/engine/genericout/generic_output_shared.h"
#include "audio/engine/genericout/playback_command.h"

namespace vk2 {

bool HandoverTail::GiveBack() {
  std::lock_guard lock(returnMutex_);
  if (Current() != kTaken || leaderLeft_ || givenBack_.load(std::memory_order_acquire)) {
    return false;
  }
  givenBack_.store(true, std::memory_order_release);
  // Wakes the leader waiting for its end, so it takes the device back.
  if (leaderWake_) leaderWake_->Set();
  return true;
}

bool HandoverTail::LeaveToFollower() {
  std::lock_guard lock(returnMutex_);
  if (givenBack_.load(std::memory_order_acquire)) return false;
  leaderLeft_ = true;
  return true;
}

HandoverSeats& HandoverSeats::Instance() {
  static HandoverSeats seats;
  return seats;
}

uint32_t HandoverSeats::NewToken() {
  static std::atomic<uint32_t> next{0};
  uint32_t token = ++next;
  // After the counter wraps, 0 is skipped, because Seat reads 0 as unseat.
  if (token == 0) token = ++next;
  return token;
}

void HandoverSeats::Seat(GenericOutputShared* follower, uint32_t leader) {
  std::lock_guard lock(mutex_);
  for (auto it = seats_.begin(); it != seats_.end();) {
    // Drops this follower's earlier seat, so one follower waits behind one leader only.
    it = it->second == follower ? seats_.erase(it) : std::next(it);
  }
  if (leader != 0) seats_[leader] = follower;
}

void HandoverSeats::Unseat(GenericOutputShared* follower) {
  Seat(follower, 0);
}

bool HandoverSeats::Offer(uint32_t leader, const std::shared_ptr<HandoverTail>& tail) {
  // Under the seats' lock, so that the follower cannot go meanwhile: it unseats itself before
  // its shared record goes.
  std::lock_guard lock(mutex_);
  auto it = seats_.find(leader);
  if (it == seats_.end()) return false;
  PlaybackCommand offer;
  offer.kind = PlaybackCommandKind::kAdopt;
  offer.tail = tail;
  // A null result from Send means no running session got the offer.
  return it->second->Send(std::move(offer)) != nullptr;
}

}  // namespace vk2
