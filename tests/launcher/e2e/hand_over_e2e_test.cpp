// Requests reach a running player while it keeps a person waiting: the open-files dialog, asked
// for by a later start (as a desktop's "open files" action does), by the control tool or over
// DDE, is answered as soon as it is taken and then opens; while it is open the control tool is
// answered at once and a file handed over is added once.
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

TEST_F(PlayerE2eTest, TheOpenFilesDialogIsAnsweredAtOnceAndOtherRequestsAreAnsweredWhileItIsOpen) {
  MakeSong(660, 2, "s2.wav");
  // Dialogs show as they do for a person.
  UnsetEnv("VK2_NONINTERACTIVE");
  const ProgramRun player = StartPlayer({});
  const std::vector<std::string> before = VisibleWindows(player.pid);
  struct Case {
    const char* how;
    std::vector<std::string> args;
    const char* program;
    const char* answer;  // what the tool prints; empty for a start
  };
  const Case cases[] = {
      {"a later start", {"-openfiledialog"}, VK2_TEST_VELKORA2, ""},
      {"copy-data", {"copydata", "-openfiledialog"}, VK2_TEST_VELKORA2_CTL, "0\n"},
      {"DDE", {"dde", "velkora2", "any", "-openfiledialog"}, VK2_TEST_VELKORA2_CTL, "32768\n"},
  };
  int64_t files = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // Answered once taken, not once the dialog has closed again.
    const ProgramRun opener = Start(c.args, c.program);
    EXPECT_TRUE(ExitedWithZero(runs_.WaitExit(opener, kPlayerPatienceMs)))
        << ReadTextFile(opener.err);
    EXPECT_EQ(ReadTextFile(opener.err), "") << "not answered in time";
    EXPECT_EQ(ReadTextFile(opener.out), c.answer);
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
    EXPECT_EQ(ReadTextFile(ctl.out), std::to_string(files) + "\n");
    const ProgramRun second = Start({"-a", "s2.wav"});
    EXPECT_TRUE(ExitedWithZero(runs_.WaitExit(second, kPlayerPatienceMs)))
        << ReadTextFile(second.err);
    EXPECT_TRUE(WaitForCount(++files));

    // Escape closes the dialog, as a person would: pressed with the keyboard at the dialog (a key
    // event sent to the window alone is not taken for one).
    RunXTool(display_.Name(), "xdotool windowfocus --sync " + dialog + " key Escape", nullptr);
    EXPECT_TRUE(WaitUntil(
        kPlayerPatienceMs,
        [&] {
          const std::vector<std::string> now = VisibleWindows(player.pid);
          return std::find(now.begin(), now.end(), dialog) == now.end();
        },
        kToolPollMs))
        << "the dialog did not close";
    EXPECT_EQ(Message(kPlaylistCountMessage), files) << "s2.wav was added once";
  }
  Quit(player);
}

}  // namespace
}  // namespace vk2::test
