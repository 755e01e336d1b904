// The exit never waits for a network peer. A playlist of stream URLs whose servers never answer
// (here: whose names the resolver never answers, a lookup that cannot be cancelled) is played and
// the player quit while it looks the first one up: it ends within a few seconds, as it does with
// any list. A Stop, and the exit, come before the Nexts and Plays of such streams queued
// behind each other.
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
#include <vector>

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

class ExitE2eTest : public PlayerE2eTest {
 protected:
  // The player on a list of kStreams stream URLs whose names the resolver never answers, in a
  // mount namespace of its own where that resolver is the only one, started with -i: it returns
  // once the first name is being looked up and the window is up.
  void StartOnUnansweredStreams(ProgramRun* player) {
    ASSERT_EQ(::geteuid(), 0u) << "a private resolver configuration needs root";
    ASSERT_EQ(::access(kUnshare, X_OK), 0) << kUnshare << " is needed";
    ASSERT_FALSE(resolver_.Address().empty()) << "no port 53 of 127.0.53.0/24 is free";
    const std::string resolvConf = tmp_ / "resolv.conf";
    // Each query waits long and is tried again: a lookup lasts minutes.
    std::ofstream(resolvConf) << "nameserver " << resolver_.Address()
                              << "\noptions timeout:30 attempts:3\n";
    const std::string list = tmp_ / "work/streams.m3u";
    {
      std::ofstream out(list);
      out << "#EXTM3U\n";
      for (int i = 1; i <= kStreams; ++i)
        out << "http://radio" << i << ".silent-resolver.invalid:8000/live\n";
    }
    *player =
        Start({"-m", "sh", "-c", "mount --bind \"$1\" /etc/resolv.conf && shift && exec \"$@\"",
               "sh", resolvConf, VK2_TEST_VELKORA2, "-i", list},
              kUnshare);
    ASSERT_TRUE(WaitForCount(kStreams)) << ReadTextFile(player->err);
    // The first stream plays: its name is being looked up.
    ASSERT_TRUE(WaitUntil(kPlayerPatienceMs, [&] { return resolver_.Asked(); }))
        << ReadTextFile(player->err);
    ASSERT_FALSE(PaintedMainWindow(player->pid).empty()) << ReadTextFile(player->err);
  }

  // SIGTERM ends the player within kQuitMs, with 0 and without giving up on a thread.
  void QuitAtOnce(const ProgramRun& player) {
    ::kill(player.pid, SIGTERM);
    const auto quit = std::chrono::steady_clock::now();
    const std::optional<int> status = runs_.WaitExit(player, kQuitMs);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - quit);
    RecordProperty("exit_ms", static_cast<int>(took.count()));
    EXPECT_TRUE(status.has_value())
        << "the player did not end within " << kQuitMs << " ms of SIGTERM\n"
        << ReadTextFile(player.err);
    // Ended regardless, to see what it said.
    const std::optional<int> end = status ? status : runs_.WaitExit(player, kPlayerPatienceMs);
    EXPECT_TRUE(ExitedWithZero(end)) << ReadTextFile(player.err);
    EXPECT_EQ(ReadTextFile(player.err).find("did not end within"), std::string::npos)
        << ReadTextFile(player.err);
  }

  SilentResolver resolver_;
};

TEST_F(ExitE2eTest, QuittingWhileThreeHundredUnansweredStreamsWaitEndsThePlayerAtOnce) {
  ProgramRun player;
  ASSERT_NO_FATAL_FAILURE(StartOnUnansweredStreams(&player));
  QuitAtOnce(player);
}

// Stop and the exit wait for no stream queued before them: with twenty pairs of Next and Play
// of streams that never answer queued behind the first, -stop is answered and the player
// stopped at once, and the exit after it as quick. Before, the Stop waited for each of them in turn
// (unanswered in 30 s with five pairs), and an exit behind fifty pairs took a minute.
TEST_F(ExitE2eTest, StopComesBeforeNextsAndPlaysQueuedOnStreamsThatNeverAnswer) {
  ProgramRun player;
  ASSERT_NO_FATAL_FAILURE(StartOnUnansweredStreams(&player));
  std::vector<std::string> queued{"-play"};
  for (int i = 0; i < 20; ++i) {
    queued.push_back("-seeknext");
    queued.push_back("-play");
  }
  const ProgramRun transport = Start(queued);
  EXPECT_TRUE(ExitedWithZero(runs_.WaitExit(transport, kPlayerPatienceMs)))
      << ReadTextFile(transport.err);

  const auto asked = std::chrono::steady_clock::now();
  const ProgramRun stop = Start({"-stop"});
  const std::optional<int> status = runs_.WaitExit(stop, kPlayerPatienceMs);
  RecordProperty("stop_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::steady_clock::now() - asked)
                                                 .count()));
  EXPECT_TRUE(ExitedWithZero(status)) << ReadTextFile(stop.err);
  EXPECT_EQ(ReadTextFile(stop.err), "") << "the Stop waited behind the queue";
  EXPECT_TRUE(WaitUntil(kQuitMs, [&] { return Message(kPlayerStateMessage) == kStopped; }))
      << "not stopped";
  QuitAtOnce(player);
}

}  // namespace
}  // namespace vk2::test
