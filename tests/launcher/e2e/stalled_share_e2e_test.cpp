// A song on a share whose server has stopped answering, as a person meets it: its open waits in
// the kernel for as long as the server pleases. Play is answered, Stop through the control tool
// ends the wait at once, and SIGTERM ends the player in good time, the share still silent.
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

  const auto terminated = std::chrono::steady_clock::now();
  ::kill(player.pid, SIGTERM);
  EXPECT_TRUE(ExitedWithZero(runs_.WaitExit(player, kAnswerMs)))
      << "the player did not end within " << kAnswerMs << " ms of SIGTERM\n"
      << ReadTextFile(player.err);
  RecordProperty("exit_ms", static_cast<int>(ElapsedMs(terminated)));
}

}  // namespace
}  // namespace vk2::test
