// Work run on a loop thread that another thread waits for. The loop is reached through its post
// entry (a callback and its context); the wait has a bound, so a loop that has stopped serving,
// or is itself waiting for the caller, never holds the caller for ever.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace vk2 {

// How long a caller waits for its work to be taken up by the loop. Generous: a loop thread that
// serves at all takes posts up within a turn, and a turn is a frame or a dialog's pump interval.
inline constexpr std::chrono::milliseconds kLoopCallBound{30'000};

enum class LoopCallResult {
  kRan,      // the work ran to its end
  kRefused,  // the post entry refused it; the work did not run
  kGivenUp,  // the loop did not take it up in time; the work never runs
};

// A post entry: runs `callback(context)` on the loop later and answers 0 or more, or answers a
// failure and never calls it.
using LoopPostEntry = std::function<int32_t(void (*callback)(void*), void* context)>;

// Posts `work` through `post` and waits until it has run. Work the loop has not started within
// `bound` is given up and never runs, so it may refer to the caller's locals; work that has
// started is waited for to its end. Once posted, the work (and what it holds) is destroyed on the
// loop thread.
LoopCallResult CallOnLoop(const LoopPostEntry& post, std::function<void()> work,
                          std::chrono::milliseconds bound = kLoopCallBound);

}  // namespace vk2
