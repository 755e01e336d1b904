// The default interface's play bar as a person uses it: the volume bar shows a volume set from
// outside (the control tool), as the shuffle and repeat buttons show theirs.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/launcher/e2e/player_e2e_fixture.h"
#include "tests/support/files.h"
#include "tests/support/program_runs.h"
#include "tests/support/tools.h"

namespace vk2::test {
namespace play_bar_controls {

// The volume bar of the 640 x 460 main window, inside its rounded ends; its filled part is drawn
// blue over 4 of the 6 rows looked at.
constexpr WindowBox kVolumeBar{482, 401, 138, 6};
constexpr uint32_t kFilledColour = 0x3596E2;
constexpr double kFillRows = 4.0 / 6.0;

class PlayBarControlsE2eTest : public PlayerE2eTest {
 protected:
  // How far along `bar` the fill reaches in a picture, 0 to 1.
  static double Filled(const std::string& shot, const WindowBox& bar) {
    return ShareOfColourIn(shot, bar, kFilledColour, 24) / kFillRows;
  }
};

TEST_F(PlayBarControlsE2eTest, TheVolumeBarShowsAVolumeSetByTheControlTool) {
  ProgramRun player = StartPlayer({});
  const std::string window = PaintedMainWindow(player.pid);
  ASSERT_FALSE(window.empty()) << ReadTextFile(player.err);
  double filled = 0;
  const std::string full = ShotWhen(window, "volume_full", [&](const std::string& s) {
    filled = Filled(s, kVolumeBar);
    return filled > 0.9;
  });
  ASSERT_FALSE(full.empty()) << "the volume bar starts at " << filled * 100 << "%";

  const std::string control = std::string(VK2_TEST_VELKORA2) + "-ctl";
  const ProgramRun set = Start({"copydata", "-setvolume 20000"}, control);
  ASSERT_EQ(runs_.WaitExit(set, kPlayerPatienceMs), std::optional<int>(0)) << ReadTextFile(set.err);
  // 20000 of 65535: some 30% of the bar.
  const std::string followed = ShotWhen(window, "volume_followed", [&](const std::string& s) {
    filled = Filled(s, kVolumeBar);
    return filled > 0.2 && filled < 0.4;
  });
  EXPECT_FALSE(followed.empty()) << "after -setvolume 20000 the volume bar is at " << filled * 100
                                 << "%";
  Quit(player);
}

}  // namespace play_bar_controls
}  // namespace vk2::test
