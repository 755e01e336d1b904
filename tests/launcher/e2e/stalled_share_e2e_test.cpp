// A song on a share whose server has stopped answering, as a person meets it: its open waits in
// the kernel for as long as the server pleases. Play is answered, Stop through the control tool
// ends the wait at once, and SIGTERM ends the player in good time, the share still silent. A
// song added from a share whose server answers nothing at all, not even a look at the file, is
// given up on: the adds after it and the exit come in good time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/launcher/e2e/player_e2e_fixture.h"
#include "tests/support/files.h"
#include "tests/support/program_runs.h"
#include "tests/support/stalled_mount.h"

namespace vk2::test {
namespace {

// Far more than Stop or the exit take, far less than what an open waiting on the share held
// them for (a minute, or for ever).
constexpr int kAnswerMs = 10'000;

class StalledShareE2eTest : public PlayerE2eTest {
 protected:
  // velkora2-ctl hands `text` over as a later start would; answers how long it took, or -1
  // when it did not end with 0 within kAnswerMs.
  int64_t HandOverMs(const std::string& text) {
    const auto started = std::chrono::steady_clock::now();
    const ProgramRun ctl = Start({"copydata", text}, VK2_TEST_VELKORA2_CTL);
    const bool answered = ExitedWithZero(runs_.WaitExit(ctl, kAnswerMs));
    EXPECT_TRUE(answered) << text << " was not answered within " << kAnswerMs << " ms\n"
                          << ReadTextFile(ctl.err);
    return answered ? ElapsedMs(started) : -1;
  }
  // SIGTERM ends the player in good time, the share still silent.
  void ExpectEndsOnSigterm(const ProgramRun& player) {
    const auto terminated = std::chrono::steady_clock::now();
    ::kill(player.pid, SIGTERM);
    EXPECT_TRUE(ExitedWithZero(runs_.WaitExit(player, kAnswerMs)))
        << "the player did not end within " << kAnswerMs << " ms of SIGTERM\n"
        << ReadTextFile(player.err);
    RecordProperty("exit_ms", static_cast<int>(ElapsedMs(terminated)));
  }
  static int64_t ElapsedMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 since)
        .count();
  }
};

TEST_F(StalledShareE2eTest, ASongWhoseOpenNeverAnswersHoldsNeitherStopNorTheExit) {
  ASSERT_EQ(::mkdir((tmp_ / "share").c_str(), 0700), 0);
  StalledMount share(VK2_TEST_STALLED_MOUNT, tmp_ / "share");
  const std::string failure = share.Mount();
  ASSERT_EQ(failure, "") << "no share to stall: " << failure;

  const ProgramRun player = Start({"-n", share.StalledFile()});
  ASSERT_TRUE(WaitForCount(1)) << ReadTextFile(player.err);
  ASSERT_FALSE(PaintedMainWindow(player.pid).empty()) << ReadTextFile(player.err);
  const int before = share.WaitingOpens();
  HandOverMs("-play");
  ASSERT_TRUE(WaitUntil(kAnswerMs, [&] { return share.WaitingOpens() > before; }))
      << "the player never opened the song\n"
      << ReadTextFile(player.err);

  const int64_t stopMs = HandOverMs("-stop");
  RecordProperty("stop_ms", static_cast<int>(stopMs));
  EXPECT_TRUE(WaitForState(kStopped)) << ReadTextFile(player.err);

  ExpectEndsOnSigterm(player);
}

TEST_F(StalledShareE2eTest, AnAddFromAShareThatAnswersNothingHoldsNeitherLaterAddsNorTheExit) {
  // The add gives up on the share after 5 s; the rest is a loaded machine's and the
  // sanitizer's slack. Before, the add, every later one and the exit waited for ever.
  constexpr int kGivenUpMs = 30'000;
  ASSERT_EQ(::mkdir((tmp_ / "share").c_str(), 0700), 0);
  StalledMount share(VK2_TEST_STALLED_MOUNT, tmp_ / "share");
  const std::string failure = share.Mount();
  ASSERT_EQ(failure, "") << "no share to stall: " << failure;
  MakeSong(440, 5, "first.wav");
  MakeSong(440, 5, "later.wav");

  const ProgramRun player = Start({"-n", "first.wav"});
  ASSERT_TRUE(WaitForCount(1)) << ReadTextFile(player.err);
  const std::string window = PaintedMainWindow(player.pid);
  ASSERT_FALSE(window.empty()) << ReadTextFile(player.err);
  LogConsole(window);
  // Long after the mount's own look at the file, whose answer the kernel keeps for a second.
  share.Freeze();
  for (const std::string& added : {share.StalledFile(), std::string("later.wav")}) {
    const ProgramRun handOver = Start({"-a", added});
    EXPECT_TRUE(ExitedWithZero(runs_.WaitExit(handOver, kAnswerMs)))
        << added << " was not handed over\n"
        << ReadTextFile(handOver.err);
  }
  const auto handedOver = std::chrono::steady_clock::now();
  EXPECT_TRUE(WaitUntil(kGivenUpMs, [&] { return Message(kPlaylistCountMessage) == 2; }))
      << "the add after the share's waits behind it\n"
      << ReadTextFile(player.err);
  RecordProperty("later_add_ms", static_cast<int>(ElapsedMs(handedOver)));
  EXPECT_TRUE(WaitUntil(kGivenUpMs, [&] {
    return ConsoleLogHas("Unable to add " + share.StalledFile() + " - the operation timed out");
  })) << ReadTextFile(ConsoleLogPath());

  ExpectEndsOnSigterm(player);
}

}  // namespace
}  // namespace vk2::test
