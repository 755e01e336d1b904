// A song on a share whose server has stopped answering, as a person meets it: its open waits in
// the kernel for as long as the server pleases. Play is answered, Stop through the control tool
// ends the wait at once, and SIGTERM ends the player in good time, the share still silent. A
// song added from a share whose server answers nothing at all, not even a look at the file, is
// given up on: the adds after it and the exit come in good time; so is a share mounted inside a
// folder added. Plays given up on, again and again, on a silent share never cost a local song
// its play.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "platform/abandonable_call.h"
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
  // How often the console log says `text`.
  int CountInConsoleLog(const std::string& text) {
    const std::string log = ReadTextFile(ConsoleLogPath());
    int count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
      ++count;
    return count;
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

TEST_F(StalledShareE2eTest, AFolderHoldingASilentShareHoldsNeitherLaterAddsNorTheExit) {
  // The walk gives up on the share after 5 s; the rest is a loaded machine's and the
  // sanitizer's slack. Before, the walk, every later add and the exit waited for ever.
  constexpr int kGivenUpMs = 30'000;
  ASSERT_EQ(::mkdir((tmp_ / "work/music").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((tmp_ / "work/music/share").c_str(), 0700), 0);
  StalledMount share(VK2_TEST_STALLED_MOUNT, tmp_ / "work/music/share");
  const std::string failure = share.Mount();
  ASSERT_EQ(failure, "") << "no share to stall: " << failure;
  MakeSong(440, 5, "first.wav");
  MakeSong(440, 5, "music/one.wav");
  MakeSong(440, 5, "music/two.wav");
  MakeSong(440, 5, "later.wav");

  const ProgramRun player = Start({"-n", "first.wav"});
  ASSERT_TRUE(WaitForCount(1)) << ReadTextFile(player.err);
  const std::string window = PaintedMainWindow(player.pid);
  ASSERT_FALSE(window.empty()) << ReadTextFile(player.err);
  LogConsole(window);
  share.Freeze();
  for (const char* added : {"music", "later.wav"}) {
    const ProgramRun handOver = Start({"-a", added});
    EXPECT_TRUE(ExitedWithZero(runs_.WaitExit(handOver, kAnswerMs)))
        << added << " was not handed over\n"
        << ReadTextFile(handOver.err);
  }
  const auto handedOver = std::chrono::steady_clock::now();
  // The folder's two songs and the share server's log (it lies beside the mount point, and goes
  // in as any file), then the later add.
  EXPECT_TRUE(WaitUntil(kGivenUpMs, [&] { return Message(kPlaylistCountMessage) == 5; }))
      << "the add after the folder's waits behind it: "
      << Message(kPlaylistCountMessage).value_or(-1) << " songs\n"
      << ReadTextFile(player.err) << ReadTextFile(ConsoleLogPath());
  RecordProperty("later_add_ms", static_cast<int>(ElapsedMs(handedOver)));

  ExpectEndsOnSigterm(player);
}

TEST_F(StalledShareE2eTest, PlaysGivenUpOnASilentShareNeverCostALocalSongItsPlay) {
  ASSERT_EQ(::mkdir((tmp_ / "share").c_str(), 0700), 0);
  StalledMount share(VK2_TEST_STALLED_MOUNT, tmp_ / "share");
  const std::string failure = share.Mount();
  ASSERT_EQ(failure, "") << "no share to stall: " << failure;
  MakeSong(440, 5, "local.wav");

  const ProgramRun player = Start({"-n", share.StalledFile(), "local.wav"});
  ASSERT_TRUE(WaitForCount(2)) << ReadTextFile(player.err);
  const std::string window = PaintedMainWindow(player.pid);
  ASSERT_FALSE(window.empty()) << ReadTextFile(player.err);
  LogConsole(window);
  // More plays given up on than calls may be left waiting: the first waits on the share until
  // its Stop, the later ones are refused at once as the share has not answered since.
  const std::string refused = "is not answering";
  int firstOpens = 0;
  for (int round = 0; round < kMaxAbandonedCalls + 2; ++round) {
    SCOPED_TRACE(round);
    const int opens = share.WaitingOpens();
    const int refusals = CountInConsoleLog(refused);
    HandOverMs("-play");
    ASSERT_TRUE(WaitUntil(
        kAnswerMs,
        [&] { return share.WaitingOpens() > opens || CountInConsoleLog(refused) > refusals; }))
        << "the play neither reached the share nor was refused\n"
        << ReadTextFile(player.err);
    HandOverMs("-stop");
    ASSERT_TRUE(WaitForState(kStopped)) << ReadTextFile(player.err);
    if (round == 0) firstOpens = share.WaitingOpens();
  }
  EXPECT_EQ(share.WaitingOpens(), firstOpens)
      << "plays after the first waited on the silent share\n"
      << ReadTextFile(ConsoleLogPath());
  EXPECT_EQ(CountInConsoleLog(refused), kMaxAbandonedCalls + 1) << ReadTextFile(ConsoleLogPath());

  HandOverMs("-seeknext");
  ASSERT_TRUE(WaitForIndex(1)) << ReadTextFile(player.err);
  HandOverMs("-play");
  EXPECT_TRUE(WaitForState(kPlaying)) << ReadTextFile(ConsoleLogPath());
  std::istringstream log(ReadTextFile(ConsoleLogPath()));
  for (std::string line; std::getline(log, line);) {
    EXPECT_FALSE(line.find("Playback failed") != std::string::npos &&
                 line.find("local.wav") != std::string::npos)
        << line;
  }

  ExpectEndsOnSigterm(player);
}

}  // namespace
}  // namespace vk2::test
