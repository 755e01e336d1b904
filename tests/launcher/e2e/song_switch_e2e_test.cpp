// The moment one song ends by itself and the next begins: what the window says (its title, the
// playlist's marked row, the status bar), and the silence heard in between.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/core/e2e/tone_runs.h"
#include "tests/launcher/e2e/player_e2e_fixture.h"
#include "tests/support/files.h"
#include "tests/support/monitor_recorder.h"
#include "tests/support/tools.h"

namespace vk2::test {
namespace {

// Samples this close to zero on every channel count as silence: the songs are sines at half
// scale, which pass through such a band within a sample.
constexpr int16_t kSilenceLevel = 8;

struct Silence {
  double seconds;
  // The tone after it differs from the one before: the switch from one song to the next, not
  // a stream run dry within a song (a busy machine's, which the sink's recording also shows).
  bool between;
};

// Zero crossings of the first channel over the frames [from, to): the pitch of a sine there.
size_t Crossings(const std::vector<int16_t>& samples, uint32_t channels, size_t from, size_t to) {
  size_t count = 0;
  for (size_t f = from + 1; f < to; ++f) {
    if ((samples[(f - 1) * channels] < 0) != (samples[f * channels] < 0)) ++count;
  }
  return count;
}

// The silences between the first and the last sound of a recording that last at least
// `minimumFrames`, in order.
std::vector<Silence> SilencesBetweenSounds(const std::vector<int16_t>& samples, uint32_t channels,
                                           uint32_t rate, size_t minimumFrames) {
  const size_t frames = samples.size() / channels;
  auto loud = [&](size_t frame) {
    for (uint32_t c = 0; c < channels; ++c) {
      if (std::abs(samples[frame * channels + c]) > kSilenceLevel) return true;
    }
    return false;
  };
  // 40 ms tell the songs' tones apart: 110 Hz apart, they cross zero 8.8 times more or less.
  const size_t window = rate / 25;
  std::vector<Silence> silences;
  size_t lastLoud = frames;  // none yet
  for (size_t f = 0; f < frames; ++f) {
    if (!loud(f)) continue;
    if (lastLoud != frames && f - lastLoud - 1 >= minimumFrames) {
      const size_t before =
          Crossings(samples, channels, lastLoud + 1 - std::min(lastLoud + 1, window), lastLoud + 1);
      const size_t after = Crossings(samples, channels, f, std::min(frames, f + window));
      const size_t difference = before > after ? before - after : after - before;
      silences.push_back({static_cast<double>(f - lastLoud - 1) / rate, difference > 4});
    }
    lastLoud = f;
  }
  return silences;
}

std::string Describe(const std::vector<double>& seconds) {
  std::string text;
  for (double s : seconds)
    text += std::to_string(static_cast<int>(s * 1000.0)) + " ms ";
  return text;
}

// The default interface's playlist page: its rows (row 1 from y 75, 16 pixels each), the
// marked row's fill and the status bar along the window's bottom with its fill.
constexpr int32_t kFirstRowY = 75;
constexpr int32_t kRowHeight = 16;
constexpr uint32_t kMarkedRowFill = 0x17324A;
constexpr WindowBox kStatusBar{0, 438, 640, 22};
constexpr uint32_t kStatusBarFill = 0x1F232B;

// The middle of row `row` (0 first), clear of its text.
WindowBox RowMiddle(int32_t row) {
  return WindowBox{260, kFirstRowY + row * kRowHeight + 3, 140, kRowHeight - 6};
}

bool RowMarked(const std::string& shot, int32_t row) {
  return ShareOfColourIn(shot, RowMiddle(row), kMarkedRowFill, 6) > 0.9;
}

// How far right the status bar's text reaches: the last column with a pixel off its fill.
int32_t StatusTextEnd(const std::string& shot) {
  const std::vector<uint8_t> pixels = AreaPixels(shot, kStatusBar);
  if (pixels.size() != static_cast<size_t>(kStatusBar.width * kStatusBar.height * 3)) return -1;
  const int32_t fill[3] = {kStatusBarFill >> 16 & 0xFF, kStatusBarFill >> 8 & 0xFF,
                           kStatusBarFill & 0xFF};
  int32_t end = -1;
  for (int32_t y = 0; y < kStatusBar.height; ++y) {
    for (int32_t x = 0; x < kStatusBar.width; ++x) {
      const uint8_t* p = &pixels[(static_cast<size_t>(y) * kStatusBar.width + x) * 3];
      for (int c = 0; c < 3; ++c) {
        if (std::abs(p[c] - fill[c]) > 40) end = std::max(end, x);
      }
    }
  }
  return end;
}

class SongSwitchE2eTest : public PlayerE2eTest {
 protected:
  std::string WindowTitle(const std::string& window) {
    const std::string out = tmp_ / "title";
    if (test::Run({"xdotool", "getwindowname", window}, out) != 0) return {};
    std::string title = ReadTextFile(out);
    while (!title.empty() && (title.back() == '\n' || title.back() == '\r'))
      title.pop_back();
    return title;
  }
};

TEST_F(SongSwitchE2eTest, TheTitleFollowsTheSongThatBeginsWhenTheOneBeforeEnds) {
  // Each song is longer than the device's buffer, so the next one is prepared while the first
  // plays out its last buffer and takes over from it.
  MakeSong(440, 4, "song.wav");
  MakeSong(660, 4, "other.wav");
  ProgramRun player = Start({"song.wav", "other.wav"});
  ASSERT_TRUE(WaitForState(kPlaying)) << ReadTextFile(player.err);
  std::string window;
  ASSERT_TRUE(WaitUntil(kPlayerPatienceMs, [&] {
    const std::vector<std::string> windows = VisibleWindows(player.pid);
    if (windows.empty()) return false;
    window = windows.front();
    return true;
  }));
  ASSERT_TRUE(WaitForIndex(1)) << ReadTextFile(player.err);
  // While the second song plays the title comes to name it.
  std::string title;
  WaitUntil(10'000, [&] {
    title = WindowTitle(window);
    return title == "other.wav - Velkora2" || Message(kPlayerStateMessage) != kPlaying;
  });
  EXPECT_EQ(title, "other.wav - Velkora2");
  ASSERT_TRUE(WaitForState(kStopped)) << ReadTextFile(player.err);
  Quit(player);
}

TEST_F(SongSwitchE2eTest, TheWindowNamesTheSecondSongOnceTheFirstHasPlayedToItsEnd) {
  // Songs long enough that the next one is prepared seconds before the first one's end, well
  // before the first one's last sound is handed to the device; the second is an MP3, as a person's
  // list mixes kinds, with a longer name than the first so that the status line grows.
  constexpr int kSeconds = 12;
  MakeSong(440, kSeconds, "song.wav");
  MakeSong(660, kSeconds, "other.wav");
  ASSERT_TRUE(RunTool(
      {"lame", "--quiet", "-b", "128", tmp_ / "work/other.wav", tmp_ / "work/the other song.mp3"}));
  ProgramRun player = Start({"song.wav", "the other song.mp3"});
  ASSERT_TRUE(WaitForState(kPlaying)) << ReadTextFile(player.err);
  const std::string window = PaintedMainWindow(player.pid);
  ASSERT_FALSE(window.empty()) << ReadTextFile(player.err);
  // The first song as the window tells it: its title, its row marked, its status line.
  const std::string first = ShotWhen(window, "switch_first_song", [&](const std::string& shot) {
    return WindowTitle(window) == "song.wav - Velkora2" && RowMarked(shot, 0) &&
           StatusTextEnd(shot) > 0;
  });
  ASSERT_FALSE(first.empty()) << "the first song never showed: " << WindowTitle(window);
  ASSERT_EQ(Message(kPlaylistIndexMessage), std::optional<int64_t>(0)) << "the first song ended "
                                                                          "before it was seen";
  const int32_t firstStatusEnd = StatusTextEnd(first);

  // The second song is heard once the first has played to its end.
  ASSERT_TRUE(WaitForIndex(1)) << ReadTextFile(player.err);
  std::string title;
  std::string second;
  WaitUntil(
      15'000,
      [&] {
        title = WindowTitle(window);
        second = Screenshot(window, "switch_second_song");
        return title == "the other song.mp3 - Velkora2" && RowMarked(second, 1) &&
               !RowMarked(second, 0) && StatusTextEnd(second) > firstStatusEnd + 40;
      },
      250);
  EXPECT_EQ(Message(kPlaylistIndexMessage), std::optional<int64_t>(1)) << "the second song ended";
  EXPECT_EQ(title, "the other song.mp3 - Velkora2");
  EXPECT_TRUE(RowMarked(second, 1)) << "row 2 is not marked: " << second;
  EXPECT_FALSE(RowMarked(second, 0)) << "row 1 stays marked: " << second;
  // "Playing: song.wav" gives way to the second song's longer line.
  EXPECT_GT(StatusTextEnd(second), firstStatusEnd + 40)
      << "the status bar still names the first song: " << first << " " << second;
  Quit(player);
}

// Seven switches in one run. Songs of 3 s are shorter than the time the next one is prepared
// ahead, so each follower is built as soon as the song before it is heard.
constexpr int kGapSongs = 8;
constexpr int kGapSongSeconds = 3;

class SongGapE2eTest : public SongSwitchE2eTest {
 protected:
  // The recording of the songs played one after the other with the playback method `method`
  // ("Normal" or "Seamless"), each a tone of its own (`tones`).
  void RecordSongs(const std::string& method, std::vector<int16_t>* samples,
                   std::vector<double>* tones) {
    SeedPreference({"velkora", "gui", "player", "default"}, "PlaybackMethod", method);
    std::vector<std::string> args;
    for (int i = 0; i < kGapSongs; ++i) {
      const std::string name = "tone" + std::to_string(i) + ".wav";
      tones->push_back(330 + 110 * i);
      MakeSong(tones->back(), kGapSongSeconds, name);
      args.push_back(name);
    }
    MonitorRecorder recorder;
    ASSERT_TRUE(recorder.Start(sink_.Name(), kSinkRate, kSinkChannels));
    ProgramRun player = Start(args);
    ASSERT_TRUE(WaitForState(kPlaying)) << ReadTextFile(player.err);
    ASSERT_TRUE(WaitForIndex(kGapSongs - 1)) << ReadTextFile(player.err);
    ASSERT_TRUE(WaitForState(kStopped)) << ReadTextFile(player.err);
    *samples = recorder.Stop();
    Quit(player);
  }
};

TEST_F(SongGapE2eTest, SongsFollowEachOtherWithoutALongSilence) {
  std::vector<int16_t> samples;
  std::vector<double> tones;
  ASSERT_NO_FATAL_FAILURE(RecordSongs("Normal", &samples, &tones));
  // Silences of a millisecond or more: between the songs, and any a starved stream left within
  // one, which is the machine's and not judged here.
  std::vector<double> switches;
  std::vector<double> dropouts;
  for (const Silence& s :
       SilencesBetweenSounds(samples, kSinkChannels, kSinkRate, kSinkRate / 1000))
    (s.between ? switches : dropouts).push_back(s.seconds);
  std::fprintf(stderr, "silences between songs: %s; within songs: %s\n", Describe(switches).c_str(),
               Describe(dropouts).c_str());
  ASSERT_EQ(switches.size(), static_cast<size_t>(kGapSongs - 1)) << Describe(switches);
  // A quiet machine hears about 20 ms between songs. A busy one (the sanitizers' build beside
  // parallel builds) heard 2-78 ms, a median of 21-39 ms; a follower still being built when the
  // end came, or a wait that ran out, was heard as 100 ms to seconds.
  std::vector<double> sorted = switches;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_LT(sorted[sorted.size() / 2], 0.050) << Describe(switches);
  EXPECT_LT(sorted.back(), 0.150) << Describe(switches);
}

TEST_F(SongGapE2eTest, SeamlessSongsFollowEachOtherWithoutAnySilence) {
  std::vector<int16_t> samples;
  std::vector<double> tones;
  ASSERT_NO_FATAL_FAILURE(RecordSongs("Seamless", &samples, &tones));
  std::vector<double> switches;
  std::vector<double> dropouts;
  for (const Silence& s :
       SilencesBetweenSounds(samples, kSinkChannels, kSinkRate, kSinkRate / 1000))
    (s.between ? switches : dropouts).push_back(s.seconds);
  std::fprintf(stderr, "silences between songs: %s; within songs: %s\n", Describe(switches).c_str(),
               Describe(dropouts).c_str());
  EXPECT_EQ(switches, std::vector<double>{}) << Describe(switches);
  // Every song was heard, in order: one run of each tone.
  const std::vector<ToneRun> runs = FindToneRuns(samples, kSinkRate, kSinkChannels, tones);
  std::vector<size_t> order;
  for (const ToneRun& run : runs) {
    if (order.empty() || order.back() != run.tone) order.push_back(run.tone);
  }
  std::vector<size_t> expected(kGapSongs);
  for (int i = 0; i < kGapSongs; ++i)
    expected[i] = static_cast<size_t>(i);
  EXPECT_EQ(order, expected) << DescribeRuns(runs);
}

}  // namespace
}  // namespace vk2::test
