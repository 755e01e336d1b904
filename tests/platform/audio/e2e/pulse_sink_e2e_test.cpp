// The PulseAudio back end against a real server: a known signal played into the null sink is
// found in the sink's monitor, whole and at the same level; the played position, pause and
// flush agree with the server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/audio/sink/pulse_sink.h"
#include "platform/registry/registry_file.h"
#include "tests/support/audio_compare.h"
#include "tests/support/monitor_recorder.h"
#include "tests/support/private_null_sink.h"
#include "tests/support/thread_switches.h"

namespace vk2 {
namespace {

constexpr PcmFormat kSinkFormat{48000, 2, 16, false};

class PulseSinkE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PulseServerAnswers(2000)) GTEST_SKIP() << "no PulseAudio server";
    ASSERT_TRUE(nullSink_.Loaded()) << nullSink_.Error();
  }

  // The second of stereo `signal` found in `heard`, whole and at its level. The monitor may miss
  // a few milliseconds at the very start (the server rewinds to start the stream at once); from
  // there on the sound must be all there.
  static void ExpectHeardWhole(const std::vector<int16_t>& heard,
                               const std::vector<int16_t>& signal) {
    for (uint32_t channel : {0u, 1u}) {
      const test::Match m = test::FindSignal(heard, signal, 2, channel, 4800, 4800);
      EXPECT_GT(m.correlation, 0.999) << "channel " << channel;
      ASSERT_GE(m.frame + 4800, 0);
      ASSERT_LE(static_cast<size_t>(m.frame + 48000) * 2, heard.size());
      EXPECT_NEAR(test::EnergyRatioDb(heard, m.frame + 4800, signal, 4800, 2), 0.0, 0.1);
    }
  }

  // Writes all of `bytes`, waiting for room as a device thread would.
  static void Play(PcmSink& sink, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (done < bytes.size() && std::chrono::steady_clock::now() < deadline) {
      sink.WaitWritable(100);
      const int64_t n = sink.Write(bytes.data() + done, bytes.size() - done);
      ASSERT_GE(n, 0) << sink.LastError();
      done += static_cast<size_t>(n);
    }
    ASSERT_EQ(done, bytes.size());
  }

  // Writes a second of signal and waits until some of it has played.
  static void PlaySome(PulseSink& sink) {
    const std::vector<uint8_t> bytes = test::FromS16(test::MakeSignal(48000, 2, 48000, 0.3));
    ASSERT_GT(sink.Write(bytes.data(), bytes.size()), 0);
    WaitPlayed(sink, 2400);
  }
  static void WaitPlayed(PulseSink& sink, uint64_t frames) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sink.FramesPlayed() < frames && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  test::PrivateNullSink nullSink_;
};

TEST_F(PulseSinkE2eTest, ListsTheServersSinksWithDescriptions) {
  PulseSink sink;
  std::vector<SinkDevice> devices;
  ASSERT_TRUE(sink.Enumerate(devices)) << sink.LastError();
  ASSERT_GE(devices.size(), 2u);
  EXPECT_EQ(devices[0].id, kDefaultSinkDevice);
  for (const SinkDevice& d : devices)
    EXPECT_FALSE(d.description.empty()) << d.id;
}

TEST_F(PulseSinkE2eTest, ASignalReachesTheSinkWholeAndAtItsLevel) {
  if (!test::HaveTool("parec")) GTEST_SKIP() << "parec not installed";
  PulseSink sink;
  // A second of buffer: a busy machine that keeps the writer from its turn for a moment must not
  // put a gap into what is judged whole.
  ASSERT_TRUE(sink.Open("", kSinkFormat, 1000)) << sink.LastError();
  test::MonitorRecorder recorder;
  ASSERT_TRUE(recorder.Start(sink.ConnectedSinkName(), kSinkFormat.sampleRate, 2));

  const std::vector<int16_t> signal = test::MakeSignal(48000, 2, 48000, 0.5);
  Play(sink, test::FromS16(signal));
  ASSERT_TRUE(sink.Drain(5000)) << sink.LastError();
  EXPECT_EQ(sink.FramesWritten(), 48000u);
  EXPECT_EQ(sink.FramesPlayed(), 48000u);

  ExpectHeardWhole(recorder.Stop(), signal);
}

// A sink fed only from its own requests: the listener runs on the connection's thread, writes
// there (the sink's lock is that thread's already), and the signal arrives whole.
TEST_F(PulseSinkE2eTest, ASinkFedOnItsOwnRequestsPlaysASignalWhole) {
  if (!test::HaveTool("parec")) GTEST_SKIP() << "parec not installed";
  PulseSink sink;
  ASSERT_TRUE(sink.Open("", kSinkFormat, 200)) << sink.LastError();
  test::MonitorRecorder recorder;
  ASSERT_TRUE(recorder.Start(sink.ConnectedSinkName(), kSinkFormat.sampleRate, 2));

  const std::vector<int16_t> signal = test::MakeSignal(48000, 2, 48000, 0.5);
  const std::vector<uint8_t> bytes = test::FromS16(signal);
  std::atomic<size_t> done{0};
  std::atomic<int> calls{0};
  std::atomic<bool> otherThread{true};
  std::atomic<bool> failed{false};
  const std::thread::id self = std::this_thread::get_id();
  // Started from here with a first piece; the server asks for the rest as it plays.
  const int64_t first = sink.Write(bytes.data(), std::min<size_t>(bytes.size(), 9600));
  ASSERT_GT(first, 0) << sink.LastError();
  done = static_cast<size_t>(first);
  ASSERT_TRUE(sink.SetRoomListener([&] {
    ++calls;
    if (std::this_thread::get_id() == self) otherThread = false;
    const size_t at = done.load();
    if (at >= bytes.size() || sink.WritableBytes() == 0) return;
    const int64_t n = sink.Write(bytes.data() + at, bytes.size() - at);
    if (n < 0) failed = true;
    if (n > 0) done = at + static_cast<size_t>(n);
  }));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (done.load() < bytes.size() && !failed && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(done.load(), bytes.size()) << "the server stopped asking";
  EXPECT_FALSE(failed);
  EXPECT_TRUE(otherThread) << "the listener ran on the caller's thread";
  ASSERT_TRUE(sink.SetRoomListener(nullptr));
  const int callsAtRemoval = calls.load();
  ASSERT_TRUE(sink.Drain(5000)) << sink.LastError();
  EXPECT_EQ(calls.load(), callsAtRemoval) << "a removed listener was called";
  EXPECT_EQ(sink.FramesPlayed(), 48000u);

  ExpectHeardWhole(recorder.Stop(), signal);
}

TEST_F(PulseSinkE2eTest, PauseHoldsThePlayedPositionAndFlushDropsTheRest) {
  PulseSink sink;
  ASSERT_TRUE(sink.Open("", kSinkFormat, 2000)) << sink.LastError();
  // Let some of it play, then hold.
  ASSERT_NO_FATAL_FAILURE(PlaySome(sink));
  ASSERT_TRUE(sink.Pause(true)) << sink.LastError();
  EXPECT_TRUE(sink.IsPaused());
  const uint64_t held = sink.FramesPlayed();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(sink.FramesPlayed(), held);
  EXPECT_FALSE(sink.Drain(100));  // a paused stream does not drain
  ASSERT_TRUE(sink.Pause(false));

  ASSERT_TRUE(sink.Flush()) << sink.LastError();
  EXPECT_LE(sink.FramesWritten(), held + 48000 / 2);
  EXPECT_LT(sink.FramesWritten(), 48000u);
  ASSERT_TRUE(sink.Drain(3000));
  EXPECT_EQ(sink.FramesPlayed(), sink.FramesWritten());
}

// A paused stream asks the server for nothing while its time stands: the connection's thread
// sleeps (counted by the system) until the stream plays again, and the stream then counts on
// from the position it held.
TEST_F(PulseSinkE2eTest, APausedStreamLeavesItsConnectionAsleep) {
  PulseSink sink;
  ASSERT_TRUE(sink.Open("", kSinkFormat, 2000)) << sink.LastError();
  ASSERT_NO_FATAL_FAILURE(PlaySome(sink));
  ASSERT_TRUE(sink.Pause(true)) << sink.LastError();
  const uint64_t held = sink.FramesPlayed();
  // The pause's own timing question is answered meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::optional<uint64_t> before = test::ThreadSwitches("threaded-ml");
  ASSERT_TRUE(before) << "no connection thread";
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const std::optional<uint64_t> after = test::ThreadSwitches("threaded-ml");
  ASSERT_TRUE(after);
  // A late answer to that question at most.
  EXPECT_LE(*after - *before, 2u) << "the connection wakes while the stream is paused";
  EXPECT_EQ(sink.FramesPlayed(), held);

  ASSERT_TRUE(sink.Pause(false)) << sink.LastError();
  WaitPlayed(sink, held + 4800);
  EXPECT_GE(sink.FramesPlayed(), held + 4800);
  EXPECT_LE(sink.FramesPlayed(), sink.FramesWritten());
}

// A stream left running with nothing written (cued to start on its first write) counts from
// that write: libpulse's time runs on over the empty stream, and a position taken from it alone
// called the sound heard as soon as it was written, so that a device stopped at its end cut off
// what the server still held.
TEST_F(PulseSinkE2eTest, AStreamLeftRunningEmptyCountsFromItsFirstWrite) {
  using std::chrono::steady_clock;
  PulseSink sink;
  ASSERT_TRUE(sink.Open("", kFormat, 250)) << sink.LastError();
  // Cued for a while, asked where it stands now and then, as a device thread does.
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(sink.FramesPlayed(), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const std::vector<uint8_t> bytes = test::FromS16(test::MakeSignal(48000, 2, 48000, 0.3));
  const auto start = steady_clock::now();
  size_t done = 0;
  while (done < bytes.size() && steady_clock::now() < start + std::chrono::seconds(30)) {
    const int64_t n = sink.Write(bytes.data() + done, bytes.size() - done);
    ASSERT_GE(n, 0) << sink.LastError();
    done += static_cast<size_t>(n);
    // No more heard than the time since the first write holds, give or take a late report. A
    // busy machine only lengthens the time measured here.
    const uint64_t played = sink.FramesPlayed();
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - start).count();
    ASSERT_LE(played, static_cast<uint64_t>(elapsed + 100) * kFormat.sampleRate / 1000)
        << "heard " << played << " of " << sink.FramesWritten() << " frames written in " << elapsed
        << " ms";
    sink.WaitWritable(20);
  }
  ASSERT_EQ(done, bytes.size());
  ASSERT_TRUE(sink.Drain(5000)) << sink.LastError();
  EXPECT_EQ(sink.FramesPlayed(), 48000u);
}

TEST_F(PulseSinkE2eTest, AnUnknownSinkFailsWithAReason) {
  PulseSink sink;
  EXPECT_FALSE(sink.Open("vk2_no_such_sink", kSinkFormat, 100));
  EXPECT_FALSE(sink.IsOpen());
  EXPECT_FALSE(sink.LastError().empty());
  // The sink is missing; the format was never in question.
  EXPECT_FALSE(sink.RefusedFormat());
  EXPECT_EQ(sink.Write("abcd", 4), -1);
}

TEST_F(PulseSinkE2eTest, FormatsTheServerCannotCarryAreRefusedAsFormats) {
  // 20-bit samples no sink takes; 768 kHz is ours to describe but above the server's limit.
  const PcmFormat formats[] = {{48000, 2, 20, false}, {768000, 2, 16, false}};
  for (const PcmFormat& f : formats) {
    PulseSink sink;
    EXPECT_FALSE(sink.Open("", f, 50)) << DescribePcmFormat(f);
    EXPECT_TRUE(sink.RefusedFormat()) << DescribePcmFormat(f);
  }
}

TEST_F(PulseSinkE2eTest, EveryFormatOpens) {
  const PcmFormat formats[] = {{8000, 1, 8, false},   {44100, 2, 16, false}, {96000, 2, 24, false},
                               {48000, 6, 16, false}, {48000, 2, 32, false}, {48000, 8, 32, true}};
  for (const PcmFormat& f : formats) {
    PulseSink sink;
    EXPECT_TRUE(sink.Open("", f, 50)) << DescribePcmFormat(f) << ": " << sink.LastError();
  }
}

TEST(SinkChoiceTest, TheEnvironmentPicksTheBackEnd) {
  setenv("VK2_AUDIO_BACKEND", "capture", 1);
  EXPECT_EQ(ChooseSinkBackend(SinkBackend::kPulse), SinkBackend::kCapture);
  EXPECT_STREQ(CreatePcmSink()->BackendName(), "capture");
  setenv("VK2_AUDIO_BACKEND", "alsa", 1);
  EXPECT_STREQ(CreatePcmSink()->BackendName(), "alsa");
  setenv("VK2_AUDIO_BACKEND", "bogus", 1);
  EXPECT_EQ(ChooseSinkBackend(SinkBackend::kCapture), SinkBackend::kCapture);
  unsetenv("VK2_AUDIO_BACKEND");
  EXPECT_EQ(ChooseSinkBackend(SinkBackend::kAlsa), SinkBackend::kAlsa);
  // Left to itself it takes PulseAudio when a server answers.
  EXPECT_EQ(ChooseSinkBackend(), PulseServerAnswers() ? SinkBackend::kPulse : SinkBackend::kAlsa);
  SinkBackend b;
  EXPECT_TRUE(ParseSinkBackend("pipewire", b));
  EXPECT_EQ(b, SinkBackend::kPulse);
  EXPECT_FALSE(ParseSinkBackend("oss", b));
}

TEST(SinkChoiceTest, TheStoredSettingPicksTheBackEndUnlessTheEnvironmentDoes) {
  char folder[] = "/tmp/vk2-sink-choice-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string registryPath = std::string(folder) + "/registry.xml";
  setenv("VK2_REGISTRY", registryPath.c_str(), 1);
  unsetenv("VK2_AUDIO_BACKEND");
  using registry::RegWriteString;
  using registry::RootKey;
  EXPECT_EQ(ConfiguredSinkBackend(), SinkBackend::kAuto);  // nothing stored
  const struct {
    const char* stored;
    SinkBackend expected;
  } cases[] = {{"alsa", SinkBackend::kAlsa},
               {"capture", SinkBackend::kCapture},
               {"pipewire", SinkBackend::kPulse},
               {"oss", SinkBackend::kAuto}};
  for (const auto& c : cases) {
    ASSERT_TRUE(
        RegWriteString(RootKey::kCurrentUser, "Software\\Velkora2\\Sound", "backend", c.stored));
    EXPECT_EQ(ConfiguredSinkBackend(), c.expected) << c.stored;
  }
  ASSERT_TRUE(
      RegWriteString(RootKey::kCurrentUser, "Software\\Velkora2\\Sound", "backend", "capture"));
  EXPECT_STREQ(DefaultPcmSinkFactory()()->BackendName(), "capture");
  setenv("VK2_AUDIO_BACKEND", "alsa", 1);
  EXPECT_STREQ(DefaultPcmSinkFactory()()->BackendName(), "alsa");
  unsetenv("VK2_AUDIO_BACKEND");
  unsetenv("VK2_REGISTRY");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vk2
