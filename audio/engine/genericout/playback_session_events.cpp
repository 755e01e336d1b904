// The playback session's events to the chain, its volume ramp, its time notifications and the
// priority of its thread.
#include <algorithm>
#include <limits>
#include <utility>

#include "audio/engine/genericout/playback_session.h"
#include "component/object/query.h"
#include "interfaces/audio/chain_types.h"
#include "interfaces/ids.h"
#include "platform/debug_output.h"
#include "platform/thread_priority.h"

namespace vk2 {

void PlaybackSession::Collect(Events& events, int32_t code, int32_t argument) {
  events.push_back(PendingEvent{code, argument});
}

RefPtr<MMediaChain> PlaybackSession::CountedChain() {
  // Counted under the lock the chain lets go of the endpoint under: a stop that gave up on this
  // thread leaves it running after the chain may have gone, and a receiver may let go of the
  // chain while later events of the same batch are still to be fired.
  ScopedLock lock(shared_.Lock());
  return RefPtr<MMediaChain>(shared_.chain);
}

void PlaybackSession::Fire(Events& events) {
  if (events.empty()) return;
  const RefPtr<MMediaChain> chain = CountedChain();
  // The callback list makes an unregistration wait for a fire under way on this thread.
  Lent([&] {
    for (const PendingEvent& e : events)
      callbacks_.Fire(chain.Get(), e.code, e.argument);
  });
  events.clear();
}

bool PlaybackSession::SetDeviceVolume() {
  return !deviceOpen_ || device_->SetVolume(rampLevel_ * volume_);
}

void PlaybackSession::RampStep() {
  if (!playing_) return;
  double t = CurrentStreamTime();
  if (t >= ramp_.end) {
    ramp_.active = false;
    t = ramp_.end;
  }
  const double span = ramp_.end - ramp_.start;
  const double into = std::max(t - ramp_.start, 0.0);
  rampLevel_ = span > 0 ? ramp_.from + into * (ramp_.to - ramp_.from) / span : ramp_.to;
  {
    ScopedLock lock(shared_.Lock());
    shared_.rampLevel = rampLevel_;
  }
  SetDeviceVolume();
}

double PlaybackSession::NotificationStep() {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  if (!playing_) return kNever;
  RefPtr<MMediaChain> chain;
  bool any = false;
  bool needTotal = false;
  {
    ScopedLock lock(shared_.Lock());
    chain = RefPtr<MMediaChain>(shared_.chain);
    any = !shared_.Notifications().IsEmpty();
    for (const TimeNotification& n : shared_.Notifications().Entries())
      needTotal |= n.seconds < 0;
  }
  if (!any) return kNever;
  // The stream's length, for notifications counted from the end: read once per pass, through
  // the chain (the decoder answers).
  double total = -1.0;
  if (needTotal && chain) {
    Lent([&] {
      if (auto* info = QueryBorrowed<MModuleInfo>(chain.Get(), kIID_MModuleInfo)) {
        if (info->GetNumber(u"totaltime", &total) < 0) total = -1.0;
      }
    });
  }
  const double now = CurrentStreamTime();
  auto dueAt = [total](const TimeNotification& n) {
    if (n.seconds >= 0) return n.seconds;
    return total >= 0 ? total + n.seconds : kNever;
  };
  // Taken and marked as firing in one step: a receiver that removes its notification meanwhile
  // waits until the call is over.
  const std::vector<TimeNotification> due =
      shared_.TakeForFiring([&](const TimeNotification& n) { return now >= dueAt(n); });
  double next = kNever;
  {
    ScopedLock lock(shared_.Lock());
    for (const TimeNotification& n : shared_.Notifications().Entries())
      next = std::min(next, dueAt(n) - now);
  }
  FireNotifications(due);
  shared_.EndFiring();
  return next;
}

void PlaybackSession::FireRemainingNotifications() {
  const std::vector<TimeNotification> remaining =
      shared_.TakeForFiring([](const TimeNotification&) { return true; });
  FireNotifications(remaining);
  shared_.EndFiring();
}

void PlaybackSession::FireNotifications(const std::vector<TimeNotification>& due) {
  if (due.empty()) return;
  const RefPtr<MMediaChain> chain = CountedChain();
  Lent([&] {
    for (const TimeNotification& n : due)
      n.callback->OnEvent(chain.Get(), kEventTimeNotification, n.key, 0);
  });
}

void PlaybackSession::ApplyPriority() {
  const bool changed = std::exchange(realtimeChanged_, false);
  if (priorityKnown_ && !changed && playing_ == priorityPlaying_ &&
      realtime_ == priorityRealtime_) {
    return;
  }
  priorityKnown_ = true;
  priorityPlaying_ = playing_;
  priorityRealtime_ = realtime_;
  // Best effort: a refusal is reported by the platform and playback goes on.
  SetCurrentThreadPriority(!playing_   ? ThreadPriority::kNormal
                           : realtime_ ? ThreadPriority::kTimeCritical
                                       : ThreadPriority::kHighest);
  DebugOutput(playing_ ? "PlaybackThread->RealTime\n" : "PlaybackThread->Normal\n");
}

}  // namespace vk2
