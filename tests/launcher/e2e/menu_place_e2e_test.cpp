// Where the top menu's drop-downs open: under a real window manager (IceWM, which keeps windows
// off its task bar) after the main window was dragged where the window manager would not let it
// go, and with the window at the screen's right edge. File opens under its title and its
// Interfaces submenu beside its item, wholly on the screen, and choosing an interface there
// switches to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/launcher/e2e/player_e2e_fixture.h"
#include "tests/support/files.h"
#include "tests/support/program_runs.h"
#include "tests/support/tools.h"

namespace vk2::test {
namespace {

constexpr int32_t kScreenWidth = 1024, kScreenHeight = 768;  // the private display's
constexpr int32_t kMenuRow = 20;
constexpr int32_t kMenuShadow = 3;
constexpr int32_t kFileTitleX = 14, kBarY = 11;
// On the bar right of the menus, where a press drags the window.
constexpr int32_t kTitleX = 300;
// The File drop-down opens just under the bar, at the window's left edge.
constexpr int32_t kBarBottomMin = 18, kBarBottomMax = 26, kDropDownLeftMax = 8;
// Below the screen's bottom less the window's height: no window manager with a task bar lets
// the window stand there.
constexpr int32_t kDragDown = 400;
// How much of the window stays on the screen when it is moved to the right edge: room for File's
// drop-down, none for a submenu beside it.
constexpr int32_t kRightEdgeShown = 200;

bool Inside(const WindowBox& box) {
  return box.x >= 0 && box.y >= 0 && box.x + box.width <= kScreenWidth &&
         box.y + box.height <= kScreenHeight;
}

std::string Describe(const WindowBox& box) {
  return std::to_string(box.width) + "x" + std::to_string(box.height) + " at " +
         std::to_string(box.x) + "," + std::to_string(box.y);
}

class MenuPlaceE2eTest : public PlayerE2eTest {
 protected:
  // The player's windows other than `known`, once one is shown and sized (a window is mapped
  // before it gets its size on a busy machine); the first, or none.
  std::optional<std::string> NewWindow(pid_t pid, const std::vector<std::string>& known,
                                       int32_t minHeight) {
    std::optional<std::string> found;
    WaitUntil(
        kPlayerPatienceMs,
        [&] {
          for (const std::string& window : VisibleWindows(pid)) {
            if (std::find(known.begin(), known.end(), window) != known.end()) continue;
            const std::optional<WindowBox> box = Geometry(window);
            if (box && box->height >= minHeight) found = window;
          }
          return found.has_value();
        },
        kToolPollMs);
    return found;
  }

  // Opens File under its title and Interfaces beside its row (on the drop-down's left side
  // with `onTheLeft`), both wholly on the screen, and chooses the minimal interface there: it
  // takes the default one's place. `shown` is where the main window stands.
  void OpenInterfacesBesideTheirRowAndSwitch(pid_t pid, const std::string& err,
                                             const std::string& main, const WindowBox& shown,
                                             bool onTheLeft) {
    // File, under its title where the window really stands.
    std::vector<std::string> known = VisibleWindows(pid);
    ASSERT_TRUE(ClickAt(main, kFileTitleX, kBarY));
    const std::optional<std::string> file = NewWindow(pid, known, kMenuRow * 6);
    ASSERT_TRUE(file) << "File did not open";
    const std::optional<WindowBox> fileBox = Geometry(*file);
    ASSERT_TRUE(fileBox);
    Screenshot("root", "file_open");
    EXPECT_GE(fileBox->x - shown.x, 0);
    EXPECT_LE(fileBox->x - shown.x, kDropDownLeftMax);
    EXPECT_GE(fileBox->y - shown.y, kBarBottomMin)
        << "File opened at " << Describe(*fileBox) << ", the window is " << Describe(shown);
    EXPECT_LE(fileBox->y - shown.y, kBarBottomMax)
        << "File opened at " << Describe(*fileBox) << ", the window is " << Describe(shown);
    EXPECT_TRUE(Inside(*fileBox)) << Describe(*fileBox);

    // Interfaces (the second row) opens while the pointer rests on it: beside the row.
    known = VisibleWindows(pid);
    ASSERT_TRUE(RunTool({"xdotool", "mousemove", "--sync", std::to_string(fileBox->x + 20),
                         std::to_string(fileBox->y + kMenuRow + kMenuRow / 2)}));
    const std::optional<std::string> interfaces = NewWindow(pid, known, kMenuRow * 2);
    ASSERT_TRUE(interfaces) << "the interface list did not open";
    const std::optional<WindowBox> listBox = Geometry(*interfaces);
    ASSERT_TRUE(listBox);
    Screenshot("root", "interfaces_open");
    // Right of the row, or left of the drop-down where the screen ends on the right.
    const int32_t besideX =
        onTheLeft ? fileBox->x - listBox->width : fileBox->x + fileBox->width - kMenuShadow;
    EXPECT_EQ(listBox->x, besideX)
        << "the list opened at " << Describe(*listBox) << ", File is " << Describe(*fileBox);
    EXPECT_EQ(listBox->y, fileBox->y + kMenuRow)
        << "the list opened at " << Describe(*listBox) << ", File is " << Describe(*fileBox);
    EXPECT_TRUE(Inside(*listBox)) << Describe(*listBox);

    // Its second name is the minimal interface: chosen where the list shows it, it takes the
    // default one's place. The pointer goes there as a hand does, along the Interfaces row into
    // the list and then down: one leaving File across another row would light that row.
    ASSERT_TRUE(RunTool({"xdotool", "mousemove", "--sync", std::to_string(listBox->x + 20),
                         std::to_string(listBox->y + kMenuRow / 2), "mousemove", "--sync",
                         std::to_string(listBox->x + 20),
                         std::to_string(listBox->y + kMenuRow + kMenuRow / 2), "click", "1"}));
    std::optional<WindowBox> box;
    const bool switched = WaitUntil(
        kPlayerPatienceMs,
        [&] {
          const std::vector<std::string> windows = VisibleWindows(pid);
          if (windows.size() != 1) return false;
          box = Geometry(windows.front());
          return box && box->width == 360 && box->height == 132;
        },
        kToolPollMs);
    Screenshot("root", "after_choice");
    EXPECT_TRUE(switched) << "the minimal interface did not open; stderr:\n" << ReadTextFile(err);
  }
};

TEST_F(MenuPlaceE2eTest, AfterADragTheWindowManagerHeldBackTheInterfacesSubmenuOpensBesideItsItem) {
  ASSERT_TRUE(StartWindowManager()) << "IceWM is needed (scripts/packages.d/gui.txt)";
  const ProgramRun player = Start({});
  const std::string main = PaintedMainWindow(player.pid);
  ASSERT_FALSE(main.empty()) << ReadTextFile(player.err);
  const std::optional<WindowBox> start = Geometry(main);
  ASSERT_TRUE(start);

  // Dragged down by its title past where the window manager keeps it: the button is held until
  // the window has moved as far as it will, the pointer nudged meanwhile as a hand does.
  const std::string toX = std::to_string(start->x + kTitleX);
  const std::string toY = std::to_string(start->y + kBarY + kDragDown);
  ASSERT_TRUE(RunTool({"xdotool", "mousemove", "--sync", std::to_string(start->x + kTitleX),
                       std::to_string(start->y + kBarY), "mousedown", "1"}));
  std::optional<WindowBox> before, now = start;
  const bool settled = WaitUntil(
      kPlayerPatienceMs,
      [&] {
        RunTool({"xdotool", "mousemove", "--sync", std::to_string(start->x + kTitleX - 1), toY,
                 "mousemove", "--sync", toX, toY});
        before = now;
        now = Geometry(main);
        return now && before && now->y > start->y && now->y == before->y;
      },
      500);
  ASSERT_TRUE(RunTool({"xdotool", "mouseup", "1"}));
  ASSERT_TRUE(settled) << "the window did not follow the drag";
  WaitForStillLayout(main);
  const std::optional<WindowBox> shown = Geometry(main);
  ASSERT_TRUE(shown);
  EXPECT_LT(shown->y, start->y + kDragDown) << "the window manager let the window go off";

  OpenInterfacesBesideTheirRowAndSwitch(player.pid, player.err, main, *shown, false);
  Quit(player);
}

// With no window manager, the window moved to the screen's right edge: the list has no room right
// of File, so it opens on File's left side.
TEST_F(MenuPlaceE2eTest, AtTheScreensRightEdgeTheInterfacesSubmenuOpensLeftOfItsItem) {
  const ProgramRun player = Start({});
  const std::string main = PaintedMainWindow(player.pid);
  ASSERT_FALSE(main.empty()) << ReadTextFile(player.err);
  ASSERT_TRUE(RunTool({"xdotool", "windowmove", "--sync", main,
                       std::to_string(kScreenWidth - kRightEdgeShown), "100"}));
  WaitForStillLayout(main);
  const std::optional<WindowBox> shown = Geometry(main);
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->x, kScreenWidth - kRightEdgeShown);
  OpenInterfacesBesideTheirRowAndSwitch(player.pid, player.err, main, *shown, true);
  Quit(player);
}

}  // namespace
}  // namespace vk2::test
