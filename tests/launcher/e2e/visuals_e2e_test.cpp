// The visuals page as a person uses it: shown while nothing plays, then Play pressed at once.
// The visual starts on the song's sound rather than showing the idle picture ("No visual is
// playing"), and again when the song is stopped and played once more with the page shown; and
// the page opened while a song plays shows the visual on the sound already playing. Its "Full
// screen" button shows the page's visual on the whole screen until Esc.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/launcher/e2e/player_e2e_fixture.h"
#include "tests/launcher/e2e/visual_looks.h"
#include "tests/support/files.h"
#include "tests/support/program_runs.h"
#include "tests/support/tools.h"

namespace vk2::test {
namespace {

// The default interface's 640 x 460 main window: the navigation bar's Visuals button, the
// play bar's Play and Stop buttons.
constexpr int32_t kNavY = 40, kVisualsNavX = 230;
constexpr int32_t kPlayBarY = 413, kPlayX = 75, kStopX = 158;
// The strip's button to the next visual and its "Full screen" button, and the test's display.
constexpr int32_t kNextVisualX = 64, kFullScreenX = 583, kFullScreenY = 309;
constexpr int32_t kScreenWidth = 1024, kScreenHeight = 768;
constexpr uint32_t kLightAccentColour = 0x7CC4FA;

// The second visual, the spectrum's bars: the accent colour over much of the area.
bool BarsShown(const std::string& shot) {
  return ShareOfColourIn(shot, kVisualArea, kAccentColour, 8) > 0.03;
}

// The idle picture: its caption, and none of the scope's lines.
bool IdlePictureShown(const std::string& shot) {
  return ShareOfColourIn(shot, kVisualArea, kCaptionColour, 4) > 0 &&
         ShareOfColourIn(shot, kVisualArea, kAccentColour, 8) == 0;
}

class VisualsE2eTest : public PlayerE2eTest {};

TEST_F(VisualsE2eTest, PlayPressedAtOnceAfterTheVisualsPageIsShownStartsTheVisual) {
  MakeSong(440, 60, "song.wav");
  // Added without playing: the player starts stopped.
  const ProgramRun player = Start({"-n", "song.wav"});
  ASSERT_TRUE(WaitForCount(1)) << ReadTextFile(player.err);
  ASSERT_EQ(Message(kPlayerStateMessage), std::optional<int64_t>(kStopped));
  const std::string window = PaintedMainWindow(player.pid);
  ASSERT_FALSE(window.empty()) << ReadTextFile(player.err);
  const std::string first = SettledScreenshot(window, kPageBelowVisual, "visuals_first_page");
  ASSERT_FALSE(first.empty());

  ASSERT_TRUE(ClickAt(window, kVisualsNavX, kNavY));
  ASSERT_FALSE(SettledScreenshot(window, kPageBelowVisual, "visuals_page_stopped",
                                 [&](const std::string& now) {
                                   return ChangedPixels(first, now, kPageBelowVisual) > 500;
                                 })
                   .empty())
      << "the visuals page did not come";
  ASSERT_TRUE(ClickAt(window, kPlayX, kPlayBarY));
  ASSERT_TRUE(WaitForState(kPlaying)) << ReadTextFile(player.err);
  EXPECT_FALSE(ShotWhen(window, "visuals_played_at_once", ScopeShown).empty())
      << "the visual did not start on the song played with its page shown";

  // Stopped, the song's last frame gives way to the idle picture at once, with no expose to
  // bring it; played again, the lines move once more.
  ASSERT_TRUE(ClickAt(window, kStopX, kPlayBarY));
  ASSERT_TRUE(WaitForState(kStopped));
  const std::string stopped = ShotWhen(window, "visuals_stopped", IdlePictureShown);
  ASSERT_FALSE(stopped.empty()) << "the song's last frame stayed after Stop";
  ASSERT_TRUE(ClickAt(window, kPlayX, kPlayBarY));
  ASSERT_TRUE(WaitForState(kPlaying));
  EXPECT_FALSE(ShotWhen(window, "visuals_played_again",
                        [&](const std::string& now) {
                          return ScopeShown(now) && ChangedPixels(stopped, now, kVisualArea) > 200;
                        })
                   .empty())
      << "the visual did not start again on the song played once more";
  Quit(player);
}

TEST_F(VisualsE2eTest, ThePageOpenedWhileASongPlaysShowsTheVisual) {
  MakeSong(440, 60, "song.wav");
  ProgramRun player;
  std::string window;
  StartPlaying("song.wav", &player, &window);
  const std::string first = SettledScreenshot(window, kPageBelowVisual, "visuals_playing_first");
  ASSERT_FALSE(first.empty());
  ASSERT_TRUE(ClickAt(window, kVisualsNavX, kNavY));
  EXPECT_FALSE(ShotWhen(window, "visuals_opened_while_playing", ScopeShown).empty())
      << "the visual did not show the playing song";
  EXPECT_EQ(Message(kPlayerStateMessage), std::optional<int64_t>(kPlaying));
  Quit(player);
}

// "Full screen" shows the page's visual (the spectrum's bars, the second one, stepped to) over
// the whole screen, drawing the song playing; Esc leaves it, and the player and its window go
// on as before.
TEST_F(VisualsE2eTest, FullScreenShowsThePagesVisualOnTheWholeScreenUntilEsc) {
  MakeSong(440, 120, "song.wav");
  ProgramRun player;
  std::string window;
  ASSERT_NO_FATAL_FAILURE(StartPlaying("song.wav", &player, &window));
  ASSERT_TRUE(ClickAt(window, kVisualsNavX, kNavY));
  ASSERT_FALSE(ShotWhen(window, "visuals_full_screen_scope", ScopeShown).empty())
      << "the visual did not show the playing song";
  ASSERT_TRUE(ClickAt(window, kNextVisualX, kFullScreenY));
  const std::string page = ShotWhen(window, "visuals_full_screen_page", BarsShown);
  ASSERT_FALSE(page.empty()) << "the next visual is not the spectrum's bars";

  ASSERT_TRUE(ClickAt(window, kFullScreenX, kFullScreenY));
  std::string screen;
  ASSERT_TRUE(WaitUntil(kPlayerPatienceMs,
                        [&] {
                          for (const std::string& id : VisibleWindows(player.pid)) {
                            if (id != window) screen = id;
                          }
                          return !screen.empty();
                        }))
      << "no full-screen window came; stderr:\n"
      << ReadTextFile(player.err);
  const std::optional<WindowBox> box = Geometry(screen);
  ASSERT_TRUE(box);
  EXPECT_EQ((std::vector<int32_t>{box->x, box->y, box->width, box->height}),
            (std::vector<int32_t>{0, 0, kScreenWidth, kScreenHeight}));
  // The bars drawn large, on the part of the screen the main window does not cover (beneath
  // it, an unpainted window shows what was there): far more of it in the accent colours than
  // the scope's lines of one pixel would take.
  const WindowBox belowTheMainWindow{0, 470, kScreenWidth, kScreenHeight - 470};
  double share = 0;
  EXPECT_FALSE(ShotWhen(screen, "visuals_full_screen",
                        [&](const std::string& shot) {
                          share = ShareOfColourIn(shot, belowTheMainWindow, kAccentColour, 24) +
                                  ShareOfColourIn(shot, belowTheMainWindow, kLightAccentColour, 24);
                          return share > 0.03;
                        })
                   .empty())
      << "the full-screen window does not draw the page's visual: " << share;

  // The pointer over it, as a person's would be, so that the key reaches it.
  ASSERT_TRUE(RunTool({"xdotool", "mousemove", "--sync", "500", "400", "key", "Escape"}));
  EXPECT_TRUE(WaitUntil(
      kPlayerPatienceMs,
      [&] { return VisibleWindows(player.pid) == std::vector<std::string>{window}; }, kToolPollMs))
      << "Esc did not end full screen";
  EXPECT_EQ(Message(kPlayerStateMessage), std::optional<int64_t>(kPlaying));
  EXPECT_FALSE(ShotWhen(window, "visuals_full_screen_left", BarsShown).empty())
      << "the page's visual stopped";
  Quit(player);
}

}  // namespace
}  // namespace vk2::test
