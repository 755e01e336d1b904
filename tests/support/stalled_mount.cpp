/*
 * Starts the FUSE helper as a child process, with its stdout and stderr sent to a log beside the
 * mount folder, then waits until the stalled file can be looked at or the child ends. The log is
 * how the helper reports back: each "open waits" line is one open that began to wait, so
 * WaitingOpens reads the whole log again on every call. LetGo and Freeze signal the child: SIGUSR1
 * lets opens succeed, SIGCONT resumes it, SIGSTOP freezes it. The destructor lets go, ends the
 * child and detaches the mount.
 */
#include "tests/support/stalled_mount.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <utility>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/program_runs.h"

extern char** environ;

namespace vk2::test {
namespace {

constexpr int kMountPatienceMs = 10'000;
constexpr int kEndPatienceMs = 5'000;

// Polls with WNOHANG and is true once the child has been reaped within limitMs, so it also
// collects the exit status.
bool Ended(pid_t pid, int limitMs) {
  return WaitUntil(limitMs, [pid] {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == pid;
  });
}

}  // namespace

StalledMount::StalledMount(std::string helper, std::string folder)
    : helper_(std::move(helper)), folder_(std::move(folder)), log_(folder_ + ".log") {}

StalledMount::~StalledMount() {
  if (pid_ > 0) {
    // LetGo also sends SIGCONT, so a frozen child runs again and can act on the SIGTERM that
    // follows. Waiting opens succeed instead of holding their callers.
    LetGo();
    ::kill(pid_, SIGTERM);
    // Gives SIGTERM five seconds, then sends SIGKILL and waits five seconds more to reap the
    // child.
    if (!Ended(pid_, kEndPatienceMs)) {
      ::kill(pid_, SIGKILL);
      Ended(pid_, kEndPatienceMs);
    }
  }
  // Whatever the program left mounted (killed, it leaves a mount that answers nothing).
  ::umount2(folder_.c_str(), MNT_DETACH);
}

std::string StalledMount::Mount() {
  // Checked before spawning, so a test on a machine without FUSE fails with this reason rather
  // than a helper error in the log.
  if (::access("/dev/fuse", R_OK | W_OK) != 0) return "/dev/fuse cannot be used";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The log is truncated on each Mount, and stderr is duplicated onto it. The wait lines and any
  // fuse complaint therefore land in one file, which WaitingOpens and the failure messages read.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> argv = {helper_.data(), folder_.data(), nullptr};
  const int spawned =
      ::posix_spawn(&pid_, helper_.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    pid_ = -1;
    return "cannot start " + helper_;
  }
  struct stat st {};
  // Ends when either the child exits or stat of the file succeeds through the mount. On exit pid_
  // is set to -1, so the destructor does not signal a pid that was already reaped.
  const bool mounted = WaitUntil(kMountPatienceMs, [&] {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return true;
    }
    return ::stat(StalledFile().c_str(), &st) == 0;
  });
  // Tested before `mounted`, because a child that ended also makes the wait return true.
  if (pid_ < 0) return "the mounting program ended: " + ReadTextFile(log_);
  if (!mounted) return "nothing mounted on " + folder_ + ": " + ReadTextFile(log_);
  return {};
}

int StalledMount::WaitingOpens() const {
  const std::string log = ReadTextFile(log_);
  int count = 0;
  // Each search restarts one character past the last match, so every line is counted. The helper's
  // fresh log starts the count at 0.
  for (size_t at = log.find("open waits"); at != std::string::npos;
       at = log.find("open waits", at + 1)) {
    ++count;
  }
  return count;
}

void StalledMount::LetGo() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGUSR1);
  ::kill(pid_, SIGCONT);
}

void StalledMount::Freeze() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGSTOP);
  // Returns once it has stopped: a request that came meanwhile could still be answered.
  int status = 0;
  // WUNTRACED makes waitpid return once the child is reported stopped. A wait cut short by a
  // signal is repeated.
  while (::waitpid(pid_, &status, WUNTRACED) < 0 && errno == EINTR) {
  }
}

StuckCall CallThenRelease(StalledMount& mount, const std::function<void()>& call,
                          const std::function<void()>& release, int limitMs) {
  StuckCall fared;
  // The count is taken before the call starts, so only an open begun by this call raises it.
  const int before = mount.WaitingOpens();
  std::future<void> done = std::async(std::launch::async, call);
  // `waited` needs both a new waiting open within limitMs and the call still running at that
  // moment.
  fared.waited = WaitUntil(limitMs, [&] { return mount.WaitingOpens() > before; }) &&
                 done.wait_for(std::chrono::milliseconds(0)) == std::future_status::timeout;
  // On a thread of its own too: a release that waits for the stuck call must not hold the test.
  std::future<void> released = std::async(std::launch::async, release);
  fared.answered = done.wait_for(std::chrono::milliseconds(limitMs)) == std::future_status::ready;
  // If the call has not returned, the stuck open is let go so that done.get() below returns
  // instead of hanging the test.
  if (!fared.answered) mount.LetGo();
  // Rethrows any exception thrown by the call, and the next line does the same for the release.
  done.get();
  released.get();
  return fared;
}

}  // namespace vk2::test
