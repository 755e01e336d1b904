// velkora2 as a user starts it: the real launcher, runtime, modules and shipped interfaces, on
// an X display of the test's own, playing into a PulseAudio null sink of the test's own whose
// monitor the test can record. Each test has its own per-user folders, so instances of parallel
// tests never meet, and no other program's window covers the one the test clicks and pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/core/e2e/pulse_server_pin.h"
#include "tests/support/private_display.h"
#include "tests/support/private_null_sink.h"
#include "tests/support/program_runs.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_folder.h"

namespace vk2::test {

inline constexpr int kPlayerPatienceMs = 90'000;  // sanitized modules start slowly
// How often a wait for a window or a picture looks again: a picture is a whole window read from
// the display, converted and written as a PNG, and looks every 50 ms took processor time that
// the sanitized player they wait on then lacked on a machine of few processors.
inline constexpr int kToolPollMs = 250;
inline constexpr uint32_t kSinkRate = 48000;
inline constexpr uint32_t kSinkChannels = 2;
// Window messages the running player answers.
inline constexpr uint32_t kPlayerStateMessage = 0x9002;  // 0 playing, 1 paused, 2 stopped
inline constexpr uint32_t kPlaylistCountMessage = 0x9004;
inline constexpr uint32_t kPlaylistIndexMessage = 0x9005;  // the current song's place in the list
inline constexpr int64_t kPlaying = 0;
inline constexpr int64_t kPaused = 1;
inline constexpr int64_t kStopped = 2;

struct WindowBox {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

class PlayerE2eTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // A failed test's log shows how each player it started stands and what it wrote last.
  void TearDown() override;

  // A sine of `seconds` in the work folder, 16-bit at the sink's rate and channels unless told.
  void MakeSong(double hz, int seconds, const std::string& name, uint32_t rate = kSinkRate,
                uint32_t channels = kSinkChannels, uint32_t bits = 16);
  // Starts a program in the work folder (or `folder`), as a user's shell would.
  ProgramRun Start(const std::vector<std::string>& args,
                   const std::string& program = VK2_TEST_VELKORA2, const std::string& folder = {});
  // The program as installed, in a folder of the test's own (its modules linked): `entries` of
  // the built program's folder (vk2.rez, interfaces, ...) are linked beside it, so that other
  // files can be put there too. Answers the program's path.
  std::string ProgramCopy(const std::vector<std::string>& entries);
  // The player's first instance, up with its main window shown.
  ProgramRun StartPlayer(const std::vector<std::string>& args);
  // The player started on `song` of the work folder, playing, and its main window once
  // painted; a fatal failure when either does not come.
  void StartPlaying(const std::string& song, ProgramRun* player, std::string* window);
  // SIGTERM ends the player as closing its last window does: it shuts down and exits with 0.
  void Quit(const ProgramRun& player);

  // IceWM on the test's display, with a home folder of the test's own, ended with the test;
  // false when it does not come up (or is not installed: a test that needs it fails, never
  // skips).
  bool StartWindowManager();

  std::optional<int64_t> Message(uint32_t message);
  // Waits until the running player answers `message` with `value`. Asked again and again: the
  // answers live in another process, which tells the test nothing unasked.
  bool WaitForAnswer(uint32_t message, int64_t value) {
    return WaitUntil(kPlayerPatienceMs, [&] { return Message(message) == std::optional(value); });
  }
  bool WaitForState(int64_t state) { return WaitForAnswer(kPlayerStateMessage, state); }
  bool WaitForIndex(int64_t index) { return WaitForAnswer(kPlaylistIndexMessage, index); }
  bool WaitForCount(int64_t count) { return WaitForAnswer(kPlaylistCountMessage, count); }

  // The visible top-level windows of a process on the display (by _NET_WM_PID), in the order
  // and the form (decimal ids) xdotool gives them, so that xdotool commands take them.
  std::vector<std::string> VisibleWindows(pid_t pid);
  // The main window: the first visible one, once it shows more than one flat colour (a window
  // is mapped before it first paints) and its pages have moved into place. Empty when none
  // comes.
  std::string PaintedMainWindow(pid_t pid);
  // The process's one visible window once it has the size given; empty when none comes.
  std::string WindowOfSize(pid_t pid, int32_t width, int32_t height);
  void WaitForStillLayout(const std::string& window);
  std::optional<WindowBox> Geometry(const std::string& window);
  // The window's title as `xdotool getwindowname` prints it (without its newline); none when
  // the window is gone.
  std::optional<std::string> WindowName(const std::string& window);
  // A press and release of the left button at a point of the window, as a user clicks.
  bool ClickAt(const std::string& window, int32_t x, int32_t y);
  // A picture of the window (a PNG of what the screen shows of it, as `import -window` takes
  // it; "root" for the whole screen) kept among the build's test artefacts, in a folder of the
  // test's own; empty when none was taken.
  std::string Screenshot(const std::string& window, const std::string& name);
  // The same, once the part `area` of the window has looked alike (but for a blinking caret)
  // in pictures for longer than a page's slide lasts (pages have slid into place and fades
  // have ended; a loaded player may draw nothing for a moment half way) and the picture is
  // `ready` (by default:
  // the area shows more than one colour, as pages slide in only a while after the first paint).
  // Empty when it never settles.
  std::string SettledScreenshot(const std::string& window, const WindowBox& area,
                                const std::string& name,
                                const std::function<bool(const std::string&)>& ready = {});
  // Pictures taken until one `shows` what is awaited (for parts that never stand still, such as
  // a blinking caret or a playing song's time); empty when none does.
  std::string ShotWhen(const std::string& window, const std::string& name,
                       const std::function<bool(const std::string&)>& shows);

  // Clicks a button of the default interface's navigation bar (its centre at x, y 40) and
  // waits for the page: the display's fill area changed from `before` and stands still.
  // Empty when the page never comes.
  std::string ShowPage(const std::string& window, int32_t x, const std::string& before,
                       const std::string& name);

  // The console page of the default interface: its button on the navigation bar, the height of
  // its command entry.
  static constexpr int32_t kConsoleNavX = 410;
  static constexpr int32_t kConsoleEntryY = 308;
  // The console's log on disk, which it writes once asked to.
  std::string ConsoleLogPath() const { return tmp_ / "state/velkora2/console.log"; }
  bool ConsoleLogHas(const std::string& text);
  // Whether the console logged a line that begins with `text` after its level, as a script's
  // write makes it: the typed command's echo, which holds the same words, does not count.
  bool ConsoleLogHasLine(const std::string& text);
  // Types `line` into the console page's entry and runs it; the console page must be shown.
  void RunInConsole(const std::string& window, const std::string& line);
  // From here on the console's lines also go to its log on disk: asked for in the console
  // page's entry, as a person would, and a line written after it shows that it took effect.
  // Leaves the console page shown; `consolePage` gets a picture of it.
  void LogConsole(const std::string& window, std::string* consolePage = nullptr);
  // Script errors the console logged (level 7 lines, or a failed call's text), and with
  // `warningsToo` its warnings (level 6).
  std::vector<std::string> ConsoleErrors(bool warningsToo = false);

  // The per-user preference file, and one string of it written before the first start.
  std::string PreferencesPath() const { return tmp_ / "config/velkora2/prefs.xml"; }
  void SeedBrintPreference(const std::string& name, const std::string& value) {
    SeedPreference({"velkora", "gui", "brint"}, name, value);
  }
  // One string value in the section path given (outermost first), written before the first
  // start; the file holds nothing else.
  void SeedPreference(const std::vector<std::string>& sections, const std::string& name,
                      const std::string& value);

  ScopedEnvironment environment_{"XDG_RUNTIME_DIR",  "XDG_CONFIG_HOME", "XDG_STATE_HOME",
                                 "XDG_CACHE_HOME",   "XDG_DATA_HOME",   "DISPLAY",
                                 "ORU_SHARED_PATH",  "VK2_GUI_BACKEND", "VK2_NONINTERACTIVE",
                                 "VK2_AUDIO_BACKEND"};
  PulseServerPin pin_;
  PrivateNullSink sink_{kSinkRate};
  PrivateDisplay display_;
  TempFolder tmp_;
  ProgramRuns runs_{tmp_.Path(), tmp_ / "work"};
  std::string artefacts_;  // where the test's pictures go
  pid_t windowManager_ = -1;
};

// The pixels of the part `area` of a picture, row by row; empty when there is no picture.
std::vector<uint8_t> AreaPixels(const std::string& png, const WindowBox& area);
// How far an image, or the part `area` of it, keeps to a palette: the share of its pixels
// within `slack` of `rgb` (0xRRGGBB) in every channel.
double ShareOfColour(const std::string& png, uint32_t rgb, int32_t slack);
double ShareOfColourIn(const std::string& png, const WindowBox& area, uint32_t rgb, int32_t slack);
// How many pixels of the part `area` differ (by more than 16 in a channel) between two pictures
// of the same size; -1 when either is missing or the sizes differ.
int64_t ChangedPixels(const std::string& before, const std::string& after, const WindowBox& area);
// Whether the part `area` of a picture is drawn: more than one colour (a channel more than 32
// from the first pixel's), where an empty display shows only its faint gradient.
bool AreaDrawn(const std::string& png, const WindowBox& area);
// The spread of an image's pixel values: 0 for one flat colour or no image.
double Spread(const std::string& png);
// Whether the part `area` of two pictures is alike, pixel for pixel.
bool AreasAlike(const std::string& a, const std::string& b, const WindowBox& area);
// The stored value `name` of the first section named `section` in a preference file's text.
std::string StoredValue(const std::string& text, const std::string& section,
                        const std::string& name);

}  // namespace vk2::test
