// A named pipe that no other program writes or reads, for the tests of what refuses to wait on
// one, and a watch on the call under test: a call that should return at once but waits on the
// pipe fails the test cleanly and is let go (the watch opens the pipe's other end), rather than
// hanging the test for ever.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

namespace vk2::test {

// Makes a named pipe at `path`; false when it cannot.
inline bool MakeNamedPipe(const std::string& path) {
  return ::mkfifo(path.c_str(), 0600) == 0;
}

// Runs `call` and answers whether it returned within `limitMs`. When it did not, the pipe at
// `pipe` is opened from the other side, so that a reader or a writer stuck on it goes on, and
// the call is waited for to its end.
inline bool ReturnsWithin(int limitMs, const std::string& pipe, const std::function<void()>& call) {
  std::future<void> done = std::async(std::launch::async, call);
  if (done.wait_for(std::chrono::milliseconds(limitMs)) == std::future_status::ready) {
    done.get();
    return true;
  }
  // A writer stuck in its open goes on once there is a reader, and writes into the pipe's
  // buffer; a reader stuck in its open or a read sees the end once the writer is closed again.
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (writer >= 0) ::close(writer);
  done.wait();
  if (reader >= 0) ::close(reader);
  return false;
}

}  // namespace vk2::test
