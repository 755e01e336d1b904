// The playlist of the default interface edited as a user edits it: the page's buttons sort by
// title (each click turns the order round), reverse and clear the list while the song plays
// on; "Add files" appends what the file dialog chose without interrupting the song, and the
// play bar's "+" adding to an empty player starts it; "Save list" and "Open list" write the
// list into a playlist file and bring it back from there through the file dialogs; a file
// named on the command line that does not exist is passed over and the others still play. The
// order is read through the player's answer to the current song's place in the list, and the
// console's log must hold no script error. Files handed over by a later start with
// play-immediately resume a paused player and restart a stopped one at its song; a list that
// replaces the one playing plays from its first song, and with -n plays nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/environment.h"
#include "tests/core/e2e/tone_runs.h"
#include "tests/launcher/e2e/player_e2e_fixture.h"
#include "tests/support/files.h"
#include "tests/support/golden_image.h"
#include "tests/support/monitor_recorder.h"
#include "tests/support/program_runs.h"
#include "tests/support/tools.h"

namespace vk2::test {
namespace {

// The playlist page's tool strip, along the bottom of the display's fill area.
constexpr int32_t kToolsY = 304;
constexpr int32_t kAddX = 46;
constexpr int32_t kSortX = 122;
constexpr int32_t kReverseX = 193;
constexpr int32_t kClearX = 264;
constexpr int32_t kOpenListX = 338;
constexpr int32_t kSaveListX = 420;
// The play bar's "+" button.
constexpr int32_t kPlusX = 241;
constexpr int32_t kPlusY = 412;
constexpr int32_t kPlaylistNavX = 50;
constexpr WindowBox kPlaylistFill{0, 60, 640, 260};
// The list's column headers, along the top of the fill area.
constexpr int32_t kHeaderY = 69;
constexpr int32_t kNameHeaderX = 140;
constexpr int32_t kTimeHeaderX = 580;

class PlaylistE2eTest : public PlayerE2eTest {
 protected:
  // The console's log on disk from here on, and the playlist page shown again.
  void LogConsole(const std::string& window) {
    std::string console;
    ASSERT_NO_FATAL_FAILURE(PlayerE2eTest::LogConsole(window, &console));
    ASSERT_FALSE(ShowPage(window, kPlaylistNavX, console, "playlist_page").empty())
        << "the playlist page did not come back";
  }

  // The file dialogs open in the work folder, as after a first choice made there.
  void StartDialogsInTheWorkFolder() {
    SeedPreference({"velkora", "player"}, "lastdirectory", tmp_ / "work");
  }

  // The file dialog the player opened, as its second window: a file name of the folder it
  // shows typed into its location field and Enter choose the file. Each step waits for the
  // dialog to stand still, so that no key comes while the dialog is still changing its mode.
  void ChooseInFileDialog(const ProgramRun& player, const std::string& window,
                          const std::string& name) {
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
    const WindowBox whole{0, 0, 4000, 4000};
    ASSERT_FALSE(SettledScreenshot(dialog, whole, "playlist_add_dialog").empty())
        << "the file dialog was never drawn";
    ASSERT_TRUE(RunTool({"xdotool", "windowfocus", "--sync", dialog}));
    ASSERT_TRUE(RunTool({"xdotool", "key", "ctrl+l"}));
    ASSERT_FALSE(SettledScreenshot(dialog, whole, "playlist_add_dialog_location").empty());
    ASSERT_TRUE(RunTool({"xdotool", "type", "--delay", "40", name}));
    ASSERT_FALSE(SettledScreenshot(dialog, whole, "playlist_add_dialog_typed").empty());
    ASSERT_TRUE(RunTool({"xdotool", "key", "Return"}));
  }
};

TEST_F(PlaylistE2eTest, SortReverseAndClearReorderAndEmptyTheListWhileTheSongPlaysOn) {
  MakeSong(440, 120, "cherry.wav");
  MakeSong(550, 5, "apple.wav");
  MakeSong(660, 5, "banana.wav");
  const ProgramRun player = Start({"cherry.wav", "apple.wav", "banana.wav"});
  ASSERT_TRUE(WaitForState(kPlaying)) << ReadTextFile(player.err);
  ASSERT_TRUE(WaitForCount(3));
  const std::string window = PaintedMainWindow(player.pid);
  ASSERT_FALSE(window.empty()) << ReadTextFile(player.err);
  ASSERT_NO_FATAL_FAILURE(LogConsole(window));
  ASSERT_TRUE(WaitForIndex(0)) << "cherry.wav, named first, is not the song playing";

  // Where the playing cherry.wav stands after each click: first by title ascending (apple,
  // banana, cherry), then the second click descending, then the list turned round.
  const struct Step {
    const char* button;
    int32_t x;
    int64_t index;
  } steps[] = {
      {"sort", kSortX, 2},
      {"sort again", kSortX, 0},
      {"reverse", kReverseX, 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.button);
    ASSERT_TRUE(ClickAt(window, step.x, kToolsY));
    EXPECT_TRUE(WaitForIndex(step.index)) << "cherry.wav at " << *Message(kPlaylistIndexMessage);
    EXPECT_EQ(Message(kPlaylistCountMessage), std::optional<int64_t>(3));
    EXPECT_EQ(Message(kPlayerStateMessage), std::optional(kPlaying)) << "the song stopped";
    Screenshot(window, std::string("playlist_after_") + step.button);
  }
  ASSERT_TRUE(ClickAt(window, kClearX, kToolsY));
  EXPECT_TRUE(WaitForCount(0)) << "Clear left the list as it was";
  EXPECT_EQ(ConsoleErrors(), std::vector<std::string>{}) << ReadTextFile(ConsoleLogPath());
  Quit(player);
}

// A click on a column's header sorts by it and a second click turns the order round. Where the
// playing apple.wav stands tells the order: first by name and last the other way round, third
// by time (3 s, 4 s, then its own 120 s, then 180 s) and second the other way round.
TEST_F(PlaylistE2eTest, ClicksOnTheColumnHeadersSortByNameAndByTimeEitherWayRound) {
  MakeSong(440, 120, "apple.wav");
  MakeSong(550, 180, "banana.wav", 8000, 1);
  MakeSong(660, 3, "cherry.wav");
  MakeSong(770, 4, "date.wav");
  const ProgramRun player = Start({"apple.wav", "date.wav", "banana.wav", "cherry.wav"});
  ASSERT_TRUE(WaitForState(kPlaying)) << ReadTextFile(player.err);
  ASSERT_TRUE(WaitForCount(4));
  const std::string window = PaintedMainWindow(player.pid);
  ASSERT_FALSE(window.empty()) << ReadTextFile(player.err);
  ASSERT_NO_FATAL_FAILURE(LogConsole(window));
  ASSERT_TRUE(WaitForIndex(0));

  const struct Step {
    const char* header;
    int32_t x;
    int64_t index;
  } steps[] = {
      {"name", kNameHeaderX, 0},
      {"name again", kNameHeaderX, 3},
      {"time", kTimeHeaderX, 2},
      {"time again", kTimeHeaderX, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.header);
    // Each click on its own, well apart from the last: two quick ones would be a double click.
    ASSERT_FALSE(SettledScreenshot(window, kPlaylistFill, "playlist_before_header").empty());
    ASSERT_TRUE(ClickAt(window, step.x, kHeaderY));
    EXPECT_TRUE(WaitForIndex(step.index)) << "apple.wav at " << *Message(kPlaylistIndexMessage);
    EXPECT_EQ(Message(kPlaylistCountMessage), std::optional<int64_t>(4));
    EXPECT_EQ(Message(kPlayerStateMessage), std::optional(kPlaying)) << "the song stopped";
    Screenshot(window, std::string("playlist_header_") + step.header);
  }
  EXPECT_EQ(ConsoleErrors(), std::vector<std::string>{}) << ReadTextFile(ConsoleLogPath());
  Quit(player);
}

TEST_F(PlaylistE2eTest, AddFilesAppendsTheChosenFileAndTheSongPlaysOn) {
  // Longer than the test may run (a file dialog on a busy machine can take minutes): the song
  // still plays when the dialog closes. A low rate keeps the file small.
  MakeSong(440, 400, "first.wav", 8000);
  MakeSong(550, 5, "added.wav");
  UnsetEnv("VK2_NONINTERACTIVE");  // the file dialog must open
  StartDialogsInTheWorkFolder();
  ProgramRun player;
  std::string window;
  ASSERT_NO_FATAL_FAILURE(StartPlaying("first.wav", &player, &window));
  ASSERT_NO_FATAL_FAILURE(LogConsole(window));
  ASSERT_TRUE(ClickAt(window, kAddX, kToolsY));
  ASSERT_NO_FATAL_FAILURE(ChooseInFileDialog(player, window, "added.wav"));
  EXPECT_TRUE(WaitForCount(2)) << "the chosen file was not added; stderr:\n"
                               << ReadTextFile(player.err);
  // Appended behind the song, which goes on playing as the first of the list.
  EXPECT_EQ(Message(kPlaylistIndexMessage), std::optional<int64_t>(0));
  EXPECT_EQ(Message(kPlayerStateMessage), std::optional(kPlaying));
  Screenshot(window, "playlist_added");
  EXPECT_EQ(ConsoleErrors(), std::vector<std::string>{}) << ReadTextFile(ConsoleLogPath());
  Quit(player);
}

TEST_F(PlaylistE2eTest, ThePlayBarsPlusAddsToAnEmptyPlayerAndStartsIt) {
  MakeSong(440, 60, "chosen.wav");
  UnsetEnv("VK2_NONINTERACTIVE");  // the file dialog must open
  StartDialogsInTheWorkFolder();
  const ProgramRun player = StartPlayer({});
  const std::string window = PaintedMainWindow(player.pid);
  ASSERT_FALSE(window.empty()) << ReadTextFile(player.err);
  ASSERT_NO_FATAL_FAILURE(LogConsole(window));
  ASSERT_EQ(Message(kPlaylistCountMessage), std::optional<int64_t>(0));
  ASSERT_TRUE(ClickAt(window, kPlusX, kPlusY));
  ASSERT_NO_FATAL_FAILURE(ChooseInFileDialog(player, window, "chosen.wav"));
  EXPECT_TRUE(WaitForCount(1)) << "the chosen file was not added";
  EXPECT_TRUE(WaitForState(kPlaying)) << "the player did not start";
  EXPECT_EQ(Message(kPlaylistIndexMessage), std::optional<int64_t>(0));
  Screenshot(window, "playlist_plus_added");
  EXPECT_EQ(ConsoleErrors(), std::vector<std::string>{}) << ReadTextFile(ConsoleLogPath());
  Quit(player);
}

// "Save list" writes the list into the file named in the save dialog; cleared, the list comes
// back from that file through "Open list" and the open dialog.
TEST_F(PlaylistE2eTest, SaveListWritesTheChosenFileAndOpenListBringsItsSongsBack) {
  MakeSong(440, 400, "first.wav", 8000);
  MakeSong(550, 60, "second.wav", 8000);
  UnsetEnv("VK2_NONINTERACTIVE");  // the file dialogs must open
  SeedPreference({"velkora", "playlists"}, "lastdirectory", tmp_ / "work");
  const ProgramRun player = Start({"first.wav", "second.wav"});
  ASSERT_TRUE(WaitForState(kPlaying)) << ReadTextFile(player.err);
  ASSERT_TRUE(WaitForCount(2));
  const std::string window = PaintedMainWindow(player.pid);
  ASSERT_FALSE(window.empty()) << ReadTextFile(player.err);
  ASSERT_NO_FATAL_FAILURE(LogConsole(window));
  Screenshot(window, "playlist_list_buttons");

  const std::string saved = tmp_ / "work/saved.m3u";
  ASSERT_TRUE(ClickAt(window, kSaveListX, kToolsY));
  ASSERT_NO_FATAL_FAILURE(ChooseInFileDialog(player, window, "saved.m3u"));
  ASSERT_TRUE(WaitUntil(kPlayerPatienceMs,
                        [&] {
                          const std::string text = ReadTextFile(saved);
                          return text.find("second.wav") != std::string::npos;
                        }))
      << "the list was not saved; stderr:\n"
      << ReadTextFile(player.err);
  const std::string list = ReadTextFile(saved);
  EXPECT_LT(list.find("first.wav"), list.find("second.wav")) << list;

  ASSERT_TRUE(ClickAt(window, kClearX, kToolsY));
  ASSERT_TRUE(WaitForCount(0)) << "Clear left the list as it was";
  Screenshot(window, "playlist_list_cleared");
  ASSERT_TRUE(ClickAt(window, kOpenListX, kToolsY));
  ASSERT_NO_FATAL_FAILURE(ChooseInFileDialog(player, window, "saved.m3u"));
  EXPECT_TRUE(WaitForCount(2)) << "the saved list did not come back; stderr:\n"
                               << ReadTextFile(player.err);
  EXPECT_FALSE(SettledScreenshot(window, kPlaylistFill, "playlist_list_opened").empty());
  EXPECT_EQ(ConsoleErrors(), std::vector<std::string>{}) << ReadTextFile(ConsoleLogPath());
  Quit(player);
}

// Files added with play-immediately (the default) from a later start make the player play as its
// play button does: paused, it resumes its song; stopped, it starts again at its current song,
// not at the files added.
TEST_F(PlaylistE2eTest, AddingFilesResumesAPausedPlayerAndRestartsAStoppedOneAtItsSong) {
  MakeSong(440, 400, "first.wav", 8000);
  MakeSong(550, 60, "second.wav", 8000);
  MakeSong(660, 60, "third.wav", 8000);
  ProgramRun player;
  std::string window;
  ASSERT_NO_FATAL_FAILURE(StartPlaying("first.wav", &player, &window));
  auto handOver = [&](const std::vector<std::string>& args) {
    const ProgramRun later = Start(args);
    EXPECT_TRUE(ExitedWithZero(runs_.WaitExit(later, kPlayerPatienceMs)))
        << ReadTextFile(later.err);
  };
  handOver({"-pause"});
  ASSERT_TRUE(WaitForState(kPaused));
  handOver({"-a", "second.wav"});
  EXPECT_TRUE(WaitForCount(2));
  EXPECT_TRUE(WaitForState(kPlaying)) << "the paused player did not resume";
  EXPECT_EQ(Message(kPlaylistIndexMessage), std::optional<int64_t>(0));
  handOver({"-stop"});
  ASSERT_TRUE(WaitForState(kStopped));
  handOver({"-a", "third.wav"});
  EXPECT_TRUE(WaitForCount(3));
  EXPECT_TRUE(WaitForState(kPlaying)) << "the stopped player did not start";
  EXPECT_EQ(Message(kPlaylistIndexMessage), std::optional<int64_t>(0));
  // Without play-immediately the player is left as it stands.
  handOver({"-stop"});
  ASSERT_TRUE(WaitForState(kStopped));
  handOver({"-a", "-n", "second.wav"});
  EXPECT_TRUE(WaitForCount(4));
  EXPECT_EQ(Message(kPlayerStateMessage), std::optional(kStopped));
  Quit(player);
}

TEST_F(PlaylistE2eTest, AMissingFileOnTheCommandLineIsPassedOverAndTheOthersPlay) {
  MakeSong(440, 60, "apple.wav");
  MakeSong(550, 60, "banana.wav");
  const ProgramRun player = Start({"missing.wav", "apple.wav", "banana.wav"});
  ASSERT_TRUE(WaitForState(kPlaying)) << ReadTextFile(player.err);
  EXPECT_TRUE(WaitForCount(2));
  EXPECT_EQ(Message(kPlaylistIndexMessage), std::optional<int64_t>(0));
  const std::string window = PaintedMainWindow(player.pid);
  ASSERT_FALSE(window.empty());
  Screenshot(window, "playlist_missing_file");
  Quit(player);
}

// Where the play bar names its song, and the brightness above which a pixel there is text.
constexpr WindowBox kPlayBarTitle{10, 332, 470, 22};
constexpr int32_t kTextBrightness = 110;

int32_t TextPixels(const std::string& shot, const WindowBox& box) {
  const RgbaImage image = ReadPngImage(shot);
  int32_t count = 0;
  for (int32_t y = box.y; y < box.y + box.height && y < image.height; ++y) {
    for (int32_t x = box.x; x < box.x + box.width && x < image.width; ++x) {
      const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
      if (std::max({p[0], p[1], p[2]}) > kTextBrightness) ++count;
    }
  }
  return count;
}

// A list replaced while a song plays (-r -i): the new list's first song is heard in the old
// one's place, the play bar names it, and its second follows it. Before, the old song could play
// on with a nameless play bar and hand over to the new list's second song.
TEST_F(PlaylistE2eTest, ReplacingTheListWhileASongPlaysPlaysTheNewListFromItsFirstSong) {
  const std::vector<double> tones = {440, 550, 660, 770};
  MakeSong(tones[0], 120, "old.wav", 8000);
  ASSERT_EQ(::mkdir((tmp_ / "work/new").c_str(), 0700), 0);
  MakeSong(tones[1], 4, "new/n1.wav", 8000);
  MakeSong(tones[2], 60, "new/n2.wav", 8000);
  MakeSong(tones[3], 60, "new/n3.wav", 8000);
  ProgramRun player;
  std::string window;
  ASSERT_NO_FATAL_FAILURE(StartPlaying("old.wav", &player, &window));
  MonitorRecorder recorder;
  ASSERT_TRUE(recorder.Start(sink_.Name(), kSinkRate, kSinkChannels));
  const auto heard = [&](size_t tone) {
    std::vector<ToneRun> runs;
    for (const ToneRun& run : FindToneRuns(recorder.Peek(), kSinkRate, kSinkChannels, tones)) {
      if (run.tone == tone) runs.push_back(run);
    }
    return SecondsOf(runs);
  };
  ASSERT_TRUE(WaitUntil(kPlayerPatienceMs, [&] { return heard(0) > 1.0; }));

  const ProgramRun later = Start({"-r", "-i", "new"});
  EXPECT_TRUE(ExitedWithZero(runs_.WaitExit(later, kPlayerPatienceMs))) << ReadTextFile(later.err);
  EXPECT_TRUE(WaitForCount(3));
  EXPECT_TRUE(WaitUntil(kPlayerPatienceMs, [&] { return heard(1) > 1.0; }))
      << "the new list's first song is not heard";
  EXPECT_EQ(Message(kPlaylistIndexMessage), std::optional<int64_t>(0));
  const std::string named =
      ShotWhen(window, "playlist_replaced_play_bar",
               [&](const std::string& shot) { return TextPixels(shot, kPlayBarTitle) > 20; });
  EXPECT_FALSE(named.empty()) << "the play bar names no song";
  // The first new song ends; the second follows it, not the third.
  EXPECT_TRUE(WaitUntil(kPlayerPatienceMs, [&] { return heard(2) > 1.0; }))
      << DescribeRuns(FindToneRuns(recorder.Peek(), kSinkRate, kSinkChannels, tones));
  EXPECT_LT(heard(3), 0.2);
  EXPECT_EQ(Message(kPlaylistIndexMessage), std::optional<int64_t>(1));
  const std::vector<ToneRun> runs = FindToneRuns(recorder.Stop(), kSinkRate, kSinkChannels, tones);
  // The old song is not heard again once the new one began.
  double firstNew = -1;
  for (const ToneRun& run : runs) {
    if (run.tone == 1 && firstNew < 0) firstNew = run.start;
    if (run.tone == 0 && firstNew >= 0 && run.seconds > 0.3)
      ADD_FAILURE() << "the old song heard again: " << DescribeRuns(runs);
  }
  Quit(player);
}

// A list replaced by a later start, with the player playing, paused or stopped: with -i the new
// list's first song plays in the old one's place; with -n nothing plays, the old song that left
// the list stops and the new list waits at its first song. Before, -r -n while a song played
// started the new list at once, and a paused player stayed paused on a song no longer listed.
TEST_F(PlaylistE2eTest, ReplacingTheListPlaysItsFirstSongWithIAndNothingWithN) {
  const std::vector<double> tones = {440, 550};
  MakeSong(tones[0], 120, "old.wav", 8000);
  ASSERT_EQ(::mkdir((tmp_ / "work/new").c_str(), 0700), 0);
  MakeSong(tones[1], 60, "new/n1.wav", 8000);
  MakeSong(tones[1], 60, "new/n2.wav", 8000);
  const ProgramRun player = Start({"old.wav"});
  ASSERT_TRUE(WaitForState(kPlaying)) << ReadTextFile(player.err);
  MonitorRecorder recorder;
  ASSERT_TRUE(recorder.Start(sink_.Name(), kSinkRate, kSinkChannels));
  const auto now = [&] { return recorder.Peek().size() / double(kSinkRate * kSinkChannels); };
  // How long the tone was heard after `from` seconds of the recording.
  const auto heardSince = [&](size_t tone, double from) {
    double seconds = 0;
    for (const ToneRun& run : FindToneRuns(recorder.Peek(), kSinkRate, kSinkChannels, tones)) {
      if (run.tone == tone)
        seconds += std::max(0.0, run.start + run.seconds - std::max(from, run.start));
    }
    return seconds;
  };
  const auto run = [&](const std::vector<std::string>& args) {
    const ProgramRun later = Start(args);
    EXPECT_TRUE(ExitedWithZero(runs_.WaitExit(later, kPlayerPatienceMs)))
        << ReadTextFile(later.err);
  };
  const struct Case {
    const char* with;
    int64_t before;
    int64_t after;
  } cases[] = {
      {"-i", kPlaying, kPlaying}, {"-i", kPaused, kPlaying}, {"-i", kStopped, kPlaying},
      {"-n", kPlaying, kStopped}, {"-n", kPaused, kStopped}, {"-n", kStopped, kStopped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.with) + " from state " + std::to_string(c.before));
    run({"-stop", "-clearplaylist", "-a", "-i", "old.wav"});
    ASSERT_TRUE(WaitForCount(1));
    ASSERT_TRUE(WaitForState(kPlaying));
    const double oldPlays = now();
    ASSERT_TRUE(WaitUntil(kPlayerPatienceMs, [&] { return heardSince(0, oldPlays) > 0.5; }));
    if (c.before != kPlaying) run({c.before == kPaused ? "-pause" : "-stop"});
    ASSERT_TRUE(WaitForState(c.before));

    run({"-r", c.with, "new"});
    EXPECT_TRUE(WaitForCount(2));
    EXPECT_TRUE(WaitForIndex(0));
    const double replaced = now();
    if (c.after == kPlaying) {
      EXPECT_TRUE(WaitUntil(kPlayerPatienceMs, [&] { return heardSince(1, replaced) > 1.5; }))
          << "the new list's first song is not heard";
      EXPECT_EQ(Message(kPlayerStateMessage), std::optional(kPlaying));
      // Once the new song is heard, the old one is not.
      EXPECT_LT(heardSince(0, replaced + 1.0), 0.3);
    } else {
      EXPECT_TRUE(WaitForState(kStopped));
      const double stopped = now();
      // A Play that came late would be heard by now.
      std::this_thread::sleep_for(std::chrono::seconds(4));
      EXPECT_EQ(Message(kPlayerStateMessage), std::optional(kStopped)) << "the new list plays";
      EXPECT_LT(heardSince(1, replaced), 0.2) << "the new list was heard";
      EXPECT_LT(heardSince(0, stopped + 0.5), 0.2) << "the old song plays on";
    }
    EXPECT_EQ(Message(kPlaylistIndexMessage), std::optional<int64_t>(0));
  }
  Quit(player);
}

}  // namespace
}  // namespace vk2::test
