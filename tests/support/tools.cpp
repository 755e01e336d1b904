/*
 * Runs external programs without a shell through posix_spawnp, which searches PATH. stdin comes
 * from /dev/null, and stdout and stderr go to the files named or to /dev/null. Start does the
 * spawning for every entry point and Finish waits with wait4 for the status and resource use. Run
 * and RunKeepingOutput pair the two; Spawn leaves the child running until StopSpawned ends and
 * reaps it.
 */
#include "tests/support/tools.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace vk2::test {

bool HaveTool(const std::string& tool) {
  const char* path = std::getenv("PATH");
  // An unset PATH falls back to /usr/bin:/bin.
  std::string rest = path ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    const size_t cut = rest.find(':');
    const std::string dir = rest.substr(0, cut);
    // Empty PATH entries are skipped rather than taken as the current folder. access checks
    // execute permission for this process's user.
    if (!dir.empty() && access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
    rest = cut == std::string::npos ? std::string() : rest.substr(cut + 1);
  }
  return false;
}

namespace {
pid_t Start(const std::vector<std::string>& args, const std::string& stdoutPath,
            const std::string& stderrPath = {}) {
  std::vector<char*> argv;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1,
                                   stdoutPath.empty() ? "/dev/null" : stdoutPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2,
                                   stderrPath.empty() ? "/dev/null" : stderrPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  // A failed spawn yields -1, which Finish answers with -1 without waiting.
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits for a program Start began and answers its exit status.
int Finish(pid_t pid, struct rusage* usage) {
  if (pid < 0) return -1;
  int status = 0;
  struct rusage ignored {};
  // A wait cut short by a signal is repeated. Resource use goes to the caller's struct or to a
  // local that is dropped.
  while (wait4(pid, &status, 0, usage ? usage : &ignored) < 0) {
    if (errno != EINTR) return -1;
  }
  // A program killed by a signal answers -1, the same as one that could not be started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

int Run(const std::vector<std::string>& args, const std::string& stdoutPath, struct rusage* usage) {
  return Finish(Start(args, stdoutPath), usage);
}

int RunKeepingOutput(const std::vector<std::string>& args, const std::string& stdoutPath,
                     const std::string& stderrPath) {
  return Finish(Start(args, stdoutPath, stderrPath), nullptr);
}

std::string ToolComplaint(const std::string& stderrPath) {
  std::ifstream in(stderrPath, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Strips every trailing CR and LF, not only the last line end.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  return text;
}

pid_t Spawn(const std::vector<std::string>& args, const std::string& stdoutPath,
            const std::string& stderrPath) {
  return Start(args, stdoutPath, stderrPath);
}

void StopSpawned(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGINT);
  // Up to 200 polls 10 ms apart give the program about two seconds after SIGINT.
  for (int i = 0; i < 200; ++i) {
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  int status;
  // The blocking wait after SIGKILL reaps the child, so none is left a zombie.
  waitpid(pid, &status, 0);
}

}  // namespace vk2::test
