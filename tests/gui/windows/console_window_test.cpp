// The console window's parts: colours and levels, the lines it shows, the command entry's script
// lines and what a command writes back, and repaints asked from logging threads.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "foundation/util/ref_ptr.h"
#include "gui/console_window/console_command.h"
#include "gui/console_window/console_levels.h"
#include "gui/console_window/console_lines.h"
#include "gui/console_window/console_scroll.h"
#include "gui/console_window/console_watcher.h"
#include "oru/services/console_object.h"
#include "tests/gui/windows/window_test_text.h"
#include "tests/support/script_host.h"

namespace vk2::gui {
namespace {

// The runtime owns its console outright (its count does not end it).
std::unique_ptr<oru::ConsoleObject> NewConsole() {
  return std::make_unique<oru::ConsoleObject>(std::string());
}

// Entries from `from` on, as "level:text".
std::vector<std::string> EntriesFrom(MConsole* console, uint32_t from) {
  std::vector<std::string> out;
  uint32_t newest = 0;
  uint32_t count = 0;
  if (console->GetNewest(&newest, &count) != 0) return out;
  for (uint32_t i = from; i <= newest; ++i) {
    TString text;
    int32_t level = 0;
    if (console->GetEntry(&text, i, &level) == 0)
      out.push_back(std::to_string(level) + ":" + Text(text));
  }
  return out;
}

uint32_t NextIndex(MConsole* console) {
  uint32_t newest = 0;
  uint32_t count = 0;
  return console->GetNewest(&newest, &count) == 0 ? newest + 1 : 0;
}

TEST(ConsoleLevelsTest, ColoursAndSelectableLevels) {
  struct Case {
    int32_t level;
    uint32_t color;
    bool selectable;
  };
  const Case cases[] = {{1, 0xFFC0C0C0, true},  {2, 0xFFFFFFFF, true},  {3, 0xFFFFFFFF, false},
                        {4, 0xFF000000, false}, {5, 0xFFFFFFFF, false}, {6, 0xFFFFFF80, true},
                        {7, 0xFFFFC0C0, true},  {0, 0xFFFFFFFF, false}, {9, 0xFFFFFFFF, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(ConsoleLevelColor(c.level), c.color);
    EXPECT_EQ(IsSelectableConsoleLevel(c.level), c.selectable);
  }
  struct Name {
    const char16_t* text;
    int32_t level;  // 0: refused
  };
  const Name names[] = {{u"debug", 1}, {u"Info", 2}, {u"Warning", 6}, {u"ERROR", 7},
                        {u"fatal", 0}, {u"warn", 0}, {u"", 0},        {u" info", 0}};
  for (const Name& n : names) {
    SCOPED_TRACE(Text(TString(n.text)));
    int32_t level = -1;
    EXPECT_EQ(ParseConsoleLevelName(TString(n.text), &level), n.level != 0);
    EXPECT_EQ(level, n.level != 0 ? n.level : -1);
  }
}

TEST(ConsoleLinesTest, ShowsTheNewestLinesAtOrAboveTheLevelThatFit) {
  std::unique_ptr<oru::ConsoleObject> console = NewConsole();
  const int32_t levels[] = {7, 1, 2, 6, 1, 2, 7};
  for (size_t i = 0; i < std::size(levels); ++i)
    console->Write(levels[i], Utf16("line " + std::to_string(i)).c_str(), 1);
  const auto measure = [](const TString&) { return 10; };

  // "Warning": only warnings and errors, newest first, stacked up from the bottom.
  std::vector<ConsoleLine> lines = LayOutConsoleLines(console.get(), 6, 100, measure);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(Text(lines[0].text), "line 6");
  EXPECT_EQ(lines[0].top, 90);
  EXPECT_EQ(lines[0].color, 0xFFFFC0C0u);
  EXPECT_EQ(Text(lines[1].text), "line 3");
  EXPECT_EQ(lines[1].top, 80);
  EXPECT_EQ(lines[1].color, 0xFFFFFF80u);
  EXPECT_EQ(Text(lines[2].text), "line 0");

  // Room for two and a half lines: the third is cut at the top, nothing beyond it.
  lines = LayOutConsoleLines(console.get(), 1, 25, measure);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(Text(lines[2].text), "line 4");
  EXPECT_EQ(lines[2].top, -5);

  EXPECT_TRUE(LayOutConsoleLines(console.get(), 1, 0, measure).empty());
  EXPECT_TRUE(LayOutConsoleLines(NewConsole().get(), 1, 100, measure).empty());
  // Lines that measure nothing are passed over rather than piled up at one place.
  EXPECT_TRUE(LayOutConsoleLines(console.get(), 1, 100, [](const TString&) { return 0; }).empty());
}

// Scrolled back, the window shows from a held message down; newer messages then arrive below
// without moving it, and scrolling down to the newest follows them again.
TEST(ConsoleScrollTest, ScrollingBackHoldsTheViewUntilItReachesTheNewestAgain) {
  std::unique_ptr<oru::ConsoleObject> console = NewConsole();
  // Ten errors between ten debug lines; the window shows errors and warnings, three at a time.
  for (int i = 0; i < 10; ++i) {
    console->Write(1, Utf16("debug " + std::to_string(i)).c_str(), 1);
    console->Write(7, Utf16("error " + std::to_string(i)).c_str(), 1);
  }
  const auto measure = [](const TString&) { return 10; };
  const auto shownTexts = [&](const ConsoleScroll& scroll) {
    std::vector<std::string> texts;
    const std::optional<uint32_t> bottom =
        scroll.Following() ? std::nullopt : scroll.Bottom(console.get(), 6);
    for (const ConsoleLine& line : LayOutConsoleLines(console.get(), 6, 30, measure, bottom))
      texts.push_back(Text(line.text));
    return texts;
  };
  using Texts = std::vector<std::string>;
  ConsoleScroll scroll;
  EXPECT_EQ(shownTexts(scroll), (Texts{"error 9", "error 8", "error 7"}));
  ScrollInfo info = scroll.Info(console.get(), 6, 3);
  EXPECT_EQ(std::make_tuple(info.total, info.page, info.position), std::make_tuple(10, 3, 7));

  struct Step {
    int32_t by;          // messages, positive back to older ones
    const char* newest;  // the newest message shown after it
    int32_t position;    // the scroll bar's position (first shown, oldest first)
    bool following;
  };
  const Step steps[] = {
      {1, "error 8", 6, false},  {3, "error 5", 3, false}, {100, "error 2", 0, false},
      {-2, "error 4", 2, false}, {-5, "error 9", 7, true}, {-1, "error 9", 7, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.by);
    scroll.ScrollBy(console.get(), 6, step.by, 3);
    EXPECT_EQ(shownTexts(scroll).front(), step.newest);
    EXPECT_EQ(scroll.Info(console.get(), 6, 3).position, step.position);
    EXPECT_EQ(scroll.Following(), step.following);
  }

  // Held back, new messages do not move what is shown; the bar's range grows under it.
  scroll.ScrollBy(console.get(), 6, 4, 3);
  const Texts held = shownTexts(scroll);
  EXPECT_EQ(held, (Texts{"error 5", "error 4", "error 3"}));
  console->Write(7, u"error 10", 1);
  EXPECT_EQ(shownTexts(scroll), held);
  info = scroll.Info(console.get(), 6, 3);
  EXPECT_EQ(std::make_tuple(info.total, info.position), std::make_tuple(11, 3));

  // The scroll bar moves it too: its last position shows the newest and follows them.
  scroll.ScrollTo(console.get(), 6, 0, 3);
  EXPECT_EQ(shownTexts(scroll), (Texts{"error 2", "error 1", "error 0"}));
  scroll.ScrollTo(console.get(), 6, 8, 3);
  EXPECT_TRUE(scroll.Following());
  console->Write(7, u"error 11", 1);
  EXPECT_EQ(shownTexts(scroll).front(), "error 11");

  // A level that hides the held message shows the newest one before it.
  scroll.ScrollBy(console.get(), 1, 3, 3);
  EXPECT_EQ(Text(LayOutConsoleLines(console.get(), 1, 10, measure, scroll.Bottom(console.get(), 1))
                     .front()
                     .text),
            "debug 9");
  EXPECT_EQ(shownTexts(scroll).front(), "error 8");
  // An empty console has nothing to hold.
  std::unique_ptr<oru::ConsoleObject> empty = NewConsole();
  ConsoleScroll none;
  none.ScrollBy(empty.get(), 1, 3, 3);
  EXPECT_TRUE(none.Following());
  EXPECT_FALSE(none.Bottom(empty.get(), 1).has_value());
  EXPECT_EQ(none.Info(empty.get(), 1, 3).total, 0);
}

TEST(ConsoleLinesTest, TabsAndControlCharactersBecomeWhatTheFontDraws) {
  struct Case {
    std::u16string in;
    std::string out;
  } cases[] = {
      {u"Interface Parse error:\t\n", "Interface Parse error:  \n"},
      {u"\tError in tag <a> on line (3):\n\tbad", "    Error in tag <a> on line (3):\n    bad"},
      {u"ab\tc\td", "ab  c   d"},
      {u"one\r\ntwo\x01\x1B[0m\x7F", "one\ntwo[0m"},
      {u"caf\u00e9 \u2014 ok", "caf\xc3\xa9 \xe2\x80\x94 ok"},
      {u"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Text(ConsoleDisplayText(TString(c.in.c_str()))), c.out) << c.out;
  // Lines laid out are shown so.
  std::unique_ptr<oru::ConsoleObject> console = NewConsole();
  console->Write(7, u"a\tb", 1);
  const std::vector<ConsoleLine> lines =
      LayOutConsoleLines(console.get(), 1, 100, [](const TString&) { return 10; });
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Text(lines[0].text), "a   b");
}

TEST(ConsoleCommandTest, TypedLinesBecomeScriptLines) {
  struct Case {
    const char16_t* typed;
    const char* line;
  };
  const Case cases[] = {
      {u"  obj.Play()  ", "obj.Play()"},
      {u"? velkora", "velkora.help()"},
      {u"? velkora.", "velkora.help()"},
      {u"?\tplayer.x", "player.x.help()"},
      {u"?velkora", "?velkora"},
      {u"  ? velkora  ", "velkora.help()"},
      {u"", ""},
      {u"?", "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(TString(c.typed)));
    EXPECT_EQ(Text(ConsoleCommandLine(TString(c.typed))), c.line);
  }
}

class ConsoleRunTest : public ::testing::Test {
 protected:
  test::ScriptHost host_;
  std::unique_ptr<oru::ConsoleObject> console_ = NewConsole();
};

TEST_F(ConsoleRunTest, EchoesTheCommandAndWritesItsResult) {
  uint32_t from = NextIndex(console_.get());
  RunConsoleCommand(console_.get(), host_.engine, host_.self.Get(), TString(u"  1 + 2 "));
  EXPECT_EQ(EntriesFrom(console_.get(), from), (std::vector<std::string>{"4:--> 1 + 2", "5:3"}));

  // A command that gives nothing (an empty block) writes only its echo; an assignment gives
  // its value.
  from = NextIndex(console_.get());
  RunConsoleCommand(console_.get(), host_.engine, host_.self.Get(), TString(u"{}"));
  EXPECT_EQ(EntriesFrom(console_.get(), from), (std::vector<std::string>{"4:--> {}"}));
  from = NextIndex(console_.get());
  RunConsoleCommand(console_.get(), host_.engine, host_.self.Get(), TString(u"x = 5"));
  EXPECT_EQ(EntriesFrom(console_.get(), from), (std::vector<std::string>{"4:--> x = 5", "5:5"}));

  from = NextIndex(console_.get());
  RunConsoleCommand(console_.get(), host_.engine, host_.self.Get(), TString(u"all YOUR base"));
  EXPECT_EQ(EntriesFrom(console_.get(), from),
            (std::vector<std::string>{"4:all YOUR base", "5: ARE BELONG TO US"}));
}

TEST_F(ConsoleRunTest, RunsNothingWithoutAContext) {
  const uint32_t from = NextIndex(console_.get());
  RunConsoleCommand(console_.get(), host_.engine, nullptr, TString(u"1 + 2"));
  RunConsoleCommand(console_.get(), nullptr, host_.self.Get(), TString(u"1 + 2"));
  EXPECT_TRUE(EntriesFrom(console_.get(), from).empty());
}

TEST(ConsoleWatcherTest, LoggingThreadsPostOneRepaintUntilItIsServed) {
  std::unique_ptr<oru::ConsoleObject> console = NewConsole();
  std::atomic<int> posts{0};
  ConsoleWatcher watcher([&] { posts.fetch_add(1); });
  ASSERT_TRUE(watcher.Watch(console.get()));
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&console] {
      for (int i = 0; i < 200; ++i)
        console->Write(2, u"busy", 1);
    });
  }
  for (std::thread& writer : writers)
    writer.join();
  EXPECT_EQ(posts.load(), 1);
  EXPECT_TRUE(watcher.Pending());

  watcher.Repainting();
  console->Write(7, u"again", 1);
  EXPECT_EQ(posts.load(), 2);
  EXPECT_FALSE(watcher.OnConsoleNotify(3));

  watcher.Stop();
  watcher.Repainting();
  console->Write(7, u"unheard", 1);
  EXPECT_EQ(posts.load(), 2);
}

}  // namespace
}  // namespace vk2::gui
