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
//
// A call on a path that is given up on marks the mount the path lies on silent when that mount
// may wait on a server (a network share, a FUSE file system), until the call returns: calls on
// paths under a silent mount are refused at once rather than each waiting its limit, and paths
// elsewhere are never refused because of it. The mount is told from the mount table, never by
// looking at the path.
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

// How many calls given up on may wait in the kernel at once, in the whole process. A call begun
// while they wait is refused: a server that never answers costs a bounded number of threads,
// however often a caller gives up on it. A slot frees when its call returns at last.
inline constexpr int kMaxAbandonedCalls = 16;

// Where the calls given up on that still wait are counted: how many, and on which mounts (mount
// numbers of the mount table, 0 for none). Any thread.
class SlowCallAccount {
 public:
  virtual void CallLeft(uint64_t mountId) = 0;
  virtual void CallReturned(uint64_t mountId) = 0;
  virtual int WaitingCalls() = 0;
  // Whether a call given up on waits on `mountId`; with 0, on any mount.
  virtual bool IsMountSilent(uint64_t mountId) = 0;

 protected:
  ~SlowCallAccount() = default;
};

// This copy's own account. Every deliverable links its own copy of this code: the runtime hands
// its own account to the others when they bind it (interfaces/runtime/slow_call_ledger.h), so
// that the count is one for the process.
SlowCallAccount& OwnSlowCallAccount();
// Counts in `account` from now on (null: this copy's own again); it must outlive every call.
// Calls left waiting before go on counting where they began.
void UseSlowCallAccount(SlowCallAccount* account);

enum class CallEnd {
  kReturned,   // the call returned (also when the cancel or the limit came meanwhile)
  kCancelled,  // `cancel` was set first: given up on
  kTimedOut,   // `limitMs` passed first: given up on
  kRefused,    // not begun: kMaxAbandonedCalls calls given up on are waiting still, or one
               // given up on waits on the mount of the path the call is on
};

// Runs `call` on a thread of its own and waits until it returns, `cancel` is set or `limitMs`
// pass (kInfinite: no limit). Given up on, the caller goes on at once, and the thread runs
// `undo` right after `call` returns; a cancel set before gives kCancelled at once, with neither
// begun. What the two share must be owned by them (captured by value, a shared pointer), never
// by the caller. With neither cancel nor limit, or no thread to be had, the call runs in place.
CallEnd CallAbandonably(Event* cancel, uint32_t limitMs, std::function<void()> call,
                        std::function<void()> undo);
// The same for a call on `path` (see the top: refused at once under a silent mount, and marks
// its mount silent when given up on).
CallEnd CallAbandonablyOn(const std::string& path, Event* cancel, uint32_t limitMs,
                          std::function<void()> call, std::function<void()> undo);

// The error of an open given up on.
std::error_code OpenCancelledError();
// The error of an open refused because too many given up on still wait, or one waits on the
// mount of its path (CallEnd::kRefused).
std::error_code TooManyWaitingCallsError();

// OpenRegularFile (platform/regular_file.h) given up on when `cancel` is set first: then
// OpenCancelledError(), and the descriptor the open brings later is closed. Refused, not begun:
// TooManyWaitingCallsError().
std::error_code OpenRegularFileUnlessCancelled(const std::string& path, int flags, int* fd,
                                               Event* cancel, mode_t mode = 0600);

// A look at `path` (stat(2), links followed) that may wait on a share's server. Given up on
// after this long: a person adding a file waits no longer for an answer.
inline constexpr uint32_t kPathLookLimitMs = 5000;
// stat(2) of `path` into `st`, given up on after `limitMs`: then, or when it is refused (too
// many calls given up on still wait, or one on its mount), std::errc::timed_out.
std::error_code StatWithin(const std::string& path, uint32_t limitMs, struct stat* st);

// How many calls given up on are still waiting in the kernel, in the account counted in (for
// tests).
int AbandonedCallsRunning();

}  // namespace vk2
