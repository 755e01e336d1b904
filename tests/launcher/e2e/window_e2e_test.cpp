// The main window as a person handles it, with and without a real window manager (IceWM on the
// test's display): every page the View menu offers is the page its navigation-bar button shows,
// whole, with that button lit; bars hidden and shown from the View menu keep their places; the
// Add files dialog opens wholly on the screen; a drag by the title strip ends where the pointer
// put the window; a click on another application closes an open menu; a package's slow move of
// its window runs on through a click in it; and a first start with songs on a busy machine
// writes no script error.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/environment.h"
#include "tests/launcher/e2e/player_e2e_fixture.h"
#include "tests/launcher/e2e/visual_looks.h"
#include "tests/support/files.h"
#include "tests/support/golden_image.h"
#include "tests/support/program_runs.h"
#include "tests/support/tools.h"
#include "tests/support/zip_file.h"

namespace vk2::test {
namespace {

// The default interface's 640 x 460 main window: the bar's File and View titles, the title strip
// right of the menus, the navigation bar with its buttons, the page below it and the visuals
// page's strip under its visual ("Full screen" and its hint).
constexpr int32_t kBarY = 11, kFileTitleX = 14, kTitleStripX = 300;
constexpr int32_t kMenuRow = 20;
constexpr int32_t kNavY = 40;
constexpr WindowBox kNavBar{0, 24, 640, 32};
constexpr WindowBox kPageArea{0, 60, 640, 260};
constexpr WindowBox kFullScreenStrip{400, 298, 236, 24};

class WindowE2eTest : public PlayerE2eTest {
 protected:
  // The player's windows but `main`, once there is one.
  std::string OtherWindow(pid_t pid, const std::string& main) {
    std::string found;
    WaitUntil(
        kPlayerPatienceMs,
        [&] {
          for (const std::string& window : VisibleWindows(pid)) {
            if (window != main) found = window;
          }
          return !found.empty();
        },
        kToolPollMs);
    return found;
  }
  bool OnlyMainWindow(pid_t pid, const std::string& main) {
    return WaitUntil(
        kPlayerPatienceMs, [&] { return VisibleWindows(pid) == std::vector<std::string>{main}; },
        kToolPollMs);
  }
  // Opens View (File, then the key to the title on its right) and clicks its row `row`.
  bool ChooseFromView(pid_t pid, const std::string& main, int32_t row) {
    if (!ClickAt(main, kFileTitleX, kBarY) || OtherWindow(pid, main).empty()) return false;
    const std::vector<std::string> fileOpen = VisibleWindows(pid);
    if (!RunTool({"xdotool", "key", "Right"})) return false;
    std::string view;
    WaitUntil(
        kPlayerPatienceMs,
        [&] {
          for (const std::string& window : VisibleWindows(pid)) {
            const std::optional<WindowBox> box = Geometry(window);
            if (window != main && box && box->height > 7 * kMenuRow) view = window;
          }
          return !view.empty() && VisibleWindows(pid) != fileOpen;
        },
        kToolPollMs);
    return !view.empty() && ClickAt(view, 20, row * kMenuRow + kMenuRow / 2);
  }
  // The pointer off the window, so that no button is lit for being under it.
  static bool PointerAway() { return RunTool({"xdotool", "mousemove", "--sync", "900", "700"}); }
};

// Visuals, Playlist, Settings and Console of the View menu, each against its navigation-bar
// button, while a song plays: the same page comes (the visuals page with its visual drawing the
// song and its strip with "Full screen"), and the bar lights the same button.
TEST_F(WindowE2eTest, EveryViewMenuPageIsItsNavigationButtonsPageAndLightsIt) {
  MakeSong(440, 300, "song.wav");
  ProgramRun player;
  std::string main;
  ASSERT_NO_FATAL_FAILURE(StartPlaying("song.wav", &player, &main));
  struct Page {
    const char* name;
    int32_t viewRow;
    int32_t navX;
  };
  const Page pages[] = {
      {"visuals", 0, 230}, {"playlist", 1, 50}, {"settings", 2, 320}, {"console", 3, 410}};
  // The equalizer first, so that each way brings the page anew. A page may start to slide a
  // while after the click on a loaded machine: each has come once the page area has left the
  // one before it, and stands still.
  std::string shown = SettledScreenshot(main, kPageArea, "view_start");
  ASSERT_FALSE(shown.empty()) << "the window never stands still";
  const auto elsewhere = [&](const std::string& name) {
    shown = ShowPage(main, 140, shown, name);
    return !shown.empty();
  };
  for (const Page& page : pages) {
    SCOPED_TRACE(page.name);
    const bool visuals = page.viewRow == 0;
    const auto settled = [&](const std::string& name) {
      EXPECT_TRUE(PointerAway());
      const std::string equalizer = shown;
      const auto come = [&](const std::string& now) {
        return ChangedPixels(equalizer, now, kPageArea) > 2000 && (!visuals || ScopeShown(now));
      };
      shown = SettledScreenshot(main, visuals ? kPageBelowVisual : kPageArea, name, come);
      return shown;
    };
    ASSERT_TRUE(elsewhere(std::string("view_") + page.name + "_before_button"));
    ASSERT_TRUE(ClickAt(main, page.navX, kNavY));
    const std::string byButton = settled(std::string("view_") + page.name + "_by_button");
    ASSERT_FALSE(byButton.empty()) << "the page did not come by its button";

    ASSERT_TRUE(elsewhere(std::string("view_") + page.name + "_before_menu"));
    ASSERT_TRUE(ChooseFromView(player.pid, main, page.viewRow)) << "the View menu did not open";
    const std::string byMenu = settled(std::string("view_") + page.name + "_by_menu");
    ASSERT_FALSE(byMenu.empty()) << "the page did not come by the View menu";
    EXPECT_TRUE(OnlyMainWindow(player.pid, main)) << "the menu stayed open";
    EXPECT_TRUE(AreasAlike(byButton, byMenu, kNavBar))
        << "the navigation bar lights another button: " << byButton << " " << byMenu;
    if (visuals) {
      EXPECT_TRUE(AreasAlike(byButton, byMenu, kFullScreenStrip))
          << "the visuals page's strip is not whole: " << byButton << " " << byMenu;
      // The bar with Visuals lit, and the strip under the visual with its buttons.
      for (const auto& [area, golden] : {std::pair{kNavBar, "view_menu_visuals_navigation"},
                                         std::pair{kPageBelowVisual, "view_menu_visuals_strip"}}) {
        EXPECT_TRUE(
            MatchesGolden(Cropped(ReadPngImage(byMenu), {area.x, area.y, area.width, area.height}),
                          std::string(VK2_DEFAULT_LOOK_DIR) + "/golden/" + golden + ".png",
                          GoldenTolerance{.channel = 16, .pixels = 16}))
            << golden;
      }
    } else {
      EXPECT_LT(ChangedPixels(byButton, byMenu, kPageArea), kPageArea.width * kPageArea.height / 50)
          << byButton << " " << byMenu;
    }
  }
  Quit(player);
}

// The play bar hidden and shown again from the View menu, and the status bar likewise: each
// comes back to its place (the status bar at the foot, the play bar above it), and the bars
// stay so through a switch to another interface and back, and at the next start.
TEST_F(WindowE2eTest, BarsHiddenAndShownFromTheViewMenuKeepTheirPlaces) {
  // The play bar (112 pixels) over the status bar (22) at the window's foot, at its right edge,
  // where neither the play bar's time nor a status text reaches.
  constexpr WindowBox kBars{630, 326, 10, 134};
  constexpr int32_t kStatusBarRow = 4, kPlayBarRow = 6;
  // Dark colours all: the window is painted once it stands still.
  const auto painted = [](const std::string&) { return true; };
  ProgramRun player = StartPlayer({});
  std::string main = PaintedMainWindow(player.pid);
  ASSERT_FALSE(main.empty()) << ReadTextFile(player.err);
  ASSERT_TRUE(PointerAway());
  const std::string start = SettledScreenshot(main, kBars, "bars_at_start", painted);
  ASSERT_FALSE(start.empty());
  for (const auto& [name, row] :
       {std::pair{"play_bar", kPlayBarRow}, std::pair{"status_bar", kStatusBarRow},
        std::pair{"play_bar_again", kPlayBarRow}}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(ChooseFromView(player.pid, main, row)) << "the View menu did not open";
    ASSERT_TRUE(PointerAway());
    const std::string hidden =
        SettledScreenshot(main, kBars, std::string("bars_hidden_") + name,
                          [&](const std::string& now) { return !AreasAlike(start, now, kBars); });
    ASSERT_FALSE(hidden.empty()) << "the bar did not go";
    ASSERT_TRUE(ChooseFromView(player.pid, main, row)) << "the View menu did not open";
    ASSERT_TRUE(PointerAway());
    const std::string shown =
        SettledScreenshot(main, kBars, std::string("bars_shown_") + name,
                          [&](const std::string& now) { return !AreasAlike(hidden, now, kBars); });
    ASSERT_FALSE(shown.empty()) << "the bar did not come back";
    EXPECT_TRUE(AreasAlike(start, shown, kBars)) << "the bars moved: " << start << " " << shown;
  }

  // To the minimal interface (File, Interfaces, its second name) and back: the default window
  // comes back with the pages it showed, in their places.
  ASSERT_TRUE(ClickAt(main, kFileTitleX, kBarY));
  const std::string file = OtherWindow(player.pid, main);
  ASSERT_FALSE(file.empty()) << "File did not open";
  const std::optional<WindowBox> fileBox = Geometry(file);
  ASSERT_TRUE(fileBox);
  const std::vector<std::string> fileOpen = VisibleWindows(player.pid);
  ASSERT_TRUE(RunTool({"xdotool", "mousemove", "--sync", std::to_string(fileBox->x + 20),
                       std::to_string(fileBox->y + kMenuRow + kMenuRow / 2)}));
  std::string list;
  ASSERT_TRUE(WaitUntil(
      kPlayerPatienceMs,
      [&] {
        for (const std::string& window : VisibleWindows(player.pid)) {
          if (std::find(fileOpen.begin(), fileOpen.end(), window) == fileOpen.end()) list = window;
        }
        return !list.empty();
      },
      kToolPollMs))
      << "the interface list did not open";
  const std::optional<WindowBox> listBox = Geometry(list);
  ASSERT_TRUE(listBox);
  ASSERT_TRUE(RunTool({"xdotool", "mousemove", "--sync", std::to_string(listBox->x + 20),
                       std::to_string(listBox->y + kMenuRow / 2), "mousemove", "--sync",
                       std::to_string(listBox->x + 20),
                       std::to_string(listBox->y + kMenuRow + kMenuRow / 2), "click", "1"}));
  const std::string minimal = WindowOfSize(player.pid, 360, 132);
  ASSERT_FALSE(minimal.empty()) << "the minimal interface did not open";
  ASSERT_FALSE(SettledScreenshot(minimal, WindowBox{0, 86, 360, 38}, "bars_minimal").empty());
  ASSERT_TRUE(ClickAt(minimal, 295, 19));  // its "default" button
  ASSERT_FALSE(WindowOfSize(player.pid, 640, 460).empty())
      << "the default interface did not come back";
  main = PaintedMainWindow(player.pid);
  ASSERT_FALSE(main.empty()) << "the default window was never painted";
  ASSERT_TRUE(PointerAway());
  const std::string switched = SettledScreenshot(main, kBars, "bars_after_switch", painted);
  EXPECT_TRUE(AreasAlike(start, switched, kBars)) << start << " " << switched;
  Quit(player);

  player = StartPlayer({});
  main = PaintedMainWindow(player.pid);
  ASSERT_FALSE(main.empty()) << ReadTextFile(player.err);
  ASSERT_TRUE(PointerAway());
  const std::string restarted = SettledScreenshot(main, kBars, "bars_after_restart", painted);
  EXPECT_TRUE(AreasAlike(start, restarted, kBars)) << start << " " << restarted;
  Quit(player);
}

// A drag by the title strip under a window manager, in steps as a hand makes them and with a
// rest before the release: the window moves by what the pointer moved, once.
TEST_F(WindowE2eTest, ADragByTheTitleStripEndsWhereThePointerPutTheWindow) {
  ASSERT_TRUE(StartWindowManager()) << "IceWM is needed (scripts/packages.d/gui.txt)";
  const ProgramRun player = Start({});
  const std::string main = PaintedMainWindow(player.pid);
  ASSERT_FALSE(main.empty()) << ReadTextFile(player.err);
  struct Drag {
    const char* name;
    std::vector<int32_t> steps;
    bool restBeforeRelease;
  };
  const std::vector<Drag> drags = {{"two_steps", {10, 40}, false},
                                   {"one_step", {100}, false},
                                   {"ten_steps", std::vector<int32_t>(10, 5), false},
                                   {"ten_steps_rest", std::vector<int32_t>(10, 5), true}};
  for (const Drag& drag : drags) {
    SCOPED_TRACE(drag.name);
    WaitForStillLayout(main);
    const std::optional<WindowBox> start = Geometry(main);
    ASSERT_TRUE(start);
    int32_t x = start->x + kTitleStripX;
    const std::string y = std::to_string(start->y + kBarY);
    ASSERT_TRUE(
        RunTool({"xdotool", "mousemove", "--sync", std::to_string(x), y, "mousedown", "1"}));
    int32_t moved = 0;
    for (int32_t step : drag.steps) {
      x += step;
      moved += step;
      ASSERT_TRUE(RunTool({"xdotool", "mousemove", "--sync", std::to_string(x), y}));
    }
    if (drag.restBeforeRelease) {
      ASSERT_TRUE(RunTool({"sleep", "0.2"}));
    }
    ASSERT_TRUE(RunTool({"xdotool", "mouseup", "1"}));
    std::optional<WindowBox> now;
    std::optional<WindowBox> before;
    // Still for a while: a second move after the release would come within it.
    WaitUntil(
        kPlayerPatienceMs,
        [&] {
          before = now;
          now = Geometry(main);
          return now && before && now->x == before->x && now->x != start->x;
        },
        1000);
    Screenshot("root", std::string("drag_") + drag.name);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->x - start->x, moved);
    EXPECT_EQ(now->y, start->y);
  }
  Quit(player);
}

// The Add files dialog under a window manager on the 1024 x 768 screen: wholly on the screen,
// its frame and title bar included, so that a person can take it by its title and see its
// buttons.
TEST_F(WindowE2eTest, TheAddFilesDialogOpensWhollyOnTheScreen) {
  constexpr int32_t kScreenWidth = 1024, kScreenHeight = 768;  // the private display's
  constexpr int32_t kPlusX = 241, kPlusY = 412;                // the play bar's "+"
  ASSERT_TRUE(StartWindowManager()) << "IceWM is needed (scripts/packages.d/gui.txt)";
  UnsetEnv("VK2_NONINTERACTIVE");  // the file dialog must open
  SeedPreference({"velkora", "player"}, "lastdirectory", tmp_ / "work");
  const ProgramRun player = StartPlayer({});
  const std::string main = PaintedMainWindow(player.pid);
  ASSERT_FALSE(main.empty()) << ReadTextFile(player.err);
  ASSERT_TRUE(ClickAt(main, kPlusX, kPlusY));
  const std::string dialog = OtherWindow(player.pid, main);
  ASSERT_FALSE(dialog.empty()) << "no file dialog opened";
  ASSERT_FALSE(SettledScreenshot(dialog, WindowBox{0, 0, 4000, 4000}, "add_files_placed").empty())
      << "the file dialog was never drawn";
  // The window manager's frame around it: left, right, top (the title bar) and bottom.
  const std::string answer = tmp_ / "frame_extents";
  std::vector<int32_t> frame;
  ASSERT_TRUE(WaitUntil(
      kPlayerPatienceMs,
      [&] {
        test::Run({"xprop", "-id", dialog, "_NET_FRAME_EXTENTS"}, answer);
        const std::string text = ReadTextFile(answer);
        const size_t equals = text.find('=');
        frame.clear();
        if (equals == std::string::npos) return false;
        std::istringstream values(text.substr(equals + 1));
        for (std::string value; std::getline(values, value, ',');)
          frame.push_back(std::stoi(value));
        return frame.size() == 4 && frame[2] > 0;
      },
      kToolPollMs))
      << "the window manager gave the dialog no frame";
  const std::optional<WindowBox> box = Geometry(dialog);
  ASSERT_TRUE(box);
  Screenshot("root", "add_files_placed_screen");
  const WindowBox framed{box->x - frame[0], box->y - frame[2], box->width + frame[0] + frame[1],
                         box->height + frame[2] + frame[3]};
  const std::string where = std::to_string(framed.width) + "x" + std::to_string(framed.height) +
                            " at " + std::to_string(framed.x) + "," + std::to_string(framed.y);
  EXPECT_GE(framed.x, 0) << where;
  EXPECT_GE(framed.y, 0) << "the title bar is above the screen: " << where;
  EXPECT_LE(framed.x + framed.width, kScreenWidth) << where;
  EXPECT_LE(framed.y + framed.height, kScreenHeight) << where;
  // Escape closes the dialog, as a person would.
  ASSERT_TRUE(RunTool({"xdotool", "windowfocus", "--sync", dialog, "key", "Escape"}));
  EXPECT_TRUE(OnlyMainWindow(player.pid, main)) << "the dialog stayed open";
  Quit(player);
}

class MenuOutsideE2eTest : public WindowE2eTest, public ::testing::WithParamInterface<bool> {};

// File open, then a click on another application's window: the menu closes, with a window
// manager (which gives that application the keyboard) and without one (which gives it nothing).
TEST_P(MenuOutsideE2eTest, AClickOnAnotherApplicationClosesAnOpenMenu) {
  const bool windowManager = GetParam();
  if (windowManager) {
    ASSERT_TRUE(StartWindowManager()) << "IceWM is needed";
  }
  ASSERT_TRUE(HaveTool("xlogo")) << "xlogo (x11-apps) is needed";
  const pid_t other = Spawn({"xlogo", "-geometry", "200x200+700+100"});
  ASSERT_GT(other, 0);
  ASSERT_TRUE(RunTool({"xdotool", "search", "--sync", "--onlyvisible", "--name", "xlogo"}))
      << "xlogo did not come";
  const ProgramRun player = Start({});
  const std::string main = PaintedMainWindow(player.pid);
  ASSERT_FALSE(main.empty()) << ReadTextFile(player.err);
  for (const char* step : {"first", "again"}) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(ClickAt(main, kFileTitleX, kBarY));
    ASSERT_FALSE(OtherWindow(player.pid, main).empty()) << "File did not open";
    Screenshot("root", std::string("outside_menu_open_") + step);
    ASSERT_TRUE(RunTool({"xdotool", "mousemove", "--sync", "800", "200", "click", "1"}));
    EXPECT_TRUE(OnlyMainWindow(player.pid, main)) << "the menu stayed open";
    Screenshot("root", std::string("outside_menu_after_click_") + step);
  }
  StopSpawned(other);
  Quit(player);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAWindowManager, MenuOutsideE2eTest, ::testing::Bool());

// A fresh profile started with three songs while the visuals take long to start (a visuals
// folder of many folders to walk, as a slow disk or a busy machine makes it): the first song
// starts before the start-up is done, and the console holds no error.
TEST_F(WindowE2eTest, AFirstStartWithSongsOnABusyMachineWritesNoScriptError) {
  const std::string visuals = tmp_ / "config/velkora2/vis";
  ::mkdir((tmp_ / "config/velkora2").c_str(), 0700);
  ::mkdir(visuals.c_str(), 0700);
  for (int i = 0; i < 300; ++i) {
    const std::string outer = visuals + "/" + std::to_string(i);
    ::mkdir(outer.c_str(), 0700);
    for (int j = 0; j < 200; ++j)
      ::mkdir((outer + "/" + std::to_string(j)).c_str(), 0700);
  }
  SeedBrintPreference("visuals_path", visuals);
  for (const char* song : {"first.wav", "second.wav", "third.wav"})
    MakeSong(440, 30, song);
  const ProgramRun player = Start({"first.wav", "second.wav", "third.wav"});
  ASSERT_TRUE(WaitForState(kPlaying)) << ReadTextFile(player.err);
  const std::string main = PaintedMainWindow(player.pid);
  ASSERT_FALSE(main.empty()) << ReadTextFile(player.err);
  ASSERT_NO_FATAL_FAILURE(LogConsole(main));
  Quit(player);
  EXPECT_EQ(ConsoleErrors(), std::vector<std::string>{}) << ReadTextFile(ConsoleLogPath());
}

// An interface whose "go" button sends its window across the screen in 20 seconds, and whose
// lower half is a button that does nothing.
constexpr char kSlowMoveDocument[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<?mml version="0.5"?>
<mml>
  <interface unique_name="velkora2/tests/slow_move" cosmetic_name="Slow move" author="tests"
             url="" url_title="" version="1.0" MML_version="1" languages="english"
             default_language="english">
    <property name="Velkora2" devtestmode="false"><frame name="main" window="main"/></property>
    <window name="main" type="Generic" offset="0,0,300,200" default_size="300,200">
      <imagestyle name="background"><color_fill color="#204060"/></imagestyle>
      <window name="go" type="Button" offset="0,0,300,60" hitstyle="ACTIVE">
        <imagestyle name="state0"><color_fill color="#40C040"/></imagestyle>
        <script name="OnClick">parent.SetLocation({600, 400}, 0, 20000);</script>
      </window>
      <window name="other" type="Button" offset="0,100,300,200" hitstyle="ACTIVE">
        <imagestyle name="state0"><color_fill color="#C04040"/></imagestyle>
      </window>
    </window>
  </interface>
</mml>
)";

// A package's slow move of its own window runs on through a click elsewhere in the window: the
// click ends only moves that bring a window under the pointer.
TEST_F(WindowE2eTest, APackagesSlowWindowMoveRunsOnThroughAClickInTheWindow) {
  // The program as installed, with the test's interface as its only one.
  namespace fs = std::filesystem;
  const fs::path program = ProgramCopy({"vk2.rez", "lang", "brint.xrc", "vis"});
  fs::create_directories(program.parent_path() / "interfaces");
  ASSERT_TRUE(WriteZipFile((program.parent_path() / "interfaces/slow_move.zip").string(),
                           {{"index.mml", kSlowMoveDocument}}));
  const ProgramRun player = Start({}, program.string());
  const std::string main = PaintedMainWindow(player.pid);
  ASSERT_FALSE(main.empty()) << ReadTextFile(player.err);
  const std::optional<WindowBox> start = Geometry(main);
  ASSERT_TRUE(start);
  ASSERT_EQ(start->width, 300) << "the test's interface did not open";
  ASSERT_TRUE(ClickAt(main, 150, 30));
  ASSERT_TRUE(WaitUntil(kPlayerPatienceMs, [&] {
    const std::optional<WindowBox> now = Geometry(main);
    return now && now->x > start->x;
  })) << "the window did not begin to move";
  ASSERT_TRUE(ClickAt(main, 150, 150));
  const std::optional<WindowBox> afterClick = Geometry(main);
  Screenshot("root", "slow_move_after_click");
  ASSERT_TRUE(afterClick);
  EXPECT_LT(afterClick->x, 600) << "the click ended the window's move";
  EXPECT_TRUE(WaitUntil(kPlayerPatienceMs, [&] {
    const std::optional<WindowBox> now = Geometry(main);
    return now && now->x == 600 && now->y == 400;
  })) << "the window did not reach its target";
  Quit(player);
}

}  // namespace
}  // namespace vk2::test
