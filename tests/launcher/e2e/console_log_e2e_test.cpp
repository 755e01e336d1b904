// The console's log on disk as a person finds it after a run: written from the start without
// being asked, holding the errors the run met, and whole when the player was killed; and the
// console page's typed lines, one that replaces or closes the page among them.
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "tests/launcher/e2e/player_e2e_fixture.h"
#include "tests/support/files.h"
#include "tests/support/program_runs.h"
#include "tests/support/tools.h"

namespace vk2::test {
namespace console_log {

class ConsoleLogE2eTest : public PlayerE2eTest {};

TEST_F(ConsoleLogE2eTest, TheLogHoldsTheRunsErrorsWithoutBeingAskedAndOutlivesAKill) {
  ProgramRun player = Start({});
  const std::string window = PaintedMainWindow(player.pid);
  ASSERT_FALSE(window.empty()) << ReadTextFile(player.err);
  EXPECT_TRUE(WaitUntil(kPlayerPatienceMs, [&] { return ConsoleLogHas("init script ran"); }))
      << "the log was not written from the start";
  // It begins with the run's first lines, from before the init script turned it on.
  const std::string started = ReadTextFile(ConsoleLogPath());
  EXPECT_EQ(started.rfind("[1] Executable path is: ", 0), 0u) << started;
  EXPECT_LT(started.find("load settings...succeeded"), started.find("init script ran")) << started;
  // A step begun before the media core logs lines of its own, and ended after them.
  EXPECT_LT(started.find("[2] initialize audiosystem..."), started.find("init script ran"))
      << started;

  const WindowBox fill{0, 60, 640, 260};
  const std::string page = SettledScreenshot(window, fill, "console_page_before");
  ASSERT_FALSE(page.empty()) << "the window never stands still";
  ASSERT_FALSE(ShowPage(window, kConsoleNavX, page, "console_page").empty());
  // A typed line can go astray on a busy machine; the faulty line is harmless to give again.
  bool logged = false;
  for (int attempt = 0; attempt < 4 && !logged; ++attempt) {
    ASSERT_NO_FATAL_FAILURE(RunInConsole(window, ":velkora.nosuchfunction(1);"));
    logged = WaitUntil(kPlayerPatienceMs / 4, [&] { return !ConsoleErrors().empty(); });
  }
  ASSERT_TRUE(logged) << ReadTextFile(ConsoleLogPath());

  ::kill(player.pid, SIGKILL);
  ASSERT_TRUE(runs_.WaitExit(player, 30'000).has_value());
  EXPECT_TRUE(ConsoleLogHas("init script ran"));
  EXPECT_FALSE(ConsoleErrors().empty()) << ReadTextFile(ConsoleLogPath());
}

// More lines than the page shows: the wheel and the entry's Page Up bring older ones back, the
// scroll bar at the right edge shows where they are, and a command run shows the newest again.
TEST_F(ConsoleLogE2eTest, TheWheelAndPageUpScrollBackAndACommandShowsTheNewestAgain) {
  ProgramRun player = Start({});
  const std::string window = PaintedMainWindow(player.pid);
  ASSERT_FALSE(window.empty()) << ReadTextFile(player.err);
  const WindowBox fill{0, 60, 640, 260};
  // The console's message lines, above its command entry.
  const WindowBox lines{0, 60, 610, 200};
  const std::string page = SettledScreenshot(window, fill, "scroll_page_before");
  ASSERT_FALSE(page.empty()) << "the window never stands still";
  ASSERT_FALSE(ShowPage(window, kConsoleNavX, page, "scroll_console").empty());
  std::string newest;
  for (int attempt = 0; attempt < 4 && newest.empty(); ++attempt) {
    ASSERT_NO_FATAL_FAILURE(
        RunInConsole(window, "for ($i in 1 to 80) { :console.write(\"numbered line \" | $i); }"));
    if (WaitUntil(kPlayerPatienceMs / 4, [&] { return ConsoleLogHasLine("numbered line 80"); }))
      newest = SettledScreenshot(window, fill, "scroll_newest");
  }
  ASSERT_FALSE(newest.empty()) << ReadTextFile(ConsoleLogPath());
  // The scroll bar at the right edge shows its thumb, a bar of the thumb's colour, not a speck.
  const WindowBox barArea{624, 60, 16, 250};
  EXPECT_GT(ShareOfColourIn(newest, barArea, 0x4A5263, 10), 0.02) << newest;

  const std::optional<WindowBox> box = Geometry(window);
  ASSERT_TRUE(box);
  ASSERT_TRUE(RunTool({"xdotool", "mousemove", "--sync", std::to_string(box->x + 300),
                       std::to_string(box->y + 150)}));
  ASSERT_TRUE(RunTool({"xdotool", "click", "--repeat", "3", "4"}));
  const std::string wheeled = SettledScreenshot(window, fill, "scroll_wheeled", [&](auto& now) {
    return ChangedPixels(newest, now, lines) > 200;
  });
  ASSERT_FALSE(wheeled.empty()) << "the wheel did not scroll the console back";

  ASSERT_TRUE(ClickAt(window, 320, kConsoleEntryY));
  ASSERT_TRUE(RunTool({"xdotool", "key", "Prior"}));
  const std::string paged = SettledScreenshot(window, fill, "scroll_paged", [&](auto& now) {
    return ChangedPixels(wheeled, now, lines) > 200;
  });
  ASSERT_FALSE(paged.empty()) << "Page Up did not scroll the console back";

  ASSERT_NO_FATAL_FAILURE(RunInConsole(window, ":console.write(\"numbered line 81\");"));
  EXPECT_TRUE(
      WaitUntil(kPlayerPatienceMs / 4, [&] { return ConsoleLogHasLine("numbered line 81"); }));
  const std::string back = SettledScreenshot(window, fill, "scroll_back", [&](auto& now) {
    return ChangedPixels(paged, now, lines) > 200;
  });
  ASSERT_FALSE(back.empty()) << "a command run did not show the newest lines";
  Quit(player);
}

// A typed line that replaces or closes the console page itself is carried out as a menu's
// command is: the interface switched while a song plays (the player lives, playing on), or the
// player quit (it ends cleanly).
TEST_F(ConsoleLogE2eTest, ALineThatReplacesOrClosesTheConsoleIsCarriedOut) {
  struct Case {
    const char* name;
    const char* line;
    bool quits;
  };
  const Case cases[] = {
      {"quit", ":velkora.Exit();", true},
      // Last: the interface switched to is kept for the next start.
      {"switch", ":velkora.LoadInterface(\"velkora2/minimal_skin/1.0\");", false},
  };
  // Long enough to outlast the starts of a loaded machine.
  MakeSong(550, 240, "song.wav");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun player;
    std::string window;
    ASSERT_NO_FATAL_FAILURE(StartPlaying("song.wav", &player, &window));
    const WindowBox fill{0, 60, 640, 260};
    const std::string page = SettledScreenshot(window, fill, std::string(c.name) + "_before");
    ASSERT_FALSE(page.empty()) << "the window never stands still";
    ASSERT_FALSE(ShowPage(window, kConsoleNavX, page, std::string(c.name) + "_console").empty());
    const auto minimalShown = [&] {
      const std::vector<std::string> windows = VisibleWindows(player.pid);
      if (windows.size() != 1) return false;
      const std::optional<WindowBox> box = Geometry(windows.front());
      return box && box->width == 360 && box->height == 132;
    };
    // A typed line can go astray on a busy machine; while the console is there it is given
    // again.
    std::optional<int> status;
    bool done = false;
    for (int attempt = 0; attempt < 4 && !done; ++attempt) {
      ASSERT_NO_FATAL_FAILURE(RunInConsole(window, c.line));
      if (c.quits) {
        status = runs_.WaitExit(player, kPlayerPatienceMs / 4);
        done = status.has_value();
      } else {
        done = WaitUntil(kPlayerPatienceMs / 4, minimalShown, kToolPollMs);
      }
    }
    ASSERT_TRUE(done) << ReadTextFile(player.err);
    if (c.quits) {
      EXPECT_TRUE(ExitedWithZero(status)) << ReadTextFile(player.err);
      continue;
    }
    const std::string minimal = WindowOfSize(player.pid, 360, 132);
    ASSERT_FALSE(minimal.empty()) << ReadTextFile(player.err);
    EXPECT_FALSE(Screenshot(minimal, "switched_minimal").empty());
    EXPECT_EQ(Message(kPlayerStateMessage), std::optional<int64_t>(kPlaying))
        << "the player did not live on playing; stderr:\n"
        << ReadTextFile(player.err);
    Quit(player);
  }
}

}  // namespace console_log
}  // namespace vk2::test
