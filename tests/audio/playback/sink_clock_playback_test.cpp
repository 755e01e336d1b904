// A device that plays by a clock of its own (a capture sped up, or moved by the test): the
// endpoint's waits for room count on that clock, so the DirectSound device's looping buffer is
// refilled in time and never plays again what it held from before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/audio/sink/wav_file_writer.h"
#include "platform/fake_clock.h"
#include "tests/audio/playback/device_chain_env.h"
#include "tests/support/audio_compare.h"
#include "tests/support/temp_folder.h"

namespace vk2::test {
namespace {

constexpr uint32_t kSinkRate = 44100;
constexpr uint32_t kSinkChannels = 2;

class SinkClockPlayback : public DeviceChainEnv {
 protected:
  void SetUp() override {
    SetUpChain();
    signal_ = MakeSignal(4 * kSinkRate, kSinkChannels, kSinkRate, 0.5);
    wav_ = folder_.File("signal.wav");
    WavFileWriter writer;
    ASSERT_TRUE(writer.Start(wav_, {kSinkRate, kSinkChannels, 16, false}));
    ASSERT_TRUE(writer.Append(signal_.data(), signal_.size() * 2));
    ASSERT_TRUE(writer.Finish());
  }

  TempFolder folder_;
  std::string wav_;
  std::vector<int16_t> signal_;
};

// The sink's time moves only when the test moves it, 20 ms at a time, and only once the
// endpoint sleeps again: an endpoint that slept by the real clock would never be found asleep
// on the sink's, and would let the buffer play on into what it held a lap before.
TEST_F(SinkClockPlayback, TheEndpointWaitsByTheClockTheDevicePlaysBy) {
  auto clock = std::make_shared<FakeClock>();
  DsBufferOptions options;
  options.startThread = false;  // the test pumps the buffer into its sink
  ASSERT_EQ(BuildOn(DeviceKind::kDirectSound, wav_, clock, options), 0);
  ASSERT_TRUE(dsDevice);
  ASSERT_EQ(chain->Play(0.75), 0);
  constexpr size_t kFrameBytes = 2 * kSinkChannels;
  const size_t wanted = 2 * kSinkRate * kFrameBytes;  // two seconds: the device buffer laps
  for (int step = 0; step < 1000 && sinks->HeardBytes().size() < wanted; ++step) {
    ASSERT_TRUE(clock->WaitForSleepers(1, 20000))
        << "the endpoint does not wait on the clock its device plays by (step " << step << ")";
    dsDevice->Buffer()->Pump();
    clock->Advance(20);
  }
  const std::vector<uint8_t> heard = sinks->HeardBytes();
  ASSERT_GE(heard.size(), wanted);
  const std::vector<int16_t> samples = ToS16(heard);
  // Exactly the file from its start: nothing played twice, nothing left out.
  const auto firstWrong =
      std::mismatch(samples.begin(), samples.end(), signal_.begin(), signal_.end());
  EXPECT_EQ(firstWrong.first, samples.end())
      << "differs from frame " << (firstWrong.first - samples.begin()) / kSinkChannels;
  EXPECT_EQ(events.Count(kEventUpstreamFailed), 0);
}

}  // namespace
}  // namespace vk2::test
