// The media core as the user interface drives it, through the runtime and class ids only: the
// media core, a player "default" and a playlist "default" of a WAVE, an Ogg Vorbis and an MP3
// file, played through the real audio engine into a PulseAudio null sink of the test's own.
// Each file is a tone of its own pitch, so the sink's monitor shows which file was heard when.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "component/module/runtime_loader.h"
#include "interfaces/core/core.h"
#include "interfaces/core/playlist_loader.h"
#include "interfaces/ids.h"
#include "platform/audio/sink/pcm_sink.h"
#include "tests/core/e2e/pulse_server_pin.h"
#include "tests/core/e2e/tone_runs.h"
#include "tests/support/audio_compare.h"
#include "tests/support/event_record.h"
#include "tests/support/files.h"
#include "tests/support/monitor_recorder.h"
#include "tests/support/private_null_sink.h"
#include "tests/support/runtime_sandbox.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tone_analysis.h"
#include "tests/support/tools.h"

namespace vk2::test {
namespace {

constexpr uint32_t kRate = 48000;
constexpr uint32_t kChannels = 2;
// The files in listing order, and the pitch of each.
constexpr double kWavHz = 440, kOggHz = 660, kMp3Hz = 880;
constexpr double kSeconds = 2.0;

// Player events as the core's listeners hear them.
class EventLog final : public MCoreListener {
 public:
  void OnCoreEvent(int32_t code, const TString&, MPlayer*) override { codes_.Add(code); }
  size_t Count(int32_t code) {
    return codes_.CountIf([code](int32_t c) { return c == code; });
  }
  // The codes heard so far, for a failure's message.
  std::string Describe() const {
    std::string text;
    for (int32_t code : codes_.All())
      text += std::to_string(code) + " ";
    return text;
  }
  bool WaitFor(int32_t code, size_t count, uint32_t timeoutMs) {
    return codes_.WaitFor(
        [&](const std::vector<int32_t>& codes) {
          return static_cast<size_t>(std::count(codes.begin(), codes.end(), code)) >= count;
        },
        std::chrono::milliseconds(timeoutMs));
  }

 private:
  EventRecord<int32_t> codes_;
};

class CorePlaybackE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PulseServerAnswers(2000))
        << "no PulseAudio server (scripts/start-test-services.sh)";
    for (const char* tool : {"parec", "sox", "oggenc", "lame"})
      ASSERT_TRUE(HaveTool(tool)) << tool;
    ASSERT_TRUE(nullSink_.Loaded()) << nullSink_.Error();
    MakeFiles(files_);
    ASSERT_TRUE(LoadRuntime());
    core_ = CreateRuntimeObject<MCore>(kMediaCoreClass, kIID_MCore);
    ASSERT_TRUE(core_);
    ASSERT_EQ(core_->AddRemoveListener(&events_, 1), 0);
    MPlayerManager* players = core_->GetPlayerManager();
    MPlaylistManager* playlists = core_->GetPlaylistManager();
    ASSERT_EQ(players->AddRemove(u"default", 1), 0);
    ASSERT_EQ(playlists->AddRemove(u"default", 1), 0);
    ASSERT_EQ(players->Find(u"default", &player_), 0);
    ASSERT_EQ(playlists->Find(u"default", &playlist_), 0);
    auto loader = CreateRuntimeObject<MGenericLoader>(kMediaCoreClass, kIID_GenericLoader);
    ASSERT_TRUE(loader);
    ASSERT_EQ(loader->AddToNamedPlaylist(u"default", Utf16(files_.Path()), nullptr), 3);
    ASSERT_EQ(player_->SetPlaylist(playlist_.Get()), 0);
  }
  void TearDown() override {
    if (core_) {
      core_->AddRemoveListener(&events_, 0);
      player_ = nullptr;
      playlist_ = nullptr;
      core_->RemoveAllObjects();
      core_ = nullptr;
    }
    UnloadRuntime();
  }

  // A recording less the silence a starved stream left in it (the server plays silence where a
  // stream runs dry, then goes on with the next frame): each song as long as what was played of
  // it. The steady tones have no silence of their own.
  static std::vector<int16_t> WithoutDropouts(const std::vector<int16_t>& heard) {
    return WithoutSilentRuns(heard, kChannels, kDropoutFrames);
  }

  // The dropouts inside the tone runs of `heard`.
  static size_t SilentRunsWithin(const std::vector<int16_t>& heard,
                                 const std::vector<ToneRun>& runs) {
    size_t count = 0;
    for (const ToneRun& run : runs) {
      const size_t first = static_cast<size_t>(run.start * kRate) * kChannels;
      const size_t last = std::min(
          heard.size(), static_cast<size_t>((run.start + run.seconds) * kRate) * kChannels);
      if (first >= last) continue;
      count += SilentRuns({heard.begin() + first, heard.begin() + last}, kChannels, kDropoutFrames)
                   .size();
    }
    return count;
  }

  static bool MakeTone(double hz, const std::string& path, uint32_t rate = kRate,
                       double seconds = kSeconds) {
    return RunTool({"sox", "-n", "-r", std::to_string(rate), "-c", "2", "-b", "16", path, "synth",
                    std::to_string(seconds), "sine", std::to_string(int(hz)), "vol", "0.5"});
  }

  // The playlist holds the files of `folder` instead, in name order.
  void ReplacePlaylist(const std::string& folder) {
    ASSERT_EQ(playlist_->RemoveAll(), 0);
    auto loader = CreateRuntimeObject<MGenericLoader>(kMediaCoreClass, kIID_GenericLoader);
    ASSERT_TRUE(loader);
    ASSERT_GT(loader->AddToPlaylist(playlist_.Get(), Utf16(folder), nullptr), 0);
  }

  // The WAVE, Ogg Vorbis and MP3 file, in that order, in `folder`, each `seconds` long.
  void MakeFiles(const TempFolder& folder, double seconds = kSeconds) {
    auto tone = [seconds](double hz, const std::string& path) {
      return MakeTone(hz, path, kRate, seconds);
    };
    ASSERT_TRUE(tone(kWavHz, folder / "1-tone.wav"));
    const std::string forOgg = scratch_ / "ogg.wav", forMp3 = scratch_ / "mp3.wav";
    ASSERT_TRUE(tone(kOggHz, forOgg));
    ASSERT_TRUE(tone(kMp3Hz, forMp3));
    ASSERT_TRUE(RunTool({"oggenc", "-Q", "-q", "6", "-o", folder / "2-tone.ogg", forOgg}));
    ASSERT_TRUE(RunTool({"lame", "--quiet", "-b", "192", forMp3, folder / "3-tone.mp3"}));
  }

  PulseServerPin pin_;
  RuntimeSandbox sandbox_{{VK2_TEST_ORU_SO, VK2_TEST_CORE_SO, VK2_TEST_AUDIOSYS_SO,
                           VK2_TEST_GENERICOUT_SO, VK2_TEST_IO_SO, VK2_TEST_WAVE_SO,
                           VK2_TEST_OGG_SO, VK2_TEST_MP3_SO, VK2_TEST_DSOUND_SO,
                           VK2_TEST_WAVEOUT_SO}};
  PrivateNullSink nullSink_{kRate};
  TempFolder files_, scratch_;
  EventLog events_;
  RefPtr<MCore> core_;
  RefPtr<MPlayer> player_;
  RefPtr<MPlaylist> playlist_;
};

TEST_F(CorePlaybackE2eTest, ThePlaylistPlaysInOrder) {
  MonitorRecorder recorder;
  ASSERT_TRUE(recorder.Start(nullSink_.Name(), kRate, kChannels));
  ASSERT_EQ(player_->Play(0), 0);
  ASSERT_TRUE(events_.WaitFor(kPlayerSongStarted, 3, 20000));
  std::this_thread::sleep_for(std::chrono::milliseconds(int(kSeconds * 1000) + 500));
  const std::vector<ToneRun> runs =
      FindToneRuns(WithoutDropouts(recorder.Stop()), kRate, kChannels, {kWavHz, kOggHz, kMp3Hz});
  ASSERT_EQ(runs.size(), 3u) << DescribeRuns(runs);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(runs[i].tone, i) << DescribeRuns(runs);
    EXPECT_NEAR(runs[i].seconds, kSeconds, 0.25) << DescribeRuns(runs);
  }
}

TEST_F(CorePlaybackE2eTest, NextPreviousAndSeekLandWhereTheyShould) {
  // Songs long enough that none ends by itself between the steps, however slow the machine
  // makes them.
  constexpr double kSongSeconds = 6.0;
  TempFolder songs;
  MakeFiles(songs, kSongSeconds);
  ReplacePlaylist(songs.Path());
  // What the steps should leave heard: the WAVE file, the Ogg file, the WAVE file again and the
  // last half second of the MP3 file, the first three for a while but not to their ends (how
  // long depends on the device's buffering).
  const auto landed = [](const std::vector<ToneRun>& runs) {
    const size_t order[] = {0, 1, 0, 2};
    if (runs.size() != 4) return false;
    for (size_t i = 0; i < 4; ++i) {
      if (runs[i].tone != order[i]) return false;
    }
    for (size_t i = 0; i < 3; ++i) {
      if (runs[i].seconds <= 0.3 || runs[i].seconds >= kSongSeconds - 0.2) return false;
    }
    return std::fabs(runs[3].seconds - 0.5) <= 0.15;
  };
  // A player starved on a loaded machine may leave a dropout or let its device play a stale
  // buffer again, which lengthens a tone: the steps are taken again, a few times at most, and the
  // last attempt is judged. A player that lands in the wrong place does so every time.
  constexpr int kAttempts = 3;
  std::vector<ToneRun> runs;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    const size_t started = events_.Count(kPlayerSongStarted);
    MonitorRecorder recorder;
    ASSERT_TRUE(recorder.Start(nullSink_.Name(), kRate, kChannels));
    // From the first song: a later attempt finds the player at the end of the list.
    if (attempt == 1) {
      ASSERT_EQ(player_->Play(0), 0);
    } else {
      ASSERT_EQ(player_->SeekToIndex(0, 0.0, 1, 1, 0), 0);
    }
    ASSERT_TRUE(events_.WaitFor(kPlayerSongStarted, started + 1, 10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ASSERT_EQ(player_->Next(0), 0);  // the Ogg file
    ASSERT_TRUE(events_.WaitFor(kPlayerSongStarted, started + 2, 10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ASSERT_EQ(player_->Previous(0), 0);  // the WAVE file again, from its start
    ASSERT_TRUE(events_.WaitFor(kPlayerSongStarted, started + 3, 10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    // The MP3 file, half a second before its end.
    ASSERT_EQ(player_->SeekToIndex(2, kSongSeconds - 0.5, 1, 1, 0), 0);
    ASSERT_TRUE(events_.WaitFor(kPlayerSongStarted, started + 4, 20000)) << events_.Describe();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    runs =
        FindToneRuns(WithoutDropouts(recorder.Stop()), kRate, kChannels, {kWavHz, kOggHz, kMp3Hz});
    if (landed(runs)) break;
    std::printf("not as expected (attempt %d of %d): %s\n", attempt, kAttempts,
                DescribeRuns(runs).c_str());
  }
  ASSERT_EQ(runs.size(), 4u) << DescribeRuns(runs);
  const size_t order[] = {0, 1, 0, 2};
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(runs[i].tone, order[i]) << DescribeRuns(runs);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_GT(runs[i].seconds, 0.3) << DescribeRuns(runs);
    EXPECT_LT(runs[i].seconds, kSongSeconds - 0.2) << DescribeRuns(runs);
  }
  EXPECT_NEAR(runs[3].seconds, 0.5, 0.15) << DescribeRuns(runs);
}

// One song after the other with the normal method: the next song follows the end of the last
// one at once, with no more silence between them than the next song's start needs. Both files
// are steady tones without silence of their own, so any silence between them is the player's.
TEST_F(CorePlaybackE2eTest, TheNextSongFollowsWithoutAGap) {
  struct Case {
    const char* name;
    uint32_t secondRate;  // the second song's sample rate
  };
  const Case cases[] = {
      {"same format", kRate},
      {"another sample rate", 44100},
  };
  int32_t method = -1;
  double seconds = 0;
  ASSERT_EQ(player_->GetPlaybackMethod(&method, &seconds), 0);
  ASSERT_EQ(method, kPlaybackNormal);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder songs;
    ASSERT_TRUE(MakeTone(kWavHz, songs / "1-first.wav"));
    ASSERT_TRUE(MakeTone(kOggHz, songs / "2-second.wav", c.secondRate));
    ReplacePlaylist(songs.Path());
    // The longest silence between the middle of one tone and the middle of the next.
    const auto gapOf = [](const std::vector<int16_t>& heard, const std::vector<ToneRun>& runs) {
      const auto frameAt = [](double at) { return static_cast<size_t>(at * kRate); };
      return static_cast<double>(LongestQuietFrames(heard, kChannels,
                                                    frameAt(runs[0].start + runs[0].seconds / 2),
                                                    frameAt(runs[1].start + runs[1].seconds / 2))) /
             kRate;
    };
    // A starved stream leaves silence in a song, or between the songs where the next one's
    // stream starts: a run with a dropout in a song, or a long silence between them, is played
    // again, a few times at most, and the last one is judged. A player that leaves a gap does
    // so every time.
    constexpr int kAttempts = 3;
    constexpr double kMaxGap = 0.25;
    std::vector<int16_t> samples;
    std::vector<ToneRun> runs;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
      MonitorRecorder recorder;
      ASSERT_TRUE(recorder.Start(nullSink_.Name(), kRate, kChannels));
      const size_t stops = events_.Count(kPlayerStopping);
      ASSERT_EQ(player_->SeekToIndex(0, 0.0, 1, 1, 0), 0);
      // The player stops by itself at the end of the list.
      ASSERT_TRUE(events_.WaitFor(kPlayerStopping, stops + 1, 30000));
      // The last sound written is still on its way through the sound server when the player
      // says it stops: the recording goes on long enough to hear it.
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
      samples = recorder.Stop();
      runs = FindToneRuns(samples, kRate, kChannels, {kWavHz, kOggHz});
      if (runs.size() == 2 && SilentRunsWithin(samples, runs) == 0 &&
          gapOf(samples, runs) < kMaxGap) {
        break;
      }
      std::printf("a dropout or a long silence (%s, attempt %d of %d): %s\n", c.name, attempt,
                  kAttempts, DescribeRuns(runs).c_str());
    }
    ASSERT_EQ(runs.size(), 2u) << DescribeRuns(runs);
    ASSERT_EQ(runs[0].tone, 0u) << DescribeRuns(runs);
    ASSERT_EQ(runs[1].tone, 1u) << DescribeRuns(runs);
    // Both heard whole: the end of the first is not cut to make room for the second.
    EXPECT_NEAR(runs[0].seconds, kSeconds, 0.25) << DescribeRuns(runs);
    EXPECT_NEAR(runs[1].seconds, kSeconds, 0.25) << DescribeRuns(runs);
    const double gap = gapOf(samples, runs);
    std::printf("silence between the songs (%s): %.1f ms\n", c.name, gap * 1000.0);
    // The sound server may start a new stream a little late on a loaded machine (a sixth of a
    // second has been seen), but never by the drained device (1.2 s of buffer), the rebuilt
    // chain and a fresh buffer's fill.
    EXPECT_LT(gap, kMaxGap) << DescribeRuns(runs);
  }
}

}  // namespace
}  // namespace vk2::test
