/*
 * Starts programs with posix_spawn, sending each one's stdout and stderr to numbered files in the
 * output folder, and records every start in started_. WaitExit polls waitpid until the run ends or
 * the limit passes. Describe reads each state with waitid and WNOWAIT, so it collects nothing and
 * a later WaitExit still sees the exit. The destructor kills and reaps any program that still
 * exists.
 */
#include "tests/support/program_runs.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <utility>

#include "tests/support/files.h"

extern char** environ;

namespace vk2::test {

bool ExitedWithZero(const std::optional<int>& status) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

ProgramRuns::ProgramRuns(std::string outputFolder, std::string workFolder)
    : outputFolder_(std::move(outputFolder)), workFolder_(std::move(workFolder)) {}

ProgramRuns::~ProgramRuns() {
  for (const ProgramRun& run : started_) {
    // kill with signal 0 only checks that the pid still exists; a program already reaped by
    // WaitExit fails this check and is skipped.
    if (run.pid > 0 && ::kill(run.pid, 0) == 0) {
      ::kill(run.pid, SIGKILL);
      ::waitpid(run.pid, nullptr, 0);
    }
  }
}

ProgramRun ProgramRuns::Start(const std::string& program, const std::vector<std::string>& args,
                              const std::string& folder) {
  ProgramRun run;
  // Numbered by the count of earlier starts, so the third start writes out2 and err2. Failed
  // starts take a number too, because they are recorded as well.
  const std::string n = std::to_string(started_.size());
  run.out = outputFolder_ + "/out" + n;
  run.err = outputFolder_ + "/err" + n;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, run.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, run.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  // An empty folder means the work folder.
  posix_spawn_file_actions_addchdir_np(&actions, (folder.empty() ? workFolder_ : folder).c_str());
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into `all`, which must stay alive until posix_spawn returns.
  for (std::string& a : all)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  // A failed spawn leaves pid -1; the run is still recorded, so Describe reports it as never
  // started.
  if (posix_spawn(&run.pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    run.pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  started_.push_back(run);
  return run;
}

namespace {

std::string HowItStands(pid_t pid) {
  if (pid <= 0) return "never started";
  siginfo_t info{};
  // WNOWAIT leaves the child collectable. The call fails once the end has been reaped, for example
  // by WaitExit.
  if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    return "ended, its end already collected";
  }
  // With WNOHANG, a zero si_pid means the child has not changed state yet.
  if (info.si_pid == 0) return "still running";
  if (info.si_code == CLD_EXITED) return "exited with " + std::to_string(info.si_status);
  return "killed by signal " + std::to_string(info.si_status);
}

std::string TailOf(const std::string& path, size_t bytes) {
  const std::string all = ReadTextFile(path);
  // A 30000-byte stderr with a 24000 limit keeps its last 24000 bytes, with "..." in front.
  return all.size() <= bytes ? all : "..." + all.substr(all.size() - bytes);
}

}  // namespace

std::string ProgramRuns::Describe() const {
  std::string report;
  for (size_t i = 0; i < started_.size(); ++i) {
    const ProgramRun& run = started_[i];
    report += "program " + std::to_string(i) + " (pid " + std::to_string(run.pid) +
              "): " + HowItStands(run.pid) + "; its stderr ends:\n" + TailOf(run.err, 24000) + "\n";
  }
  return report;
}

std::optional<int> ProgramRuns::WaitExit(const ProgramRun& run, int limitMs) {
  std::optional<int> status;
  if (run.pid <= 0) return status;
  WaitUntil(
      limitMs,
      [&] {
        int s = 0;
        // Polled every 20 ms. Once a run has been reaped, a second WaitExit on it cannot see the
        // end again and returns nothing after the limit.
        if (::waitpid(run.pid, &s, WNOHANG) == run.pid) status = s;
        return status.has_value();
      },
      20);
  return status;
}

}  // namespace vk2::test
