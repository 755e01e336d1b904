#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "oru/gui/dialogs/dialog_loop.h"
#include "oru/gui/dialogs/dialogs.h"
#include "platform/environment.h"
#include "tests/support/private_display.h"
#include "tests/support/temp_folder.h"

namespace vk2::test {
namespace {

using brint::DialogWindowsAllowed;
using brint::FileDialogRequest;
using brint::FileDialogResult;
using brint::MessageBoxRequest;
using brint::ShowFileDialog;
using brint::ShowMessageBox;

class GtkDialogsTest : public ::testing::Test {
 protected:
  // One display for the whole process: GTK, once started, stays on the display it opened, so
  // a run repeated with --gtest_repeat needs the same display in every round.
  static void SetUpTestSuite() {
    static PrivateDisplay display;
    display_ = &display;
  }
  void SetUp() override {
    ASSERT_TRUE(display_->Ready()) << "Xvfb did not start";
    savedDisplay_ = GetEnv("DISPLAY");
    savedQuiet_ = GetEnv("VK2_NONINTERACTIVE");
    SetEnv("DISPLAY", display_->Name());
    UnsetEnv("VK2_NONINTERACTIVE");
    start_ = std::chrono::steady_clock::now();
  }
  void TearDown() override {
    if (savedDisplay_) SetEnv("DISPLAY", *savedDisplay_);
    if (savedQuiet_) SetEnv("VK2_NONINTERACTIVE", *savedQuiet_);
  }

  // Waits for a visible window titled `title` and, as a person would, for its first picture to
  // be drawn and still; then focuses it and runs the xdotool commands. A command
  // kAwaitChange waits, as a person watching the dialog does, until the window's picture
  // differs from the one before the last command: keys typed on while GTK is still building
  // what a key opened (the chooser's location field) are dropped by it. On a busy machine
  // keys can still reach the dialog before the part they are meant for is ready, and the
  // dialog then waits for ever: while the window stays up, `again` (the commands when empty)
  // is given (a few times; after that the test fails on what the dialog answers instead of
  // hanging). Every step is bounded by the clock, and each is written to stderr with its
  // time, so that a run that fails shows where it stood.
  // A sanitized GTK on a machine loaded several times over can take many seconds to work
  // through keys it has been given (the location entry completes names as they are typed);
  // keys given again on top of those still queued mix with them, so each attempt is given
  // half a minute before the next.
  // Once the dialog has answered (`Answered`), the typist stops: a window still on screen then
  // is the fault, and typing on would only hide it.
  std::thread Typist(const std::string& title, std::vector<std::string> commands,
                     std::vector<std::string> again = {}) {
    if (again.empty()) again = commands;
    returned_ = false;
    return std::thread([this, title, commands, again] {
      using Clock = std::chrono::steady_clock;
      const auto trace = [&](const std::string& what) { Trace("typist '" + title + "'", what); };
      const auto shown = [&](std::string* windows) { return OnScreen(title, windows); };
      const auto waitFor = [&](bool up, std::chrono::seconds bound) {
        const Clock::time_point until = Clock::now() + bound;
        while (shown(nullptr) != up && Clock::now() < until)
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return shown(nullptr) == up;
      };
      // The window found is the one typed into, even should it go at once (on a starved
      // machine the last test's dialog can still be on screen when the next typist looks).
      std::string window;
      for (const Clock::time_point until = Clock::now() + std::chrono::seconds(60);
           !shown(&window) && Clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (window.empty()) {
        trace("the dialog never showed");
        return;
      }
      window = window.substr(0, window.find('\n'));
      trace("shown as window " + window);
      // The window's picture: how many colours it has (one while nothing is drawn) and a
      // digest of its pixels.
      const auto picture = [&] {
        std::string seen;
        RunXTool(display_->Name(),
                 "import -window " + window + " miff:- | convert - -format '%k %#' info:", &seen);
        return seen;
      };
      const auto drawn = [](const std::string& seen) { return std::atoi(seen.c_str()) > 16; };
      std::string last = picture();
      for (const Clock::time_point until = Clock::now() + std::chrono::seconds(60);
           Clock::now() < until;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const std::string now = picture();
        const bool still = drawn(now) && now == last;
        last = now;
        if (still) break;
      }
      trace(drawn(last) ? "drawn" : "not drawn after a minute: typing all the same");
      for (int attempt = 0; attempt < 4; ++attempt) {
        RunXTool(display_->Name(), "xdotool windowfocus --sync " + window, nullptr);
        typed_ = true;
        const std::vector<std::string>& steps = attempt == 0 ? commands : again;
        for (size_t i = 0; i < steps.size(); ++i) {
          const std::string& command = steps[i];
          if (command == kAwaitChange) {
            const Clock::time_point until = Clock::now() + std::chrono::seconds(15);
            while (picture() == last && Clock::now() < until)
              std::this_thread::sleep_for(std::chrono::milliseconds(500));
            trace(picture() != last ? "changed" : "unchanged after 15 s");
            continue;
          }
          if (i + 1 < steps.size() && steps[i + 1] == kAwaitChange) last = picture();
          const int status = RunXTool(display_->Name(), "xdotool " + command, nullptr);
          if (status != 0) trace("'" + command + "' ended with " + std::to_string(status));
          typed_ = status == 0 && typed_;
        }
        trace("typed, attempt " + std::to_string(attempt + 1));
        if (waitFor(false, std::chrono::seconds(30))) {
          trace("answered");
          return;
        }
        if (returned_) {
          trace("the dialog answered, but its window is still on screen");
          typed_ = false;
          return;
        }
      }
      // Still up: Escape answers it, so that the test reports rather than waits.
      trace("still up after every attempt: Escape");
      RunXTool(display_->Name(), "xdotool key --window " + window + " Escape", nullptr);
      typed_ = false;
      // Gone before the next test looks for its own dialog.
      trace(waitFor(false, std::chrono::seconds(60)) ? "gone" : "still up after a minute");
    });
  }

  // Whether a window titled `title` is on screen (its ids in `windows`).
  bool OnScreen(const std::string& title, std::string* windows = nullptr) const {
    return RunXTool(display_->Name(), "xdotool search --onlyvisible --name '" + title + "'",
                    windows) == 0;
  }
  // Called as the dialog's call returns.
  void Answered(const std::string& title) {
    returned_ = true;
    Trace("dialog '" + title + "'", "answered its caller");
  }
  // A step of a dialog's run, with its time since the test began, so that a failed run shows
  // where each side stood.
  void Trace(const std::string& who, const std::string& what) const {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::fprintf(stderr, "[%s %.1f s] %s\n", who.c_str(), seconds, what.c_str());
  }

  static constexpr const char* kAwaitChange = "await change";
  static PrivateDisplay* display_;
  std::optional<std::string> savedDisplay_;
  std::optional<std::string> savedQuiet_;
  bool typed_ = false;
  std::atomic<bool> returned_{false};
  std::chrono::steady_clock::time_point start_;
};

PrivateDisplay* GtkDialogsTest::display_ = nullptr;

// Starting GTK for the first dialog leaves the process's locale alone: numbers are written and
// read the same way before and after, whatever the user's locale (the test's environment names
// one, so GTK would take it up).
TEST_F(GtkDialogsTest, StartingTheDialogsKeepsTheProcessLocale) {
  ASSERT_EQ(GetEnv("LC_ALL").value_or(""), "C.UTF-8");
  const std::string before = std::setlocale(LC_ALL, nullptr);
  ASSERT_TRUE(DialogWindowsAllowed());
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
  EXPECT_EQ(before, "C");
}

TEST_F(GtkDialogsTest, APathTypedIntoTheChooserComesBackAsTheResult) {
  TempFolder folder;
  const std::string song = folder / "song one.mp3";
  std::ofstream(song) << "not really audio";
  std::ofstream(folder / "other.ogg") << "nor this";

  FileDialogRequest request;
  request.multiple = true;
  request.folder = Utf16(folder.Path());
  request.filters = {{u"All audio files", u"*.mp3;*.ogg"}, {u"Ogg Vorbis", u"*.ogg"}};
  request.filterIndex = 1;
  // "/" opens the location field; once it shows, the song's name is written over what it
  // holds and taken in the chooser's folder. A whole path typed there is completed, a folder
  // at a time, while it is typed: on a busy machine a completion came late, for the letters
  // typed before, and spliced itself into the path (/tmp is large), which the chooser then
  // refused with an error box. Given again, the steps' Return answers such a box, and the
  // attempt after it types once more.
  std::thread typist =
      Typist("Open Files", {"type /", kAwaitChange, "key ctrl+a", "type --delay 30 'song one.mp3'",
                            "sleep 0.3", "key Return"});
  const FileDialogResult result = ShowFileDialog(request);
  Answered("Open Files");
  // Nothing serves GTK once the call has returned, so the window must be gone already.
  EXPECT_FALSE(OnScreen("Open Files")) << "the answered chooser is still on screen";
  typist.join();

  EXPECT_TRUE(typed_);
  ASSERT_EQ(result.paths.size(), 1u);
  EXPECT_EQ(Utf8(result.paths[0]).c_str(), song);
  EXPECT_EQ(result.filterIndex, 1);
}

TEST_F(GtkDialogsTest, EscapeCancelsTheChooser) {
  FileDialogRequest request;
  request.save = true;
  request.fileName = u"party.m3u";
  std::thread typist = Typist("Save File", {"key Escape"});
  const FileDialogResult result = ShowFileDialog(request);
  Answered("Save File");
  EXPECT_FALSE(OnScreen("Save File")) << "the cancelled chooser is still on screen";
  typist.join();
  EXPECT_TRUE(typed_);
  EXPECT_TRUE(result.paths.empty());
}

TEST_F(GtkDialogsTest, TheMessageDialogIsAnsweredByItsButton) {
  std::thread typist = Typist("Question", {"key Escape"});
  EXPECT_EQ(ShowMessageBox({u"Remove the files?", u"Question", kMessageBoxYesNo}), kAnswerNo);
  typist.join();
  typist = Typist("Notice", {"key Return"});
  EXPECT_EQ(ShowMessageBox({u"Done.", u"Notice", kMessageBoxOk}), kAnswerOk);
  typist.join();
  EXPECT_TRUE(typed_);
}

// A failure the user must see asks to be kept above the other windows, from the moment its
// window maps (whether a window manager honours that is its own affair; the window says it).
TEST_F(GtkDialogsTest, ABoxBroughtToTheFrontAsksToStayAboveTheOthers) {
  struct Case {
    int32_t style;
    bool above;
  };
  const Case cases[] = {
      {kMessageBoxOk | kMessageBoxError | kMessageBoxForeground, true},
      {kMessageBoxOk | kMessageBoxError, false},
      {kMessageBoxOk, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    const MessageBoxRequest request =
        brint::MessageBoxRequestFor(u"Failed to open device", u"Fatal error", c.style);
    // The window's state as the window manager reads it, then Return answers it.
    std::string state;
    std::thread watcher([&] {
      std::string window;
      const std::string search = "xdotool search --onlyvisible --name 'Fatal error'";
      for (int i = 0; i < 600 && RunXTool(display_->Name(), search, &window) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      window = window.substr(0, window.find('\n'));
      if (!window.empty()) {
        RunXTool(display_->Name(), "xprop -id " + window + " _NET_WM_STATE", &state);
      }
      // Answered only once read.
      Typist("Fatal error", {"key Return"}).join();
    });
    EXPECT_EQ(ShowMessageBox(request), kAnswerOk);
    watcher.join();
    EXPECT_TRUE(typed_);
    EXPECT_NE(state.find("_NET_WM_STATE_MODAL"), std::string::npos) << state;
    EXPECT_EQ(state.find("_NET_WM_STATE_ABOVE") != std::string::npos, c.above) << state;
  }
}

}  // namespace
}  // namespace vk2::test
