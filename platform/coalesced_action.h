// An action that many changes ask for and that runs once for all of them, soon after, on a
// thread of its own: saving a file after its contents changed. The first request after a run
// starts the delay; requests made while it runs are one more run, once the delay has passed
// again. So the caller's thread never waits for the action, and every change is acted on at most
// the delay (plus one run) after it was made.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/clock.h"
#include "platform/thread.h"

namespace vk2 {

class CoalescedAction {
 public:
  // `name` names the thread (which starts at the first request). `action` runs on that thread
  // only, one run at a time.
  CoalescedAction(const char* name, uint32_t delayMs, std::function<void()> action);
  // Stops; a pending request is dropped: the owner makes its last run itself, at its end.
  ~CoalescedAction() { Stop(); }
  CoalescedAction(const CoalescedAction&) = delete;
  CoalescedAction& operator=(const CoalescedAction&) = delete;

  // From any thread: the action runs within the delay. Ignored after Stop.
  void Request();
  // Ends the thread after the run under way, if any; what was requested since is not run.
  // Safe to call again; never joins from the thread itself.
  void Stop();
  // Whether a request waits for its run (the run under way no longer counts).
  bool Pending();

 private:
  void Serve();

  const char* name_;
  const uint32_t delayMs_;
  const std::function<void()> action_;
  Clock& clock_;
  std::shared_ptr<ClockSleeper> sleeper_;  // its mutex guards the fields below
  bool requested_ = false;
  uint64_t dueMs_ = 0;
  bool stopping_ = false;
  std::unique_ptr<Thread> thread_;
  pid_t threadPid_ = 0;  // the process that started the thread: a forked child has none
};

}  // namespace vk2
