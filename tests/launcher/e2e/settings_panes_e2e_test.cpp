// The audio output devices' preference panes in the running player's settings window, used with
// the mouse: each opens through the settings menu (settings > audio plugins > output > the
// device), a device is chosen from its picker and its buffer length bar is dragged to its end;
// both are stored as the module's settings, and after a restart the pane shows them again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/launcher/e2e/player_e2e_fixture.h"
#include "tests/support/files.h"
#include "tests/support/golden_image.h"
#include "tests/support/program_runs.h"
#include "tests/support/tools.h"

namespace vk2::test {
namespace settings_panes {

// The display's fill area of the default interface's 640 x 460 main window.
constexpr WindowBox kFillArea{0, 60, 640, 260};
constexpr int32_t kSettingsButtonX = 320;
constexpr int32_t kNavigationY = 40;

// A step of the mouse through the settings menu: it rests on a point, and clicks there or not.
struct Step {
  int32_t x, y;
  bool click;
};

struct PaneCase {
  const char* name;
  const char* module;
  int32_t deviceItemY;  // the device's row in the "output" submenu
};

// The pane's controls, where the pane stands in the fill area below the settings menu.
constexpr int32_t kPickerX = 300, kPickerY = 145;
constexpr int32_t kSecondDeviceY = 184;
constexpr int32_t kBarY = 179;
constexpr WindowBox kBarArea{160, 172, 400, 14};

bool MoveTo(const WindowBox& box, int32_t x, int32_t y) {
  return RunTool(
      {"xdotool", "mousemove", "--sync", std::to_string(box.x + x), std::to_string(box.y + y)});
}

bool ClickHere() {
  return RunTool({"xdotool", "click", "1"});
}

class SettingsPanesE2eTest : public PlayerE2eTest, public ::testing::WithParamInterface<PaneCase> {
 protected:
  // The pane of `c` in the settings page, settled; its picture's path, or empty. Submenus open
  // while the pointer rests on their item.
  std::string OpenPane(const std::string& window, const PaneCase& c, const std::string& tag) {
    const std::optional<WindowBox> box = Geometry(window);
    // The window takes the pointer once its pages have come and stand still.
    const std::string start = SettledScreenshot(window, kFillArea, tag + "_start");
    if (!box || start.empty() || !ClickAt(window, kSettingsButtonX, kNavigationY)) return "";
    const std::string settings = SettledScreenshot(
        window, kFillArea, tag + "_settings",
        [&](const std::string& now) { return !AreasAlike(start, now, kFillArea); });
    if (settings.empty()) return "";
    const Step steps[] = {{40, 75, true},
                          {55, 115, false},
                          {100, 115, false},
                          {140, 115, false},
                          {180, 115, false},
                          {250, c.deviceItemY, false},
                          {250, c.deviceItemY, true}};
    int number = 0;
    for (const Step& step : steps) {
      if (!MoveTo(*box, step.x, step.y) || (step.click && !ClickHere())) return "";
      // Each level opens, or the pane comes, once the area stands still.
      if (SettledScreenshot(window, kFillArea, tag + "_menu" + std::to_string(number++)).empty())
        return "";
    }
    // Away from the controls, so that none shows its hover look.
    MoveTo(*box, 5, 300);
    return SettledScreenshot(window, kFillArea, tag + "_pane");
  }
};

TEST_P(SettingsPanesE2eTest, ADeviceAndABufferLengthChosenInThePaneAreTheModulesAndStay) {
  const PaneCase& c = GetParam();
  const std::string tag = std::string("pane_") + c.name;
  // Nothing plays: the device chosen may be another test's sink.
  const ProgramRun player = Start({});
  std::string window = PaintedMainWindow(player.pid);
  ASSERT_FALSE(window.empty()) << ReadTextFile(player.err);
  const std::optional<WindowBox> box = Geometry(window);
  ASSERT_TRUE(box);
  const std::string opened = OpenPane(window, c, tag);
  ASSERT_FALSE(opened.empty()) << "the pane did not open";

  // The picker's list opens below it; the second device is chosen.
  ASSERT_TRUE(ClickAt(window, kPickerX, kPickerY));
  const std::string picker = SettledScreenshot(window, kFillArea, tag + "_picker");
  ASSERT_FALSE(picker.empty());
  ASSERT_TRUE(ClickAt(window, kPickerX, kSecondDeviceY));
  // The list has closed before the bar is dragged: a busy player still showing it would take
  // the press on the list.
  ASSERT_FALSE(SettledScreenshot(window, kFillArea, tag + "_chosen", [&](const std::string& now) {
                 return !AreasAlike(picker, now, kFillArea);
               }).empty());
  // The bar dragged past its far end stands at its longest length.
  ASSERT_TRUE(
      RunTool({"xdotool", "mousemove", "--sync", std::to_string(box->x + 200),
               std::to_string(box->y + kBarY), "mousedown", "1", "mousemove", "--sync",
               std::to_string(box->x + 630), std::to_string(box->y + kBarY), "mouseup", "1"}));
  MoveTo(*box, 5, 300);
  const std::string changed = SettledScreenshot(window, kFillArea, tag + "_changed");
  ASSERT_FALSE(changed.empty());
  EXPECT_FALSE(AreasAlike(opened, changed, kBarArea)) << "the bar did not move";
  Quit(player);
  const std::string stored = ReadTextFile(PreferencesPath());
  EXPECT_EQ(StoredValue(stored, c.module, "bufferlength").substr(0, 1), "2") << stored;
  const std::string device = StoredValue(stored, c.module, "curoutputdevice");
  EXPECT_FALSE(device.empty()) << stored;

  // Started again, the pane shows the same bar and the module keeps the device.
  const ProgramRun again = Start({});
  window = PaintedMainWindow(again.pid);
  ASSERT_FALSE(window.empty()) << ReadTextFile(again.err);
  const std::string reopened = OpenPane(window, c, tag + "_again");
  ASSERT_FALSE(reopened.empty());
  EXPECT_TRUE(AreasAlike(changed, reopened, kBarArea)) << changed << " " << reopened;
  Quit(again);
  EXPECT_EQ(StoredValue(ReadTextFile(PreferencesPath()), c.module, "curoutputdevice"), device);
}

INSTANTIATE_TEST_SUITE_P(Devices, SettingsPanesE2eTest,
                         ::testing::Values(PaneCase{"directsound", "DirectSoundOutput", 115},
                                           PaneCase{"waveout", "waveOutOutput", 135}),
                         [](const ::testing::TestParamInfo<PaneCase>& info) {
                           return info.param.name;
                         });

}  // namespace settings_panes
}  // namespace vk2::test
