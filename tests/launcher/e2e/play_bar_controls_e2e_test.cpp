// The default interface's play bar bars as a person uses them while a song plays: the seek handle
// held and dragged stays under the pointer and playing jumps where it is let go; the volume bar
// shows a volume set from outside (the control tool), as the shuffle and repeat buttons show
// theirs.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#include "tests/launcher/e2e/player_e2e_fixture.h"
#include "tests/support/files.h"
#include "tests/support/program_runs.h"
#include "tests/support/tools.h"

namespace vk2::test {
namespace play_bar_controls {

// The seek bar and the volume bar of the 640 x 460 main window, inside their rounded ends; their
// filled part is drawn blue over 4 of the 6 rows looked at.
constexpr WindowBox kSeekBar{30, 378, 580, 6};
constexpr WindowBox kVolumeBar{482, 401, 138, 6};
constexpr uint32_t kFilledColour = 0x3596E2;
constexpr double kFillRows = 4.0 / 6.0;

class PlayBarControlsE2eTest : public PlayerE2eTest {
 protected:
  // How far along `bar` the fill reaches in a picture, 0 to 1.
  static double Filled(const std::string& shot, const WindowBox& bar) {
    return ShareOfColourIn(shot, bar, kFilledColour, 24) / kFillRows;
  }
  bool Pointer(const std::string& action, const WindowBox& box, int32_t x, int32_t y) {
    if (action == "move")
      return RunTool(
          {"xdotool", "mousemove", "--sync", std::to_string(box.x + x), std::to_string(box.y + y)});
    return RunTool({"xdotool", action, "1"});
  }
};

TEST_F(PlayBarControlsE2eTest, TheHeldSeekHandleStaysUnderThePointerAndPlayingJumpsWhereItIsLetGo) {
  MakeSong(440, 240, "long.wav");
  ProgramRun player;
  std::string window;
  ASSERT_NO_FATAL_FAILURE(StartPlaying("long.wav", &player, &window));
  const std::optional<WindowBox> box = Geometry(window);
  ASSERT_TRUE(box);
  const auto along = [&](double fraction) {
    return kSeekBar.x + static_cast<int32_t>(kSeekBar.width * fraction);
  };
  const int32_t y = kSeekBar.y + 3;
  ASSERT_TRUE(Pointer("move", *box, along(0.1), y));
  ASSERT_TRUE(Pointer("mousedown", *box, 0, 0));
  for (double at : {0.3, 0.5, 0.7})
    ASSERT_TRUE(Pointer("move", *box, along(at), y));
  // Held for a few of the play bar's ticks, which move a free handle to the playing time.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  double filled = 0;
  const std::string held = ShotWhen(window, "seek_held", [&](const std::string& s) {
    filled = Filled(s, kSeekBar);
    return filled > 0.65 && filled < 0.75;
  });
  EXPECT_FALSE(held.empty()) << "held at 70%, the handle stands at " << filled * 100 << "%";
  ASSERT_TRUE(Pointer("move", *box, along(0.6), y));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const std::string moved = ShotWhen(window, "seek_moved", [&](const std::string& s) {
    filled = Filled(s, kSeekBar);
    return filled > 0.55 && filled < 0.65;
  });
  EXPECT_FALSE(moved.empty()) << "moved to 60%, the handle stands at " << filled * 100 << "%";
  ASSERT_TRUE(Pointer("mouseup", *box, 0, 0));
  ASSERT_TRUE(Pointer("move", *box, 5, 300));

  // Let go, playing goes on from 60%: the bar stays there over the ticks that follow.
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  const std::string after = ShotWhen(window, "seek_let_go", [&](const std::string& s) {
    filled = Filled(s, kSeekBar);
    return filled > 0.58;
  });
  EXPECT_FALSE(after.empty()) << "after letting go, the bar is back at " << filled * 100 << "%";
  EXPECT_TRUE(WaitForState(kPlaying));
  Quit(player);
}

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
