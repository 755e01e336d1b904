// Normal switching's hand-over: the prepared follower starts as the ending chain's last sound is
// about to be heard, early by the time a sound stream takes to start, so that the silence
// between the two items is no longer than the output's own.
#include "core/media/buffer_wait.h"
#include "core/media/media_system_object.h"
#include "interfaces/audio/chain_types.h"
#include "platform/thread_priority.h"

namespace vk2 {
namespace {

// How long before the end of the ending item is heard its follower starts: about what the
// wake-ups on the way and the start of the follower's sound stream take on a busy machine, and
// no more, so that the follower's first sound overlaps the other's last by this at most (with
// 40 ms two items were heard overlapping by 25 ms).
constexpr double kHandOverLeadSeconds = 0.020;
// The ending chain's device holds at most its buffer: the wait gives up well after that.
constexpr uint32_t kHandOverWaitLimitMs = 5000;

}  // namespace

void MediaSystem::HandOverToFollower(uint32_t endingId) {
  std::shared_ptr<SwitchTicket> ticket;
  RefPtr<MMediaChain> ending;
  uint32_t followerItem = 0;
  {
    ScopedLock table(tableLock_);
    ChainEntry* e = table_.Find(endingId);
    if (!e || e->role != ChainRole::kCurrent || state_ != kMediaPlaying) return;
    ChainEntry* follower = table_.FollowerOf(endingId);
    if (!follower || follower->handedOver) return;
    ending = e->chain;
    followerItem = follower->itemId;
    ticket = NewPrepareTicket();
  }
  // The moment is met only if this thread is woken in time on a busy machine: it asks for the
  // playback threads' priority while it waits and starts the follower (quietly refused, it
  // waits as it is).
  TrySetThreadPriority(0, ThreadPriority::kHighest);
  struct NormalAgain {
    ~NormalAgain() { TrySetThreadPriority(0, ThreadPriority::kNormal); }
  } normalAgain;
  const bool due =
      WaitUntilLeftToHear(ending.Get(), kHandOverLeadSeconds, ticket.get(), kHandOverWaitLimitMs);
  {
    ScopedLock table(tableLock_);
    ForgetTicket(ticket);
    if (!due || IsStale(*ticket)) return;
  }
  // Otherwise the end of the ending chain switches as it always did: when the owner does not
  // take the follower now, it is let go then.
  if (!OwnerTakesFollower(followerItem)) return;
  ScopedLock state(stateLock_);
  RefPtr<MMediaChain> follower;
  {
    ScopedLock table(tableLock_);
    ChainEntry* e = table_.Find(endingId);
    ChainEntry* next = table_.FollowerOf(endingId);
    if (!e || e->role != ChainRole::kCurrent || !next || next->itemId != followerItem ||
        state_ != kMediaPlaying || IsStale(*ticket)) {
      return;
    }
    next->handedOver = true;
    follower = next->chain;
  }
  follower->StateChange(kChainPlaying);
}

}  // namespace vk2
