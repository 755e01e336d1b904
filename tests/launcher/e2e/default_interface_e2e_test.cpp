// The default interface on a fresh start, used with the mouse: it opens (not the fallback), its
// navigation bar brings each page into the display, and a band dragged on the equalizer page
// is kept among the settings; bands lowered there quieten the song they cover, and the
// balance bar moves the sound to one side; the console page's prompt shows what is typed and
// runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/launcher/e2e/player_e2e_fixture.h"
#include "tests/support/files.h"
#include "tests/support/golden_image.h"
#include "tests/support/monitor_recorder.h"
#include "tests/support/program_runs.h"

namespace vk2::test {
namespace {

constexpr char kDefaultInterface[] = "velkora2/default_skin/1.0";
// The display's fill area of the 640 x 460 main window, between the bars.
constexpr int32_t kFillTop = 60;
constexpr int32_t kFillBottom = 320;
constexpr WindowBox kFillArea{0, kFillTop, 640, kFillBottom - kFillTop};
// The play bar's buttons and bars (its texts change while a song plays).
constexpr WindowBox kPlayBarControls{0, 395, 640, 36};
constexpr uint32_t kPanelColour = 0x1F232B;
// Where the console's and the equalizer's own texts stand, drawn in white with the interface's
// font: the newest lines of the console, the row of the bands' labels.
constexpr uint32_t kTextColour = 0xFFFFFF;
constexpr WindowBox kConsoleLines{0, 150, 320, 150};
constexpr WindowBox kEqualizerLabels{16, 244, 608, 20};
// Inside the console's command entry, along the bottom of the fill area (the console page lies
// within its style's border offset).
constexpr WindowBox kConsoleEntryLine{42, 305, 564, 16};
// An empty entry shows at most its caret, one pixel wide.
constexpr double kEmptyEntry = 0.002;

// How many pixels of the fill area differ between two pictures of the window.
int64_t FillAreaChanges(const std::string& before, const std::string& after) {
  const RgbaImage a = ReadPngImage(before);
  const RgbaImage b = ReadPngImage(after);
  if (a.Empty() || a.width != b.width || a.height != b.height) return -1;
  int64_t changed = 0;
  for (int32_t y = kFillTop; y < std::min(kFillBottom, a.height); ++y) {
    for (int32_t x = 0; x < a.width; ++x) {
      const size_t at = (static_cast<size_t>(y) * a.width + x) * 4;
      for (int c = 0; c < 3; ++c) {
        if (std::abs(a.rgba[at + c] - b.rgba[at + c]) > 16) {
          ++changed;
          break;
        }
      }
    }
  }
  return changed;
}

// Drags within the window with the left button held, as a user drags.
bool DragIn(const WindowBox& box, int32_t x, int32_t y, int32_t toX, int32_t toY) {
  return RunTool({"xdotool", "mousemove", "--sync", std::to_string(box.x + x),
                  std::to_string(box.y + y), "mousedown", "1", "mousemove", "--sync",
                  std::to_string(box.x + toX), std::to_string(box.y + toY), "mouseup", "1"});
}

TEST_F(PlayerE2eTest, TheDefaultInterfaceOpensOnAFreshStartAndItsPagesComeFromTheNavigationBar) {
  MakeSong(440, 20, "song.wav");
  ProgramRun player;
  std::string window;
  ASSERT_NO_FATAL_FAILURE(StartPlaying("song.wav", &player, &window));
  const std::optional<WindowBox> box = Geometry(window);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->width, 640) << "the default interface's main window did not open";
  EXPECT_EQ(box->height, 460);
  std::string previous = SettledScreenshot(window, kFillArea, "default_page_start");
  ASSERT_FALSE(previous.empty()) << "the window never stands still";

  struct Page {
    const char* name;
    int32_t x;  // the navigation button's centre; all sit at y 40
  };
  for (const Page& page : {Page{"equalizer", 140}, Page{"visuals", 230}, Page{"settings", 320},
                           Page{"console", 410}, Page{"playlist", 50}}) {
    ASSERT_TRUE(ClickAt(window, page.x, 40)) << page.name;
    // The page has come once the fill area has changed and stands still.
    const std::string shot = SettledScreenshot(
        window, kFillArea, std::string("default_page_") + page.name,
        [&](const std::string& now) { return FillAreaChanges(previous, now) > 2000; });
    ASSERT_FALSE(shot.empty()) << page.name << ": the page did not change, or never stood still";
    if (std::string(page.name) == "settings") {
      // The first pane draws on the mood's panel colour, which its document names.
      EXPECT_GT(ShareOfColourIn(shot, WindowBox{20, 100, 380, 200}, kPanelColour, 3), 0.5)
          << shot << ": the pane is not drawn with the mood's styles";
    }
    if (std::string(page.name) == "console") {
      // The start's lines, white, stand above the command entry.
      EXPECT_GT(ShareOfColourIn(shot, kConsoleLines, kTextColour, 40), 0.01)
          << shot << ": the console draws no lines";
    } else if (std::string(page.name) == "equalizer") {
      EXPECT_GT(ShareOfColourIn(shot, kEqualizerLabels, kTextColour, 40), 0.02)
          << shot << ": the bands have no labels";
    }
    previous = shot;
  }

  // A band of the equalizer dragged upwards is stored, and so is the interface.
  ASSERT_TRUE(ClickAt(window, 140, 40));
  ASSERT_FALSE(SettledScreenshot(window, kFillArea, "default_page_equalizer_again").empty());
  ASSERT_TRUE(DragIn(*box, 100, 200, 100, 110));
  EXPECT_FALSE(SettledScreenshot(window, kFillArea, "default_page_equalizer_dragged").empty());
  Quit(player);
  const std::string preferences = ReadTextFile(PreferencesPath());
  EXPECT_NE(preferences.find(kDefaultInterface), std::string::npos);
  const size_t gains = preferences.find("name=\"Gain\"");
  ASSERT_NE(gains, std::string::npos) << "no equalizer gains stored";
  const size_t end = preferences.find("</value>", gains);
  const std::string list = preferences.substr(gains, end - gains);
  EXPECT_NE(list.find("<item>0."), std::string::npos) << "no band was raised: " << list;
}

// The play bar's seek bar (inside its rounded ends, clear of the handle at either end) and
// elapsed time, in the 640 x 460 main window; the filled part of the bar is drawn blue.
constexpr WindowBox kSeekBar{30, 378, 580, 6};
constexpr WindowBox kElapsedTime{500, 332, 126, 24};
constexpr uint32_t kSeekFilledColour = 0x3596E2;
constexpr int32_t kPlayButtonX = 75, kStopButtonX = 158, kTransportY = 413;

TEST_F(PlayerE2eTest, StopReturnsTheSeekBarAndTheTimeOfTheDefaultInterfaceToTheStart) {
  MakeSong(440, 20, "song.wav");
  const ProgramRun player = Start({"-n", "song.wav"});
  ASSERT_TRUE(WaitForCount(1)) << ReadTextFile(player.err);
  const std::string window = PaintedMainWindow(player.pid);
  ASSERT_FALSE(window.empty()) << ReadTextFile(player.err);
  const std::string before = SettledScreenshot(window, kElapsedTime, "default_stop_before");
  ASSERT_FALSE(before.empty()) << "the window never stands still";
  const std::vector<uint8_t> startTime = AreaPixels(before, kElapsedTime);
  ASSERT_LT(ShareOfColourIn(before, kSeekBar, kSeekFilledColour, 24), 0.01) << before;

  ASSERT_TRUE(ClickAt(window, kPlayButtonX, kTransportY));
  ASSERT_TRUE(WaitForState(kPlaying)) << ReadTextFile(player.err);
  // A few seconds in, a part of the bar is filled and the time has moved on.
  const std::string playing = ShotWhen(window, "default_stop_playing", [&](const std::string& s) {
    return ShareOfColourIn(s, kSeekBar, kSeekFilledColour, 24) > 0.1 &&
           AreaPixels(s, kElapsedTime) != startTime;
  });
  ASSERT_FALSE(playing.empty()) << "the seek bar and the time do not follow the song";

  ASSERT_TRUE(ClickAt(window, kStopButtonX, kTransportY));
  ASSERT_TRUE(WaitForState(kStopped));
  double filled = 0;
  bool timeAtStart = false;
  const std::string stopped = ShotWhen(window, "default_stop_stopped", [&](const std::string& s) {
    filled = ShareOfColourIn(s, kSeekBar, kSeekFilledColour, 24);
    timeAtStart = AreaPixels(s, kElapsedTime) == startTime;
    return filled < 0.01 && timeAtStart;
  });
  EXPECT_FALSE(stopped.empty()) << "after Stop the seek bar is " << filled * 100
                                << "% filled and the time is "
                                << (timeAtStart ? "back at the start" : "where it was");
  Quit(player);
  EXPECT_EQ(ReadTextFile(player.err).find("rror"), std::string::npos) << ReadTextFile(player.err);
}

// The song's length stands beside the time while it plays, though the display's tick reads only
// the elapsed time; a seek while paused, with no tick running, moves the bar and the time there,
// and playing on, the bar follows from that place.
TEST_F(PlayerE2eTest, TheDefaultInterfaceShowsTheLengthWhilePlayingAndTheTimeOfASeekWhilePaused) {
  constexpr WindowBox kTotalTime{500, 356, 126, 14};
  constexpr int32_t kPauseButtonX = 118;
  // The bar's fill covers 4 of the 6 rows looked at.
  constexpr double kFillRows = 4.0 / 6.0;
  MakeSong(440, 20, "song.wav");
  const ProgramRun player = Start({"-n", "song.wav"});
  ASSERT_TRUE(WaitForCount(1)) << ReadTextFile(player.err);
  const std::string window = PaintedMainWindow(player.pid);
  ASSERT_FALSE(window.empty()) << ReadTextFile(player.err);
  const std::string stopped = SettledScreenshot(window, kElapsedTime, "default_length_stopped");
  ASSERT_FALSE(stopped.empty()) << "the window never stands still";
  const std::vector<uint8_t> stoppedTotal = AreaPixels(stopped, kTotalTime);

  ASSERT_TRUE(ClickAt(window, kPlayButtonX, kTransportY));
  ASSERT_TRUE(WaitForState(kPlaying)) << ReadTextFile(player.err);
  const std::string playing = ShotWhen(window, "default_length_playing", [&](const std::string& s) {
    return AreaPixels(s, kTotalTime) != stoppedTotal &&
           ShareOfColourIn(s, kSeekBar, kSeekFilledColour, 24) > 0.02;
  });
  ASSERT_FALSE(playing.empty()) << "the length never shows while the song plays";

  ASSERT_TRUE(ClickAt(window, kPauseButtonX, kTransportY));
  ASSERT_TRUE(WaitForState(kPaused));
  const std::string paused = SettledScreenshot(window, kElapsedTime, "default_length_paused");
  ASSERT_FALSE(paused.empty()) << "the window never stands still";
  const std::vector<uint8_t> pausedTime = AreaPixels(paused, kElapsedTime);
  const std::vector<uint8_t> playingTotal = AreaPixels(paused, kTotalTime);
  // Three quarters along the bar: 15 s into the 20 s song.
  ASSERT_TRUE(ClickAt(window, kSeekBar.x + kSeekBar.width * 3 / 4, kSeekBar.y + 3));
  double filled = 0;
  const std::string sought = ShotWhen(window, "default_length_sought", [&](const std::string& s) {
    filled = ShareOfColourIn(s, kSeekBar, kSeekFilledColour, 24);
    return filled > 0.7 * kFillRows && AreaPixels(s, kElapsedTime) != pausedTime;
  });
  EXPECT_FALSE(sought.empty()) << "after the seek the bar is " << filled / kFillRows * 100
                               << "% filled and the time is where it was";
  EXPECT_EQ(AreaPixels(sought.empty() ? paused : sought, kTotalTime), playingTotal);

  ASSERT_TRUE(ClickAt(window, kPlayButtonX, kTransportY));
  ASSERT_TRUE(WaitForState(kPlaying));
  const std::string onwards = ShotWhen(window, "default_length_onwards", [&](const std::string& s) {
    filled = ShareOfColourIn(s, kSeekBar, kSeekFilledColour, 24);
    return filled > 0.8 * kFillRows;
  });
  EXPECT_FALSE(onwards.empty()) << "playing on, the bar stays at " << filled / kFillRows * 100
                                << "%";
  Quit(player);
  EXPECT_EQ(ReadTextFile(player.err).find("rror"), std::string::npos) << ReadTextFile(player.err);
}

// The level of one channel of an interleaved stereo recording.
double ChannelLevel(const std::vector<int16_t>& samples, size_t channel) {
  double sum = 0;
  size_t count = 0;
  for (size_t i = channel; i < samples.size(); i += kSinkChannels) {
    sum += static_cast<double>(samples[i]) * samples[i];
    ++count;
  }
  return count == 0 ? 0 : std::sqrt(sum / static_cast<double>(count));
}

struct Levels {
  bool recorded = false;  // a whole second came from the sink
  double left = 0;
  double right = 0;
};

// The levels of the last second the sink played, read again until `heard` holds for them or
// 20 s pass; the last read either way. What a click changes reaches the sink a moment later,
// a longer moment on a busy machine, so the test listens until it comes.
Levels LevelsOnceHeard(const std::string& sink, const std::function<bool(const Levels&)>& heard) {
  MonitorRecorder recorder;
  if (!recorder.Start(sink, kSinkRate, kSinkChannels)) return {};
  constexpr size_t kSecond = size_t{kSinkRate} * kSinkChannels;
  Levels levels;
  WaitUntil(
      20'000,
      [&] {
        const std::vector<int16_t> samples = recorder.Peek();
        if (samples.size() < kSecond) return false;
        const std::vector<int16_t> last(samples.end() - kSecond, samples.end());
        levels = {true, ChannelLevel(last, 0), ChannelLevel(last, 1)};
        return heard(levels);
      },
      250);
  return levels;
}

TEST_F(PlayerE2eTest, TheBalanceBarOfTheDefaultInterfaceMovesTheSoundToOneSide) {
  MakeSong(440, 30, "song.wav");
  ProgramRun player;
  std::string window;
  ASSERT_NO_FATAL_FAILURE(StartPlaying("song.wav", &player, &window));
  ASSERT_FALSE(SettledScreenshot(window, kPlayBarControls, "default_balance_before").empty());
  // The balance bar's right end, in the play bar above the status bar.
  ASSERT_TRUE(ClickAt(window, 623, 423));
  const auto oneSided = [](const Levels& l) {
    return std::max(l.left, l.right) > 1000.0 &&
           std::max(l.left, l.right) > 4 * std::min(l.left, l.right);
  };
  const Levels heard = LevelsOnceHeard(sink_.Name(), oneSided);
  Screenshot(window, "default_balance_right");
  ASSERT_TRUE(heard.recorded) << "the sink's monitor gave nothing";
  EXPECT_TRUE(oneSided(heard)) << "left " << heard.left << ", right " << heard.right;
  Quit(player);
  EXPECT_NE(ReadTextFile(PreferencesPath()).find("name=\"balance\""), std::string::npos);
}

TEST_F(PlayerE2eTest, BandsLoweredOnTheEqualizerPageQuietenTheSongTheyCover) {
  MakeSong(440, 30, "song.wav");
  ProgramRun player;
  std::string window;
  ASSERT_NO_FATAL_FAILURE(StartPlaying("song.wav", &player, &window));
  const std::optional<WindowBox> box = Geometry(window);
  ASSERT_TRUE(box);
  ASSERT_FALSE(SettledScreenshot(window, kPlayBarControls, "default_equalizer_before").empty());
  double before = 0;
  {
    MonitorRecorder recorder;
    ASSERT_TRUE(recorder.Start(sink_.Name(), kSinkRate, kSinkChannels));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    before = ChannelLevel(recorder.Stop(), 0);
  }
  ASSERT_GT(before, 1000.0) << "nothing heard";
  ASSERT_TRUE(ClickAt(window, 140, 40));
  ASSERT_FALSE(SettledScreenshot(window, kFillArea, "default_equalizer_page").empty());
  // The bands either side of 440 Hz (the 8th and 9th of the twenty), each dragged to the
  // bottom of the band area.
  for (int32_t x : {248, 277}) {
    ASSERT_TRUE(DragIn(*box, x, 190, x, 300));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  Screenshot(window, "default_equalizer_lowered");
  const auto quieter = [before](const Levels& l) { return l.left < 0.7 * before; };
  const Levels heard = LevelsOnceHeard(sink_.Name(), quieter);
  ASSERT_TRUE(heard.recorded) << "the sink's monitor gave nothing";
  const double after = heard.left;
  EXPECT_LT(after, 0.7 * before) << "before " << before << ", after " << after;
  Quit(player);
}

TEST_F(PlayerE2eTest, TheConsolePagesPromptShowsWhatIsTypedAndRunsItOnEnter) {
  const ProgramRun player = Start({});
  const std::string window = PaintedMainWindow(player.pid);
  ASSERT_FALSE(window.empty()) << ReadTextFile(player.err);
  const std::string start = SettledScreenshot(window, kFillArea, "default_console_start");
  ASSERT_FALSE(start.empty()) << "the window never stands still";
  ASSERT_TRUE(ClickAt(window, 410, 40));
  const std::string page =
      SettledScreenshot(window, kFillArea, "default_console_page",
                        [&](const std::string& now) { return FillAreaChanges(start, now) > 2000; });
  ASSERT_FALSE(page.empty()) << "the console page did not come";
  EXPECT_LT(ShareOfColourIn(page, kConsoleEntryLine, kTextColour, 40), kEmptyEntry)
      << page << ": the empty entry shows text";

  ASSERT_TRUE(ClickAt(window, 320, kConsoleEntryLine.y + kConsoleEntryLine.height / 2));
  // The entry's caret blinks, so the window never stands still: pictures are taken until one
  // shows what is awaited.
  const auto shotWhen = [&](const std::string& name,
                            const std::function<bool(const std::string&)>& shows) {
    return ShotWhen(window, name, shows);
  };
  ASSERT_TRUE(RunTool({"xdotool", "type", "--delay", "30", "1000*1000+2000*3000"}));
  const std::string typed = shotWhen("default_console_typed", [&](const std::string& now) {
    return ShareOfColourIn(now, kConsoleEntryLine, kTextColour, 40) > 3 * kEmptyEntry;
  });
  ASSERT_FALSE(typed.empty()) << "what was typed does not show in the entry";

  ASSERT_TRUE(RunTool({"xdotool", "key", "Return"}));
  // The entry empties and the result comes as the newest line above it.
  const std::string ran = shotWhen("default_console_ran", [&](const std::string& now) {
    return ShareOfColourIn(now, kConsoleEntryLine, kTextColour, 40) < kEmptyEntry &&
           FillAreaChanges(typed, now) > 100;
  });
  EXPECT_FALSE(ran.empty()) << "the entered line was not run";
  Quit(player);
}

// Choosing a language opens the interface again; it must come back laid out as on a fresh
// start: the top menu and navigation bar above, the play bar and the status bar below in that
// order, not the status bar between the page and the play bar.
TEST_F(PlayerE2eTest, ChoosingALanguageReopensTheDefaultInterfaceLaidOutAsAFreshStart) {
  const ProgramRun player = Start({});
  const std::string window = PaintedMainWindow(player.pid);
  ASSERT_FALSE(window.empty()) << ReadTextFile(player.err);
  // The whole window stands still in both pictures: on a busy machine the bars may paint after
  // the page does.
  const WindowBox whole{0, 0, 640, 460};
  const std::string fresh = SettledScreenshot(window, whole, "language_fresh");
  ASSERT_FALSE(fresh.empty()) << "the window never stands still";
  ASSERT_TRUE(ClickAt(window, 320, 40));
  ASSERT_FALSE(SettledScreenshot(window, kFillArea, "language_settings", [&](const std::string& s) {
                 return FillAreaChanges(fresh, s) > 2000;
               }).empty());
  // The language pane's first choice.
  ASSERT_TRUE(ClickAt(window, 85, 170));
  std::string again;
  ASSERT_TRUE(WaitUntil(
      kPlayerPatienceMs,
      [&] {
        const std::vector<std::string> windows = VisibleWindows(player.pid);
        if (windows.empty() || windows.front() == window) return false;
        again = windows.front();
        return true;
      },
      kToolPollMs))
      << "the interface did not open again";
  ASSERT_TRUE(ClickAt(again, 50, 40));
  const std::string reopened = SettledScreenshot(again, whole, "language_reopened");
  ASSERT_FALSE(reopened.empty());
  // The bars, above and below the page: the top menu, the play bar and the status bar (the
  // navigation bar shows the button under the pointer lit).
  for (const WindowBox& area : {WindowBox{0, 0, 640, 22}, WindowBox{0, 326, 640, 134}}) {
    EXPECT_LT(ChangedPixels(fresh, reopened, area), 200)
        << fresh << " / " << reopened << ": laid out otherwise at y " << area.y;
  }
  Quit(player);
}

}  // namespace
}  // namespace vk2::test
