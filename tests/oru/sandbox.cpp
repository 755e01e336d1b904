/*
 * Test helpers: finding built test modules, checking that a path exists, running a program while
 * collecting its stderr, and a RuntimeSession whose constructor loads the runtime and whose
 * destructor unloads it.
 */
#include "tests/oru/sandbox.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

extern char** environ;

namespace vk2::test {
std::string BuiltModule(const std::string& name) {
  return std::string(VK2_TEST_MODULE_DIR) + "/" + name;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

int RunProgram(const std::vector<std::string>& argv, std::string* errors,
               const std::string& folder) {
  std::vector<char*> args;
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // mkstemp replaces the XXXXXX in place, so the template must be a writable array; the file it
  // creates receives the child's stderr.
  char errorsPath[] = "/tmp/vk2oru-stderr.XXXXXX";
  int errorsFd = ::mkstemp(errorsPath);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Without the temporary file the child inherits this process's stderr.
  if (errorsFd >= 0) posix_spawn_file_actions_adddup2(&actions, errorsFd, 2);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  int status = -1;
  if (::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
    // Keeps calling waitpid until it reports the child.
    while (::waitpid(pid, &status, 0) < 0) {
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  if (errorsFd >= 0) {
    ::close(errorsFd);
    if (errors) *errors = ReadTextFile(errorsPath);
    ::unlink(errorsPath);
  }
  // When the spawn fails, status stays -1, which does not count as a normal exit, so -1 is
  // returned.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vk2::test

#include "component/module/runtime_loader.h"

namespace vk2::test {

RuntimeSession::RuntimeSession() : bound_(LoadRuntime()) {}
RuntimeSession::~RuntimeSession() {
  UnloadRuntime();
}

}  // namespace vk2::test
