// A mounted file system whose one file's open waits until the test lets go, as an open on a
// network share whose server has stopped answering does (the program in
// tests/support/stalled_mount/, over FUSE). Needs /dev/fuse and the right to mount: where they
// are missing, Mount() fails with the reason, and so does the test.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace vk2::test {

class StalledMount {
 public:
  // `helper`: the mounting program; `folder`: an empty folder to mount on.
  StalledMount(std::string helper, std::string folder);
  // Lets go, ends the program and takes the mount away.
  ~StalledMount();
  StalledMount(const StalledMount&) = delete;
  StalledMount& operator=(const StalledMount&) = delete;

  // Mounts and waits until the file is there. An empty answer on success, else why not.
  std::string Mount();
  // The file whose open waits.
  std::string StalledFile() const { return folder_ + "/stalled.mp3"; }
  // A name on the mount that nothing looks at but the test: the kernel keeps no answer of the
  // server's for it, so a look at it waits on a frozen server however soon it comes.
  std::string UnseenFile() const { return folder_ + "/unseen.mp3"; }
  // Opens waiting now, and every later one, succeed; a frozen server goes on.
  void LetGo();
  // Stops the server as a share's stops answering altogether: from now on every call on the
  // mount that the kernel has not answered from its caches waits, a look at a file too.
  // Returns once the server has stopped.
  void Freeze();
  // How many opens began to wait so far.
  int WaitingOpens() const;

 private:
  std::string helper_, folder_;
  std::string log_;
  pid_t pid_ = -1;
};

// How a call stuck on the mount fared: whether an open of it was seen waiting on the mount
// (and the call had not returned) before `release` ran, and whether it returned within the
// limit after.
struct StuckCall {
  bool waited = false;
  bool answered = false;
};

// Runs `call` on a thread of its own and, once an open waits on the mount (at most `limitMs`),
// runs `release` (a cancel, a Stop) on another and gives `call` `limitMs` to return. When it
// does not, the mount lets go, so that an open stuck on it goes on, and both are waited for to
// their end.
StuckCall CallThenRelease(StalledMount& mount, const std::function<void()>& call,
                          const std::function<void()>& release, int limitMs);

}  // namespace vk2::test
