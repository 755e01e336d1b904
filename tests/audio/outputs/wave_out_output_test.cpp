/*
 * Checks WaveOutOutput against a capture sink on a scaled clock. It covers how a buffer length
 * becomes whole 4096-byte blocks, which PCM layouts open, and how volume and balance pack into one
 * level word. It also covers how free space counts a part-filled block, and what playback, flush,
 * pause, format change, failed calls, a paused writer and Close leave behind. Captured bytes are
 * compared byte for byte with what was written.
 */
#include "audio/outputs/waveout/wave_out_output.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "audio/common/format_record.h"
#include "tests/audio/outputs/capture_devices.h"

namespace vk2 {
namespace {

class WaveOutOutputTest : public ::testing::Test {
 protected:
  // `speed` scales the sink's clock: 20 drains quickly, while 0.1 keeps queued blocks from playing
  // out during a test.
  void Make(double speed) {
    device_ = RefPtr<WaveOutOutput>(
        new WaveOutOutput(test::CaptureFactory(std::make_shared<ScaledClock>(speed))));
  }
  CaptureSink& Sink() { return *static_cast<CaptureSink*>(device_->SinkForTesting()); }

  RefPtr<WaveOutOutput> device_;
};

TEST_F(WaveOutOutputTest, BuffersAreWholeBlocksAndAtLeastTwo) {
  Make(1.0);
  auto cd = MakePcmFormat(44100, 2, 16);
  // At 176400 bytes a second, 30 ms is 5292 bytes, which rounds to one block.
  EXPECT_EQ(WaveOutOutput::BlocksFor({44100, 2, 16, false}, 30), 1u);  // 5292 bytes
  // One block is refused: a buffer needs at least two.
  EXPECT_FALSE(device_->Open(cd.Get(), 0.03));
  // 50 ms is 8820 bytes, and (8820 + 2048) / 4096 = 2 blocks, so the buffer is 8192 bytes rather
  // than the exact length.
  ASSERT_TRUE(device_->Open(cd.Get(), 0.05));  // 8820 bytes
  EXPECT_EQ(device_->BufferSize(), 8192u);
  EXPECT_TRUE(device_->NoPollDelay());
  EXPECT_EQ(device_->BytesPerSecond(), 176400u);
}

TEST_F(WaveOutOutputTest, OnlyUnsignedEightAndSignedSixteenBitOpen) {
  Make(1.0);
  // Only unsigned 8-bit and signed 16-bit pass; float, 20-bit, 24-bit and signed 8-bit are refused
  // by the probe, and float by Open as well.
  EXPECT_EQ(device_->CanOpen(MakePcmFormat(8000, 1, 8, false, false).Get()), 1);
  EXPECT_EQ(device_->CanOpen(MakePcmFormat(44100, 2, 16).Get()), 1);
  EXPECT_EQ(device_->CanOpen(MakePcmFormat(44100, 2, 32, true).Get()), 0);
  EXPECT_EQ(device_->CanOpen(MakePcmFormat(44100, 2, 20).Get()), 0);
  EXPECT_EQ(device_->CanOpen(MakePcmFormat(44100, 2, 24).Get()), 0);
  EXPECT_EQ(device_->CanOpen(MakePcmFormat(44100, 2, 8, false, true).Get()), 0);
  EXPECT_FALSE(device_->Open(MakePcmFormat(44100, 2, 32, true).Get(), 1.0));
}

TEST_F(WaveOutOutputTest, LevelsPutTheBalanceOnTheSideItNames) {
  struct Case {
    double volume, balance;
    uint32_t left, right;
  };
  for (const Case& c :
       {Case{1.0, 0.0, 65535, 65535}, Case{1.0, 1.0, 0, 65535}, Case{1.0, -1.0, 65535, 0},
        Case{0.5, 0.0, 32767, 32767}, Case{1.0, 0.5, 32767, 65535}, Case{0.0, 0.3, 0, 0}}) {
    // Left is the low 16 bits and right the high. A positive balance lowers the left and a
    // negative one the right: 65535 * 0.5 = 32767.5 truncates to 32767, as volume 0.5 does.
    const uint32_t levels = WaveOutOutput::Levels(c.volume, c.balance);
    EXPECT_EQ(levels & 0xFFFF, c.left) << c.volume << " " << c.balance;
    EXPECT_EQ(levels >> 16, c.right) << c.volume << " " << c.balance;
  }
}

TEST_F(WaveOutOutputTest, FreeSpaceCountsThePartBlockAndNeverReadsFullAsEmpty) {
  Make(1.0);
  ASSERT_TRUE(device_->Open(MakePcmFormat(8000, 1, 8, false, false).Get(), 1.0));
  ASSERT_EQ(device_->BufferSize(), 8192u);  // (8000 + 2048) / 4096 = 2 blocks
  EXPECT_EQ(device_->FreeSpace(), 8192u);
  std::vector<uint8_t> bytes(4096, 0x90);
  ASSERT_TRUE(device_->Write(bytes.data(), 4096));  // one block queued (the device is paused)
  EXPECT_EQ(device_->FreeSpace(), 4096u);
  // The part block counts as used: 4096 - 1000 = 3096.
  ASSERT_TRUE(device_->Write(bytes.data(), 1000));
  EXPECT_EQ(device_->FreeSpace(), 3096u);
  ASSERT_TRUE(device_->Write(bytes.data(), 3096));
  // Both blocks full read as 0, not as the 8192 of an empty buffer.
  EXPECT_EQ(device_->FreeSpace(), 0u);
}

TEST_F(WaveOutOutputTest, PlaysWhatWasWrittenAndPadsTheLastBlockWithSilence) {
  Make(20.0);
  ASSERT_TRUE(device_->Open(MakePcmFormat(8000, 1, 8, false, false).Get(), 1.0));
  std::vector<uint8_t> tone(6000);
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<uint8_t>(0x40 + i % 0x80);
  ASSERT_TRUE(device_->Write(tone.data(), 4000));
  ASSERT_TRUE(device_->Play());
  ASSERT_TRUE(device_->Write(tone.data() + 4000, 2000));
  ASSERT_TRUE(device_->Drain(nullptr));
  const auto heard = Sink().Captured();
  // 6000 bytes fill one block and part of a second; Drain sends the part block padded, so 8192
  // bytes are heard and the last 2192 are 0x80, unsigned 8-bit silence.
  ASSERT_EQ(heard.size(), 8192u);
  EXPECT_TRUE(std::equal(tone.begin(), tone.end(), heard.begin()));
  EXPECT_TRUE(std::all_of(heard.begin() + 6000, heard.end(), [](uint8_t b) { return b == 0x80; }));
  // Drained and reset: the whole buffer is free again.
  EXPECT_EQ(device_->FreeSpace(), 8192u);
}

TEST_F(WaveOutOutputTest, FlushKeepsAPausedDevicePaused) {
  Make(20.0);
  ASSERT_TRUE(device_->Open(MakePcmFormat(8000, 1, 16).Get(), 1.0));
  std::vector<uint8_t> bytes(8192, 0x11);
  ASSERT_TRUE(device_->Write(bytes.data(), 6000));
  // A flush while paused drops the 6000 bytes and frees the whole buffer without starting the
  // sink.
  ASSERT_TRUE(device_->Flush());
  EXPECT_EQ(device_->FreeSpace(), device_->BufferSize());
  EXPECT_TRUE(Sink().IsPaused());
  ASSERT_TRUE(device_->Play());
  EXPECT_FALSE(Sink().IsPaused());
  ASSERT_TRUE(device_->Flush());
  EXPECT_FALSE(Sink().IsPaused());
  EXPECT_TRUE(Sink().Captured().empty() || Sink().Captured()[0] != 0x11);
}

TEST_F(WaveOutOutputTest, ChangeFormatGoesOnPlayingUnlessPaused) {
  Make(20.0);
  ASSERT_TRUE(device_->Open(MakePcmFormat(8000, 1, 16).Get(), 1.0));
  ASSERT_TRUE(device_->Play());
  std::vector<uint8_t> bytes(3000, 0x22);
  ASSERT_TRUE(device_->Write(bytes.data(), 3000));
  auto stereo = MakePcmFormat(16000, 2, 16);
  ASSERT_TRUE(device_->ChangeFormat(stereo.Get()));
  EXPECT_EQ(device_->FormatDiffers(stereo.Get()), 0);
  EXPECT_EQ(device_->Channels(), 2u);
  // A format change keeps the sink's play state: playing here, and still paused after the Pause
  // below.
  EXPECT_FALSE(Sink().IsPaused());
  ASSERT_TRUE(device_->Pause());
  ASSERT_TRUE(device_->ChangeFormat(MakePcmFormat(8000, 1, 16).Get()));
  EXPECT_TRUE(Sink().IsPaused());
}

TEST_F(WaveOutOutputTest, AFailedDrainOrFormatChangeLeavesTheNextOpenPlaying) {
  struct Case {
    const char* what;
    bool (*fail)(WaveOutOutput& device);
  };
  // Each call fails on a device never opened; the open that follows must still play, drain whole
  // and free the whole buffer.
  const Case cases[] = {
      {"Drain", [](WaveOutOutput& d) { return d.Drain(nullptr); }},
      {"ChangeFormat",
       [](WaveOutOutput& d) { return d.ChangeFormat(MakePcmFormat(8000, 1, 16).Get()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Make(20.0);
    // Nothing is open yet: the call fails.
    EXPECT_FALSE(c.fail(*device_));
    ASSERT_TRUE(device_->Open(MakePcmFormat(8000, 1, 16).Get(), 1.0));
    ASSERT_TRUE(device_->Play());
    EXPECT_FALSE(Sink().IsPaused());
    std::vector<uint8_t> bytes(6000, 0x44);
    ASSERT_TRUE(device_->Write(bytes.data(), 6000));
    ASSERT_TRUE(device_->Drain(nullptr));
    const auto heard = Sink().Captured();
    ASSERT_GE(heard.size(), 6000u);
    EXPECT_TRUE(
        std::all_of(heard.begin(), heard.begin() + 6000, [](uint8_t b) { return b == 0x44; }));
    EXPECT_EQ(device_->FreeSpace(), device_->BufferSize());
  }
}

// A caller that writes to a paused device without asking for room is refused once one more
// device buffer is held back; what was taken before plays out whole when the device plays.
TEST_F(WaveOutOutputTest, APausedDeviceHoldsBackAtMostOneBufferAndRefusesTheRest) {
  Make(20.0);
  ASSERT_TRUE(device_->Open(MakePcmFormat(8000, 1, 8, false, false).Get(), 1.0));
  const uint32_t size = device_->BufferSize();
  ASSERT_EQ(size, 8192u);
  std::vector<uint8_t> taken(2 * size);
  for (size_t i = 0; i < taken.size(); ++i)
    taken[i] = static_cast<uint8_t>(1 + i % 200);
  // The ring, then one buffer held back, in uneven pieces.
  uint32_t written = 0;
  // 5000 + 7000 + 4384 = 16384, the 8192-byte ring plus one buffer held back, with piece edges off
  // the block edges.
  for (uint32_t piece : {5000u, 7000u, 4384u}) {
    ASSERT_TRUE(device_->Write(taken.data() + written, piece)) << written;
    written += piece;
  }
  ASSERT_EQ(written, 2 * size);
  EXPECT_EQ(device_->FreeSpace(), 0u);
  // Past the cap: refused whole, many times over, and nothing of it kept.
  std::vector<uint8_t> refused(size, 0xEE);
  // Nothing of a refused write is kept: exactly the 16384 accepted bytes are heard later.
  for (int i = 0; i < 100; ++i) {
    ASSERT_FALSE(device_->Write(refused.data(), 1));
    ASSERT_FALSE(device_->Write(refused.data(), size));
  }
  ASSERT_TRUE(device_->Play());
  // 16384 bytes are four whole blocks, so the drain adds no padding and what is heard matches what
  // was taken.
  ASSERT_TRUE(device_->Write(nullptr, 0));  // the held-back bytes go out first
  ASSERT_TRUE(device_->Drain(nullptr));
  const auto heard = Sink().Captured();
  ASSERT_EQ(heard.size(), taken.size());
  EXPECT_TRUE(std::equal(taken.begin(), taken.end(), heard.begin()));
  // Playing again, the device takes writes as before.
  ASSERT_TRUE(device_->Write(refused.data(), size));
}

TEST_F(WaveOutOutputTest, CloseWithBlocksQueuedIsSafe) {
  Make(0.1);
  // 0.2 s at 176400 bytes a second is 35280 bytes, or nine blocks; at a tenth of real time the
  // four blocks written are still queued when Close runs.
  ASSERT_TRUE(device_->Open(MakePcmFormat(44100, 2, 16).Get(), 0.2));
  ASSERT_TRUE(device_->Play());
  std::vector<uint8_t> bytes(16384, 0x33);
  ASSERT_TRUE(device_->Write(bytes.data(), 16384));
  device_->Close();
  // Once closed, the device reports no room, takes no write and refuses a volume change.
  EXPECT_EQ(device_->FreeSpace(), 0u);
  EXPECT_FALSE(device_->Write(bytes.data(), 10));
  EXPECT_TRUE(device_->SetVolume(0.5) == false);
}

}  // namespace
}  // namespace vk2
