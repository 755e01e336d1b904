// The default interface's play bar as a person uses it: the seek handle held and dragged stays
// under the pointer and playing jumps where it is let go; a stream without end starts with the
// handle at the bar's start; the volume bar shows a volume set from outside (the control tool),
// as the shuffle and repeat buttons show theirs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/launcher/e2e/player_e2e_fixture.h"
#include "tests/platform/net/http_test_server.h"
#include "tests/support/files.h"
#include "tests/support/golden_image.h"
#include "tests/support/program_runs.h"
#include "tests/support/tools.h"

namespace vk2::test {
namespace play_bar_controls {

// The seek bar's track in the 640 x 460 main window (its ends and a row its fill covers), and
// the volume bar inside its rounded ends; a filled part is drawn blue over 4 of the 6 rows looked
// at.
constexpr int32_t kSeekLeft = 14, kSeekRight = 626, kSeekRow = 381;
constexpr WindowBox kVolumeBar{482, 401, 138, 6};
constexpr uint32_t kFilledColour = 0x3596E2;
constexpr double kFillRows = 4.0 / 6.0;

class PlayBarControlsE2eTest : public PlayerE2eTest {
 protected:
  // How far along `bar` the fill reaches in a picture, 0 to 1.
  static double Filled(const std::string& shot, const WindowBox& bar) {
    return ShareOfColourIn(shot, bar, kFilledColour, 24) / kFillRows;
  }
  // Where the seek bar's fill ends in a picture: the last blue pixel of its row (the handle
  // stands on that end); -1 when none.
  static int32_t SeekFillEnd(const std::string& shot) {
    const RgbaImage image = ReadPngImage(shot);
    if (image.Empty() || image.height <= kSeekRow) return -1;
    for (int32_t x = std::min(kSeekRight, image.width - 1); x >= kSeekLeft; --x) {
      const uint8_t* p = &image.rgba[(static_cast<size_t>(kSeekRow) * image.width + x) * 4];
      const int32_t want[3] = {kFilledColour >> 16 & 0xFF, kFilledColour >> 8 & 0xFF,
                               kFilledColour & 0xFF};
      bool close = true;
      for (int c = 0; c < 3; ++c)
        close = close && std::abs(p[c] - want[c]) <= 24;
      if (close) return x;
    }
    return -1;
  }
  static int32_t Along(double fraction) {
    return kSeekLeft + static_cast<int32_t>((kSeekRight - kSeekLeft) * fraction);
  }
  bool Pointer(const WindowBox& box, int32_t x, int32_t y) {
    return RunTool(
        {"xdotool", "mousemove", "--sync", std::to_string(box.x + x), std::to_string(box.y + y)});
  }
  bool Button(const char* action) { return RunTool({"xdotool", action, "1"}); }
};

TEST_F(PlayBarControlsE2eTest, TheHeldSeekHandleStaysUnderThePointerAndPlayingJumpsWhereItIsLetGo) {
  // Four minutes: the song's own time moves the fill some two and a half pixels a second.
  MakeSong(440, 240, "long.wav");
  ProgramRun player;
  std::string window;
  ASSERT_NO_FATAL_FAILURE(StartPlaying("long.wav", &player, &window));
  const std::optional<WindowBox> box = Geometry(window);
  ASSERT_TRUE(box);
  // The handle near the start, where the song's time has it.
  int32_t start = -1;
  ASSERT_FALSE(ShotWhen(window, "seek_start",
                        [&](const std::string& s) {
                          start = SeekFillEnd(s);
                          return start >= kSeekLeft && start < Along(0.1);
                        })
                   .empty())
      << "the seek bar's fill ends at " << start;

  // Pictures of the held handle until one shows it within a few pixels of the pointer.
  const auto expectHandleAt = [&](const char* name, int32_t x) {
    int32_t end = -1;
    const std::string shot = ShotWhen(window, name, [&](const std::string& s) {
      end = SeekFillEnd(s);
      return std::abs(end - x) <= 10;
    });
    EXPECT_FALSE(shot.empty()) << "held at x " << x << ", the handle stands at " << end;
  };
  ASSERT_TRUE(Pointer(*box, start, kSeekRow));
  ASSERT_TRUE(Button("mousedown"));
  for (double at : {0.2, 0.3, 0.4, 0.5, 0.6, 0.7})
    ASSERT_TRUE(Pointer(*box, Along(at), kSeekRow));
  expectHandleAt("seek_held", Along(0.7));
  // Held over several of the play bar's ticks (two a second), it does not go back to the
  // song's time.
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  expectHandleAt("seek_still_held", Along(0.7));
  ASSERT_TRUE(Pointer(*box, Along(0.6), kSeekRow));
  expectHandleAt("seek_moved_back", Along(0.6));
  const auto letGo = std::chrono::steady_clock::now();
  ASSERT_TRUE(Button("mouseup"));
  ASSERT_TRUE(Pointer(*box, 5, 300));

  // Let go at 60%, playing goes on from there: 2:24 of 4:00. The fill follows the song's time
  // again and stays there over the ticks that follow, and the song is still playing. It moves
  // on with the song from where it was let go, by as much as the song can have played since:
  // on a busy machine a picture takes seconds.
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  const auto played = [&] {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - letGo).count();
    return static_cast<int32_t>(seconds * (kSeekRight - kSeekLeft) / 240.0) + 1;
  };
  int32_t end = -1;
  const std::string after = ShotWhen(window, "seek_let_go", [&](const std::string& s) {
    end = SeekFillEnd(s);
    return end >= Along(0.6) - 10 && end <= Along(0.6) + 10 + played();
  });
  EXPECT_FALSE(after.empty()) << "after letting go at x " << Along(0.6) << ", the fill ends at "
                              << end;
  EXPECT_EQ(Message(kPlayerStateMessage), std::optional<int64_t>(kPlaying));
  Quit(player);
}

// A stream of known length played a while, then Next to a radio (a stream without end, whose
// length is never known): the radio's start shows the seek handle at the bar's start, as its
// time 00:00 does, and it stays there while the radio plays. Before, it stayed where the first
// stream had left it. The radio is named by its URL's file name, whatever its server calls it.
TEST_F(PlayBarControlsE2eTest, AStreamWithoutEndStartsWithTheSeekHandleAtTheBarsStart) {
  MakeSong(440, 30, "first.wav", 44100);
  MakeSong(660, 10, "radio.wav", 44100);
  const std::string first = tmp_ / "first.mp3";
  const std::string radio = tmp_ / "radio.mp3";
  ASSERT_TRUE(RunTool({"lame", "--quiet", "-b", "128", tmp_ / "work/first.wav", first}));
  // Without the header that would give the radio's length, and sent again and again: some
  // twenty minutes, more than a scan of it reads.
  ASSERT_TRUE(RunTool({"lame", "--quiet", "-t", "-b", "128", tmp_ / "work/radio.wav", radio}));
  const std::vector<uint8_t> firstBytes = ReadFile(first);
  const std::vector<uint8_t> radioBytes = ReadFile(radio);
  std::string radioBody;
  for (int i = 0; i < 120; ++i)
    radioBody.append(radioBytes.begin(), radioBytes.end());
  HttpTestServer server([&](const std::string& path, const std::string&) {
    HttpAnswer answer;
    if (path == "/first.mp3") {
      answer.body.assign(firstBytes.begin(), firstBytes.end());
      return answer;
    }
    answer.body = radioBody;
    answer.ranges = false;
    answer.sendLength = false;
    answer.headers =
        "Content-Type: audio/mpeg\r\nicy-name: Test Radio\r\nx-audiocast-name: Test Cast\r\n";
    return answer;
  });
  const ProgramRun player = Start({server.Url("/first.mp3"), server.Url("/live/radio.mp3")});
  ASSERT_TRUE(WaitForState(kPlaying)) << ReadTextFile(player.err);
  const std::string window = PaintedMainWindow(player.pid);
  ASSERT_FALSE(window.empty()) << ReadTextFile(player.err);
  int32_t end = -1;
  ASSERT_FALSE(ShotWhen(window, "seek_first_stream",
                        [&](const std::string& s) {
                          end = SeekFillEnd(s);
                          return end > Along(0.15);
                        })
                   .empty())
      << "the first stream's fill ends at " << end;
  ASSERT_TRUE(ClickAt(window, 197, 414));  // Next
  ASSERT_TRUE(WaitForIndex(1));
  ASSERT_TRUE(WaitForState(kPlaying)) << ReadTextFile(player.err);
  // Named by its URL's file name: the names its server sends are not shown.
  EXPECT_TRUE(WaitUntil(kPlayerPatienceMs, [&] {
    return WindowName(window) == "radio.mp3 - Velkora2";
  })) << WindowName(window).value_or("no window");
  for (const char* name : {"seek_radio_start", "seek_radio_playing"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(ShotWhen(window, name,
                          [&](const std::string& s) {
                            end = SeekFillEnd(s);
                            return end < Along(0.02);
                          })
                     .empty())
        << "the radio's fill ends at " << end;
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  }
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

// The control tool's switches, handed over in one message, run in their order: a stop after
// moves stops at the song the moves reach.
TEST_F(PlayBarControlsE2eTest, TheControlToolsMovesBeforeAStopTakeThePlayerToTheirSong) {
  for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"})
    MakeSong(440, 120, name, 8000, 1);
  const ProgramRun player = Start({"a.wav", "b.wav", "c.wav", "d.wav"});
  ASSERT_TRUE(WaitForState(kPlaying)) << ReadTextFile(player.err);
  ASSERT_TRUE(WaitForCount(4));
  ASSERT_TRUE(WaitForIndex(0));
  const struct Step {
    const char* switches;
    int64_t index;
  } steps[] = {{"-seeknext -seeknext -stop", 2}, {"-play -seekprev -stop", 1}};
  const std::string control = std::string(VK2_TEST_VELKORA2) + "-ctl";
  for (const Step& step : steps) {
    SCOPED_TRACE(step.switches);
    const ProgramRun sent = Start({"copydata", step.switches}, control);
    ASSERT_EQ(runs_.WaitExit(sent, kPlayerPatienceMs), std::optional<int>(0))
        << ReadTextFile(sent.err);
    EXPECT_TRUE(WaitForState(kStopped)) << "state " << *Message(kPlayerStateMessage);
    EXPECT_TRUE(WaitForIndex(step.index)) << "at " << *Message(kPlaylistIndexMessage);
    EXPECT_EQ(Message(kPlayerStateMessage), std::optional(kStopped));
  }
  Quit(player);
}

}  // namespace play_bar_controls
}  // namespace vk2::test
