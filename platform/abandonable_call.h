// A call that may wait in the kernel for as long as something outside the process pleases (an
// open or a statfs on a network share or a user-space file system whose server stopped
// answering), made so that its caller can give up on it. The call runs on a worker thread
// while the caller waits for it or for a cancel; a cancelled caller returns at once and the
// worker, left behind, finishes the call alone and undoes what it brought (closes the
// descriptor it opened) whenever the call returns.
//
// One worker is kept waiting between calls (it wakes for nothing else), so that a call that
// answers costs two thread switches rather than a thread's start; a worker left behind makes
// way for a new one. Workers are no platform Threads: a module's unloading waits for those, and
// one left behind may never end. They are never joined, not at exit either; the deliverable
// whose code they run is kept mapped for good instead, from its first worker on (a module
// unloaded under a worker would pull its code away).
#pragma once

#include <functional>
#include <string>
#include <system_error>

#include <sys/types.h>

namespace vk2 {

class Event;

// Runs `call` on a thread of its own and waits until it returns or `cancel` is set. True when
// the call returned (also when `cancel` was set meanwhile). False when cancelled first: the
// caller goes on at once, and the thread runs `undo` right after `call` returns; a cancel set
// before is false at once, with neither begun. What the two
// share must be owned by them (captured by value, a shared pointer), never by the caller. With
// no cancel, or no thread to be had, the call runs in place.
bool CallUnlessCancelled(Event* cancel, std::function<void()> call, std::function<void()> undo);

// The error of an open given up on.
std::error_code OpenCancelledError();

// OpenRegularFile (platform/regular_file.h) given up on when `cancel` is set first: then
// OpenCancelledError(), and the descriptor the open brings later is closed.
std::error_code OpenRegularFileUnlessCancelled(const std::string& path, int flags, int* fd,
                                               Event* cancel, mode_t mode = 0600);

// How many calls given up on are still waiting in the kernel (for tests).
int AbandonedCallsRunning();

}  // namespace vk2
