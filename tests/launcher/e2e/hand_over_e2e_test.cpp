// Requests reach a running player while it keeps a person waiting: with the open-files dialog
// open (opened by a later start, as a desktop's "open files" action does), the control tool is
// answered at once and a file handed over is added once; the start that opened the dialog is
// answered when the dialog closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "tests/launcher/e2e/player_e2e_fixture.h"
#include "tests/support/files.h"
#include "tests/support/private_display.h"
#include "tests/support/program_runs.h"

namespace vk2::test {
namespace {

TEST_F(PlayerE2eTest, WhileTheOpenFilesDialogIsOpenOtherRequestsAreAnsweredOnce) {
  MakeSong(660, 2, "s2.wav");
  // Dialogs show as they do for a person.
  UnsetEnv("VK2_NONINTERACTIVE");
  const ProgramRun player = StartPlayer({});
  const std::vector<std::string> before = VisibleWindows(player.pid);
  const ProgramRun opener = Start({"-openfiledialog"});
  std::string dialog;
  ASSERT_TRUE(WaitUntil(
      kPlayerPatienceMs,
      [&] {
        for (const std::string& window : VisibleWindows(player.pid)) {
          if (std::find(before.begin(), before.end(), window) == before.end()) dialog = window;
        }
        return !dialog.empty();
      },
      kToolPollMs))
      << ReadTextFile(player.err);

  const ProgramRun ctl =
      Start({"msg", std::to_string(kPlaylistCountMessage)}, VK2_TEST_VELKORA2_CTL);
  EXPECT_TRUE(ExitedWithZero(runs_.WaitExit(ctl, kPlayerPatienceMs))) << ReadTextFile(ctl.err);
  EXPECT_EQ(ReadTextFile(ctl.out), "0\n");
  const ProgramRun second = Start({"-a", "s2.wav"});
  EXPECT_TRUE(ExitedWithZero(runs_.WaitExit(second, kPlayerPatienceMs)))
      << ReadTextFile(second.err);
  EXPECT_TRUE(WaitForCount(1));
  EXPECT_FALSE(runs_.WaitExit(opener, 0).has_value()) << "answered before the dialog closed";

  // Escape closes the dialog, as a person would.
  RunXTool(display_.Name(), "xdotool key --window " + dialog + " Escape", nullptr);
  EXPECT_TRUE(ExitedWithZero(runs_.WaitExit(opener, kPlayerPatienceMs)))
      << ReadTextFile(opener.err);
  EXPECT_EQ(Message(kPlaylistCountMessage), 1) << "s2.wav was added once";
  Quit(player);
}

}  // namespace
}  // namespace vk2::test
