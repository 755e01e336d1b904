// The default interface's top menu used with the mouse: its interface list names both shipped
// interfaces and loads the one chosen; its view menu shows the viewer and the online window as
// pages of the main window, each with its content inside it and no window of its own. The title
// area beside the menus names the song begun, moves the window when dragged, and its buttons
// minimize the window and close the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "foundation/util/rect.h"
#include "platform/environment.h"
#include "tests/launcher/e2e/player_e2e_fixture.h"
#include "tests/support/files.h"
#include "tests/support/program_runs.h"
#include "tests/support/tools.h"
#include "tests/support/zip_file.h"

namespace vk2::test {
namespace {

// The drop-downs' rows, and the shadow along their right and bottom edges.
constexpr int32_t kMenuRow = 20;
constexpr int32_t kMenuShadow = 3;
// Inside "File" and "View" on the bar along the top of the main window.
constexpr int32_t kFileTitleX = 14;
constexpr int32_t kBarY = 11;
// The display's fill area of the 640 x 460 main window, between the bars.
constexpr WindowBox kPageArea{0, 60, 640, 260};
// The online content's own colour, and the viewer's dark gradient.
constexpr uint32_t kContentColour = 0xC03060;
constexpr uint32_t kViewerColour = 0x0E1117;
// Near enough for the gradient, too far for the window's own 0x16181D.
constexpr int32_t kSlack = 5;

// The online content package the online window shows: one window filled with its colour,
// larger than any online window (what lies outside is cut off).
constexpr char kOnlineDocument[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<?mml version="0.5"?>
<mml><interface unique_name="ridurodoror/velkora2_online/online">
  <window name="contentwindow" type="Generic" offset="0,0,2000,2000">
    <imagestyle name="background"><color_fill color="#C03060"/></imagestyle>
  </window>
</interface></mml>
)";

// The title area on the bar, right of the menus: its title, and its minimize and close buttons.
constexpr WindowBox kTitleText{168, 1, 400, 21};
constexpr int32_t kMinimizeX = 592, kCloseX = 622;
// The window below the bar, but for the status line's text.
constexpr WindowBox kBelowTheBar{0, 24, 640, 412};

// Stands in for the window manager's ear: prints "ready" once it listens on the root window,
// then the window and the state of the first iconify request (WM_CHANGE_STATE) sent there, and
// ends; ends with 1 when none comes within the seconds given. The display has no window manager
// that would act on it.
constexpr char kIconifyWatcher[] = R"py(
import ctypes, sys, time
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XPending.argtypes = [ctypes.c_void_p]
x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("l", ctypes.c_long * 5)]

class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

display = x.XOpenDisplay(sys.argv[1].encode())
if not display:
    sys.exit(2)
x.XSelectInput(display, x.XDefaultRootWindow(display), 1 << 19)  # SubstructureNotifyMask
change = x.XInternAtom(display, b"WM_CHANGE_STATE", 0)
x.XSync(display, 0)
print("ready", flush=True)
end = time.time() + float(sys.argv[2])
event = Event()
while time.time() < end:
    if x.XPending(display) == 0:
        time.sleep(0.05)
        continue
    x.XNextEvent(display, ctypes.byref(event))
    if event.type == 33 and event.xclient.message_type == change:  # ClientMessage
        print(event.xclient.window, event.xclient.l[0], flush=True)
        sys.exit(0)
sys.exit(1)
)py";

class TopMenuE2eTest : public PlayerE2eTest {
 protected:
  // The windows of the player other than `known`, once there are `count` of them.
  std::vector<std::string> NewWindows(pid_t pid, const std::vector<std::string>& known,
                                      size_t count) {
    std::vector<std::string> found;
    WaitUntil(
        kPlayerPatienceMs,
        [&] {
          found.clear();
          for (const std::string& window : VisibleWindows(pid)) {
            if (std::find(known.begin(), known.end(), window) == known.end())
              found.push_back(window);
          }
          return found.size() >= count;
        },
        kToolPollMs);
    return found;
  }

  // Clicks the title at `x` on the bar and answers the drop-down that opens, or empty.
  std::string OpenTitle(pid_t pid, const std::string& main, int32_t x) {
    const std::vector<std::string> before = VisibleWindows(pid);
    if (!ClickAt(main, x, kBarY)) return {};
    const std::vector<std::string> opened = NewWindows(pid, before, 1);
    return opened.empty() ? std::string() : opened.front();
  }

  // Rows of a drop-down, from its height.
  std::optional<int32_t> Rows(const std::string& dropDown) {
    const std::optional<WindowBox> box = Geometry(dropDown);
    if (!box) return std::nullopt;
    return (box->height - kMenuShadow) / kMenuRow;
  }

  // The rows of a drop-down once it reaches the size expected: on a busy machine the window can
  // be seen mapped before its size is.
  std::optional<int32_t> RowsOnceSized(const std::string& dropDown, int32_t expected) {
    std::optional<int32_t> rows;
    WaitUntil(
        kPlayerPatienceMs,
        [&] {
          rows = Rows(dropDown);
          return rows == std::optional<int32_t>(expected);
        },
        100);
    return rows;
  }

  // Opens View, the title right of File (the keyboard moves there from File's drop-down), and
  // answers its drop-down, or empty.
  std::string OpenView(pid_t pid, const std::string& main) {
    const std::string file = OpenTitle(pid, main, kFileTitleX);
    if (file.empty()) return std::string();
    if (!RunTool({"xdotool", "key", "Right"})) return std::string();
    std::string view;
    WaitUntil(
        kPlayerPatienceMs,
        [&] {
          for (const std::string& window : VisibleWindows(pid)) {
            if (window != main && window != file && Rows(window) == std::optional<int32_t>(8))
              view = window;
          }
          return !view.empty();
        },
        kToolPollMs);
    return view;
  }

  // Clicks row `row` (from 0) of a drop-down.
  bool ClickRow(const std::string& dropDown, int32_t row) {
    return ClickAt(dropDown, 20, row * kMenuRow + kMenuRow / 2);
  }
  // Rests the pointer on row `row`: a submenu's row opens it so (a press there would close it
  // again, as a press on a menu closes what was opened from it).
  bool RestOnRow(const std::string& dropDown, int32_t row) {
    const std::optional<WindowBox> box = Geometry(dropDown);
    if (!box) return false;
    return RunTool({"xdotool", "mousemove", "--sync", std::to_string(box->x + 20),
                    std::to_string(box->y + row * kMenuRow + kMenuRow / 2)});
  }
};

TEST_F(TopMenuE2eTest, TheInterfaceListNamesBothShippedInterfacesAndLoadsTheOneChosen) {
  const ProgramRun player = Start({});
  const std::string main = PaintedMainWindow(player.pid);
  ASSERT_FALSE(main.empty()) << ReadTextFile(player.err);
  ASSERT_FALSE(SettledScreenshot(main, kPageArea, "top_menu_start").empty());

  // File: open, interfaces, remote windows, all windows, close window, exit.
  const std::string file = OpenTitle(player.pid, main, kFileTitleX);
  ASSERT_FALSE(file.empty()) << "no drop-down opened from the bar";
  EXPECT_EQ(RowsOnceSized(file, 6), std::optional<int32_t>(6));
  Screenshot(file, "top_menu_file");
  std::vector<std::string> known = VisibleWindows(player.pid);
  ASSERT_TRUE(RestOnRow(file, 1));
  const std::vector<std::string> lists = NewWindows(player.pid, known, 1);
  ASSERT_EQ(lists.size(), 1u) << "the interface list did not open";
  const std::string interfaces = lists.front();
  EXPECT_EQ(RowsOnceSized(interfaces, 2), std::optional<int32_t>(2))
      << "not both shipped interfaces";
  // A drop-down is mapped before it first paints: the picture is taken again until it shows.
  std::string shot;
  WaitUntil(
      kPlayerPatienceMs,
      [&] {
        shot = Screenshot(interfaces, "top_menu_interfaces");
        return Spread(shot) > 0.01;
      },
      200);
  EXPECT_GT(Spread(shot), 0.01) << shot << ": the list shows no names";

  // The second is the minimal interface: its main window takes the default one's place.
  ASSERT_TRUE(ClickRow(interfaces, 1));
  std::optional<WindowBox> box;
  const bool reopened = WaitUntil(
      kPlayerPatienceMs,
      [&] {
        const std::vector<std::string> windows = VisibleWindows(player.pid);
        if (windows.size() != 1) return false;
        box = Geometry(windows.front());
        return box && box->width == 360 && box->height == 132;
      },
      kToolPollMs);
  EXPECT_TRUE(reopened) << "the minimal interface did not open; stderr:\n"
                        << ReadTextFile(player.err);
  Quit(player);
  EXPECT_NE(ReadTextFile(PreferencesPath()).find("velkora2/minimal_skin/1.0"), std::string::npos)
      << "the interface chosen is not kept as the default";
}

// The default interface left for the minimal one and chosen again, then the console page shown
// twice (by the View menu, then by its button): a page shown again replaces the one leaving
// without the two standing side by side, and the console holds no complaint of two script
// children of one name (the playlist page restored after the switch, the console's level
// method).
TEST_F(TopMenuE2eTest, AnInterfaceChosenAgainAndAPageShownAgainLeaveNoDuplicateScriptChildren) {
  constexpr PointI kMinimalDefaultButton{295, 19};
  const ProgramRun player = Start({});
  std::string main = PaintedMainWindow(player.pid);
  ASSERT_FALSE(main.empty()) << ReadTextFile(player.err);
  ASSERT_FALSE(SettledScreenshot(main, kPageArea, "again_start").empty());

  // File > Interfaces > the minimal interface, and back by its "default" button.
  const std::string file = OpenTitle(player.pid, main, kFileTitleX);
  ASSERT_FALSE(file.empty()) << "no drop-down opened from the bar";
  const std::vector<std::string> known = VisibleWindows(player.pid);
  ASSERT_TRUE(RestOnRow(file, 1));
  const std::vector<std::string> lists = NewWindows(player.pid, known, 1);
  ASSERT_EQ(lists.size(), 1u) << "the interface list did not open";
  ASSERT_EQ(RowsOnceSized(lists.front(), 2), std::optional<int32_t>(2));
  ASSERT_TRUE(ClickRow(lists.front(), 1));
  const std::string minimal = WindowOfSize(player.pid, 360, 132);
  ASSERT_FALSE(minimal.empty()) << "the minimal interface did not open; stderr:\n"
                                << ReadTextFile(player.err);
  ASSERT_FALSE(SettledScreenshot(minimal, WindowBox{0, 86, 360, 38}, "again_minimal").empty());
  ASSERT_TRUE(ClickAt(minimal, kMinimalDefaultButton.x, kMinimalDefaultButton.y));
  main = WindowOfSize(player.pid, 640, 460);
  ASSERT_FALSE(main.empty()) << "the default interface did not come back; stderr:\n"
                             << ReadTextFile(player.err);
  const std::string back = SettledScreenshot(main, kPageArea, "again_default");
  ASSERT_FALSE(back.empty()) << "the default window never stands still";

  // The console page by the View menu, then again by its button.
  const std::string view = OpenView(player.pid, main);
  ASSERT_FALSE(view.empty()) << "the view menu did not open";
  ASSERT_TRUE(ClickRow(view, 3));
  const std::string byMenu = SettledScreenshot(
      main, kPageArea, "again_console_by_menu",
      [&](const std::string& now) { return ChangedPixels(back, now, kPageArea) > 2000; });
  ASSERT_FALSE(byMenu.empty()) << "the console page did not come by the View menu";
  ASSERT_TRUE(ClickAt(main, kConsoleNavX, 40));
  ASSERT_FALSE(SettledScreenshot(main, kPageArea, "again_console_by_button").empty());
  // The console's level method stays, the new console's: its commands reach it. Typed lines
  // can go astray on a busy machine; the line is harmless to give again.
  bool ran = false;
  for (int attempt = 0; attempt < 4 && !ran; ++attempt) {
    ASSERT_NO_FATAL_FAILURE(
        RunInConsole(main, "SetMinDisplayType(\"debug\"); :console.write(\"level set\");"));
    ran = WaitUntil(kPlayerPatienceMs / 4, [&] { return ConsoleLogHasLine("level set"); });
  }
  EXPECT_TRUE(ran) << ReadTextFile(ConsoleLogPath());
  Quit(player);
  const std::string log = ReadTextFile(ConsoleLogPath());
  EXPECT_EQ(log.find("Duplicate Script Children"), std::string::npos) << log;
  EXPECT_EQ(ConsoleErrors(), std::vector<std::string>{}) << log;
}

TEST_F(TopMenuE2eTest, TheTitleAreaNamesTheSongMovesMinimizesAndClosesTheWindow) {
  ASSERT_TRUE(HaveTool("python3"));
  MakeSong(440, 60, "song.wav");
  const ProgramRun player = Start({"-n", "song.wav"});
  ASSERT_TRUE(WaitForCount(1)) << ReadTextFile(player.err);
  const std::string main = PaintedMainWindow(player.pid);
  ASSERT_FALSE(main.empty()) << ReadTextFile(player.err);
  const std::string stopped = SettledScreenshot(main, kBelowTheBar, "title_stopped");
  ASSERT_FALSE(stopped.empty());

  // Dragged by its title, the window follows the pointer. The button is held until the window
  // has come (a busy player takes up the drag a while after the press), the pointer nudged
  // meanwhile, as a person's hand does, so that the window hears where it is.
  const std::optional<WindowBox> start = Geometry(main);
  ASSERT_TRUE(start);
  const std::string toX = std::to_string(start->x + 380), toY = std::to_string(start->y + 71);
  ASSERT_TRUE(RunTool({"xdotool", "mousemove", "--sync", std::to_string(start->x + 300),
                       std::to_string(start->y + 11), "mousedown", "1"}));
  std::optional<WindowBox> moved;
  const bool followed = WaitUntil(
      kPlayerPatienceMs,
      [&] {
        RunTool({"xdotool", "mousemove", "--sync", std::to_string(start->x + 379), toY, "mousemove",
                 "--sync", toX, toY});
        moved = Geometry(main);
        return moved && moved->x == start->x + 80 && moved->y == start->y + 60;
      },
      300);
  ASSERT_TRUE(RunTool({"xdotool", "mouseup", "1"}));
  EXPECT_TRUE(followed) << "the window stands at " << (moved ? moved->x : -1) << ","
                        << (moved ? moved->y : -1) << ", was at " << start->x << "," << start->y;
  Screenshot("root", "title_dragged");

  // Minimize asks the window manager to iconify the window; the test then does the window
  // manager's part, and a person's restore, and the window shows as before.
  const std::string heard = tmp_ / "iconify_requests";
  const pid_t watcher = Spawn({"python3", "-c", kIconifyWatcher, *GetEnv("DISPLAY"),
                               std::to_string(kPlayerPatienceMs / 1000)},
                              heard);
  ASSERT_GT(watcher, 0);
  const bool listening =
      WaitUntil(kPlayerPatienceMs, [&] { return ReadTextFile(heard) == "ready\n"; });
  if (listening) {
    EXPECT_TRUE(ClickAt(main, kMinimizeX, kBarY));
  }
  // The window's id and IconicState (3).
  const std::string request = "ready\n" + std::to_string(std::stoul(main)) + " 3\n";
  EXPECT_TRUE(WaitUntil(kPlayerPatienceMs, [&] { return ReadTextFile(heard) == request; }))
      << "heard: " << ReadTextFile(heard);
  StopSpawned(watcher);
  ASSERT_TRUE(listening) << "the watcher never listened";
  ASSERT_TRUE(RunTool({"xdotool", "windowunmap", "--sync", main}));
  EXPECT_TRUE(VisibleWindows(player.pid).empty());
  ASSERT_TRUE(RunTool({"xdotool", "windowmap", "--sync", main}));
  EXPECT_FALSE(SettledScreenshot(
                   main, kBelowTheBar, "title_restored",
                   [&](const std::string& now) { return AreasAlike(stopped, now, kBelowTheBar); })
                   .empty())
      << "the restored window is not drawn as it was";

  // A song begun is named in the title.
  ASSERT_TRUE(ClickAt(main, 75, 413));
  ASSERT_TRUE(WaitForState(kPlaying));
  EXPECT_FALSE(SettledScreenshot(main, kTitleText, "title_playing",
                                 [&](const std::string& now) {
                                   return ChangedPixels(stopped, now, kTitleText) > 100;
                                 })
                   .empty())
      << "the title does not name the song";

  // Close ends the player as its last window closing does.
  ASSERT_TRUE(ClickAt(main, kCloseX, kBarY));
  EXPECT_TRUE(ExitedWithZero(runs_.WaitExit(player, kPlayerPatienceMs)))
      << ReadTextFile(player.err);
}

TEST_F(TopMenuE2eTest, TheViewerAndTheOnlineWindowShowTheirContentInsideThemselves) {
  // The program as installed, in a folder of the test's own so that the online content
  // package lies beside it.
  namespace fs = std::filesystem;
  const fs::path program = ProgramCopy({"vk2.rez", "lang", "brint.xrc", "interfaces", "vis"});
  ASSERT_TRUE(WriteZipFile((program.parent_path() / "Online.zip").string(),
                           {{"vk2_online.xml", kOnlineDocument}}));
  // A content server that refuses at once: the pass shows the package it has.
  ::mkdir((tmp_ / "config/velkora2").c_str(), 0700);
  std::ofstream(PreferencesPath())
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preferences version=\"1\">\n"
      << "<section name=\"velkora\"><section name=\"gui\">\n"
      << "<value name=\"velkora_online_url\" type=\"string\">http://127.0.0.1:9/</value>\n"
      << "</section></section>\n</preferences>\n";

  const ProgramRun player = Start({}, program.string());
  const std::string main = PaintedMainWindow(player.pid);
  ASSERT_FALSE(main.empty()) << ReadTextFile(player.err);
  const std::string start = SettledScreenshot(main, kPageArea, "top_menu_view_start");
  ASSERT_FALSE(start.empty());
  ASSERT_LT(ShareOfColourIn(start, kPageArea, kViewerColour, kSlack), 0.2)
      << start << ": the first page looks like the viewer";

  // View: visuals, playlist, settings, console, status bar, picker, play bar, online.
  const auto openView = [&] { return OpenView(player.pid, main); };
  const auto onlyMainWindow = [&] { return VisibleWindows(player.pid).size() == 1; };

  std::string view = openView();
  ASSERT_FALSE(view.empty()) << "the view menu did not open";
  Screenshot(view, "top_menu_view");
  ASSERT_TRUE(ClickRow(view, 0));
  const std::string viewer =
      SettledScreenshot(main, kPageArea, "top_menu_viewer", [&](const auto& shot) {
        return ShareOfColourIn(shot, kPageArea, kViewerColour, kSlack) > 0.5;
      });
  EXPECT_FALSE(viewer.empty()) << "the viewer's window does not show in the main window";
  EXPECT_TRUE(onlyMainWindow()) << "a window opened on its own";

  view = openView();
  ASSERT_FALSE(view.empty()) << "the view menu did not open again";
  ASSERT_TRUE(ClickRow(view, 7));
  const std::string online =
      SettledScreenshot(main, kPageArea, "top_menu_online", [&](const auto& shot) {
        return ShareOfColourIn(shot, kPageArea, kContentColour, kSlack) > 0.5;
      });
  EXPECT_FALSE(online.empty()) << "the online content does not show in the main window; stderr:\n"
                               << ReadTextFile(player.err);
  EXPECT_TRUE(onlyMainWindow()) << "a window opened on its own";
  Quit(player);
}

}  // namespace
}  // namespace vk2::test
