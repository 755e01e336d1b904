// A call that may wait in the kernel for as long as something outside the process pleases (an
// open or a statfs on a network share or a user-space file system whose server stopped
// answering), made so that its caller can give up on it. The call runs on a worker thread
// while the caller waits for it or for a cancel; a cancelled caller returns at once and the
// worker, left behind, finishes the call alone and undoes what it brought (closes the
// descriptor it opened) whenever the call returns.
//
// One worker is kept waiting between calls (it wakes for nothing else), so that a call that
// answers costs two thread switches rather than a thread's start; a worker left behind makes
// way for a new one, up to a bound (kMaxAbandonedCalls). Workers are no platform Threads: a
// module's unloading waits for those, and one left behind may never end. They are never joined, not
// at exit either; the deliverable whose code they run is kept mapped for good instead, from its
// first worker on (a module unloaded under a worker would pull its code away).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <sys/types.h>

#include "platform/wait.h"

namespace vk2 {

class Event;

// How many calls given up on may wait in the kernel at once. A call that would need a thread
// beyond them is refused: a server that never answers costs a bounded number of threads, however
// often a caller gives up on it. A slot frees when its call returns at last.
inline constexpr int kMaxAbandonedCalls = 16;

enum class CallEnd {
  kReturned,   // the call returned (also when the cancel or the limit came meanwhile)
  kCancelled,  // `cancel` was set first: given up on
  kTimedOut,   // `limitMs` passed first: given up on
  kRefused,    // not begun: kMaxAbandonedCalls calls given up on are waiting still
};

// Runs `call` on a thread of its own and waits until it returns, `cancel` is set or `limitMs`
// pass (kInfinite: no limit). Given up on, the caller goes on at once, and the thread runs
// `undo` right after `call` returns; a cancel set before gives kCancelled at once, with neither
// begun. What the two share must be owned by them (captured by value, a shared pointer), never
// by the caller. With neither cancel nor limit, or no thread to be had, the call runs in place.
CallEnd CallAbandonably(Event* cancel, uint32_t limitMs, std::function<void()> call,
                        std::function<void()> undo);

// The error of an open given up on.
std::error_code OpenCancelledError();
// The error of an open refused because too many given up on still wait (CallEnd::kRefused).
std::error_code TooManyWaitingCallsError();

// OpenRegularFile (platform/regular_file.h) given up on when `cancel` is set first: then
// OpenCancelledError(), and the descriptor the open brings later is closed. Refused, not begun:
// TooManyWaitingCallsError().
std::error_code OpenRegularFileUnlessCancelled(const std::string& path, int flags, int* fd,
                                               Event* cancel, mode_t mode = 0600);

// A look at `path` (stat(2), links followed) that may wait on a share's server. Given up on
// after this long: a person adding a file waits no longer for an answer.
inline constexpr uint32_t kPathLookLimitMs = 5000;
// stat(2) of `path` into `st`, given up on after `limitMs`: then, or when too many calls given up
// on still wait, std::errc::timed_out.
std::error_code StatWithin(const std::string& path, uint32_t limitMs, struct stat* st);

// How many calls given up on are still waiting in the kernel (for tests).
int AbandonedCallsRunning();

}  // namespace vk2
