// What the endpoint's owner side asks of its playback session: one record per request, served
// by the playback thread in the order sent. A caller that needs the answer waits on the reply.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/event.h"

namespace vk2 {

class HandoverTail;

enum class PlaybackCommandKind {
  kPlay,      // start the device (answer: whether it plays)
  kPause,     // pause the device, cutting a drain short (answer: whether it paused)
  kSuspend,   // park the thread (answered once parked)
  kResume,    // go on after a suspension
  kSeek,      // drop what the device holds; `value` is the new stream time (answered on landing)
  kStop,      // drop what the device holds and end the thread
  kVolume,    // `value` is the volume (answer: whether the device took it)
  kBalance,   // `value` is the balance (answer: whether the device took it)
  kRamp,      // ramp from `value` to `to` over `seconds` of stream time (answer as kVolume)
  kPriority,  // the real-time priority option changed; `value` is 1 for on
  kWake,      // look again at once (a new time notification)
  kAdopt,     // the endpoint before this one offers its playing device (`tail`) to write behind
};

struct PlaybackReply {
  // Set once `ok` is written.
  Event done{EventReset::kManual};
  bool ok = true;

  void Answer(bool answer) {
    ok = answer;
    done.Set();
  }
};

struct PlaybackCommand {
  PlaybackCommandKind kind = PlaybackCommandKind::kWake;
  double value = 0;
  double to = 0;
  double seconds = 0;
  std::shared_ptr<PlaybackReply> reply;  // null: nobody waits for the answer
  std::shared_ptr<HandoverTail> tail;    // kAdopt
};

}  // namespace vk2
