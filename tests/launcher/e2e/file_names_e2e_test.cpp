// Names as a file manager hands them over: bytes that are not UTF-8 (old disks, archives), and
// quotes and blanks that spell switches. Each file plays, from the command line, a later start's
// hand-over, a folder, a playlist and the Add files dialog, and no name acts as a switch.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "tests/core/e2e/tone_runs.h"
#include "tests/launcher/e2e/player_e2e_fixture.h"
#include "tests/support/files.h"
#include "tests/support/monitor_recorder.h"
#include "tests/support/tools.h"

namespace vk2::test {
namespace {

constexpr int kSongSeconds = 3;

class FileNamesE2eTest : public PlayerE2eTest {
 protected:
  // A song under a name that sox need not understand: made under a plain one, then renamed.
  void MakeSongNamed(double hz, const std::string& name) {
    MakeSong(hz, kSongSeconds, "plain.wav");
    ASSERT_EQ(std::rename((tmp_ / "work/plain.wav").c_str(), (tmp_ / ("work/" + name)).c_str()), 0)
        << name;
  }
};

TEST_F(FileNamesE2eTest, NamesThatAreNotUtf8OrSpellSwitchesArePlayedWhole) {
  const std::string latin = "caf\xE9.wav";
  const std::string folder = "old \xE9";
  const std::string inFolder = folder + "/\xFF\xFE.wav";
  const std::string listed = "\xC3\xA9t\xE9.wav";
  const std::string playlist = "list \xE9.m3u";
  // What a file manager ran on a double-click: taken apart again, it emptied the playlist.
  const std::string spellsSwitches = "song\" -clearplaylist -setvolume \"0 x.wav";
  ASSERT_EQ(::mkdir((tmp_ / ("work/" + folder)).c_str(), 0700), 0);
  MakeSongNamed(440, latin);
  MakeSongNamed(550, inFolder);
  MakeSongNamed(660, listed);
  MakeSongNamed(770, spellsSwitches);
  std::ofstream(tmp_ / ("work/" + playlist), std::ios::binary) << listed << "\n";

  MonitorRecorder recorder;
  ASSERT_TRUE(recorder.Start(sink_.Name(), kSinkRate, kSinkChannels));
  const ProgramRun player = Start({latin});
  ASSERT_TRUE(WaitForState(kPlaying)) << ReadTextFile(player.err);
  EXPECT_EQ(Message(kPlaylistCountMessage), 1);
  const ProgramRun second = Start({"-a", spellsSwitches, folder, playlist});
  EXPECT_TRUE(ExitedWithZero(runs_.WaitExit(second, kPlayerPatienceMs)))
      << ReadTextFile(second.err);
  EXPECT_TRUE(WaitForCount(4)) << "nothing cleared, every name added; stderr:\n"
                               << ReadTextFile(player.err);
  const std::string window = PaintedMainWindow(player.pid);
  if (!window.empty()) Screenshot(window, "file_names_playing");
  // The last song added, then the end of the list (the first may have ended before the others
  // came, so a stop alone says nothing).
  ASSERT_TRUE(WaitForIndex(3)) << ReadTextFile(player.err);
  ASSERT_TRUE(WaitForState(kStopped)) << ReadTextFile(player.err);

  // Every song heard, nearly whole (the volume was not set to 0).
  const std::vector<double> tones = {440, 550, 660, 770};
  const std::vector<ToneRun> runs = FindToneRuns(recorder.Stop(), kSinkRate, kSinkChannels, tones);
  for (size_t tone = 0; tone < tones.size(); ++tone) {
    double heard = 0;
    for (const ToneRun& run : runs)
      heard += run.tone == tone ? run.seconds : 0;
    EXPECT_GT(heard, kSongSeconds - 1.0) << tones[tone] << " Hz; " << DescribeRuns(runs);
  }
  Quit(player);
}

// The play bar's "+" in a folder of three songs, one named in Latin-1: the Add files dialog
// lists all three under its audio filter, and every one chosen there is added under its own
// bytes and heard.
TEST_F(FileNamesE2eTest, TheAddFilesDialogShowsAndAddsANameThatIsNotUtf8) {
  constexpr int32_t kPlusX = 241, kPlusY = 412;
  MakeSongNamed(440, "caf\xE9.wav");
  MakeSongNamed(550, "plain one.wav");
  MakeSongNamed(660, "plain two.wav");
  UnsetEnv("VK2_NONINTERACTIVE");  // the file dialog must open
  SeedPreference({"velkora", "player"}, "lastdirectory", tmp_ / "work");
  const ProgramRun player = StartPlayer({});
  const std::string window = PaintedMainWindow(player.pid);
  ASSERT_FALSE(window.empty()) << ReadTextFile(player.err);
  MonitorRecorder recorder;
  ASSERT_TRUE(recorder.Start(sink_.Name(), kSinkRate, kSinkChannels));
  ASSERT_TRUE(ClickAt(window, kPlusX, kPlusY));
  std::string dialog;
  ASSERT_TRUE(WaitUntil(
      kPlayerPatienceMs,
      [&] {
        for (const std::string& id : VisibleWindows(player.pid)) {
          if (id != window) dialog = id;
        }
        return !dialog.empty();
      },
      kToolPollMs))
      << "no file dialog opened";
  // Every file of the folder chosen, as a person selects all the list shows and opens them.
  const WindowBox whole{0, 0, 4000, 4000};
  ASSERT_FALSE(SettledScreenshot(dialog, whole, "add_files_not_utf8").empty());
  ASSERT_TRUE(RunTool({"xdotool", "windowfocus", "--sync", dialog}));
  ASSERT_TRUE(RunTool({"xdotool", "key", "ctrl+a"}));
  ASSERT_FALSE(SettledScreenshot(dialog, whole, "add_files_not_utf8_chosen").empty());
  ASSERT_TRUE(RunTool({"xdotool", "key", "Return"}));
  EXPECT_TRUE(WaitForCount(3)) << "not every song of the folder was added; stderr:\n"
                               << ReadTextFile(player.err);
  ASSERT_TRUE(WaitForIndex(2)) << ReadTextFile(player.err);
  ASSERT_TRUE(WaitForState(kStopped)) << ReadTextFile(player.err);
  Screenshot(window, "add_files_not_utf8_played");
  const std::vector<double> tones = {440, 550, 660};
  const std::vector<ToneRun> runs = FindToneRuns(recorder.Stop(), kSinkRate, kSinkChannels, tones);
  for (size_t tone = 0; tone < tones.size(); ++tone) {
    double heard = 0;
    for (const ToneRun& run : runs)
      heard += run.tone == tone ? run.seconds : 0;
    EXPECT_GT(heard, kSongSeconds - 1.0) << tones[tone] << " Hz; " << DescribeRuns(runs);
  }
  Quit(player);
}

}  // namespace
}  // namespace vk2::test
