// The exit never waits for a network peer. A playlist of stream URLs whose servers never answer
// (here: whose names the resolver never answers, a lookup that cannot be cancelled) is played and
// the player quit while it looks the first one up: it ends within a few seconds, as it does with
// any list.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "tests/launcher/e2e/player_e2e_fixture.h"
#include "tests/support/files.h"
#include "tests/support/program_runs.h"

namespace vk2::test {
namespace {

constexpr int kStreams = 300;
// Far more than a quit takes on a busy machine, far less than the time an exit that waited for
// a lookup took (ten seconds and more: the resolver below keeps a lookup for minutes).
constexpr int kQuitMs = 8'000;
constexpr const char* kUnshare = "/usr/bin/unshare";

// A resolver that takes queries and answers none: a UDP socket on port 53 of the first free
// address of 127.0.53.0/24 (tests run side by side each take their own).
class SilentResolver {
 public:
  SilentResolver() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    for (int host = 1; fd_ >= 0 && host < 255 && address_.empty(); ++host) {
      const std::string text = "127.0.53." + std::to_string(host);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(53);
      ::inet_pton(AF_INET, text.c_str(), &address.sin_addr);
      if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
        address_ = text;
      }
    }
  }
  ~SilentResolver() {
    if (fd_ >= 0) ::close(fd_);
  }
  SilentResolver(const SilentResolver&) = delete;
  SilentResolver& operator=(const SilentResolver&) = delete;

  // Empty when no port could be had.
  const std::string& Address() const { return address_; }
  // Whether a query has come (and stays unread).
  bool Asked() const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }

 private:
  int fd_ = -1;
  std::string address_;
};

class ExitE2eTest : public PlayerE2eTest {};

TEST_F(ExitE2eTest, QuittingWhileThreeHundredUnansweredStreamsWaitEndsThePlayerAtOnce) {
  // The player gets a resolver configuration of its own in a mount namespace of its own.
  if (::geteuid() != 0 || ::access(kUnshare, X_OK) != 0) {
    GTEST_SKIP() << "needs root and unshare for a private resolver configuration";
  }
  SilentResolver resolver;
  ASSERT_FALSE(resolver.Address().empty()) << "no port 53 of 127.0.53.0/24 is free";
  const std::string resolvConf = tmp_ / "resolv.conf";
  // Each query waits long and is tried again: a lookup lasts minutes.
  std::ofstream(resolvConf) << "nameserver " << resolver.Address()
                            << "\noptions timeout:30 attempts:3\n";
  const std::string list = tmp_ / "work/streams.m3u";
  {
    std::ofstream out(list);
    out << "#EXTM3U\n";
    for (int i = 1; i <= kStreams; ++i)
      out << "http://radio" << i << ".silent-resolver.invalid:8000/live\n";
  }

  const ProgramRun player =
      Start({"-m", "sh", "-c", "mount --bind \"$1\" /etc/resolv.conf && shift && exec \"$@\"", "sh",
             resolvConf, VK2_TEST_VELKORA2, "-i", list},
            kUnshare);
  ASSERT_TRUE(WaitForCount(kStreams)) << ReadTextFile(player.err);
  // The first stream plays: its name is being looked up.
  ASSERT_TRUE(WaitUntil(kPlayerPatienceMs, [&] { return resolver.Asked(); }))
      << ReadTextFile(player.err);
  ASSERT_FALSE(PaintedMainWindow(player.pid).empty()) << ReadTextFile(player.err);

  ::kill(player.pid, SIGTERM);
  const auto quit = std::chrono::steady_clock::now();
  const std::optional<int> status = runs_.WaitExit(player, kQuitMs);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - quit);
  RecordProperty("exit_ms", static_cast<int>(took.count()));
  EXPECT_TRUE(status.has_value()) << "the player did not end within " << kQuitMs
                                  << " ms of SIGTERM\n"
                                  << ReadTextFile(player.err);
  // Ended regardless, to see what it said.
  const std::optional<int> end = status ? status : runs_.WaitExit(player, kPlayerPatienceMs);
  EXPECT_TRUE(ExitedWithZero(end)) << ReadTextFile(player.err);
  EXPECT_EQ(ReadTextFile(player.err).find("did not end within"), std::string::npos)
      << ReadTextFile(player.err);
}

}  // namespace
}  // namespace vk2::test
