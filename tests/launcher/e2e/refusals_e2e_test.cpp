// Files that are not what they claim to be, as a person meets them: a song that is a named pipe
// or a device, a named pipe where the player keeps its settings, registrations, log or kept
// list, and visual plug-ins from a folder that is not a visuals folder. Each is refused at once
// and said; the player starts, answers Play and Stop, and exits on SIGTERM as it always does.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/launcher/e2e/player_e2e_fixture.h"
#include "tests/support/files.h"
#include "tests/support/named_pipe_watch.h"
#include "tests/support/program_runs.h"

namespace vk2::test {
namespace {

// Far more than any of these takes, far less than what an open waiting on a pipe held them
// for (a minute, or for ever).
constexpr int kAnswerMs = 10'000;

class RefusalsE2eTest : public PlayerE2eTest {
 protected:
  // A later start handing `args` over to the running player ends, with 0, in good time.
  void HandOver(const std::vector<std::string>& args) {
    const ProgramRun later = Start(args);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(ExitedWithZero(runs_.WaitExit(later, kAnswerMs)))
        << args.front() << " was not answered within " << kAnswerMs << " ms\n"
        << ReadTextFile(later.err);
    const auto took = std::chrono::steady_clock::now() - started;
    RecordProperty(
        args.front().substr(1) + "_ms",
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  }
  // SIGTERM ends the player, with 0, in good time.
  void QuitInTime(const ProgramRun& player) {
    ::kill(player.pid, SIGTERM);
    EXPECT_TRUE(ExitedWithZero(runs_.WaitExit(player, kAnswerMs)))
        << "the player did not end within " << kAnswerMs << " ms of SIGTERM\n"
        << ReadTextFile(player.err);
  }
};

// A song that is a named pipe nobody writes, or a link to a device that never ends: Play is
// answered, the song refused as not a regular file (not as missing), and Stop and the exit come
// at once.
TEST_F(RefusalsE2eTest, ASongThatIsANamedPipeOrADeviceIsRefusedAndStopAndTheExitAnswer) {
  struct Case {
    const char* song;
    bool pipe;  // else a link to /dev/zero
  };
  for (const Case& c : {Case{"fifo.mp3", true}, Case{"zero.mp3", false}}) {
    SCOPED_TRACE(c.song);
    const std::string song = tmp_ / ("work/" + std::string(c.song));
    if (c.pipe) {
      ASSERT_TRUE(MakeNamedPipe(song));
    } else {
      ASSERT_EQ(::symlink("/dev/zero", song.c_str()), 0);
    }
    ::unlink(ConsoleLogPath().c_str());
    const ProgramRun player = Start({"-n", c.song});
    ASSERT_TRUE(WaitForCount(1)) << ReadTextFile(player.err);
    const std::string window = PaintedMainWindow(player.pid);
    ASSERT_FALSE(window.empty()) << ReadTextFile(player.err);
    ASSERT_NO_FATAL_FAILURE(LogConsole(window));
    HandOver({"-play"});
    EXPECT_TRUE(WaitUntil(kAnswerMs, [&] { return ConsoleLogHas("not a regular file"); }))
        << ReadTextFile(ConsoleLogPath());
    EXPECT_FALSE(ConsoleLogHas("the item was not found")) << ReadTextFile(ConsoleLogPath());
    HandOver({"-stop"});
    EXPECT_TRUE(WaitForState(kStopped));
    QuitInTime(player);
  }
}

// A named pipe where the player keeps its preferences, registrations, console log or kept list:
// the player starts all the same, says why the preferences were not read, and exits at once.
TEST_F(RefusalsE2eTest, ANamedPipeInTheSettingsOrStateFolderHoldsNeitherTheStartNorTheExit) {
  for (const char* file : {"config/velkora2/prefs.xml", "config/velkora2/registry.xml",
                           "state/velkora2/console.log", "config/velkora2/Velkora.xpl"}) {
    SCOPED_TRACE(file);
    for (const char* folder : {"config/velkora2", "state/velkora2"}) {
      std::filesystem::remove_all(tmp_ / folder);
      ASSERT_EQ(::mkdir((tmp_ / folder).c_str(), 0700), 0);
    }
    ASSERT_TRUE(MakeNamedPipe(tmp_ / file));
    const ProgramRun player = Start({"-n"});
    ASSERT_TRUE(
        WaitUntil(kPlayerPatienceMs, [&] { return Message(kPlaylistCountMessage).has_value(); }))
        << "the player did not start\n"
        << ReadTextFile(player.err);
    EXPECT_TRUE(WaitUntil(
        kPlayerPatienceMs, [&] { return !VisibleWindows(player.pid).empty(); }, kToolPollMs))
        << ReadTextFile(player.err);
    if (std::string(file).ends_with("prefs.xml")) {
      EXPECT_NE(ReadTextFile(player.err).find("cannot be read (not a regular file); kept as"),
                std::string::npos)
          << ReadTextFile(player.err);
    }
    QuitInTime(player);
  }
}

// Visual plug-ins are native code: one named outside the player's and the user's visuals
// folders is not loaded, whether a stored "visuals_path", a file list handed over or a script
// names it, and each refusal is said on stderr and in the console.
TEST_F(RefusalsE2eTest, VisualPlugInsFromAFolderThatIsNoVisualsFolderAreRefusedAndSaid) {
  const std::string shipped =
      std::filesystem::path(VK2_TEST_VELKORA2).parent_path() / "vis/scope_lines.vvp";
  const std::string mine = tmp_ / "work/mine.vvp";
  ASSERT_TRUE(std::filesystem::copy_file(shipped, mine));
  SeedBrintPreference("visuals_path", tmp_ / "work");
  const ProgramRun player = Start({"-n"});
  auto said = [&](const std::string& what) {
    return WaitUntil(kPlayerPatienceMs, [&] {
      return ReadTextFile(player.err)
                 .find("Visual plug-in '" + what + "' not loaded: plug-ins load only from") !=
             std::string::npos;
    });
  };
  EXPECT_TRUE(said(tmp_ / "work")) << ReadTextFile(player.err);
  const std::string window = PaintedMainWindow(player.pid);
  ASSERT_FALSE(window.empty()) << ReadTextFile(player.err);
  HandOver({"-n", "mine.vvp"});
  EXPECT_TRUE(said(mine)) << ReadTextFile(player.err);
  ASSERT_NO_FATAL_FAILURE(LogConsole(window));
  RunInConsole(window, ":visuals.loadvisual(\"" + mine + "\");");
  EXPECT_TRUE(WaitUntil(kPlayerPatienceMs, [&] {
    return ConsoleLogHas("Visual plug-in '" + mine + "' not loaded");
  })) << ReadTextFile(ConsoleLogPath());
  QuitInTime(player);
}

}  // namespace
}  // namespace vk2::test
