// The moment one song ends by itself and the next begins: what the window says, and the silence
// heard in between.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/launcher/e2e/player_e2e_fixture.h"
#include "tests/support/files.h"
#include "tests/support/monitor_recorder.h"
#include "tests/support/tools.h"

namespace vk2::test {
namespace {

// Samples this close to zero on every channel count as silence: the songs are sines at half
// scale, which pass through such a band within a sample.
constexpr int16_t kSilenceLevel = 8;

// The silences between the first and the last sound of a recording that last at least
// `minimumFrames`, in seconds, in order.
std::vector<double> SilencesBetweenSounds(const std::vector<int16_t>& samples, uint32_t channels,
                                          uint32_t rate, size_t minimumFrames) {
  const size_t frames = samples.size() / channels;
  auto loud = [&](size_t frame) {
    for (uint32_t c = 0; c < channels; ++c) {
      if (std::abs(samples[frame * channels + c]) > kSilenceLevel) return true;
    }
    return false;
  };
  std::vector<double> silences;
  size_t lastLoud = frames;  // none yet
  for (size_t f = 0; f < frames; ++f) {
    if (!loud(f)) continue;
    if (lastLoud != frames && f - lastLoud - 1 >= minimumFrames) {
      silences.push_back(static_cast<double>(f - lastLoud - 1) / rate);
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

TEST_F(SongSwitchE2eTest, SongsFollowEachOtherWithoutALongSilence) {
  // Several switches in one run, each silence measured.
  constexpr int kSongs = 6;
  std::vector<std::string> args;
  for (int i = 0; i < kSongs; ++i) {
    const std::string name = "tone" + std::to_string(i) + ".wav";
    MakeSong(330 + 110 * i, 2, name);
    args.push_back(name);
  }
  MonitorRecorder recorder;
  ASSERT_TRUE(recorder.Start(sink_.Name(), kSinkRate, kSinkChannels));
  ProgramRun player = Start(args);
  ASSERT_TRUE(WaitForState(kPlaying)) << ReadTextFile(player.err);
  ASSERT_TRUE(WaitForIndex(kSongs - 1)) << ReadTextFile(player.err);
  ASSERT_TRUE(WaitForState(kStopped)) << ReadTextFile(player.err);
  const std::vector<int16_t> samples = recorder.Stop();
  Quit(player);
  // Silences of a millisecond or more between the songs' sounds.
  const std::vector<double> silences =
      SilencesBetweenSounds(samples, kSinkChannels, kSinkRate, kSinkRate / 1000);
  std::fprintf(stderr, "silences between songs: %s\n", Describe(silences).c_str());
  ASSERT_EQ(silences.size(), static_cast<size_t>(kSongs - 1)) << Describe(silences);
  for (double s : silences)
    EXPECT_LT(s, 0.060) << Describe(silences);
}

}  // namespace
}  // namespace vk2::test
