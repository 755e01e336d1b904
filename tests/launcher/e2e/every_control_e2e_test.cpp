// Every control of the default interface tried as a person uses it, and what it must do checked
// where it shows: the player's answers to its window messages, the sound in the sink, the
// settings kept across a restart, the pages shown. A whole start, a song played to its end and
// a quit leave the console and the program's stderr without a script error or a warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/core/e2e/tone_runs.h"
#include "tests/launcher/e2e/player_e2e_fixture.h"
#include "tests/support/files.h"
#include "tests/support/monitor_recorder.h"
#include "tests/support/program_runs.h"
#include "tests/support/tools.h"

namespace vk2::test {
namespace {

// The 640 x 460 main window of the default interface: the display's fill area between the
// bars, the console page's lines above its entry, the play bar's controls.
constexpr WindowBox kFill{0, 60, 640, 260};
constexpr WindowBox kConsoleLines{0, 62, 640, 236};
constexpr int32_t kPlayBarY = 413;  // the transport, shuffle and repeat buttons
constexpr int32_t kPreviousX = 32, kNextX = 198, kShuffleX = 302, kRepeatX = 374;
constexpr WindowBox kShuffleButton{270, 402, 64, 22};
constexpr WindowBox kRepeatButton{342, 402, 64, 22};
// The navigation bar: its page buttons and chevrons.
constexpr int32_t kNavY = 40;
constexpr int32_t kEqualizerNavX = 140, kVisualsNavX = 230;
constexpr int32_t kBackX = 587, kForwardX = 619;
// The visuals page's buttons below the visual, and the fill area but the visual itself.
constexpr int32_t kVisualButtonsY = 309;
constexpr int32_t kPreviousVisualX = 24, kNextVisualX = 64;
constexpr WindowBox kPageBelowVisual{0, 294, 640, 26};
constexpr WindowBox kVisualArea{0, 60, 640, 230};
constexpr uint32_t kAccentColour = 0x3FA7F5;
// The play bar's volume bar (its track), and the equalizer page's Flat button and its Amp and
// Pitch bars: the tracks their handles' centres run along, each bar narrowed by half its 12
// pixel handle at either end. The bars take a hundred steps, so near a factor of 2 a pixel off
// moves the factor by 2 %.
constexpr int32_t kVolumeLeft = 475, kVolumeWidth = 150, kVolumeY = 405;
constexpr int32_t kFlatX = 583, kFlatY = 78;
constexpr int32_t kEqualizerBarsY = 297;
constexpr int32_t kAmpLeft = 70, kAmpWidth = 180;
constexpr int32_t kPitchLeft = 374, kPitchWidth = 196;
// Two thirds along a bar's track: a factor of 2 on its scale of 1/8 to 8.
constexpr int32_t TwoThirdsAlong(int32_t left, int32_t width) {
  return left + (2 * width + 1) / 3;
}
// The console's colours for warnings and errors.
constexpr uint32_t kWarningColour = 0xFFFF80;
constexpr uint32_t kErrorColour = 0xFFC0C0;

// The stderr lines that speak of an error or a warning. The program writes none on a machine
// without a desktop session either, so none from a system library is let through.
std::vector<std::string> StderrProblems(const std::string& text) {
  std::vector<std::string> problems;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::string lower = line;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* word : {"error", "warn", "critical", "fail"}) {
      if (lower.find(word) != std::string::npos) {
        problems.push_back(line);
        break;
      }
    }
  }
  return problems;
}

// The level (root mean square of the left channel) of the newest half second recorded.
double NewestLevel(const MonitorRecorder& recorder) {
  const std::vector<int16_t> samples = recorder.Peek();
  const size_t wanted = kSinkRate / 2 * kSinkChannels;
  if (samples.size() < wanted) return 0;
  double sum = 0;
  for (size_t i = samples.size() - wanted; i < samples.size(); i += kSinkChannels)
    sum += static_cast<double>(samples[i]) * samples[i];
  return std::sqrt(sum / static_cast<double>(wanted / kSinkChannels));
}

// Whether the newest second recorded is the tone `hz`.
bool NewestToneHeard(const MonitorRecorder& recorder, double hz) {
  std::vector<int16_t> samples = recorder.Peek();
  const size_t wanted = kSinkRate * kSinkChannels;
  if (samples.size() < wanted) return false;
  samples.erase(samples.begin(), samples.end() - static_cast<ptrdiff_t>(wanted));
  return SecondsOf(FindToneRuns(samples, kSinkRate, kSinkChannels, {hz})) > 0.8;
}

class EveryControlE2eTest : public PlayerE2eTest {};

TEST_F(EveryControlE2eTest, AStartASongToItsEndAndAQuitLeaveTheConsoleAndStderrClean) {
  MakeSong(440, 12, "song.wav");
  ProgramRun player;
  std::string window;
  ASSERT_NO_FATAL_FAILURE(StartPlaying("song.wav", &player, &window));
  ASSERT_NO_FATAL_FAILURE(LogConsole(window));
  // The console page shown for warnings and errors only: what the start wrote before the log
  // on disk was asked for is still among its lines.
  ASSERT_NO_FATAL_FAILURE(RunInConsole(window, "SetMinDisplayType(\"warning\");"));
  ASSERT_TRUE(WaitForState(kStopped)) << "the song did not play to its end";
  const std::string shot = SettledScreenshot(window, kConsoleLines, "clean_console_page",
                                             [](const std::string&) { return true; });
  ASSERT_FALSE(shot.empty());
  EXPECT_EQ(ShareOfColourIn(shot, kConsoleLines, kWarningColour, 24), 0) << shot;
  EXPECT_EQ(ShareOfColourIn(shot, kConsoleLines, kErrorColour, 24), 0) << shot;
  Quit(player);
  EXPECT_EQ(ConsoleErrors(true), std::vector<std::string>{}) << ReadTextFile(ConsoleLogPath());
  EXPECT_EQ(StderrProblems(ReadTextFile(player.err)), std::vector<std::string>{})
      << ReadTextFile(player.err);
}

// The play bar's previous and next buttons step through the list while the song plays on;
// the navigation bar's chevrons go back and forth through the pages shown, as a browser's do;
// the visuals page's buttons step through the visuals, round from the last to the first.
TEST_F(EveryControlE2eTest, PreviousNextTheChevronsAndTheVisualButtonsStepWhereTheySay) {
  MakeSong(440, 120, "first.wav");
  MakeSong(550, 120, "second.wav");
  MakeSong(660, 120, "third.wav");
  const ProgramRun player = Start({"first.wav", "second.wav", "third.wav"});
  ASSERT_TRUE(WaitForState(kPlaying)) << ReadTextFile(player.err);
  ASSERT_TRUE(WaitForCount(3));
  const std::string window = PaintedMainWindow(player.pid);
  ASSERT_FALSE(window.empty()) << ReadTextFile(player.err);
  std::string console;
  ASSERT_NO_FATAL_FAILURE(LogConsole(window, &console));

  const struct Step {
    const char* button;
    int32_t x;
    int64_t index;
  } transport[] = {
      {"next", kNextX, 1},
      {"next again", kNextX, 2},
      {"previous", kPreviousX, 1},
      {"previous again", kPreviousX, 0},
      {"previous at the first", kPreviousX, 0},
  };
  for (const Step& step : transport) {
    SCOPED_TRACE(step.button);
    ASSERT_TRUE(ClickAt(window, step.x, kPlayBarY));
    EXPECT_TRUE(WaitForIndex(step.index)) << "at " << *Message(kPlaylistIndexMessage);
    EXPECT_TRUE(WaitForState(kPlaying)) << "the song stopped";
  }

  // Pages visited: console (shown by the log's setup), equalizer, visuals. The chevrons then
  // bring back each as it was and go forward again.
  // Each page told by the strip along the bottom of the display's fill area, as the visual
  // above it never stands still.
  const auto showPage = [&](int32_t x, const std::string& before, const std::string& name) {
    if (!ClickAt(window, x, kNavY)) return std::string();
    return SettledScreenshot(window, kPageBelowVisual, name, [&](const std::string& now) {
      return ChangedPixels(before, now, kPageBelowVisual) > 500;
    });
  };
  const std::string equalizer = showPage(kEqualizerNavX, console, "every_equalizer");
  ASSERT_FALSE(equalizer.empty()) << "the equalizer page did not come";
  const std::string visuals = showPage(kVisualsNavX, equalizer, "every_visuals");
  ASSERT_FALSE(visuals.empty()) << "the visuals page did not come";
  // The page shown is the one whose strip the picture's is nearest to (the console's lines
  // and its entry's focus change its look a little).
  const std::vector<const std::string*> pages = {&console, &equalizer, &visuals};
  const auto showsPage = [&](const std::string& page, const std::string& name) {
    return !ShotWhen(window, name, [&](const std::string& now) {
              const int64_t near = ChangedPixels(page, now, kPageBelowVisual);
              return std::all_of(pages.begin(), pages.end(), [&](const std::string* other) {
                return other == &page || ChangedPixels(*other, now, kPageBelowVisual) > 2 * near;
              });
            }).empty();
  };
  const struct Move {
    const char* chevron;
    int32_t x;
    const std::string* page;
  } moves[] = {
      {"back to the equalizer", kBackX, &equalizer},
      {"back to the console", kBackX, &console},
      {"forward to the equalizer", kForwardX, &equalizer},
      {"forward to the visuals", kForwardX, &visuals},
  };
  for (const Move& move : moves) {
    SCOPED_TRACE(move.chevron);
    ASSERT_TRUE(ClickAt(window, move.x, kNavY));
    EXPECT_TRUE(showsPage(*move.page, std::string("every_chevron_") + move.chevron));
  }

  // The visuals page's next and previous buttons: the shipped visuals, the scope's lines and
  // the spectrum's bars, take turns, round from either end. The bars fill far more of the
  // visual's area with the accent colour than the lines do.
  const auto barsShown = [](const std::string& shot) {
    return ShareOfColourIn(shot, kVisualArea, kAccentColour, 8) > 0.03;
  };
  const auto linesShown = [](const std::string& shot) {
    const double share = ShareOfColourIn(shot, kVisualArea, kAccentColour, 8);
    return share > 0.002 && share < 0.02;
  };
  ASSERT_FALSE(ShotWhen(window, "every_visual_first", linesShown).empty())
      << "the first visual is not the scope's lines";
  const struct Turn {
    const char* button;
    int32_t x;
    bool bars;
  } turns[] = {
      {"next", kNextVisualX, true},
      {"next, round to the first", kNextVisualX, false},
      {"previous, round to the last", kPreviousVisualX, true},
      {"previous", kPreviousVisualX, false},
  };
  for (const Turn& turn : turns) {
    SCOPED_TRACE(turn.button);
    ASSERT_TRUE(ClickAt(window, turn.x, kVisualButtonsY));
    EXPECT_FALSE(ShotWhen(window, std::string("every_visual_") + turn.button,
                          turn.bars ? std::function<bool(const std::string&)>(barsShown)
                                    : std::function<bool(const std::string&)>(linesShown))
                     .empty());
  }
  EXPECT_EQ(ConsoleErrors(true), std::vector<std::string>{}) << ReadTextFile(ConsoleLogPath());
  Quit(player);
}

// The volume bar, the equalizer page's Amp and Pitch bars and its Flat button, heard in the
// sink: half volume quietens the song, twice the amplification makes it as loud again, bands
// lowered quieten it until Flat sets them level, and twice the pitch raises its tone an octave.
// The volume, the amplification and the pitch are kept across a restart.
TEST_F(EveryControlE2eTest, VolumeAmpPitchAndFlatChangeTheSoundHeardAndAreKept) {
  constexpr double kHz = 440;
  MakeSong(kHz, 180, "song.wav");
  ProgramRun player;
  std::string window;
  ASSERT_NO_FATAL_FAILURE(StartPlaying("song.wav", &player, &window));
  std::string console;
  ASSERT_NO_FATAL_FAILURE(LogConsole(window, &console));
  MonitorRecorder recorder;
  ASSERT_TRUE(recorder.Start(sink_.Name(), kSinkRate, kSinkChannels));
  // A change is heard only after the sound already buffered ahead of it, and the newest half
  // second then spans both for a while: a level is taken once it is the one wanted and two
  // readings a quarter second apart agree.
  const auto steadyLevel = [&](const std::function<bool(double)>& wanted, double* settled) {
    double previous = -1;
    return WaitUntil(
        kPlayerPatienceMs,
        [&] {
          const double level = NewestLevel(recorder);
          const bool steady = wanted(level) && std::abs(level - previous) < 0.02 * level;
          previous = level;
          if (steady && settled) *settled = level;
          return steady;
        },
        250);
  };
  double full = 0;
  ASSERT_TRUE(steadyLevel([](double level) { return level > 1000; }, &full))
      << "the song is not heard";
  const auto levelComes = [&](double low, double high, double* settled = nullptr) {
    return steadyLevel([&](double level) { return level > low * full && level < high * full; },
                       settled);
  };

  // Half volume: the level falls, but the song is still heard.
  ASSERT_TRUE(ClickAt(window, kVolumeLeft + kVolumeWidth / 2, kVolumeY));
  double half = 0;
  ASSERT_TRUE(levelComes(0.1, 0.75, &half))
      << "at half volume: " << NewestLevel(recorder) << " of " << full;
  const std::string equalizer = ShowPage(window, kEqualizerNavX, console, "every_sound_equalizer");
  ASSERT_FALSE(equalizer.empty()) << "the equalizer page did not come";
  // Amplified twice: louder again.
  ASSERT_TRUE(ClickAt(window, TwoThirdsAlong(kAmpLeft, kAmpWidth), kEqualizerBarsY));
  double amplified = 0;
  ASSERT_TRUE(levelComes(1.5 * half / full, 10, &amplified))
      << "amplified: " << NewestLevel(recorder) << ", at half volume " << half;
  // The bands either side of the song's tone lowered, then Flat.
  const std::optional<WindowBox> box = Geometry(window);
  ASSERT_TRUE(box);
  for (const int32_t x : {248, 277}) {
    ASSERT_TRUE(
        RunTool({"xdotool", "mousemove", "--sync", std::to_string(box->x + x),
                 std::to_string(box->y + 190), "mousedown", "1", "mousemove", "--sync",
                 std::to_string(box->x + x), std::to_string(box->y + 300), "mouseup", "1"}));
  }
  EXPECT_TRUE(levelComes(0, 0.7 * amplified / full)) << "lowered: " << NewestLevel(recorder);
  ASSERT_TRUE(ClickAt(window, kFlatX, kFlatY));
  EXPECT_TRUE(levelComes(0.85 * amplified / full, 1.15 * amplified / full))
      << "after Flat: " << NewestLevel(recorder) << ", before the bands were lowered " << amplified;
  // Twice the pitch: the tone an octave up.
  ASSERT_TRUE(ClickAt(window, TwoThirdsAlong(kPitchLeft, kPitchWidth), kEqualizerBarsY));
  EXPECT_TRUE(WaitUntil(kPlayerPatienceMs, [&] { return NewestToneHeard(recorder, 2 * kHz); }))
      << "the tone did not move up an octave";
  Screenshot(window, "every_sound_changed");
  EXPECT_EQ(ConsoleErrors(true), std::vector<std::string>{}) << ReadTextFile(ConsoleLogPath());
  Quit(player);
  const std::string preferences = ReadTextFile(PreferencesPath());
  EXPECT_NEAR(std::atof(StoredValue(preferences, "default", "Volume").c_str()), 0.5, 0.02)
      << preferences;

  // Started again: at its kept volume, amplification and pitch.
  recorder.Stop();
  MonitorRecorder again;
  ASSERT_TRUE(again.Start(sink_.Name(), kSinkRate, kSinkChannels));
  ASSERT_NO_FATAL_FAILURE(StartPlaying("song.wav", &player, &window));
  EXPECT_TRUE(WaitUntil(kPlayerPatienceMs,
                        [&] {
                          return NewestToneHeard(again, 2 * kHz) &&
                                 std::abs(NewestLevel(again) - amplified) < 0.15 * amplified;
                        }))
      << "not at the kept pitch and level: " << NewestLevel(again) << ", was " << amplified;
  Quit(player);
}

}  // namespace
}  // namespace vk2::test
