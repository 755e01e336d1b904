#include "tests/launcher/e2e/player_e2e_fixture.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/audio/sink/pcm_sink.h"
#include "platform/environment.h"
#include "platform/instance/message_window.h"
#include "tests/launcher/e2e/quick_png.h"
#include "tests/launcher/e2e/x_windows.h"
#include "tests/support/files.h"
#include "tests/support/golden_image.h"
#include "tests/support/tools.h"

namespace vk2::test {

namespace {

// The newest pictures read or taken, with what tells their files apart (inode, size, time of
// change): while a test waits, each picture is read back several times (compared with the one
// before, then with the one after), and a PNG decoded anew each time cost more processor time
// than taking it.
struct KeptPicture {
  std::string path;
  struct stat file;
  std::shared_ptr<const RgbaImage> image;
};
constexpr size_t kPicturesKept = 8;

// What a window or a part of it must show to count as standing still: pictures alike over a
// time longer than the display's slides (a second) and the buttons' fades last, so that a
// player that drew nothing for a while on a loaded machine is not taken for one at rest. The
// number of pictures is the least, the time decides on a quiet machine.
constexpr int kStillPicturesNeeded = 3;
constexpr std::chrono::milliseconds kStillFor{1300};
// Pixels that may change while a large area stands: an entry's blinking caret (two pixels
// wide, a line of text high); a page a few pixels from its place moves thousands.
constexpr int64_t kStillSlackPixels = 64;
std::mutex keptLock;
std::deque<KeptPicture> kept;

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

void Keep(const std::string& path, const struct stat& file,
          std::shared_ptr<const RgbaImage> image) {
  std::lock_guard<std::mutex> hold(keptLock);
  std::erase_if(kept, [&](const KeptPicture& picture) { return picture.path == path; });
  kept.push_front(KeptPicture{path, file, std::move(image)});
  if (kept.size() > kPicturesKept) kept.pop_back();
}

// The pixels of the PNG file `path` (empty when it is missing or does not decode).
std::shared_ptr<const RgbaImage> Picture(const std::string& path) {
  struct stat file {};
  if (::stat(path.c_str(), &file) != 0) return std::make_shared<const RgbaImage>();
  {
    std::lock_guard<std::mutex> hold(keptLock);
    for (const KeptPicture& picture : kept) {
      if (picture.path == path && SameFile(picture.file, file)) return picture.image;
    }
  }
  auto image = std::make_shared<const RgbaImage>(ReadPngImage(path));
  Keep(path, file, image);
  return image;
}

}  // namespace

void PlayerE2eTest::SetUp() {
  ASSERT_TRUE(display_.Ready()) << "no X display of the test's own (Xvfb)";
  ASSERT_TRUE(PulseServerAnswers(2000)) << "no PulseAudio server (scripts/start-test-services.sh)";
  for (const char* tool : {"sox", "parec", "xdotool", "Xvfb"})
    ASSERT_TRUE(HaveTool(tool)) << tool;
  ASSERT_TRUE(sink_.Loaded()) << sink_.Error();
  for (const char* folder : {"run", "config", "state", "cache", "data", "work"})
    ::mkdir((tmp_ / folder).c_str(), 0700);
  SetEnv("XDG_RUNTIME_DIR", tmp_ / "run");
  SetEnv("XDG_CONFIG_HOME", tmp_ / "config");
  SetEnv("XDG_STATE_HOME", tmp_ / "state");
  SetEnv("XDG_CACHE_HOME", tmp_ / "cache");
  // The desktop entry each start writes lands here, not in the home folder of whoever tests.
  SetEnv("XDG_DATA_HOME", tmp_ / "data");
  SetEnv("DISPLAY", display_.Name());
  SetEnv("VK2_NONINTERACTIVE", "1");
  // Pictures go to a folder of the test's own: tests of other shards that run at the same time
  // take pictures of the same names.
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string folder = std::string(test->test_suite_name()) + "." + test->name();
  std::replace(folder.begin(), folder.end(), '/', '_');
  artefacts_ = std::string(VK2_TEST_ARTEFACTS) + "/" + folder;
}

void PlayerE2eTest::TearDown() {
  if (HasFailure() && runs_.Count() > 0) {
    std::fprintf(stderr, "%s", runs_.Describe().c_str());
  }
  if (windowManager_ > 0) StopSpawned(windowManager_);
}

std::string PlayerE2eTest::ProgramCopy(const std::vector<std::string>& entries) {
  namespace fs = std::filesystem;
  const fs::path built = fs::path(VK2_TEST_VELKORA2).parent_path();
  const fs::path program = tmp_ / "program";
  fs::create_directories(program / "bin");
  fs::copy_file(VK2_TEST_VELKORA2, program / "bin/velkora2");
  fs::create_directory_symlink(fs::canonical(built / "../lib"), program / "lib");
  for (const std::string& entry : entries)
    fs::create_symlink(fs::canonical(built / entry), program / "bin" / entry);
  return (program / "bin/velkora2").string();
}

bool PlayerE2eTest::StartWindowManager() {
  if (!HaveTool("icewm")) return false;
  ::mkdir((tmp_ / "home").c_str(), 0700);
  windowManager_ = Spawn({"env", "HOME=" + (tmp_ / "home"), "icewm"});
  if (windowManager_ <= 0) return false;
  const std::string answer = tmp_ / "wm_check";
  return WaitUntil(
      kPlayerPatienceMs,
      [&] {
        test::Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, answer);
        return ReadTextFile(answer).find("window id") != std::string::npos;
      },
      kToolPollMs);
}

void PlayerE2eTest::MakeSong(double hz, int seconds, const std::string& name, uint32_t rate,
                             uint32_t channels, uint32_t bits) {
  ASSERT_TRUE(
      RunTool({"sox", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b",
               std::to_string(bits), tmp_ / ("work/" + name), "synth", std::to_string(seconds),
               "sine", std::to_string(static_cast<int>(hz)), "vol", "0.5"}));
}

ProgramRun PlayerE2eTest::Start(const std::vector<std::string>& args, const std::string& program,
                                const std::string& folder) {
  ProgramRun run = runs_.Start(program, args, folder);
  EXPECT_GT(run.pid, 0) << program;
  return run;
}

ProgramRun PlayerE2eTest::StartPlayer(const std::vector<std::string>& args) {
  ProgramRun first = Start(args);
  EXPECT_TRUE(WaitUntil(kPlayerPatienceMs, [&] {
    return Message(kPlaylistCountMessage).has_value();
  })) << ReadTextFile(first.err);
  EXPECT_TRUE(WaitUntil(
      kPlayerPatienceMs, [&] { return !VisibleWindows(first.pid).empty(); }, kToolPollMs))
      << "no window on the display; stderr:\n"
      << ReadTextFile(first.err);
  return first;
}

void PlayerE2eTest::Quit(const ProgramRun& player) {
  ::kill(player.pid, SIGTERM);
  EXPECT_TRUE(ExitedWithZero(runs_.WaitExit(player, kPlayerPatienceMs)))
      << ReadTextFile(player.err);
}

std::optional<int64_t> PlayerE2eTest::Message(uint32_t message) {
  auto link = instance::WindowLink::Find("Velkora Window Class", "Velkora2");
  if (!link) return std::nullopt;
  return link->Send(message, 0, 0, {}, kPlayerPatienceMs);
}

std::vector<std::string> PlayerE2eTest::VisibleWindows(pid_t pid) {
  return XVisibleWindowsOf(display_.Name(), pid);
}

void PlayerE2eTest::StartPlaying(const std::string& song, ProgramRun* player, std::string* window) {
  *player = Start({song});
  ASSERT_TRUE(WaitForState(kPlaying)) << ReadTextFile(player->err);
  *window = PaintedMainWindow(player->pid);
  ASSERT_FALSE(window->empty()) << ReadTextFile(player->err);
}

std::string PlayerE2eTest::WindowOfSize(pid_t pid, int32_t width, int32_t height) {
  std::string found;
  WaitUntil(
      kPlayerPatienceMs,
      [&] {
        const std::vector<std::string> windows = VisibleWindows(pid);
        if (windows.size() != 1) return false;
        const std::optional<WindowBox> box = Geometry(windows.front());
        if (!box || box->width != width || box->height != height) return false;
        found = windows.front();
        return true;
      },
      kToolPollMs);
  return found;
}

std::string PlayerE2eTest::PaintedMainWindow(pid_t pid) {
  std::string painted;
  WaitUntil(
      kPlayerPatienceMs,
      [&] {
        const std::vector<std::string> windows = VisibleWindows(pid);
        if (windows.empty()) return false;
        const std::string shot = Screenshot(windows.front(), "first_paint");
        if (shot.empty() || Spread(shot) <= 0.01) return false;
        painted = windows.front();
        return true;
      },
      kToolPollMs);
  if (!painted.empty()) WaitForStillLayout(painted);
  return painted;
}

void PlayerE2eTest::WaitForStillLayout(const std::string& window) {
  // The display moves its pages into place over a second after the first paint, longer on a
  // busy machine; a click before they stand still lands on a page on its way (a column header
  // where the navigation bar is about to be). Still means pictures in a row over a while (as
  // kStillFor says) that differ no more than a playing song's clock and seek handle make them.
  // A window whose content never
  // stands still (a visual playing) is let go after a while: the test then judges what it sees.
  constexpr int64_t kMovingWindowShare = 100;  // more than 1 % of its pixels changed
  constexpr int kLetGoMs = 20'000;
  const std::optional<WindowBox> box = Geometry(window);
  if (!box) return;
  const WindowBox whole{0, 0, box->width, box->height};
  const int64_t moving = int64_t{box->width} * box->height / kMovingWindowShare;
  std::string previous;
  std::chrono::steady_clock::time_point since;  // when the first picture of the still run came
  int still = 0;
  int turn = 0;
  WaitUntil(
      kLetGoMs,
      [&] {
        const std::string shot =
            Screenshot(window, turn++ % 2 ? "layout_still_b" : "layout_still_a");
        if (shot.empty()) return false;
        const auto taken = std::chrono::steady_clock::now();
        const int64_t changed = previous.empty() ? -1 : ChangedPixels(previous, shot, whole);
        still = changed >= 0 && changed <= moving ? still + 1 : 0;
        if (still == 0) since = taken;
        previous = shot;
        return still + 1 >= kStillPicturesNeeded && taken - since >= kStillFor;
      },
      300);
}

std::optional<WindowBox> PlayerE2eTest::Geometry(const std::string& window) {
  const std::optional<XWindowPlace> place = XWindowPlaceOf(display_.Name(), window);
  if (!place) return std::nullopt;
  return WindowBox{place->x, place->y, place->width, place->height};
}

std::optional<std::string> PlayerE2eTest::WindowName(const std::string& window) {
  return XWindowName(display_.Name(), window);
}

bool PlayerE2eTest::ClickAt(const std::string& window, int32_t x, int32_t y) {
  const std::optional<WindowBox> box = Geometry(window);
  if (!box) {
    std::fprintf(stderr, "click at %d,%d: window %s has no geometry (gone?)\n", x, y,
                 window.c_str());
    return false;
  }
  const int status = test::Run({"xdotool", "mousemove", "--sync", std::to_string(box->x + x),
                                std::to_string(box->y + y), "click", "1"});
  if (status != 0) std::fprintf(stderr, "click at %d,%d: xdotool ended with %d\n", x, y, status);
  return status == 0;
}

std::string PlayerE2eTest::Screenshot(const std::string& window, const std::string& name) {
  auto pixels = std::make_shared<const RgbaImage>(XWindowPixels(display_.Name(), window));
  if (pixels->Empty()) return "";
  const std::string path = artefacts_ + "/" + name + ".png";
  if (!WriteQuickPng(*pixels, path)) return "";
  struct stat file {};
  if (::stat(path.c_str(), &file) == 0) Keep(path, file, std::move(pixels));
  return path;
}

std::vector<uint8_t> AreaPixels(const std::string& png, const WindowBox& area) {
  const std::shared_ptr<const RgbaImage> picture = Picture(png);
  const RgbaImage& image = *picture;
  std::vector<uint8_t> pixels;
  if (image.Empty()) return pixels;
  const int32_t right = std::min(image.width, area.x + area.width);
  const int32_t bottom = std::min(image.height, area.y + area.height);
  pixels.reserve(static_cast<size_t>(std::max(0, right - std::max(0, area.x))) *
                 static_cast<size_t>(std::max(0, bottom - std::max(0, area.y))) * 3);
  for (int32_t y = std::max(0, area.y); y < bottom; ++y) {
    for (int32_t x = std::max(0, area.x); x < right; ++x) {
      const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
      pixels.insert(pixels.end(), p, p + 3);
    }
  }
  return pixels;
}

namespace {

// How many pixels of two areas' pixels (as AreaPixels gives them) differ by more than 16 in a
// channel; all of them when the sizes differ.
int64_t MovedPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return static_cast<int64_t>(std::max(a.size(), b.size()) / 3);
  int64_t moved = 0;
  for (size_t i = 0; i + 2 < a.size(); i += 3) {
    for (size_t c = i; c < i + 3; ++c) {
      if (std::abs(static_cast<int32_t>(a[c]) - b[c]) > 16) {
        ++moved;
        break;
      }
    }
  }
  return moved;
}

bool Drawn(const std::vector<uint8_t>& pixels) {
  return std::any_of(pixels.begin(), pixels.end(), [&](uint8_t v) {
    return std::abs(static_cast<int32_t>(v) - pixels.front()) > 32;
  });
}

}  // namespace

bool AreaDrawn(const std::string& png, const WindowBox& area) {
  return Drawn(AreaPixels(png, area));
}

std::string PlayerE2eTest::SettledScreenshot(const std::string& window, const WindowBox& area,
                                             const std::string& name,
                                             const std::function<bool(const std::string&)>& ready) {
  std::string shot;
  std::vector<uint8_t> first;                   // the area when it was last seen to move
  std::chrono::steady_clock::time_point since;  // and when
  int alike = 0;                                // pictures alike with it since then
  // A small area (a time, a title) allows for no caret: a digit's change is a move.
  const int64_t slack =
      std::min<int64_t>(kStillSlackPixels, int64_t{area.width} * area.height / 200);
  const bool settled = WaitUntil(
      kPlayerPatienceMs,
      [&] {
        shot = Screenshot(window, name);
        const auto taken = std::chrono::steady_clock::now();
        std::vector<uint8_t> now = shot.empty() ? std::vector<uint8_t>() : AreaPixels(shot, area);
        if (now.empty() || first.empty() || MovedPixels(first, now) > slack) {
          first = std::move(now);
          since = taken;
          alike = 0;
          return false;
        }
        // Still for longer than a page takes to slide or fade: a loaded player may draw
        // nothing for a while half way through a slide, so that two pictures a moment apart
        // are alike with the page short of its place.
        if (++alike < kStillPicturesNeeded - 1 || taken - since < kStillFor) return false;
        // An area of one colour has not been drawn yet (the pages slide in after a while).
        return ready ? ready(shot) : Drawn(now);
      },
      400);
  return settled ? shot : std::string();
}

std::string PlayerE2eTest::ShowPage(const std::string& window, int32_t x, const std::string& before,
                                    const std::string& name) {
  // The display's fill area of the default interface's main window, between its bars.
  const WindowBox fill{0, 60, 640, 260};
  if (!ClickAt(window, x, 40)) return "";
  return SettledScreenshot(window, fill, name, [&](const std::string& now) {
    return ChangedPixels(before, now, fill) > 2000;
  });
}

bool PlayerE2eTest::ConsoleLogHas(const std::string& text) {
  return ReadTextFile(ConsoleLogPath()).find(text) != std::string::npos;
}

bool PlayerE2eTest::ConsoleLogHasLine(const std::string& text) {
  std::istringstream log(ReadTextFile(ConsoleLogPath()));
  for (std::string line; std::getline(log, line);) {
    const size_t level = line.find("] ");
    if (line.rfind('[', 0) == 0 && level != std::string::npos &&
        line.compare(level + 2, text.size(), text) == 0) {
      return true;
    }
  }
  return false;
}

void PlayerE2eTest::RunInConsole(const std::string& window, const std::string& line) {
  ASSERT_TRUE(ClickAt(window, 320, kConsoleEntryY));
  ASSERT_TRUE(RunTool({"xdotool", "type", "--delay", "20", line}));
  ASSERT_TRUE(RunTool({"xdotool", "key", "Return"}));
}

void PlayerE2eTest::LogConsole(const std::string& window, std::string* consolePage) {
  const WindowBox fill{0, 60, 640, 260};
  const std::string page = SettledScreenshot(window, fill, "console_log_page");
  ASSERT_FALSE(page.empty()) << "the window never stands still";
  const std::string console = ShowPage(window, kConsoleNavX, page, "console_log_console");
  ASSERT_FALSE(console.empty()) << "the console page did not come";
  // Typed lines can go astray on a busy machine (keys that reach the window before the click
  // that gives the entry its focus); both lines are harmless to give again.
  bool logged = false;
  for (int attempt = 0; attempt < 4 && !logged; ++attempt) {
    ASSERT_NO_FATAL_FAILURE(RunInConsole(window, ":console.enabledisklogging(true);"));
    ASSERT_NO_FATAL_FAILURE(RunInConsole(window, ":console.write(\"disk log on\");"));
    logged = WaitUntil(kPlayerPatienceMs / 4, [&] { return ConsoleLogHas("disk log on"); });
  }
  ASSERT_TRUE(logged) << "the console never wrote its log";
  if (consolePage) *consolePage = console;
}

std::vector<std::string> PlayerE2eTest::ConsoleErrors(bool warningsToo) {
  std::vector<std::string> errors;
  std::istringstream log(ReadTextFile(ConsoleLogPath()));
  for (std::string line; std::getline(log, line);) {
    if (line.rfind("[7]", 0) == 0 || (warningsToo && line.rfind("[6]", 0) == 0) ||
        line.find("Invalid Parameters") != std::string::npos) {
      errors.push_back(line);
    }
  }
  return errors;
}

int64_t ChangedPixels(const std::string& before, const std::string& after, const WindowBox& area) {
  const std::shared_ptr<const RgbaImage> first = Picture(before);
  const std::shared_ptr<const RgbaImage> second = Picture(after);
  const RgbaImage& a = *first;
  const RgbaImage& b = *second;
  if (a.Empty() || a.width != b.width || a.height != b.height) return -1;
  int64_t changed = 0;
  for (int32_t y = std::max(0, area.y); y < std::min(a.height, area.y + area.height); ++y) {
    for (int32_t x = std::max(0, area.x); x < std::min(a.width, area.x + area.width); ++x) {
      const size_t at = (static_cast<size_t>(y) * a.width + x) * 4;
      for (int c = 0; c < 3; ++c) {
        if (std::abs(a.rgba[at + c] - b.rgba[at + c]) > 16) {
          ++changed;
          break;
        }
      }
    }
  }
  return changed;
}

std::string PlayerE2eTest::ShotWhen(const std::string& window, const std::string& name,
                                    const std::function<bool(const std::string&)>& shows) {
  std::string shot;
  const bool seen = WaitUntil(
      kPlayerPatienceMs,
      [&] {
        shot = Screenshot(window, name);
        return !shot.empty() && shows(shot);
      },
      200);
  return seen ? shot : std::string();
}

void PlayerE2eTest::SeedPreference(const std::vector<std::string>& sections,
                                   const std::string& name, const std::string& value) {
  ::mkdir((tmp_ / "config/velkora2").c_str(), 0700);
  std::ofstream out(PreferencesPath(), std::ios::trunc);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preferences version=\"1\">\n";
  for (const std::string& section : sections)
    out << "<section name=\"" << section << "\">";
  out << "\n<value name=\"" << name << "\" type=\"string\">" << value << "</value>\n";
  for (size_t i = 0; i < sections.size(); ++i)
    out << "</section>";
  out << "\n</preferences>\n";
}

double ShareOfColour(const std::string& png, uint32_t rgb, int32_t slack) {
  return ShareOfColourIn(png, WindowBox{0, 0, 1 << 20, 1 << 20}, rgb, slack);
}

double ShareOfColourIn(const std::string& png, const WindowBox& area, uint32_t rgb, int32_t slack) {
  const std::shared_ptr<const RgbaImage> picture = Picture(png);
  const RgbaImage& image = *picture;
  if (image.Empty()) return 0;
  const int32_t want[3] = {static_cast<int32_t>(rgb >> 16 & 0xFF),
                           static_cast<int32_t>(rgb >> 8 & 0xFF), static_cast<int32_t>(rgb & 0xFF)};
  const int32_t right = std::min(image.width, area.x + area.width);
  const int32_t bottom = std::min(image.height, area.y + area.height);
  int64_t near = 0, count = 0;
  for (int32_t y = std::max(0, area.y); y < bottom; ++y) {
    for (int32_t x = std::max(0, area.x); x < right; ++x) {
      const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
      bool close = true;
      for (int c = 0; c < 3; ++c)
        close = close && std::abs(p[c] - want[c]) <= slack;
      near += close ? 1 : 0;
      ++count;
    }
  }
  return count == 0 ? 0 : static_cast<double>(near) / static_cast<double>(count);
}

double Spread(const std::string& png) {
  const std::shared_ptr<const RgbaImage> picture = Picture(png);
  const RgbaImage& image = *picture;
  if (image.Empty()) return 0;
  double sum = 0, squares = 0;
  const size_t values = image.rgba.size() / 4 * 3;
  for (size_t i = 0; i < image.rgba.size(); ++i) {
    if (i % 4 == 3) continue;
    const double v = image.rgba[i] / 255.0;
    sum += v;
    squares += v * v;
  }
  const double mean = sum / static_cast<double>(values);
  return std::sqrt(std::max(0.0, squares / static_cast<double>(values) - mean * mean));
}

bool AreasAlike(const std::string& a, const std::string& b, const WindowBox& area) {
  const std::shared_ptr<const RgbaImage> firstPicture = Picture(a);
  const std::shared_ptr<const RgbaImage> secondPicture = Picture(b);
  const RgbaImage& first = *firstPicture;
  const RgbaImage& second = *secondPicture;
  if (first.Empty() || first.width != second.width || first.height != second.height) return false;
  for (int32_t y = area.y; y < std::min(first.height, area.y + area.height); ++y) {
    for (int32_t x = area.x; x < std::min(first.width, area.x + area.width); ++x) {
      const size_t at = (static_cast<size_t>(y) * first.width + x) * 4;
      for (int c = 0; c < 3; ++c) {
        if (first.rgba[at + c] != second.rgba[at + c]) return false;
      }
    }
  }
  return true;
}

std::string StoredValue(const std::string& text, const std::string& section,
                        const std::string& name) {
  const size_t at = text.find("<section name=\"" + section + "\"");
  const size_t value = at == std::string::npos ? at : text.find("name=\"" + name + "\"", at);
  if (value == std::string::npos) return "";
  const size_t start = text.find('>', value) + 1;
  return text.substr(start, text.find('<', start) - start);
}

}  // namespace vk2::test
