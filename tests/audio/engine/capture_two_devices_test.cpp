// The capture device the engine tests play into, with two devices open on one capture, as when a
// new song's endpoint is cued while the old one still plays: each device's pause, flush and
// close act on its own stream, and what the other wrote stays to be heard.
#include <gtest/gtest.h>

#include <vector>

#include "audio/common/format_record.h"
#include "tests/fixtures/audio/capture_device.h"

namespace vk2::test {
namespace {

std::vector<uint8_t> CaptureTestBytes(uint8_t value, size_t count) {
  return std::vector<uint8_t>(count, value);
}

TEST(CaptureTwoDevicesTest, TheOldDevicesFlushAndCloseLeaveTheNewOnesBytesToBeHeard) {
  auto state = std::make_shared<CaptureState>();
  state->clock = CaptureState::Clock::kManual;
  // A thousand bytes a second.
  const RefPtr<AudioFormat> format = MakePcmFormat(1000, 1, 8);
  RefPtr<MOutputDevice> oldDevice = MakeCaptureDevice(state);
  RefPtr<MOutputDevice> newDevice = MakeCaptureDevice(state);

  ASSERT_TRUE(oldDevice->Open(format.Get(), 1.0));
  ASSERT_TRUE(oldDevice->Play());
  const auto oldBytes = CaptureTestBytes(1, 400);
  ASSERT_TRUE(oldDevice->Write(oldBytes.data(), 400));
  state->Advance(100000);  // 100 of the old device's bytes heard
  // The new one is cued behind it and fills its buffer before it plays.
  ASSERT_TRUE(newDevice->Open(format.Get(), 1.0));
  const auto newBytes = CaptureTestBytes(2, 300);
  ASSERT_TRUE(newDevice->Write(newBytes.data(), 300));
  // The old device's stop: only its own unheard bytes go.
  ASSERT_TRUE(oldDevice->Pause());
  ASSERT_TRUE(oldDevice->Flush());
  oldDevice->Close();
  EXPECT_EQ(state->HeardBytes(), 100u);
  EXPECT_EQ(state->WrittenBytes(), 400u);
  EXPECT_TRUE(state->IsOpen());
  EXPECT_FALSE(state->IsPlaying());

  // The new device plays what it wrote, on the clock, and writes on.
  ASSERT_TRUE(newDevice->Play());
  EXPECT_TRUE(state->IsPlaying());
  state->Advance(200000);
  EXPECT_EQ(state->HeardBytes(), 300u);
  ASSERT_TRUE(newDevice->Write(newBytes.data(), 100));
  state->Advance(1000000);
  std::vector<uint8_t> expected = CaptureTestBytes(1, 100);
  expected.insert(expected.end(), 400, 2);
  EXPECT_EQ(state->Heard(), expected);

  // Its own flush and close still take its unheard bytes.
  ASSERT_TRUE(newDevice->Write(newBytes.data(), 50));
  ASSERT_TRUE(newDevice->Flush());
  EXPECT_EQ(state->WrittenBytes(), 500u);
  newDevice->Close();
  EXPECT_FALSE(state->IsOpen());
  EXPECT_FALSE(newDevice->Write(newBytes.data(), 10));
}

}  // namespace
}  // namespace vk2::test
