#include "launcher/hand_over.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "launcher/command_line.h"
#include "launcher/launcher_window.h"
#include "launcher/player_link.h"
#include "platform/instance/message_window.h"
#include "platform/instance/request_frame.h"

namespace vk2::launcher {
namespace {

void PauseMs(uint32_t ms) {
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace

HandOverResult HandOver(const std::string& arguments, const HandOverTiming& timing) {
  using Outcome = instance::WindowLink::Delivery::Outcome;
  using Clock = std::chrono::steady_clock;
  if (arguments.size() > instance::kMaxRequestBytes) return HandOverResult::kTooLong;
  const Clock::time_point connectDeadline =
      Clock::now() + std::chrono::milliseconds(timing.connectMs);
  for (uint32_t attempt = 0; attempt < timing.tries; ++attempt) {
    if (attempt > 0) PauseMs(timing.pauseMs);
    // The tries share one wait for a full queue: a busy player is not waited on once per try.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(connectDeadline - Clock::now());
    std::error_code error;
    std::unique_ptr<instance::WindowLink> window =
        FindPlayerWindow(&error, static_cast<uint32_t>(std::max<int64_t>(0, left.count())));
    if (!window) {
      if (error == std::errc::timed_out) return HandOverResult::kBusy;
      continue;
    }
    const instance::WindowLink::Delivery delivery =
        window->Deliver(instance::kWmCopyData, 0, kArgumentListCopyId, arguments, timing.answerMs);
    switch (delivery.outcome) {
      case Outcome::kAnswered:
        return HandOverResult::kDelivered;
      // Sent again, it could run twice.
      case Outcome::kNoAnswer:
        return HandOverResult::kUnanswered;
      // A window that does not read what it is sent is hung: no try will do better.
      case Outcome::kNotSent:
        return HandOverResult::kNoInstance;
      // A window that closed before answering was on its way out and ran nothing: look again.
      case Outcome::kClosed:
        break;
    }
  }
  return HandOverResult::kNoInstance;
}

}  // namespace vk2::launcher
