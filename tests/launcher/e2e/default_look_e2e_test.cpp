// The default interface's look, compared with golden pictures: the main window on each page its
// navigation bar brings (playlist, equalizer, visuals, settings, console), and the settings
// window with its menu open and with a pane chosen from it, reached with the mouse as a user
// does, and the status bar's texts. The goldens are
// tests/fixtures/default_interface/golden/<name>.png.
//
// Each picture is of the whole 640 x 460 window (the display has no window manager, so there is
// no frame; with a menu open, of the screen where the window stands), taken once it stands still,
// with the pointer outside the window so nothing shows its hover look. Nothing plays, so the
// visuals are still; the time display and the status text are still left out of the comparison.
// Pixels may differ by 16 in a channel (font antialiasing) and 16 pixels may differ more; a
// moved control, a missing icon or a colour off by more than 16 differ in many more.
//
// On a mismatch the failure names the actual picture and a diff picture (differing pixels red,
// left-out areas blue), written to bin/golden-output/vk2_default_look_e2e_tests/ in the build
// folder (VK2_GOLDEN_OUTPUT chooses another).
//
// Refreshing the goldens after a deliberate change of the look: run with VK2_UPDATE_GOLDEN=1,
//   VK2_UPDATE_GOLDEN=1 ASAN_OPTIONS=detect_leaks=0 build-dev/bin/vk2_default_look_e2e_tests
// which writes every picture to its golden instead of comparing (refused under CI=true); then
// look at each changed PNG before committing it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "tests/launcher/e2e/player_e2e_fixture.h"
#include "tests/support/files.h"
#include "tests/support/golden_image.h"
#include "tests/support/program_runs.h"
#include "tests/support/tools.h"

namespace vk2::test {
namespace default_look {

constexpr int32_t kWidth = 640, kHeight = 460;
constexpr WindowBox kWholeWindow{0, 0, kWidth, kHeight};
// The display's fill area, between the bars, and the navigation bar's buttons (all at y 40).
constexpr WindowBox kFillArea{0, 60, 640, 260};
constexpr int32_t kNavigationY = 40;
constexpr int32_t kSettingsButtonX = 320;
// The settings menu's first drop-down, below its title; the preferences submenu beside it, and
// its last row, the audio pane's.
constexpr WindowBox kFirstDropDown{10, 86, 96, 60};
constexpr WindowBox kPreferencesDropDown{108, 86, 98, 140};
constexpr WindowBox kAudioRow{108, 206, 98, 20};
constexpr WindowBox kFileTypesRow{108, 146, 98, 20};

// What may change from run to run: the elapsed and total time, and the status bar's text. The
// smallest icon (an arrow of the navigation bar) differs from its button in some 36 pixels by
// more than 16; colours closer than 16 are hard to tell apart.
const GoldenTolerance kTolerance{
    .channel = 16,
    .pixels = 16,
    .ignored = {{540, 328, 96, 42}, {0, 438, 420, 22}},
};

// The status bar at the window's foot.
constexpr WindowBox kStatusBar{0, 438, 640, 22};

std::string GoldenPath(const std::string& name) {
  return std::string(VK2_DEFAULT_LOOK_DIR) + "/golden/" + name + ".png";
}

class DefaultLookE2eTest : public PlayerE2eTest {
 protected:
  // The player started with nothing to play, its main window painted and its first page in
  // place; a fatal failure when it does not come or is not the default interface's window.
  void StartStill() {
    player_ = Start({});
    window_ = PaintedMainWindow(player_.pid);
    ASSERT_FALSE(window_.empty()) << ReadTextFile(player_.err);
    const std::optional<WindowBox> box = Geometry(window_);
    ASSERT_TRUE(box);
    ASSERT_EQ(std::make_pair(box->width, box->height), std::make_pair(kWidth, kHeight))
        << "the default interface's main window did not open";
    box_ = *box;
    ASSERT_TRUE(PointerAway());
    previous_ = SettledScreenshot(window_, kFillArea, "look_start");
    ASSERT_FALSE(previous_.empty()) << "the window never stands still";
  }

  // The pointer on the display, outside the window (below or right of it).
  bool PointerAway() {
    return RunTool({"xdotool", "mousemove", "--sync", std::to_string(box_.x + box_.width + 20),
                    std::to_string(box_.y + box_.height + 20)});
  }
  bool PointerAt(int32_t x, int32_t y) {
    return RunTool(
        {"xdotool", "mousemove", "--sync", std::to_string(box_.x + x), std::to_string(box_.y + y)});
  }

  // The whole window once it stands still and its fill area differs from the last picture's;
  // empty when it never does.
  std::string ShotOfChange(const std::string& name) {
    const std::string before = previous_;
    std::string shot = SettledScreenshot(
        window_, kWholeWindow, "look_" + name,
        [&](const std::string& now) { return ChangedPixels(before, now, kFillArea) > 2000; });
    if (!shot.empty()) previous_ = shot;
    return shot;
  }

  void ExpectLooksAsGolden(const std::string& shot, const std::string& name) {
    ASSERT_FALSE(shot.empty()) << name << ": the window did not change, or never stood still";
    EXPECT_TRUE(PngMatchesGolden(shot, GoldenPath(name), kTolerance)) << name;
  }

  // Drop-down menus are windows of their own over the main window, so pictures of them are of
  // the screen: a part of the window, where it stands on the screen.
  WindowBox OnScreen(const WindowBox& part) const {
    return {box_.x + part.x, box_.y + part.y, part.width, part.height};
  }
  // The screen once it stands still and the part `changed` of the window differs from `before`
  // (a picture of the screen); empty when it never does.
  std::string ScreenOfChange(const std::string& name, const std::string& before,
                             const WindowBox& changed, int64_t pixels) {
    return SettledScreenshot("root", OnScreen(kWholeWindow), "look_" + name,
                             [&](const std::string& now) {
                               return ChangedPixels(before, now, OnScreen(changed)) > pixels;
                             });
  }
  void ExpectScreenLooksAsGolden(const std::string& screen, const std::string& name) {
    ASSERT_FALSE(screen.empty()) << name << ": the screen did not change, or never stood still";
    const WindowBox at = OnScreen(kWholeWindow);
    EXPECT_TRUE(MatchesGolden(Cropped(ReadPngImage(screen), {at.x, at.y, at.width, at.height}),
                              GoldenPath(name), kTolerance))
        << name;
  }

  // Expects the status bar to show what its golden `name` shows, pictured until it does (texts
  // come and go a while after the event); judged on the last picture when it never does.
  void ExpectStatusAs(const std::string& name) {
    const GoldenTolerance exact{.channel = 16, .pixels = 16};
    RgbaImage status;
    const bool shown =
        !ShotWhen(window_, "status_" + name, [&](const std::string& shot) {
           status = Cropped(ReadPngImage(shot),
                            {kStatusBar.x, kStatusBar.y, kStatusBar.width, kStatusBar.height});
           return static_cast<bool>(MatchesGolden(status, GoldenPath(name), exact));
         }).empty();
    EXPECT_TRUE(shown) << name;
    if (!shown) {
      EXPECT_TRUE(MatchesGolden(status, GoldenPath(name), exact)) << name;
    }
  }
  // The player started playing a long song, its main window painted and the pointer away.
  void StartPlayingStill() {
    MakeSong(440, 240, "song.wav");
    player_ = Start({"song.wav"});
    ASSERT_TRUE(WaitForState(kPlaying)) << ReadTextFile(player_.err);
    window_ = PaintedMainWindow(player_.pid);
    ASSERT_FALSE(window_.empty()) << ReadTextFile(player_.err);
    const std::optional<WindowBox> box = Geometry(window_);
    ASSERT_TRUE(box);
    box_ = *box;
    ASSERT_TRUE(PointerAway());
  }
  // A press at one point of the window, a drag in steps to another, and the release.
  bool Drag(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) {
    if (!PointerAt(fromX, fromY) || !RunTool({"xdotool", "mousedown", "1"})) return false;
    for (int step = 1; step <= 4; ++step) {
      if (!PointerAt(fromX + (toX - fromX) * step / 4, fromY + (toY - fromY) * step / 4))
        return false;
    }
    return RunTool({"xdotool", "mouseup", "1"});
  }

  ProgramRun player_;
  std::string window_;
  WindowBox box_;
  std::string previous_;
};

TEST_F(DefaultLookE2eTest, EachPageOfTheMainWindowLooksAsItsGolden) {
  ASSERT_NO_FATAL_FAILURE(StartStill());
  struct Page {
    const char* name;
    int32_t x;  // the navigation button's centre
  };
  // The playlist last: it is the first page, so it only differs from the one before it.
  for (const Page& page : {Page{"equalizer", 140}, Page{"visuals", 230}, Page{"settings", 320},
                           Page{"console", 410}, Page{"playlist", 50}}) {
    SCOPED_TRACE(page.name);
    ASSERT_TRUE(ClickAt(window_, page.x, kNavigationY));
    ASSERT_TRUE(PointerAway());
    ExpectLooksAsGolden(ShotOfChange(std::string("page_") + page.name),
                        std::string("page_") + page.name);
  }
  Quit(player_);
}

TEST_F(DefaultLookE2eTest, TheSettingsWindowWithItsMenuOpenAndAPaneChosenLooksAsItsGoldens) {
  ASSERT_NO_FATAL_FAILURE(StartStill());
  ASSERT_TRUE(ClickAt(window_, kSettingsButtonX, kNavigationY));
  ASSERT_FALSE(ShotOfChange("settings_first").empty());
  const std::string page = SettledScreenshot("root", OnScreen(kWholeWindow), "look_settings_page");
  ASSERT_FALSE(page.empty());
  // Settings > preferences > audio, through the settings menu's drop-downs: a submenu opens
  // while the pointer rests on its item; the item under the pointer is lit.
  ASSERT_TRUE(ClickAt(window_, 40, 75));
  const std::string menu = ScreenOfChange("settings_menu_open", page, kFirstDropDown, 300);
  ASSERT_FALSE(menu.empty()) << "the settings menu did not open";
  ASSERT_TRUE(PointerAt(55, 95));
  const std::string submenu =
      ScreenOfChange("settings_submenu_open", menu, kPreferencesDropDown, 300);
  ASSERT_FALSE(submenu.empty()) << "the preferences submenu did not open";
  ASSERT_TRUE(PointerAt(100, 95));
  ASSERT_TRUE(PointerAt(140, kAudioRow.y + kAudioRow.height / 2));
  ExpectScreenLooksAsGolden(ScreenOfChange("settings_menu", submenu, kAudioRow, 20),
                            "settings_menu");

  ASSERT_TRUE(RunTool({"xdotool", "click", "1"}));
  ASSERT_TRUE(PointerAway());
  ExpectLooksAsGolden(ShotOfChange("settings_audio_pane"), "settings_audio_pane");
  Quit(player_);
}

// The file-types pane names each type in words beside its box.
TEST_F(DefaultLookE2eTest, TheFileTypesPaneChosenFromTheMenuLooksAsItsGolden) {
  ASSERT_NO_FATAL_FAILURE(StartStill());
  ASSERT_TRUE(ClickAt(window_, kSettingsButtonX, kNavigationY));
  ASSERT_FALSE(ShotOfChange("types_settings_first").empty());
  const std::string page = SettledScreenshot("root", OnScreen(kWholeWindow), "look_types_page");
  ASSERT_FALSE(page.empty());
  ASSERT_TRUE(ClickAt(window_, 40, 75));
  const std::string menu = ScreenOfChange("types_menu_open", page, kFirstDropDown, 300);
  ASSERT_FALSE(menu.empty()) << "the settings menu did not open";
  ASSERT_TRUE(PointerAt(55, 95));
  const std::string submenu = ScreenOfChange("types_submenu_open", menu, kPreferencesDropDown, 300);
  ASSERT_FALSE(submenu.empty()) << "the preferences submenu did not open";
  ASSERT_TRUE(PointerAt(100, 95));
  ASSERT_TRUE(PointerAt(140, kFileTypesRow.y + kFileTypesRow.height / 2));
  const std::string lit = ScreenOfChange("types_row_lit", submenu, kFileTypesRow, 20);
  ASSERT_FALSE(lit.empty());
  ASSERT_TRUE(RunTool({"xdotool", "click", "1"}));
  // The pane is judged once the menus have closed over it: on a busy machine the click may be
  // handled only after a picture or two of the open menu stood still.
  ASSERT_FALSE(ScreenOfChange("types_menus_closed", lit, kFirstDropDown, 300).empty())
      << "the menus did not close";
  ASSERT_TRUE(PointerAway());
  ExpectLooksAsGolden(ShotOfChange("settings_file_types_pane"), "settings_file_types_pane");
  Quit(player_);
}

// The status bar says what is true now, in its own words and the song's name: started with a
// song to play, it names the song; paused, it says so and then rests on "Paused: <title>", which
// stays while the song is paused (no "Playing" comes back over it). The goldens are pictures of
// the status bar alone.
TEST_F(DefaultLookE2eTest, TheStatusBarNamesTheSongPlayingAndSaysWhenItIsPaused) {
  constexpr int32_t kPauseX = 118, kTransportY = 413;
  ASSERT_NO_FATAL_FAILURE(StartPlayingStill());
  ExpectStatusAs("status_playing");
  ASSERT_TRUE(ClickAt(window_, kPauseX, kTransportY));
  ASSERT_TRUE(WaitForState(kPaused));
  ASSERT_TRUE(PointerAway());
  ExpectStatusAs("status_paused");
  // Long after the pause's own message has gone, the resting text still says paused.
  std::this_thread::sleep_for(std::chrono::milliseconds(4000));
  ExpectStatusAs("status_paused");
  EXPECT_EQ(Message(kPlayerStateMessage), std::optional<int64_t>(kPaused));
  Quit(player_);
}

// A drag of the balance, the amplification or the pitch names that control and its value on
// the status bar, also right after the volume was changed (whose value stood there before, and
// was taken for the balance's). Each is dragged past an end of its bar, so the value is exact.
TEST_F(DefaultLookE2eTest, ADragOfBalanceAmplificationOrPitchNamesItsOwnValueOnTheStatusBar) {
  constexpr int32_t kPlayBarRightX = 630, kVolumeY = 404, kBalanceY = 422;
  constexpr int32_t kEqualizerButtonX = 140, kEqRowY = 297;
  ASSERT_NO_FATAL_FAILURE(StartPlayingStill());
  ASSERT_TRUE(Drag(618, kVolumeY, 560, kVolumeY));
  ASSERT_TRUE(Drag(550, kBalanceY, 400, kBalanceY));
  ASSERT_TRUE(PointerAway());
  ExpectStatusAs("status_balance_left");
  ASSERT_TRUE(Drag(482, kBalanceY, kPlayBarRightX, kBalanceY));
  ASSERT_TRUE(PointerAway());
  ExpectStatusAs("status_balance_right");

  const std::string playlist = SettledScreenshot(window_, kFillArea, "status_playlist_page");
  ASSERT_FALSE(playlist.empty());
  ASSERT_FALSE(ShowPage(window_, kEqualizerButtonX, playlist, "status_equalizer_page").empty());
  ASSERT_TRUE(PointerAway());
  ASSERT_TRUE(Drag(160, kEqRowY, 310, kEqRowY));
  ASSERT_TRUE(PointerAway());
  ExpectStatusAs("status_amplification_most");
  ASSERT_TRUE(Drag(471, kEqRowY, 330, kEqRowY));
  ASSERT_TRUE(PointerAway());
  ExpectStatusAs("status_pitch_least");
  Quit(player_);
}

// A press on a control acts on it however soon after a click of the navigation bar: while the
// page coming in slid into place and the one leaving slid and faded out, a press where the
// amplification's handle was going fell on a passing gap, whose frame moved the whole window.
TEST_F(DefaultLookE2eTest, AHandleDraggedJustAfterAPageChangeMovesAndTheWindowStays) {
  constexpr int32_t kEqualizerButtonX = 140, kEqRowY = 297;
  ASSERT_NO_FATAL_FAILURE(StartPlayingStill());
  ASSERT_FALSE(SettledScreenshot(window_, kFillArea, "quick_playlist_page").empty());
  const WindowBox before = box_;
  ASSERT_TRUE(ClickAt(window_, kEqualizerButtonX, kNavigationY));
  std::this_thread::sleep_for(std::chrono::milliseconds(450));
  ASSERT_TRUE(Drag(160, kEqRowY, 310, kEqRowY));
  ASSERT_TRUE(PointerAway());
  const std::optional<WindowBox> after = Geometry(window_);
  ASSERT_TRUE(after);
  EXPECT_EQ(std::make_pair(after->x, after->y), std::make_pair(before.x, before.y))
      << "the window moved";
  ExpectStatusAs("status_amplification_most");
  Quit(player_);
}

// The navigation bar lights the button of the page shown, however the page came: its own
// buttons, the back chevron and the View menu (whose rows stand 20 pixels apart below its
// title). The goldens are pictures of the bar alone.
TEST_F(DefaultLookE2eTest, TheNavigationBarLightsThePageShownHoweverItCame) {
  constexpr WindowBox kNavigationBar{0, 24, 640, 34};
  constexpr int32_t kEqualizerButtonX = 140, kBackX = 586, kRestX = 510;
  constexpr int32_t kViewTitleX = 57, kMenuBarY = 11, kViewConsoleY = 90;
  const GoldenTolerance exact{.channel = 16, .pixels = 16};
  ASSERT_NO_FATAL_FAILURE(StartStill());
  // After a click the pointer rests on the bar's empty middle: a button it left shows no
  // hover, whatever order the window heard the release and the leaving in.
  const auto rest = [&] { return PointerAt(kRestX, kNavigationY); };
  const auto expectBarAs = [&](const std::string& name) {
    // The buttons' looks fade from one to the next: the bar is judged once it stands still.
    ASSERT_FALSE(SettledScreenshot(window_, kNavigationBar, "bar_still_" + name).empty());
    RgbaImage bar;
    const bool shown =
        !ShotWhen(window_, "bar_" + name, [&](const std::string& shot) {
           bar = Cropped(ReadPngImage(shot), {kNavigationBar.x, kNavigationBar.y,
                                              kNavigationBar.width, kNavigationBar.height});
           return static_cast<bool>(MatchesGolden(bar, GoldenPath(name), exact));
         }).empty();
    EXPECT_TRUE(shown) << name;
    if (!shown) {
      EXPECT_TRUE(MatchesGolden(bar, GoldenPath(name), exact)) << name;
    }
  };
  // The menu's row is clicked once the menu is up, and the bar judged once it has closed.
  const auto fromViewMenu = [&](int32_t rowY) {
    ASSERT_TRUE(ClickAt(window_, kViewTitleX, kMenuBarY));
    ASSERT_TRUE(WaitUntil(
        kPlayerPatienceMs, [&] { return VisibleWindows(player_.pid).size() > 1; }, kToolPollMs));
    ASSERT_TRUE(ClickAt(window_, kViewTitleX, rowY));
    ASSERT_TRUE(rest());
    ASSERT_TRUE(WaitUntil(
        kPlayerPatienceMs, [&] { return VisibleWindows(player_.pid).size() == 1; }, kToolPollMs));
  };
  expectBarAs("navigation_playlist");
  ASSERT_TRUE(ClickAt(window_, kEqualizerButtonX, kNavigationY));
  ASSERT_TRUE(rest());
  expectBarAs("navigation_equalizer");
  ASSERT_TRUE(ClickAt(window_, kBackX, kNavigationY));
  ASSERT_TRUE(rest());
  expectBarAs("navigation_playlist_back");
  ASSERT_NO_FATAL_FAILURE(fromViewMenu(kViewConsoleY));
  expectBarAs("navigation_console");
  Quit(player_);
}

// A failure whose message runs longer than the status bar keeps the name of the file that failed
// in sight: the folders before the name give way, not the name. The golden is a picture of the
// status bar alone.
TEST_F(DefaultLookE2eTest, AFailureTooLongForTheStatusBarKeepsTheFileName) {
  constexpr WindowBox kStatusBar{0, 438, 640, 22};
  constexpr int32_t kPlayX = 75, kTransportY = 413;
  const GoldenTolerance exact{.channel = 16, .pixels = 16};
  const std::string folder = "a folder whose name alone is longer than what the bar has room for";
  ASSERT_EQ(::mkdir((tmp_ / ("work/" + folder)).c_str(), 0700), 0);
  {
    std::ofstream bad(tmp_ / ("work/" + folder + "/song name.mp3"), std::ios::binary);
    for (int i = 0; i < 4096; ++i)
      bad << "no sound in here ";
  }
  ProgramRun player = Start({"-n", folder + "/song name.mp3"});
  ASSERT_TRUE(WaitForCount(1)) << ReadTextFile(player.err);
  window_ = PaintedMainWindow(player.pid);
  ASSERT_FALSE(window_.empty()) << ReadTextFile(player.err);
  const std::optional<WindowBox> box = Geometry(window_);
  ASSERT_TRUE(box);
  box_ = *box;
  ASSERT_NO_FATAL_FAILURE(LogConsole(window_));
  ASSERT_TRUE(ClickAt(window_, kPlayX, kTransportY));
  ASSERT_TRUE(WaitUntil(kPlayerPatienceMs, [&] { return ConsoleLogHas("Playback failed"); }))
      << ReadTextFile(ConsoleLogPath());
  ASSERT_TRUE(PointerAway());
  RgbaImage status;
  const bool shown =
      !ShotWhen(window_, "status_failed_long", [&](const std::string& shot) {
         status = Cropped(ReadPngImage(shot),
                          {kStatusBar.x, kStatusBar.y, kStatusBar.width, kStatusBar.height});
         return static_cast<bool>(MatchesGolden(status, GoldenPath("status_failed_long"), exact));
       }).empty();
  EXPECT_TRUE(shown);
  if (!shown) {
    EXPECT_TRUE(MatchesGolden(status, GoldenPath("status_failed_long"), exact));
  }
  EXPECT_EQ(Message(kPlayerStateMessage), std::optional<int64_t>(kStopped));
  Quit(player);
}

// A kept list the player cannot read is set aside, and the status bar says so in words that
// stay: the list "could not be read", and it "is kept as" the other file. Each file's name
// stays, the folders giving way to "…", not the words between the two names. The golden is a
// picture of the status bar alone; every folder gives way, so the test's own folders never show.
TEST_F(DefaultLookE2eTest, TheNoticeOfAKeptListSetAsideKeepsItsWordsOnTheStatusBar) {
  SeedPreference({"Velkora", "PlaylistServer"}, "saveplaylist", "true");
  const std::string kept = tmp_ / "config/velkora2/Velkora.xpl";
  std::ofstream(kept, std::ios::binary)
      << "<?xpl version=1.0?>\n<xpl>\n<Entry><URL>file:///a.wav</URL><Title>Hal";
  player_ = Start({});
  window_ = PaintedMainWindow(player_.pid);
  ASSERT_FALSE(window_.empty()) << ReadTextFile(player_.err);
  const std::optional<WindowBox> box = Geometry(window_);
  ASSERT_TRUE(box);
  box_ = *box;
  ASSERT_TRUE(WaitUntil(kPlayerPatienceMs, [&] {
    return ::access((kept + ".bad").c_str(), F_OK) == 0;
  })) << ReadTextFile(player_.err);
  ASSERT_TRUE(PointerAway());
  ExpectStatusAs("status_kept_set_aside");
  Quit(player_);
}

}  // namespace default_look
}  // namespace vk2::test
