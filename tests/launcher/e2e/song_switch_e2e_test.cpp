// The moment one song ends by itself and the next begins: what the window says (its title, the
// playlist's marked row, the status bar), and the silence heard in between.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
  double start;  // seconds into the recording
  double seconds;
};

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
  std::vector<Silence> silences;
  size_t lastLoud = frames;  // none yet
  for (size_t f = 0; f < frames; ++f) {
    if (!loud(f)) continue;
    if (lastLoud != frames && f - lastLoud - 1 >= minimumFrames) {
      silences.push_back(
          {static_cast<double>(lastLoud + 1) / rate, static_cast<double>(f - lastLoud - 1) / rate});
    }
    lastLoud = f;
  }
  return silences;
}

// What a recording of songs, each a tone of its own, tells of the switches between them.
struct Switches {
  // The tones heard, in order (a tone heard again after a dropout counts once).
  std::vector<size_t> order;
  // The silence at each change of tone (0 when none of a millisecond or more).
  std::vector<double> gaps;
  // Silences elsewhere: a stream run dry within a song (a busy machine's, which the sink's
  // recording shows as well).
  std::vector<double> dropouts;
};

constexpr double kStrayRunSeconds = 0.5;

Switches SwitchesHeard(const std::vector<int16_t>& samples, const std::vector<double>& tones) {
  Switches result;
  // Each tone's stretch, from its first run's start to its last run's end.
  struct Stretch {
    size_t tone;
    double start, end;
  };
  std::vector<Stretch> stretches;
  for (const ToneRun& run : FindToneRuns(samples, kSinkRate, kSinkChannels, tones)) {
    // A window half silent where a starved stream broke off reads as a lower tone: such a
    // stray run is far shorter than a song.
    if (run.seconds < kStrayRunSeconds) continue;
    if (!stretches.empty() && stretches.back().tone == run.tone) {
      stretches.back().end = run.start + run.seconds;
    } else {
      stretches.push_back({run.tone, run.start, run.start + run.seconds});
    }
  }
  for (const Stretch& s : stretches)
    result.order.push_back(s.tone);
  const std::vector<Silence> silences =
      SilencesBetweenSounds(samples, kSinkChannels, kSinkRate, kSinkRate / 1000);
  std::vector<bool> atSwitch(silences.size(), false);
  // The runs are found in 50 ms windows: a switch's silence lies within a window of either
  // stretch's edge.
  constexpr double kEdge = 0.1;
  for (size_t i = 1; i < stretches.size(); ++i) {
    double gap = 0.0;
    for (size_t k = 0; k < silences.size(); ++k) {
      if (silences[k].start >= stretches[i - 1].end - kEdge &&
          silences[k].start <= stretches[i].start + kEdge) {
        gap += silences[k].seconds;
        atSwitch[k] = true;
      }
    }
    result.gaps.push_back(gap);
  }
  for (size_t k = 0; k < silences.size(); ++k) {
    if (!atSwitch[k]) result.dropouts.push_back(silences[k].seconds);
  }
  return result;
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
    return WindowName(window).value_or(std::string());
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
  ASSERT_TRUE(WaitUntil(
      kPlayerPatienceMs,
      [&] {
        const std::vector<std::string> windows = VisibleWindows(player.pid);
        if (windows.empty()) return false;
        window = windows.front();
        return true;
      },
      kToolPollMs));
  ASSERT_TRUE(WaitForIndex(1)) << ReadTextFile(player.err);
  // While the second song plays the title comes to name it.
  std::string title;
  WaitUntil(
      10'000,
      [&] {
        title = WindowTitle(window);
        return title == "other.wav - Velkora2" || Message(kPlayerStateMessage) != kPlaying;
      },
      kToolPollMs);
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
  // The songs play once the window is up: a busy machine may take longer to paint and settle
  // a sanitized player's window than the first song lasts.
  ProgramRun player = Start({"-n", "song.wav", "the other song.mp3"});
  ASSERT_TRUE(WaitForCount(2)) << ReadTextFile(player.err);
  const std::string window = PaintedMainWindow(player.pid);
  ASSERT_FALSE(window.empty()) << ReadTextFile(player.err);
  // The resting status line of a player not yet playing (its version), which the first song's
  // line replaces; the title can change before the status bar does.
  const std::vector<uint8_t> restingStatus =
      AreaPixels(Screenshot(window, "switch_resting"), kStatusBar);
  const ProgramRun play = Start({"-play"});
  ASSERT_TRUE(ExitedWithZero(runs_.WaitExit(play, kPlayerPatienceMs))) << ReadTextFile(play.err);
  ASSERT_TRUE(WaitForState(kPlaying)) << ReadTextFile(player.err);
  // The first song as the window tells it: its title, its row marked, its status line.
  const std::string first = ShotWhen(window, "switch_first_song", [&](const std::string& shot) {
    return WindowTitle(window) == "song.wav - Velkora2" && RowMarked(shot, 0) &&
           StatusTextEnd(shot) > 0 && AreaPixels(shot, kStatusBar) != restingStatus;
  });
  ASSERT_FALSE(first.empty()) << "the first song never showed: " << WindowTitle(window) << "\n"
                              << ReadTextFile(player.err);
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

// 0, 1, ... `count` - 1: every song heard once, in the list's order.
std::vector<size_t> InOrder(int count) {
  std::vector<size_t> order;
  for (int i = 0; i < count; ++i)
    order.push_back(static_cast<size_t>(i));
  return order;
}

// Ten switches between songs of 1.5 s, shorter than the device's buffer and than the time the
// next one is prepared ahead: each follower is built once the song before it is cued, and has
// the least time of all to be ready behind its end. They follow a first song of 6 s, through
// which the player's start (its window, the scan of the list) is over.
constexpr int kShortSongs = 10;
constexpr double kShortSongSeconds = 1.5;
// Songs of 6 s: the follower is prepared seconds before the end is written.
constexpr int kLongSongs = 3;
constexpr double kLongSongSeconds = 6;
// Seamless switching queues each successor behind the shared output while the song before it
// plays: songs of 3 s leave a busy machine time to build it.
constexpr int kSeamlessSongs = 8;
constexpr double kSeamlessSongSeconds = 3;
// Short songs seamlessly: the output pulls a song's last packet a few hundred milliseconds after
// its first, and its successor is often still being built then.
constexpr int kShortSeamlessSongs = 10;
// Normal switching writes the next song into the same sound stream right behind the last one's
// end: no silence at all on a quiet machine. This much is allowed for a switch on a busy one.
constexpr double kLongestNormalGap = 0.025;

class SongGapE2eTest : public SongSwitchE2eTest {
 protected:
  // A song of `seconds` (to the sample) of a sine at `hz`, at half scale.
  void MakeTone(double hz, double seconds, const std::string& name) {
    const std::string samples = std::to_string(std::llround(seconds * kSinkRate)) + "s";
    ASSERT_TRUE(
        RunTool({"sox", "-n", "-r", std::to_string(kSinkRate), "-c", std::to_string(kSinkChannels),
                 "-b", "16", tmp_ / ("work/" + name), "synth", samples, "sine",
                 std::to_string(static_cast<int>(hz)), "vol", "0.5"}));
  }

  // What was heard of `count` songs of `seconds` each, played one after the other with the
  // playback method `method` ("Normal" or "Seamless"), each a tone of its own; after a first
  // song of `firstSeconds` when that is given.
  Switches RecordSongs(const std::string& method, int count, double seconds,
                       double firstSeconds = 0) {
    SeedPreference({"velkora", "gui", "player", "default"}, "PlaybackMethod", method);
    std::vector<std::string> args;
    std::vector<double> tones;
    if (firstSeconds > 0) ++count;
    for (int i = 0; i < count; ++i) {
      const std::string name = "tone" + std::to_string(i) + ".wav";
      tones.push_back(330 + 110 * i);
      MakeTone(tones.back(), i == 0 && firstSeconds > 0 ? firstSeconds : seconds, name);
      args.push_back(name);
    }
    MonitorRecorder recorder;
    EXPECT_TRUE(recorder.Start(sink_.Name(), kSinkRate, kSinkChannels));
    ProgramRun player = Start(args);
    EXPECT_TRUE(WaitForState(kPlaying)) << ReadTextFile(player.err);
    EXPECT_TRUE(WaitForIndex(count - 1)) << ReadTextFile(player.err);
    EXPECT_TRUE(WaitForState(kStopped)) << ReadTextFile(player.err);
    const std::vector<int16_t> samples = recorder.Stop();
    Quit(player);
    const Switches heard = SwitchesHeard(samples, tones);
    std::fprintf(stderr, "%s, %d songs of %.1f s: silences between songs: %s; within songs: %s\n",
                 method.c_str(), count, seconds, Describe(heard.gaps).c_str(),
                 Describe(heard.dropouts).c_str());
    EXPECT_EQ(heard.order, InOrder(count)) << "songs heard out of order or missing";
    return heard;
  }

  void ExpectShortGaps(const Switches& heard) {
    for (size_t i = 0; i < heard.gaps.size(); ++i) {
      EXPECT_LT(heard.gaps[i], kLongestNormalGap)
          << "switch " << i + 1 << ": " << Describe(heard.gaps);
    }
  }
};

TEST_F(SongGapE2eTest, ShortSongsFollowEachOtherWithoutASilence) {
  ExpectShortGaps(RecordSongs("Normal", kShortSongs, kShortSongSeconds, kLongSongSeconds));
}

// The list starts with short songs: the first follower is built while the player starts (its
// window, the scan of the list) and has to be ready within a second of the first song's start.
TEST_F(SongGapE2eTest, ShortSongsFromTheStartFollowEachOtherWithoutASilence) {
  ExpectShortGaps(RecordSongs("Normal", kShortSongs, kShortSongSeconds));
}

TEST_F(SongGapE2eTest, LongSongsFollowEachOtherWithoutASilence) {
  ExpectShortGaps(RecordSongs("Normal", kLongSongs, kLongSongSeconds));
}

TEST_F(SongGapE2eTest, SeamlessSongsFollowEachOtherWithoutAnySilence) {
  const Switches heard = RecordSongs("Seamless", kSeamlessSongs, kSeamlessSongSeconds);
  EXPECT_EQ(heard.gaps, std::vector<double>(kSeamlessSongs - 1, 0.0)) << Describe(heard.gaps);
}

TEST_F(SongGapE2eTest, ShortSeamlessSongsFollowEachOtherWithoutASilence) {
  ExpectShortGaps(RecordSongs("Seamless", kShortSeamlessSongs, kShortSongSeconds));
}

// A person skips while a song plays, with the default playback method: the next song (or the one
// before) is heard about as soon as a seek would be, not after a second and a half of silence.
// Each request comes as a later launch hands it over, as the buttons' commands do.
struct SkipCase {
  const char* name;
  std::vector<std::string> request;
  size_t heardNext;  // the song the request leads to
};

class SongSkipE2eTest : public SongGapE2eTest, public ::testing::WithParamInterface<SkipCase> {};

// A skip leaves about a tenth of a second on an idle machine, as a seek does; the bound leaves a
// loaded machine room and still tells the second and a half from before.
constexpr double kLongestSkipGap = 0.6;

TEST_P(SongSkipE2eTest, TheSongSkippedToIsHeardRightAway) {
  const SkipCase& c = GetParam();
  const std::vector<double> tones = {440, 660, 990};
  std::vector<std::string> songs;
  for (size_t i = 0; i < tones.size(); ++i) {
    songs.push_back("skip" + std::to_string(i) + ".wav");
    MakeTone(tones[i], 30, songs.back());
  }
  // Recorded without holding the sink to a latency of the recording's own: a sink left to the
  // latency its streams ask for is what keeps a switch that leaves it without a stream silent.
  MonitorRecorder recorder;
  ASSERT_TRUE(recorder.Start(sink_.Name(), kSinkRate, kSinkChannels, false));
  // Skipped from the second song: Previous leads back to the first, Next on to the third.
  ProgramRun player = Start(songs);
  ASSERT_TRUE(WaitForState(kPlaying)) << ReadTextFile(player.err);
  ASSERT_TRUE(ExitedWithZero(runs_.WaitExit(Start({"-seeknext"}), kPlayerPatienceMs)));
  ASSERT_TRUE(WaitForIndex(1)) << ReadTextFile(player.err);
  // Whether the song heard last is `tone`, for `seconds` by now.
  auto heardLast = [&](size_t tone, double seconds) {
    const std::vector<ToneRun> runs =
        FindToneRuns(recorder.Peek(), kSinkRate, kSinkChannels, tones);
    return !runs.empty() && runs.back().tone == tone && runs.back().seconds >= seconds;
  };
  // The song skipped from is heard for a while first.
  ASSERT_TRUE(WaitUntil(
      kPlayerPatienceMs, [&] { return heardLast(1, 1.5); }, 250));
  const ProgramRun skip = Start(c.request);
  ASSERT_TRUE(ExitedWithZero(runs_.WaitExit(skip, kPlayerPatienceMs))) << ReadTextFile(skip.err);
  ASSERT_TRUE(WaitUntil(
      kPlayerPatienceMs, [&] { return heardLast(c.heardNext, 1.0); }, 250))
      << ReadTextFile(player.err);
  const Switches heard = SwitchesHeard(recorder.Stop(), tones);
  Quit(player);
  std::fprintf(stderr, "%s: silences at the changes of song: %s\n", c.name,
               Describe(heard.gaps).c_str());
  ASSERT_GE(heard.order.size(), 2u);
  EXPECT_EQ(heard.order.back(), c.heardNext);
  EXPECT_LT(heard.gaps.back(), kLongestSkipGap) << Describe(heard.gaps);
}

INSTANTIATE_TEST_SUITE_P(Requests, SongSkipE2eTest,
                         ::testing::Values(SkipCase{"Next", {"-seeknext"}, 2},
                                           SkipCase{"Previous", {"-seekprev"}, 0}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vk2::test
