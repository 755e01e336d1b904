// A real FTP server on loopback for tests: pyftpdlib serving a folder (anonymous, read-only,
// passive mode, SIZE and REST), started in a process of its own and stopped with the object.
//
// The server takes a port the system picks and says which on its output once it listens, so
// start-up needs no guessed port (which another process could take first) and no fixed sleep:
// the constructor waits for that line, for the server's exit, or for a time limit, whichever
// comes first. When the server does not come up, Failure() says why, with what it printed.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "tests/support/tools.h"

namespace vk2::test {

class FtpTestServer {
 public:
  static constexpr const char* kPython = "/usr/bin/python3";
  // How long the server may take to listen: generous, as a loaded machine starts Python slowly.
  static constexpr std::chrono::seconds kStartLimit{60};

  // Whether the server can be run here (tests skip, and say why, when not).
  static bool Available() {
    return access(kPython, X_OK) == 0 && Run({kPython, "-c", "import pyftpdlib"}) == 0;
  }

  explicit FtpTestServer(const std::string& root) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
      failure_ = "the FTP server's output pipe could not be made";
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      dup2(out[1], 2);
      // The folder is an argument of the script, never part of its text.
      execl(kPython, kPython, "-c", kScript, root.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    if (pid_ < 0) {
      failure_ = "the FTP server could not be started (fork failed)";
    } else {
      AwaitPort(out[0]);
    }
    close(out[0]);
    if (port_ == 0) Stop();
  }
  ~FtpTestServer() { Stop(); }
  FtpTestServer(const FtpTestServer&) = delete;
  FtpTestServer& operator=(const FtpTestServer&) = delete;

  // True when the server listens; otherwise Failure() says what went wrong.
  bool Started() const { return port_ != 0; }
  const std::string& Failure() const { return failure_; }

  // True while the server accepts connections.
  bool Answers() const {
    if (port_ == 0) return false;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port_);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    close(fd);
    return ok;
  }
  std::string Url(const std::string& name) const {
    return "ftp://127.0.0.1:" + std::to_string(port_) + "/" + name;
  }

 private:
  // Listens on a port of the system's choosing, prints "port N" once listening, then serves
  // with its output discarded (nobody reads it any more, and a full pipe would stall it).
  static constexpr const char* kScript =
      "import os, sys\n"
      "from pyftpdlib.authorizers import DummyAuthorizer\n"
      "from pyftpdlib.handlers import FTPHandler\n"
      "from pyftpdlib.servers import FTPServer\n"
      "authorizer = DummyAuthorizer()\n"
      "authorizer.add_anonymous(sys.argv[1], perm='elr')\n"
      "FTPHandler.authorizer = authorizer\n"
      "server = FTPServer(('127.0.0.1', 0), FTPHandler)\n"
      "print('port', server.address[1], flush=True)\n"
      "quiet = os.open(os.devnull, os.O_WRONLY)\n"
      "os.dup2(quiet, 1)\n"
      "os.dup2(quiet, 2)\n"
      "server.serve_forever()\n";

  // Reads the server's output until its "port N" line, its exit or the time limit.
  void AwaitPort(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    std::string output;
    for (;;) {
      if (const uint16_t port = PortLine(output)) {
        port_ = port;
        return;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        failure_ = "the FTP server did not listen within " + std::to_string(kStartLimit.count()) +
                   " s; its output: " + Quoted(output);
        return;
      }
      pollfd p{fd, POLLIN, 0};
      const int ready = poll(&p, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) {
        failure_ = "the FTP server's output could not be watched";
        return;
      }
      if (ready == 0) continue;
      char buffer[4096];
      const ssize_t got = read(fd, buffer, sizeof(buffer));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        // Every writer closed the pipe: the server ended before it listened.
        failure_ = "the FTP server ended before it listened; its output: " + Quoted(output);
        return;
      }
      output.append(buffer, static_cast<size_t>(got));
    }
  }

  // The port of the first complete "port N" line of the output (a warning may come first), or 0.
  static uint16_t PortLine(const std::string& output) {
    for (size_t at = 0, end; (end = output.find('\n', at)) != std::string::npos; at = end + 1) {
      if (output.compare(at, 5, "port ") != 0) continue;
      uint32_t port = 0;
      size_t digits = 0;
      for (size_t i = at + 5; i < end && output[i] >= '0' && output[i] <= '9' && port <= 65535;
           ++i) {
        port = port * 10 + static_cast<uint32_t>(output[i] - '0');
        ++digits;
      }
      if (digits > 0 && port > 0 && port <= 65535) return static_cast<uint16_t>(port);
    }
    return 0;
  }

  static std::string Quoted(const std::string& output) {
    return output.empty() ? "(none)" : "\n" + output;
  }

  // Ends the server: SIGTERM, then SIGKILL when it has not gone after a grace period.
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 500; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  uint16_t port_ = 0;
  pid_t pid_ = -1;
  std::string failure_;
};

}  // namespace vk2::test
