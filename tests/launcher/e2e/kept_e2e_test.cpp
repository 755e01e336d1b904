// What a person saved is kept when the player does not end cleanly: the volume set with the
// control tool, a preference set in the console and the kept playlist reach the disk within
// moments of the change, so a player killed outright starts again with them and leaves no
// half-written file behind. And a first song that cannot be played is named when it fails.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/launcher/e2e/player_e2e_fixture.h"
#include "tests/support/files.h"
#include "tests/support/program_runs.h"
#include "tests/support/tools.h"

namespace vk2::test {
namespace {

class KeptE2eTest : public PlayerE2eTest {
 protected:
  // velkora2-ctl with `args`; its exit status, or -1 when it did not end.
  int Ctl(const std::vector<std::string>& args) {
    const ProgramRun ctl = Start(args, VK2_TEST_VELKORA2_CTL);
    const std::optional<int> status = runs_.WaitExit(ctl, kPlayerPatienceMs);
    return ExitedWithZero(status) ? 0 : (status ? *status : -1);
  }
  std::string Preferences() { return ReadTextFile(PreferencesPath()); }
  std::string KeptPlaylist() { return ReadTextFile(tmp_ / "config/velkora2/Velkora.xpl"); }
  // The files a killed writer could leave in the config folder.
  std::vector<std::string> Leftovers() {
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(tmp_ / "config/velkora2")) {
      const std::string name = entry.path().filename().string();
      if (name.find(".tmp-") != std::string::npos || name.find(".partial") != std::string::npos)
        left.push_back(name);
    }
    return left;
  }
};

TEST_F(KeptE2eTest, TheVolumeAPreferenceAndTheKeptPlaylistOutliveAKill) {
  MakeSong(440, 30, "first.wav");
  MakeSong(660, 30, "second.wav");
  SeedPreference({"Velkora", "PlaylistServer"}, "saveplaylist", "true");
  // A temporary an earlier version's killed save left beside the playlist (no process has that
  // number: it is above the kernel's largest).
  std::ofstream(tmp_ / "config/velkora2/Velkora.xpl.4999999.partial") << "<?xpl version=1.0?><xpl>";
  ProgramRun player = Start({"-n", "first.wav"});
  ASSERT_TRUE(WaitForCount(1)) << ReadTextFile(player.err);
  const std::string window = PaintedMainWindow(player.pid);
  ASSERT_FALSE(window.empty()) << ReadTextFile(player.err);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{}) << "removed at the start";

  ASSERT_EQ(Ctl({"copydata", "-setvolume 20000"}), 0);
  ASSERT_EQ(Ctl({"copydata", "-a \"" + (tmp_ / "work/second.wav") + "\""}), 0);
  ASSERT_TRUE(WaitForCount(2));
  const std::string console =
      ShowPage(window, kConsoleNavX, SettledScreenshot(window, {0, 60, 640, 260}, "kept_start"),
               "kept_console");
  ASSERT_FALSE(console.empty()) << "the console page did not come";
  // Typed keys can go astray on a busy machine: the line is harmless to give again.
  bool stored = false;
  for (int attempt = 0; attempt < 4 && !stored; ++attempt) {
    ASSERT_NO_FATAL_FAILURE(
        RunInConsole(window,
                     ":velkora.prefs.CreateSection(\"kept\"); "
                     ":velkora.prefs.SetString(\"kept\", \"colour\", \"teal\");"));
    stored = WaitUntil(kPlayerPatienceMs / 4,
                       [&] { return StoredValue(Preferences(), "kept", "colour") == "teal"; });
  }
  EXPECT_TRUE(stored) << Preferences();
  // Nobody saves: the player writes what changed on its own, soon after the change.
  EXPECT_TRUE(WaitUntil(kPlayerPatienceMs,
                        [&] {
                          return !StoredValue(Preferences(), "default", "Volume").empty() &&
                                 KeptPlaylist().find("second.wav") != std::string::npos;
                        }))
      << Preferences() << KeptPlaylist();

  ::kill(player.pid, SIGKILL);
  ASSERT_TRUE(runs_.WaitExit(player, kPlayerPatienceMs).has_value());
  const std::string volume = StoredValue(Preferences(), "default", "Volume");
  ASSERT_FALSE(volume.empty()) << Preferences();
  EXPECT_NEAR(std::stod(volume), 20000.0 / 65535.0, 0.01) << volume;
  EXPECT_EQ(StoredValue(Preferences(), "kept", "colour"), "teal");
  const std::string kept = KeptPlaylist();
  EXPECT_NE(kept.find("first.wav"), std::string::npos) << kept;
  EXPECT_NE(kept.find("second.wav"), std::string::npos) << kept;

  // Started again without files, the list is there, and the stored volume is the player's.
  player = Start({});
  EXPECT_TRUE(WaitForCount(2)) << ReadTextFile(player.err);
  EXPECT_FALSE(PaintedMainWindow(player.pid).empty());
  Quit(player);
  EXPECT_NEAR(std::stod(StoredValue(Preferences(), "default", "Volume")), 20000.0 / 65535.0, 0.01);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

// The first song of a start cannot be played: playback stops (the next song does not start on
// its own), and the console names the song that failed.
TEST_F(KeptE2eTest, AFirstSongThatCannotBePlayedIsNamedAndPlaybackStops) {
  {
    std::ofstream bad(tmp_ / "work/bad.mp3", std::ios::binary);
    for (int i = 0; i < 4096; ++i)
      bad << "no sound in here ";
  }
  MakeSong(440, 30, "good.wav");
  ProgramRun player = Start({"-n", "bad.mp3", "good.wav"});
  ASSERT_TRUE(WaitForCount(2)) << ReadTextFile(player.err);
  const std::string window = PaintedMainWindow(player.pid);
  ASSERT_FALSE(window.empty()) << ReadTextFile(player.err);
  ASSERT_NO_FATAL_FAILURE(LogConsole(window));
  ASSERT_EQ(Ctl({"copydata", "-play"}), 0);
  ASSERT_TRUE(WaitUntil(kPlayerPatienceMs, [&] { return ConsoleLogHas("Playback failed"); }))
      << ReadTextFile(ConsoleLogPath());
  const std::string named = ": " + (tmp_ / "work/bad.mp3");
  EXPECT_TRUE(ConsoleLogHas(named)) << named << " not in\n" << ReadTextFile(ConsoleLogPath());
  EXPECT_EQ(Message(kPlayerStateMessage), kStopped);
  EXPECT_EQ(Message(kPlaylistIndexMessage), std::optional<int64_t>(0));
  Quit(player);
}

}  // namespace
}  // namespace vk2::test
