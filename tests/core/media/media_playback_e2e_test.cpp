// The media system with the real engine: files (and a loopback HTTP stream) read, decoded and
// played through the DirectSound device into a PulseAudio null sink of the test's own, whose
// monitor is recorded and compared with what the items hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/decoders/mpeg/module/mpeg_decoder.h"
#include "audio/outputs/common/device_endpoint_factory.h"
#include "audio/outputs/dsound/direct_sound_output.h"
#include "audio/readers/url/url_reader.h"
#include "core/media/media_system_factory.h"
#include "platform/audio/sink/pulse_sink.h"
#include "platform/audio/sink/wav_file_writer.h"
#include "tests/audio/support/local_chain_env.h"
#include "tests/core/media/fake_owner.h"
#include "tests/platform/net/http_test_server.h"
#include "tests/support/audio_compare.h"
#include "tests/support/files.h"
#include "tests/support/monitor_recorder.h"
#include "tests/support/private_null_sink.h"
#include "tests/support/program_runs.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tone_analysis.h"
#include "tests/support/tools.h"

namespace vk2::test {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr uint32_t kRate = 48000;
constexpr uint32_t kChannels = 2;

std::vector<int16_t> Slice(const std::vector<int16_t>& s, int64_t fromFrame, int64_t frames) {
  const int64_t first = std::max<int64_t>(fromFrame, 0) * kChannels;
  const int64_t last = std::min<int64_t>((fromFrame + frames) * kChannels, s.size());
  if (first >= last) return {};
  return std::vector<int16_t>(s.begin() + first, s.begin() + last);
}

// The amplitude of a tone of `hz` in one channel over frames [from, from + count) (Goertzel).
double ToneLevel(const std::vector<int16_t>& s, int64_t from, int64_t count, double hz) {
  const double w = 2.0 * M_PI * hz / kRate;
  const double c = 2.0 * std::cos(w);
  double s1 = 0;
  double s2 = 0;
  for (int64_t i = 0; i < count; ++i) {
    const int64_t at = (from + i) * kChannels;
    const double x = at < static_cast<int64_t>(s.size()) ? s[at] / 32768.0 : 0.0;
    const double s0 = x + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
  return 2.0 * std::sqrt(std::max(power, 0.0)) / count;
}

std::vector<double> MedianOf7(const std::vector<double>& v) {
  std::vector<double> out(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    const size_t from = i >= 3 ? i - 3 : 0;
    const size_t to = std::min(v.size(), i + 4);
    std::vector<double> around(v.begin() + from, v.begin() + to);
    std::nth_element(around.begin(), around.begin() + around.size() / 2, around.end());
    out[i] = around[around.size() / 2];
  }
  return out;
}

// A URL reader as these tests register it: their own times, and no disk cache unless asked
// (a stream of the tests is short). `prebuffer` in seconds when given.
int32_t MakeUrlReader(const Guid& iid, void** out, const NetworkTimeouts& timeouts, bool diskBuffer,
                      double prebuffer = -1.0) {
  if (!(iid == kIID_MStreamReader)) return kErrNoInterface;
  auto* reader = new UrlReader();
  reader->AddRef();
  reader->SetTimeouts(timeouts);
  RefPtr<MModuleProperties> props;
  reader->QueryInterface(kIID_MModuleProperties, props.PutVoid(), 1, 0);
  if (!diskBuffer) props->SetInteger(u"diskbuffer", 0);
  if (prebuffer >= 0.0) props->SetNumber(u"prebuffer", prebuffer);
  *out = static_cast<MStreamReader*>(reader);
  return kOk;
}

class MediaPlaybackE2eTest : public LocalChainEnv {
 protected:
  void SetUp() override {
    if (!PulseServerAnswers(2000)) GTEST_SKIP() << "no PulseAudio server";
    if (!HaveTool("parec") || !HaveTool("sox")) GTEST_SKIP() << "parec or sox missing";
    ASSERT_TRUE(nullSink_.Loaded()) << nullSink_.Error();
    PulseSink probe;
    ASSERT_TRUE(probe.Open("", {kRate, kChannels, 16, false}, 50)) << probe.LastError();
    ASSERT_EQ(probe.ConnectedSinkName(), nullSink_.Name());
    probe.Close();
    AddFileReader();
    AddDecoder<WaveDecoder>();
    AddDecoder<MpegDecoder>();
    Register(kCategoryOutputDevices, [](const Guid& iid, void** out) {
      if (!(iid == kIID_MAudioModule)) return kErrNoInterface;
      DeviceLibrary library;
      library.ownInterface = kIID_MAudioModule;
      library.moduleName = u"DirectSoundOutput";
      library.makeDevice = []() -> MOutputDevice* {
        auto* device = new DirectSoundOutput(DefaultPcmSinkFactory());
        device->AddRef();
        return device;
      };
      return CreateDeviceEndpoint(library, iid, out);
    });
    media = CreateMediaSystem();
    ASSERT_TRUE(media);
    ASSERT_EQ(media->SetOwner(&owner), 0);
  }
  void TearDown() override {
    if (media) {
      media->Stop();
      media->SetOwner(nullptr);
    }
    media = nullptr;
    LocalChainEnv::TearDown();
  }

  // Every chain's endpoint gets a device buffer of `seconds`.
  void UseDeviceBuffer(double seconds) {
    RefPtr<MPreferenceStore> store = registry.NewPreferences();
    store->OpenSection(u"player", 1);
    RefPtr<MPreferenceStore> section = registry.NewPreferences();
    section->OpenSection(u"/player/DirectSoundOutput", 1);
    section->SetDouble(u"bufferlength", seconds);
    ASSERT_EQ(media->LoadSettings(store.Get()), 0);
  }
  std::string WriteWav(const std::string& name, const std::vector<int16_t>& samples) {
    const std::string path = folder_.Path() + "/" + name;
    WavFileWriter writer;
    EXPECT_TRUE(writer.Start(path, {kRate, kChannels, 16, false}));
    EXPECT_TRUE(writer.Append(samples.data(), samples.size() * 2));
    EXPECT_TRUE(writer.Finish());
    return path;
  }
  std::string ToneWav(const std::string& name, double seconds, int hz) {
    const std::string path = folder_.Path() + "/" + name;
    EXPECT_TRUE(
        RunTool({"sox", "-q", "-D", "-n", "-r", std::to_string(kRate), "-c", "2", "-b", "16", path,
                 "synth", std::to_string(seconds), "sine", std::to_string(hz), "vol", "0.4"}));
    return path;
  }
  // Items of consecutive pieces of one sweep, `frames` each: heard in order they make it whole.
  std::vector<std::vector<int16_t>> SweepItems(size_t count, uint32_t frames) {
    const std::vector<int16_t> sweep = MakeSignal(frames * count, kChannels, kRate, 0.5);
    std::vector<std::vector<int16_t>> pieces;
    std::vector<std::u16string> urls;
    for (size_t i = 0; i < count; ++i) {
      pieces.push_back(Slice(sweep, static_cast<int64_t>(i) * frames, frames));
      const std::string path = WriteWav("piece" + std::to_string(i) + ".wav", pieces.back());
      urls.push_back(Utf16("file://" + path).c_str());
    }
    owner.SetItems(urls);
    return pieces;
  }
  // Plays the owner's items to their end and returns what the sink heard. With `silences`, a
  // recording with more silent runs than that (a starved machine let a stream run dry, and the
  // server played silence) says nothing about the media system: the items are played again, a
  // few times at most; the last recording is returned either way. So does one with a silent
  // run longer than `longestSilence` frames: a stream that ran dry next to a silence that
  // belongs there makes it longer rather than adding a run.
  std::vector<int16_t> PlayToEnd(std::optional<size_t> silences = std::nullopt,
                                 int64_t longestSilence = std::numeric_limits<int64_t>::max()) {
    constexpr int kAttempts = 3;
    std::vector<int16_t> heard;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
      media->Stop();
      owner.Rewind();
      MonitorRecorder recorder;
      EXPECT_TRUE(recorder.Start(nullSink_.Name(), kRate, kChannels));
      EXPECT_EQ(media->Play(), 0);
      EXPECT_TRUE(owner.WaitForStream(0, 60000));
      heard = recorder.Stop();
      if (!silences) break;
      const std::vector<int64_t> runs = SilentRuns(heard, kChannels, kDropoutFrames);
      const int64_t longest = runs.empty() ? 0 : *std::max_element(runs.begin(), runs.end());
      if (runs.size() <= *silences && longest <= longestSilence) break;
      std::cerr << runs.size() << " silent runs in the recording where " << *silences
                << " belong, the longest " << longest << " frames (attempt " << attempt << " of "
                << kAttempts << ")\n";
    }
    return heard;
  }
  // Where each piece starts in `heard`, each looked for after the one before.
  std::vector<int64_t> FindInOrder(const std::vector<int16_t>& heard,
                                   const std::vector<std::vector<int16_t>>& pieces) {
    std::vector<int64_t> starts;
    int64_t from = 0;
    for (const std::vector<int16_t>& piece : pieces) {
      const std::vector<int16_t> rest = Slice(heard, from, heard.size() / kChannels);
      const Match m = FindSignal(rest, piece, kChannels, 0, 2400, 2 * kRate);
      EXPECT_GT(m.correlation, 0.999) << "piece " << starts.size();
      starts.push_back(from + m.frame);
      from = starts.back() + static_cast<int64_t>(piece.size() / kChannels) - kRate / 10;
    }
    return starts;
  }

  // Declared first: outlives the media system, whose event thread calls it.
  FakeOwner owner;
  TempFolder folder_;
  PrivateNullSink nullSink_{kRate};
  RefPtr<MMediaSystem> media;
};

TEST_F(MediaPlaybackE2eTest, ThreeItemsAreHeardInOrder) {
  const auto pieces = SweepItems(3, kRate / 2);
  // The silences between the items go with any a starved stream left: the pieces follow on.
  const std::vector<int16_t> heard = WithoutSilentRuns(PlayToEnd(), kChannels, kDropoutFrames);
  EXPECT_EQ(owner.Streams(), (std::vector<uint32_t>{1, 2, 3, 0}));
  EXPECT_TRUE(owner.Connecting().empty());  // files need no connection
  const std::vector<int64_t> starts = FindInOrder(heard, pieces);
  ASSERT_EQ(starts.size(), 3u);
  for (size_t i = 1; i < starts.size(); ++i) {
    // Each item only after the whole of the one before it (less the few milliseconds the
    // server may trim from the start of the stream that plays it).
    EXPECT_GE(starts[i], starts[i - 1] + kRate / 2 - kRate / 50) << "item " << i + 1;
  }
}

TEST_F(MediaPlaybackE2eTest, SeamlessLeavesExactlyTheGapBetweenItems) {
  constexpr double kGap = 0.3;
  constexpr int64_t kGapFrames = 14400;
  // Items longer than the device buffer: the endpoint takes the first item's end only after
  // the second is queued behind it.
  constexpr uint32_t kItemFrames = kRate * 5 / 2;
  const auto pieces = SweepItems(2, kItemFrames);
  ASSERT_EQ(media->SetTransition(kPlaybackSeamless, kGap), 0);
  const std::vector<int16_t> heard = PlayToEnd(1, kGapFrames);
  EXPECT_EQ(owner.Streams(), (std::vector<uint32_t>{1, 2, 0}));
  const std::vector<int64_t> starts = FindInOrder(heard, pieces);
  ASSERT_EQ(starts.size(), 2u);
  const int64_t firstEnd = starts[0] + kItemFrames;
  EXPECT_EQ(starts[1] - firstEnd, kGapFrames);
  const std::vector<int16_t> gap = Slice(heard, firstEnd, starts[1] - firstEnd);
  EXPECT_TRUE(std::all_of(gap.begin(), gap.end(), [](int16_t s) { return s == 0; }));
  // Each item is heard sample for sample from where it was found (the server may trim the very
  // start of the stream): a frame lost or added on the way would shift everything after it.
  // The last tenth of a second is left out: the end of the list closes the device once the
  // server's clock says all was played, which a stalled server makes true a little early.
  for (size_t i = 0; i < pieces.size(); ++i) {
    const int64_t from = kRate / 20;
    const int64_t frames = kItemFrames - from - kRate / 10;
    const std::vector<int16_t> got = Slice(heard, starts[i] + from, frames);
    const std::vector<int16_t> want = Slice(pieces[i], from, frames);
    const auto differs = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    EXPECT_TRUE(got == want) << "item " << i + 1 << " differs from frame "
                             << (differs.first - got.begin()) / kChannels + from << " on";
  }
}

TEST_F(MediaPlaybackE2eTest, CrossfadeOverlapsTheItemsForTheTransitionTime) {
  constexpr double kFade = 1.0;
  const std::string a = ToneWav("a.wav", 3.0, 440);
  const std::string b = ToneWav("b.wav", 2.5, 1000);
  ASSERT_EQ(media->SetTransition(kPlaybackCrossfade, kFade), 0);
  UseDeviceBuffer(0.2);
  constexpr int64_t kWindow = kRate / 50;
  const double full = 0.4;
  // Each ramp from its 90 % and 10 % crossings, stretched linearly to its whole length.
  struct Ramp {
    double start = 0;
    double end = 0;
  };
  std::vector<double> levelA;
  std::vector<double> levelB;
  Ramp out;
  Ramp in;
  // The second item is prepared during the warm-up before the fade; a machine loaded so much that
  // this takes longer than the warm-up brings it in late, which says nothing about the fade
  // itself. Such a run is played again, a few times at most; the last one is judged.
  constexpr int kAttempts = 3;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    owner.SetItems({Utf16("file://" + a).c_str(), Utf16("file://" + b).c_str()});
    // The items overlap, so any silence after the first sound is a starved stream's, which
    // would move the rest later: taken out, the ramps stand where the streams put them.
    const std::vector<int16_t> heard = WithoutSilentRuns(PlayToEnd(0), kChannels, kDropoutFrames);
    EXPECT_EQ(owner.Streams(), (std::vector<uint32_t>{1, 2, 0}));
    // Levels of both tones over 20 ms windows.
    const int64_t windows = static_cast<int64_t>(heard.size() / kChannels) / kWindow;
    levelA.clear();
    levelB.clear();
    for (int64_t w = 0; w < windows; ++w) {
      levelA.push_back(ToneLevel(heard, w * kWindow, kWindow, 440));
      levelB.push_back(ToneLevel(heard, w * kWindow, kWindow, 1000));
    }
    // A brief dropout (the server starved for a moment while the machine is loaded, most likely
    // as the second stream starts) would otherwise read as the end of a ramp: each level is the
    // median of the 7 windows around it, which keeps a ramp's shape and drops gaps up to 60 ms.
    levelA = MedianOf7(levelA);
    levelB = MedianOf7(levelB);
    auto rampOf = [&](const std::vector<double>& v, bool rising) {
      // A fade-out runs from its last full window forwards, a fade-in from its first full window
      // backwards, to the first window below 10 %.
      int64_t full90 = -1;
      for (int64_t w = 0; w < windows; ++w) {
        if (v[w] > full * 0.9 && (!rising || full90 < 0)) full90 = w;
      }
      const int64_t step = rising ? -1 : 1;
      int64_t low10 = full90;
      while (low10 > 0 && low10 < windows - 1 && v[low10] >= full * 0.1)
        low10 += step;
      const double a = static_cast<double>(std::min(full90, low10)) * kWindow / kRate;
      const double b = static_cast<double>(std::max(full90, low10)) * kWindow / kRate;
      const double margin = (b - a) / 8;
      return Ramp{a - margin, b + margin};
    };
    out = rampOf(levelA, false);
    in = rampOf(levelB, true);
    if (in.start < out.end) break;
    std::cerr << "the second item came in " << in.start - out.start
              << " s after the first began to fade (attempt " << attempt << " of " << kAttempts
              << ")\n";
  }
  // Both fade over about the transition time, and B comes in while A is still heard. Each ramp
  // is heard late by its own stream's latency (ramps act where the device takes the audio), so
  // their starts may differ by up to that.
  EXPECT_NEAR(out.end - out.start, kFade, 0.35 * kFade);
  EXPECT_NEAR(in.end - in.start, kFade, 0.35 * kFade);
  EXPECT_LT(in.start, out.end);
  EXPECT_LT(std::abs(in.start - out.start), 1.0);
  // Ramps, not steps: halfway through its fade each tone is at an intermediate level.
  const auto at = [&](const std::vector<double>& v, double t) {
    return v[static_cast<size_t>(t * kRate / kWindow)] / full;
  };
  EXPECT_NEAR(at(levelA, (out.start + out.end) / 2), 0.5, 0.25);
  EXPECT_NEAR(at(levelB, (in.start + in.end) / 2), 0.5, 0.25);
  // Before the fade A is whole, after it B is.
  EXPECT_NEAR(at(levelA, out.start - 0.1), 1.0, 0.1);
  EXPECT_NEAR(at(levelB, in.end + 0.1), 1.0, 0.1);
}

// The ending item of a crossfade with the endpoint's own device buffer, longer than what is left
// of the item once its last packet is written: its fade goes on while that end plays out, down to
// silence by its end, whether it was played there or sought near it.
struct FadeOutCase {
  const char* name;
  double firstSeconds;
  double seekFromEnd;  // 0: played from its start
};

class MediaCrossfadeEndE2eTest : public MediaPlaybackE2eTest,
                                 public ::testing::WithParamInterface<FadeOutCase> {};

TEST_P(MediaCrossfadeEndE2eTest, TheEndingItemFadesToSilenceByItsEnd) {
  constexpr double kFade = 2.6;
  constexpr int64_t kWindow = kRate / 50;
  constexpr double kFull = 0.4;
  const FadeOutCase& c = GetParam();
  const std::string a = ToneWav("a.wav", c.firstSeconds, 440);
  const std::string b = ToneWav("b.wav", 4.0, 1000);
  ASSERT_EQ(media->SetTransition(kPlaybackCrossfade, kFade), 0);
  owner.SetItems({Utf16("file://" + a).c_str(), Utf16("file://" + b).c_str()});
  MonitorRecorder recorder;
  ASSERT_TRUE(recorder.Start(nullSink_.Name(), kRate, kChannels));
  ASSERT_EQ(media->Play(), 0);
  if (c.seekFromEnd > 0) {
    ASSERT_TRUE(owner.WaitForStream(1, 30000));
    ASSERT_EQ(media->SeekStream(-c.seekFromEnd, 0), 0);
  }
  ASSERT_TRUE(owner.WaitForStream(0, 60000));
  // Less any silence a starved stream left: the items overlap, so none belongs there.
  const std::vector<int16_t> heard = WithoutSilentRuns(recorder.Stop(), kChannels, kDropoutFrames);
  EXPECT_EQ(owner.Streams(), (std::vector<uint32_t>{1, 2, 0}));
  const int64_t windows = static_cast<int64_t>(heard.size() / kChannels) / kWindow;
  std::vector<double> levelA;
  std::vector<double> levelB;
  for (int64_t w = 0; w < windows; ++w) {
    levelA.push_back(ToneLevel(heard, w * kWindow, kWindow, 440) / kFull);
    levelB.push_back(ToneLevel(heard, w * kWindow, kWindow, 1000) / kFull);
  }
  // The first item's end: the last window it is heard in, above what the second tone leaks into
  // the first one's measure (a few hundredths in windows this short).
  int64_t end = -1;
  for (int64_t w = 0; w < windows; ++w) {
    if (levelA[w] > 0.06) end = w;
  }
  const int64_t perSecond = kRate / kWindow;
  ASSERT_GT(end, perSecond) << "the first item is not heard for a second";
  // Its mean level from `from` to `to` seconds before its end.
  auto before = [&](const std::vector<double>& v, double from, double to) {
    const int64_t first = std::max<int64_t>(end - static_cast<int64_t>(from * perSecond), 0);
    const int64_t last = end - static_cast<int64_t>(to * perSecond);
    double sum = 0;
    for (int64_t w = first; w < last; ++w)
      sum += v[w];
    return last > first ? sum / static_cast<double>(last - first) : 0.0;
  };
  // The second item comes in while the first is still heard: a crossfade, not a switch.
  EXPECT_GT(before(levelB, 0.6, 0.4), 0.1);
  // The first still falls in its last second (no level held while its end plays out), and is
  // nearly silent in its last tenth of a second. Each fade is heard later than it is stepped by
  // the time the device hands its sound on ahead of what is heard (a quarter of a second at
  // most), so the last tenth is not quite silent.
  const double lastTenth = before(levelA, 0.12, 0.02);
  EXPECT_LT(lastTenth, 0.2);
  EXPECT_GT(before(levelA, 0.9, 0.8), 2.5 * lastTenth);
}

INSTANTIATE_TEST_SUITE_P(Ends, MediaCrossfadeEndE2eTest,
                         ::testing::Values(FadeOutCase{"PlayedToItsEnd", 4.0, 0.0},
                                           FadeOutCase{"SoughtNearItsEnd", 20.0, 3.0}),
                         [](const auto& info) { return info.param.name; });

// Songs at the rates music comes in, played one after the other into the 48 kHz sink: each is
// heard at its own pitch (an MP3 and a mono WAVE file at 44.1 and 22.05 kHz).
TEST_F(MediaPlaybackE2eTest, SongsAtOtherRatesAreHeardAtTheirPitch) {
  const double hz[] = {1000, 1500};
  const std::string cd = folder_.Path() + "/cd.wav";
  const std::string mp3 = folder_.Path() + "/cd.mp3";
  const std::string speech = folder_.Path() + "/speech.wav";
  ASSERT_TRUE(RunTool({"sox", "-q", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", cd, "synth",
                       "2", "sine", "1000", "vol", "0.5"}));
  ASSERT_TRUE(RunTool({"lame", "--quiet", "-b", "192", cd, mp3}));
  ASSERT_TRUE(RunTool({"sox", "-q", "-D", "-n", "-r", "22050", "-c", "1", "-b", "16", speech,
                       "synth", "2", "sine", "1500", "vol", "0.5"}));
  owner.SetItems({Utf16("file://" + mp3).c_str(), Utf16("file://" + speech).c_str()});
  // Silence between the songs, so that no window holds both tones.
  ASSERT_EQ(media->SetTransition(kPlaybackSeamless, 0.3), 0);
  const std::vector<int16_t> heard = PlayToEnd();
  EXPECT_EQ(owner.Streams(), (std::vector<uint32_t>{1, 2, 0}));
  std::vector<double> left;
  for (size_t i = 0; i < heard.size(); i += kChannels)
    left.push_back(heard[i] / 32768.0);
  // 100 ms windows: a window where one song's tone is strong gives that song a pitch; the
  // songs' windows do not interleave.
  constexpr int64_t kWindow = kRate / 10;
  // A song's pitch is the median of its windows', so that a window torn by a dropout on a
  // loaded machine does not decide it.
  std::vector<std::vector<double>> pitches(std::size(hz));
  int64_t lastOfFirst = -1;
  int64_t firstOfSecond = -1;
  for (int64_t at = 0; at + kWindow <= static_cast<int64_t>(left.size()); at += kWindow) {
    const std::vector<double> window(left.begin() + at, left.begin() + at + kWindow);
    for (size_t song = 0; song < std::size(hz); ++song) {
      const double level =
          Goertzel(window.data(), WholeCycleCount(hz[song], kRate, window.size()), hz[song], kRate)
              .amplitude;
      if (level <= 0.4) continue;
      pitches[song].push_back(ZeroCrossingFrequency(window, kRate));
      if (song == 0) lastOfFirst = at;
      if (song == 1 && firstOfSecond < 0) firstOfSecond = at;
    }
  }
  EXPECT_LT(lastOfFirst, firstOfSecond) << "the songs out of order";
  for (size_t i = 0; i < std::size(hz); ++i) {
    ASSERT_GE(pitches[i].size(), 5u) << "song " << i + 1 << " not heard at its pitch";
    std::vector<double> sorted = pitches[i];
    std::sort(sorted.begin(), sorted.end());
    EXPECT_NEAR(sorted[sorted.size() / 2], hz[i], hz[i] * 0.005) << "song " << i + 1;
  }
}

TEST_F(MediaPlaybackE2eTest, SeekLandsOnTheAskedPosition) {
  const std::vector<int16_t> signal = MakeSignal(4 * kRate, kChannels, kRate, 0.5);
  const std::string path = WriteWav("long.wav", signal);
  owner.SetItems({Utf16("file://" + path).c_str()});
  MonitorRecorder recorder;
  ASSERT_TRUE(recorder.Start(nullSink_.Name(), kRate, kChannels));
  ASSERT_EQ(media->Play(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  // Counted back from the end: 4 s - 1.5 s.
  ASSERT_EQ(media->SeekStream(-1.5, 0), 0);
  MediaPlayInfo info;
  ASSERT_EQ(media->GetPlayInfo(&info), 0);
  EXPECT_NEAR(info.streamTime, 2.5, 0.3);
  ASSERT_TRUE(owner.WaitForStream(0, 30000));
  // Less any silence a starved stream left, which would move the rest later.
  const std::vector<int16_t> heard = WithoutSilentRuns(recorder.Stop(), kChannels, kDropoutFrames);
  const std::vector<int16_t> tail = Slice(signal, 2 * kRate + kRate / 2, 2 * kRate);
  // The server may drop a few milliseconds where a flushed stream starts again, more while the
  // stream plays on than after a pause.
  const int64_t settle = kRate / 10;
  const Match m = FindSignal(heard, tail, kChannels, 0, settle, 3 * kRate);
  EXPECT_GT(m.correlation, 0.999);
  ASSERT_GT(m.frame + settle, 0);
  EXPECT_NEAR(EnergyRatioDb(heard, m.frame + settle, tail, settle, kChannels), 0.0, 0.1);
  // What came before the seek point and was skipped is not heard.
  const std::vector<int16_t> skipped = Slice(signal, 2 * kRate, kRate / 4);
  EXPECT_LT(FindSignal(heard, skipped, kChannels, 0, 0, 3 * kRate).correlation, 0.9);
}

// A switch to another item while one plays (the player's Next) with the normal method: the old
// item is heard up to the switch and the new one right after it, with no more silence between
// them than a seek leaves. Before, the new item came only after a second and a half of silence.
struct SwitchCase {
  const char* name;
  uint32_t firstRate;  // the first item's rate; an MP3 when not the sink's
};

class MediaSwitchE2eTest : public MediaPlaybackE2eTest,
                           public ::testing::WithParamInterface<SwitchCase> {
 protected:
  // The 10 ms windows of `heard` where the tone `hz` is loud.
  static std::vector<bool> LoudWindows(const std::vector<int16_t>& heard, double hz) {
    std::vector<bool> loud;
    const int64_t frames = static_cast<int64_t>(heard.size() / kChannels);
    for (int64_t at = 0; at + kWindow <= frames; at += kWindow)
      loud.push_back(ToneLevel(heard, at, kWindow, hz) > 0.2);
    return loud;
  }
  static constexpr int64_t kWindow = kRate / 100;
};

TEST_P(MediaSwitchE2eTest, TheNextItemIsHeardRightAfterTheSwitch) {
  constexpr double kFirstHz = 440;
  constexpr double kSecondHz = 1000;
  const SwitchCase& c = GetParam();
  std::string first = ToneWav("first.wav", 30.0, static_cast<int>(kFirstHz));
  if (c.firstRate != kRate) {
    const std::string resampled = folder_.Path() + "/first_" + std::to_string(c.firstRate) + ".wav";
    ASSERT_TRUE(RunTool({"sox", "-q", first, "-r", std::to_string(c.firstRate), resampled}));
    first = folder_.Path() + "/first.mp3";
    ASSERT_TRUE(RunTool({"lame", "--quiet", "-b", "192", resampled, first}));
  }
  const std::string second = ToneWav("second.wav", 3.0, static_cast<int>(kSecondHz));
  owner.SetItems({Utf16("file://" + first).c_str(), Utf16("file://" + second).c_str()});
  // Recorded without holding the sink to a latency of the recording's own: a sink left to the
  // latency its streams ask for is what keeps a switch that leaves it without a stream silent.
  MonitorRecorder recorder;
  ASSERT_TRUE(recorder.Start(nullSink_.Name(), kRate, kChannels, false));
  ASSERT_EQ(media->Play(), 0);
  // The first item heard for a while before the switch.
  auto heardFor = [&](double hz, int64_t windows) {
    const std::vector<bool> loud = LoudWindows(recorder.Peek(), hz);
    return std::count(loud.begin(), loud.end(), true) >= windows;
  };
  ASSERT_TRUE(WaitUntil(
      60000, [&] { return heardFor(kFirstHz, 50); }, 100));
  ASSERT_EQ(media->SwitchToNewChain(2), 0);
  ASSERT_TRUE(WaitUntil(
      60000, [&] { return heardFor(kSecondHz, 50); }, 100));
  const std::vector<int16_t> heard = recorder.Stop();
  EXPECT_EQ(owner.Streams(), (std::vector<uint32_t>{1, 2}));
  const std::vector<bool> a = LoudWindows(heard, kFirstHz);
  const std::vector<bool> b = LoudWindows(heard, kSecondHz);
  const auto firstB = std::find(b.begin(), b.end(), true) - b.begin();
  int64_t lastA = -1;
  for (int64_t w = 0; w < firstB; ++w) {
    if (a[w]) lastA = w;
  }
  ASSERT_GE(lastA, 0) << "the first item was not heard before the second";
  const double silence = static_cast<double>(firstB - lastA - 1) * kWindow / kRate;
  std::cerr << "silence between the items: " << silence << " s\n";
  // A seek leaves about a tenth of a second on an idle machine, and a switch about as much;
  // the bound leaves room for a loaded one and still tells the second and a half from before.
  EXPECT_LT(silence, 0.6);
}

INSTANTIATE_TEST_SUITE_P(Items, MediaSwitchE2eTest,
                         ::testing::Values(SwitchCase{"WaveToWave", kRate},
                                           SwitchCase{"Mp3AtAnotherRateToWave", 44100}),
                         [](const auto& info) { return info.param.name; });

// The server sends a little, then a byte now and then: the prebuffer never fills, and the
// trickle keeps the reader from ending the wait on a stall of its own, so only the Stop (or the
// prebuffer's 30 s limit, far beyond the bound here) can end it.
TEST_F(MediaPlaybackE2eTest, StopDuringAStalledStreamPrebufferReturnsPromptly) {
  Register(kCategoryStreamReaders, [](const Guid& iid, void** out) {
    return MakeUrlReader(iid, out, NetworkTimeouts(), false, 0.9);
  });
  const std::vector<int16_t> signal = MakeSignal(10 * kRate, kChannels, kRate, 0.5);
  const std::vector<uint8_t> bytes = ReadFile(WriteWav("stream.wav", signal));
  const std::string wav(bytes.begin(), bytes.end());
  HttpTestServer server([&](const std::string&, const std::string&) {
    HttpAnswer answer;
    answer.body = wav;
    answer.ranges = false;
    answer.stallAfter = 48 * 1024;
    answer.trickleMs = 200;
    return answer;
  });
  owner.SetItems({Utf16(server.Url("/stream.wav")).c_str()});
  auto play = std::async(std::launch::async, [&] { return media->Play(); });
  // Well into the wait for a buffer that never fills.
  const auto until = SteadyClock::now() + std::chrono::seconds(10);
  while (server.RequestCount() == 0 && SteadyClock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(server.RequestCount(), 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_EQ(play.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  // Prompt is well under a second on an idle machine; the bound leaves room for a loaded one
  // and still tells a Stop that ended the wait from the 30 s limit.
  constexpr auto kPrompt = std::chrono::seconds(10);
  const auto start = SteadyClock::now();
  EXPECT_EQ(media->Stop(), 0);
  ASSERT_EQ(play.wait_for(kPrompt), std::future_status::ready);
  EXPECT_LT(SteadyClock::now() - start, kPrompt);
  EXPECT_LT(play.get(), 0);
  EXPECT_EQ(media->GetState(), kMediaStopped);
}

// A radio stream whose server sends a little and then nothing: what arrived is heard, then the
// owner is told the stream stalled, and the next item does not start as if the song had ended.
TEST_F(MediaPlaybackE2eTest, AStreamThatStallsIsHeardThenToldAsStalled) {
  constexpr uint32_t kReadMs = 1500;
  Register(kCategoryStreamReaders, [](const Guid& iid, void** out) {
    NetworkTimeouts timeouts;
    timeouts.readMs = kReadMs;
    return MakeUrlReader(iid, out, timeouts, false);
  });
  // 128 kbit/s: the 40 KB that arrive hold 2.56 s.
  const std::string mp3 = folder_.Path() + "/radio.mp3";
  ASSERT_TRUE(RunTool({"lame", "--quiet", "-b", "128", ToneWav("radio.wav", 6.0, 1000), mp3}));
  const std::vector<uint8_t> bytes = ReadFile(mp3);
  const std::string body(bytes.begin(), bytes.end());
  constexpr size_t kArrives = 40 * 1024;
  HttpTestServer server([&](const std::string&, const std::string&) {
    HttpAnswer answer;
    answer.body = body;
    answer.ranges = false;
    answer.stallAfter = kArrives;
    return answer;
  });
  UseDeviceBuffer(0.2);
  const std::string next = ToneWav("next.wav", 1.0, 500);
  owner.SetItems({Utf16(server.Url("/radio.mp3")).c_str(), Utf16("file://" + next).c_str()});
  MonitorRecorder recorder;
  ASSERT_TRUE(recorder.Start(nullSink_.Name(), kRate, kChannels));
  ASSERT_EQ(media->Play(), 0);
  const bool told = owner.WaitForError(30000);
  const std::vector<int16_t> heard = recorder.Stop();
  ASSERT_TRUE(told) << "the stall was never told";
  const std::vector<std::string> errors = owner.Errors();
  EXPECT_NE(errors.front().find("the stream stalled"), std::string::npos) << errors.front();
  EXPECT_EQ(owner.Streams(), (std::vector<uint32_t>{1})) << "went on as if the song had ended";
  EXPECT_EQ(media->GetState(), kMediaStopped);
  // The tone is loud enough that nearly every frame of it clears the bar. The reader's time runs
  // out before the 2.56 s that arrived are heard, and the failure stops the device with up to a
  // device buffer (0.2 s here) still unheard: the rest is heard.
  size_t loud = 0;
  for (size_t i = 0; i < heard.size(); i += kChannels)
    loud += std::abs(heard[i]) > 1000 ? 1 : 0;
  const double seconds = static_cast<double>(loud) / kRate;
  std::cerr << "heard " << seconds << " s of the 2.56 s that arrived\n";
  EXPECT_GT(seconds, 1.8);
  EXPECT_LT(seconds, 2.56 / 0.9);
}

// A stream whose server takes the connection and never answers: the owner hears that the
// connection is being made, and then the failure with its cause once the reader's time runs out.
TEST_F(MediaPlaybackE2eTest, AStreamThatNeverAnswersIsToldAsConnectingThenAsTimedOut) {
  constexpr uint32_t kResponseMs = 1500;
  Register(kCategoryStreamReaders, [](const Guid& iid, void** out) {
    NetworkTimeouts timeouts;
    timeouts.responseMs = kResponseMs;
    return MakeUrlReader(iid, out, timeouts, true);
  });
  HttpTestServer server([](const std::string&, const std::string&) {
    HttpAnswer answer;
    answer.stall = true;
    return answer;
  });
  const std::string url = server.Url("/live");
  owner.SetItems({Utf16(url).c_str()});
  const auto start = SteadyClock::now();
  EXPECT_EQ(media->Play(), kErrTimedOut);
  EXPECT_GE(SteadyClock::now() - start, std::chrono::milliseconds(kResponseMs));
  EXPECT_EQ(owner.Connecting(), (std::vector<std::string>{url}));
  EXPECT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(media->GetState(), kMediaStopped);
}

// A Stop while a stream's server has not answered yet ends the switch at once: the Play that
// builds the chain returns, cancelled, long before the connection's time limit, and the media
// system stands stopped.
TEST_F(MediaPlaybackE2eTest, AStopWhileAStreamConnectsEndsTheSwitchAtOnce) {
  Register(kCategoryStreamReaders, [](const Guid& iid, void** out) {
    NetworkTimeouts timeouts;
    timeouts.responseMs = 60000;
    timeouts.openMs = 60000;
    return MakeUrlReader(iid, out, timeouts, true);
  });
  HttpTestServer server([](const std::string&, const std::string&) {
    HttpAnswer answer;
    answer.stall = true;
    return answer;
  });
  const std::string url = server.Url("/live");
  owner.SetItems({Utf16(url).c_str()});
  auto play = std::async(std::launch::async, [&] { return media->Play(); });
  const auto until = SteadyClock::now() + std::chrono::seconds(20);
  while (server.RequestCount() == 0 && SteadyClock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(server.RequestCount(), 1u);
  ASSERT_EQ(play.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  constexpr auto kPrompt = std::chrono::seconds(15);
  const auto start = SteadyClock::now();
  EXPECT_EQ(media->Stop(), 0);
  ASSERT_EQ(play.wait_for(kPrompt), std::future_status::ready);
  EXPECT_LT(SteadyClock::now() - start, kPrompt);
  EXPECT_LT(play.get(), 0);
  EXPECT_EQ(owner.Connecting(), (std::vector<std::string>{url}));
  EXPECT_EQ(media->GetState(), kMediaStopped);
}

}  // namespace
}  // namespace vk2::test
