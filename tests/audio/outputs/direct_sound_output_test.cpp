#include "audio/outputs/dsound/direct_sound_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "audio/common/format_record.h"
#include "platform/event.h"
#include "tests/audio/outputs/capture_devices.h"
#include "tests/support/thread_switches.h"

namespace vk2 {
namespace {

class DirectSoundOutputTest : public ::testing::Test {
 protected:
  // Real threads on a clock `speed` times faster than real time, or (speed 0) no drain thread
  // and a virtual clock the test moves.
  void Make(double speed) {
    if (speed > 0) {
      clock_ = std::make_shared<ScaledClock>(speed);
    } else {
      virtual_ = std::make_shared<FakeClock>();
      clock_ = virtual_;
    }
    DsBufferOptions options;
    options.startThread = speed > 0;
    device_ = RefPtr<DirectSoundOutput>(
        new DirectSoundOutput(test::CaptureFactory(clock_, {"Speakers", "HDMI"}), options));
  }
  CaptureSink& Sink() { return static_cast<CaptureSink&>(device_->Buffer()->Sink()); }
  std::vector<uint8_t> BufferBytes() {
    auto buffer = device_->Buffer();
    void *p1, *p2;
    uint32_t n1, n2;
    EXPECT_EQ(buffer->Lock(0, 0, &p1, &n1, &p2, &n2, kDsLockEntireBuffer), kDsOk);
    std::vector<uint8_t> out(static_cast<uint8_t*>(p1), static_cast<uint8_t*>(p1) + n1);
    buffer->Unlock(p1, 0, p2, 0);
    return out;
  }

  std::shared_ptr<Clock> clock_;
  std::shared_ptr<FakeClock> virtual_;
  RefPtr<DirectSoundOutput> device_;
};

TEST_F(DirectSoundOutputTest, BufferSizeFollowsTheLengthAndFormat) {
  Make(0);
  auto format = MakePcmFormat(44100, 2, 16);
  EXPECT_EQ(device_->CanOpen(format.Get()), 1);
  ASSERT_TRUE(device_->Open(format.Get(), 1.2));
  EXPECT_EQ(device_->BufferSize(), 211680u);
  EXPECT_EQ(device_->BytesPerSecond(), 176400u);
  EXPECT_EQ(device_->Channels(), 2u);
  EXPECT_EQ(device_->SampleRate(), 44100u);
  EXPECT_FALSE(device_->NoPollDelay());
  EXPECT_EQ(device_->FormatDiffers(format.Get()), 0);
  EXPECT_NE(device_->FormatDiffers(MakePcmFormat(48000, 2, 16).Get()), 0);
  EXPECT_NE(device_->FormatDiffers(MakePcmFormat(44100, 2, 16, false, false).Get()), 0);
  EXPECT_EQ(DirectSoundOutput::BufferBytesFor({44100, 2, 16, false}, 1200), 211680u);
  // 64-bit arithmetic: no wrap for long buffers at high rates.
  EXPECT_EQ(DirectSoundOutput::BufferBytesFor({384000, 8, 32, false}, 10000), 122880000u);
}

TEST_F(DirectSoundOutputTest, FloatNeedsTheSettingAndOddLayoutsAreRefused) {
  Make(0);
  auto floats = MakePcmFormat(48000, 2, 32, true);
  EXPECT_EQ(device_->CanOpen(floats.Get()), 0);
  EXPECT_FALSE(device_->Open(floats.Get(), 0.5));
  ASSERT_EQ(device_->SetInteger(u"enablefloatingpoint", 5), 0);
  int32_t v = 0;
  EXPECT_EQ(device_->GetInteger(u"enablefloatingpoint", &v), 0);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(device_->CanOpen(floats.Get()), 1);
  ASSERT_TRUE(device_->Open(floats.Get(), 0.5));
  WaveFormat wave;
  ASSERT_EQ(device_->Buffer()->GetFormat(&wave), kDsOk);
  EXPECT_EQ(wave.formatTag, kWaveFormatIeeeFloat);
  EXPECT_EQ(device_->CanOpen(MakePcmFormat(44100, 2, 8, false, true).Get()), 0);  // signed 8
  EXPECT_EQ(device_->CanOpen(MakePcmFormat(44100, 2, 16, false, false).Get()), 0);
  EXPECT_EQ(device_->CanOpen(MakePcmFormat(44100, 2, 20).Get()), 0);
  EXPECT_EQ(device_->CanOpen(MakePcmFormat(44100, 2, 24).Get()), 1);
}

TEST_F(DirectSoundOutputTest, EightBitSilenceIsTheMidpoint) {
  Make(0);
  ASSERT_TRUE(device_->Open(MakePcmFormat(8000, 1, 8, false, false).Get(), 0.5));
  auto bytes = BufferBytes();
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0x80; }));
  std::vector<uint8_t> loud(1000, 0xF0);
  ASSERT_TRUE(device_->Write(loud.data(), 1000));
  ASSERT_TRUE(device_->Flush());
  bytes = BufferBytes();
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0x80; }));
}

TEST_F(DirectSoundOutputTest, VolumeAndBalanceInHundredthsOfADecibel) {
  Make(0);
  ASSERT_TRUE(device_->Open(MakePcmFormat(44100, 2, 16).Get(), 0.5));
  struct Case {
    double volume;
    int32_t centibels;
  };
  for (const Case& c :
       {Case{0.0, -10000}, Case{1.0, 0}, Case{0.5, -1000}, Case{0.25, -2000}, Case{1e-9, -10000}}) {
    ASSERT_TRUE(device_->SetVolume(c.volume));
    int32_t cb = 1;
    device_->Buffer()->GetVolume(&cb);
    EXPECT_EQ(cb, c.centibels) << c.volume;
  }
  for (const auto& [balance, pan] :
       {std::pair{1.0, 10000}, std::pair{-0.5, -5000}, std::pair{0.0, 0}}) {
    ASSERT_TRUE(device_->SetBalance(balance));
    int32_t p = 1;
    device_->Buffer()->GetPan(&p);
    EXPECT_EQ(p, pan);
  }
}

TEST_F(DirectSoundOutputTest, FreeSpaceFollowsThePlayCursorAndFlushMovesTheWriteCursor) {
  Make(0);
  ASSERT_TRUE(device_->Open(MakePcmFormat(8000, 1, 16).Get(), 1.0));
  const uint32_t size = device_->BufferSize();
  ASSERT_EQ(size, 16000u);
  EXPECT_EQ(device_->FreeSpace(), size);
  // More than the sink takes at first (its lead, a quarter of the buffer) and then as it plays.
  const auto tone = test::Tone16(4000, 1);
  ASSERT_TRUE(device_->Write(tone.data(), 8000));
  EXPECT_EQ(device_->FreeSpace(), size - 8000);
  ASSERT_TRUE(device_->Play());
  auto buffer = device_->Buffer();
  buffer->Pump();  // the sink takes its share; nothing is heard yet
  EXPECT_EQ(device_->FreeSpace(), size - 8000);
  virtual_->Advance(50);  // 400 frames heard
  buffer->Pump();
  EXPECT_EQ(device_->FreeSpace(), size - 8000 + 800);
  uint32_t dsWrite = 0;
  ASSERT_EQ(buffer->GetCurrentPosition(nullptr, &dsWrite), kDsOk);
  ASSERT_TRUE(device_->Flush());
  // The next write lands a safe margin past the position the buffer reported, and the room is
  // what lies from there to the play cursor.
  const uint32_t margin = DirectSoundOutput::RestartMargin({8000, 1, 16, false}, size);
  EXPECT_EQ(margin, 1120u);  // 70 ms
  uint32_t play = 0;
  ASSERT_EQ(buffer->GetCurrentPosition(&play, nullptr), kDsOk);
  EXPECT_EQ(device_->FreeSpace(), (play + 2 * size - dsWrite - margin) % size);
  const auto marker = std::vector<uint8_t>(2, 0x7F);
  ASSERT_TRUE(device_->Write(marker.data(), 2));
  const auto bytes = BufferBytes();
  EXPECT_EQ(bytes[(dsWrite + margin) % size], 0x7F);
  EXPECT_EQ(bytes[(dsWrite + margin + 2) % size], 0x00);
  EXPECT_EQ(bytes[dsWrite], 0x00);
}

TEST_F(DirectSoundOutputTest, DrainPlaysTheDataThenSilenceAndEnds) {
  Make(20.0);
  ASSERT_TRUE(device_->Open(MakePcmFormat(8000, 1, 16).Get(), 0.5));
  const auto tone = test::Tone16(2000, 1);  // a quarter second
  ASSERT_TRUE(device_->Write(tone.data(), static_cast<uint32_t>(tone.size())));
  ASSERT_TRUE(device_->Play());
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(device_->Drain(nullptr));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  ASSERT_TRUE(device_->Pause());
  const auto heard = Sink().Captured();
  ASSERT_GE(heard.size(), tone.size());
  EXPECT_TRUE(std::equal(tone.begin(), tone.end(), heard.begin()));
  // After the data: silence, never the old contents again.
  EXPECT_TRUE(
      std::all_of(heard.begin() + tone.size(), heard.end(), [](uint8_t b) { return b == 0; }));
}

// Waits (at most five seconds) until the sink has taken `bytes`; answers what it took.
std::vector<uint8_t> CapturedAtLeast(CaptureSink& sink, size_t bytes) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::vector<uint8_t> heard = sink.Captured();
  while (heard.size() < bytes && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    heard = sink.Captured();
  }
  EXPECT_GE(heard.size(), bytes) << "the sink stopped taking data";
  return heard;
}

TEST_F(DirectSoundOutputTest, AWriterThatStopsIsFollowedBySilenceAndItsNextWriteIsHeardWhole) {
  Make(1.0);
  ASSERT_TRUE(device_->Open(MakePcmFormat(8000, 1, 16).Get(), 0.5));
  const size_t size = device_->BufferSize();
  const auto first = test::Tone16(2400, 1);  // 0.3 s of the half-second buffer
  ASSERT_TRUE(device_->Write(first.data(), static_cast<uint32_t>(first.size())));
  ASSERT_TRUE(device_->Play());
  // The writer stalls (a stream that stopped sending) for more than two buffer lengths: after
  // what was written the buffer plays silence, never its old contents round again.
  auto heard = CapturedAtLeast(Sink(), first.size() + 2 * size + size / 4);
  ASSERT_GE(heard.size(), first.size());
  EXPECT_TRUE(std::equal(first.begin(), first.end(), heard.begin()));
  const auto nonSilent = [](auto from, auto to) {
    return std::find_if(from, to, [](uint8_t b) { return b != 0; });
  };
  EXPECT_EQ(nonSilent(heard.begin() + static_cast<ptrdiff_t>(first.size()), heard.end()),
            heard.end())
      << "sound after the written data";
  // More arrives: it is heard after the silence, whole, soon (not a loop of the buffer later),
  // and nothing old follows it.
  const size_t mark = heard.size();
  const auto second = test::Tone16(1600, 1, 12000);
  ASSERT_LT(second.size(), device_->FreeSpace());
  ASSERT_TRUE(device_->Write(second.data(), static_cast<uint32_t>(second.size())));
  heard = CapturedAtLeast(Sink(), mark + size + second.size() + size / 4);
  const auto start = nonSilent(heard.begin() + static_cast<ptrdiff_t>(mark), heard.end());
  ASSERT_NE(start, heard.end()) << "the second write was not heard";
  EXPECT_LT(static_cast<size_t>(start - heard.begin()) - mark, size / 2);
  ASSERT_GE(static_cast<size_t>(heard.end() - start), second.size());
  EXPECT_TRUE(std::equal(second.begin(), second.end(), start));
  EXPECT_EQ(nonSilent(start + static_cast<ptrdiff_t>(second.size()), heard.end()), heard.end());
}

bool AllSilent(std::vector<uint8_t>::const_iterator from, std::vector<uint8_t>::const_iterator to) {
  return std::all_of(from, to, [](uint8_t b) { return b == 0; });
}

// The same on a virtual clock, the buffer pumped by hand: no thread of the device's own looks
// for the stall, the buffer's drain and the next write see to it.
TEST_F(DirectSoundOutputTest, ALateWriteIsHeardAfterSilenceNotAfterTheBuffersOldSound) {
  Make(0);
  ASSERT_TRUE(device_->Open(MakePcmFormat(8000, 1, 16).Get(), 1.0));
  const size_t size = device_->BufferSize();
  auto buffer = device_->Buffer();
  const auto playFor = [&](int ms) {
    for (int t = 0; t < ms; t += 25) {
      buffer->Pump();
      virtual_->Advance(25);
    }
    buffer->Pump();
  };
  const auto first = test::Tone16(6000, 1);  // three quarters of the buffer
  ASSERT_TRUE(device_->Write(first.data(), static_cast<uint32_t>(first.size())));
  ASSERT_TRUE(device_->Play());
  playFor(2900);  // the writer stalls for more than two lengths of the buffer
  auto heard = Sink().Captured();
  ASSERT_GE(heard.size(), first.size() + 2 * size);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), heard.begin()));
  EXPECT_TRUE(AllSilent(heard.begin() + static_cast<ptrdiff_t>(first.size()), heard.end()))
      << "the buffer played its old sound again";

  const size_t mark = heard.size();
  const auto second = test::Tone16(2000, 1, 12000);
  ASSERT_LT(second.size(), device_->FreeSpace());
  ASSERT_TRUE(device_->Write(second.data(), static_cast<uint32_t>(second.size())));
  playFor(1000);
  heard = Sink().Captured();
  const auto start = std::find_if(heard.begin() + static_cast<ptrdiff_t>(mark), heard.end(),
                                  [](uint8_t b) { return b != 0; });
  ASSERT_NE(start, heard.end()) << "the late write was not heard";
  // After what the sink held and a restart margin of silence, not a loop of the buffer later.
  EXPECT_LT(static_cast<size_t>(start - heard.begin()) - mark, size / 2);
  ASSERT_GE(static_cast<size_t>(heard.end() - start), second.size());
  EXPECT_TRUE(std::equal(second.begin(), second.end(), start));
  EXPECT_TRUE(AllSilent(start + static_cast<ptrdiff_t>(second.size()), heard.end()));
}

// Paused, the device's threads sleep; playing, they wake only as its drain feeds the sink, at
// most once a quarter of the sink's lead. Counted from the threads' switches, against the sound
// played meanwhile.
TEST_F(DirectSoundOutputTest, ItsThreadsSleepWhilePausedAndWakeOnlyToFeedTheSink) {
  Make(1.0);
  ASSERT_TRUE(device_->Open(MakePcmFormat(8000, 1, 16).Get(), 0.5));  // the sink's lead: 125 ms
  const auto tone = test::Tone16(2400, 1);
  ASSERT_TRUE(device_->Write(tone.data(), static_cast<uint32_t>(tone.size())));
  ASSERT_TRUE(device_->Play());
  CapturedAtLeast(Sink(), 800);
  ASSERT_TRUE(device_->Pause());
  std::optional<uint64_t> before = test::ThreadSwitchesByPrefix("vk2 ds");
  ASSERT_TRUE(before) << "no thread of the device";
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  std::optional<uint64_t> after = test::ThreadSwitchesByPrefix("vk2 ds");
  ASSERT_TRUE(after);
  // At most the end of a sleep that began before the pause.
  EXPECT_LE(*after - *before, 2u) << "a thread of the paused device wakes";

  ASSERT_TRUE(device_->Play());
  const uint64_t playedBefore = Sink().FramesPlayed();
  before = test::ThreadSwitchesByPrefix("vk2 ds");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  after = test::ThreadSwitchesByPrefix("vk2 ds");
  const uint64_t playedMs = (Sink().FramesPlayed() - playedBefore) / 8;
  ASSERT_TRUE(before && after);
  EXPECT_GT(playedMs, 0u);
  // The Play command and the drain's first pass, then one pass per quarter lead (31 ms) at most:
  // it sleeps until the sink is down to half its lead.
  EXPECT_LE(*after - *before, playedMs / 31 + 4)
      << "the device's threads wake on a timer of their own";
}

TEST_F(DirectSoundOutputTest, DrainEndsAtOnceWhenStoppedWokenOrPaused) {
  Make(0.5);  // slower than real time: the buffer never plays out during the test
  ASSERT_TRUE(device_->Open(MakePcmFormat(8000, 1, 16).Get(), 1.0));
  const auto tone = test::Tone16(4000, 1);
  ASSERT_TRUE(device_->Write(tone.data(), static_cast<uint32_t>(tone.size())));
  // Not playing: nothing would ever drain.
  EXPECT_TRUE(device_->Drain(nullptr));
  ASSERT_TRUE(device_->Play());
  Event wake;
  std::thread waker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    wake.Set();
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(device_->Drain(&wake));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  waker.join();
  std::thread pauser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(device_->Pause());
  });
  start = std::chrono::steady_clock::now();
  EXPECT_TRUE(device_->Drain(nullptr));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  pauser.join();
  uint32_t status = 0;
  device_->Buffer()->GetStatus(&status);
  EXPECT_EQ(status & kDsStatusPlaying, 0u);
}

TEST_F(DirectSoundOutputTest, ChangeFormatPlaysOutAndGoesOnInTheNewFormat) {
  Make(20.0);
  ASSERT_TRUE(device_->Open(MakePcmFormat(8000, 1, 16).Get(), 0.5));
  const auto tone = test::Tone16(800, 1);
  ASSERT_TRUE(device_->Write(tone.data(), static_cast<uint32_t>(tone.size())));
  ASSERT_TRUE(device_->Play());
  auto stereo = MakePcmFormat(16000, 2, 16);
  ASSERT_TRUE(device_->ChangeFormat(stereo.Get()));
  EXPECT_EQ(device_->FormatDiffers(stereo.Get()), 0);
  EXPECT_EQ(device_->Channels(), 2u);
  // The same length in time: four times the bytes.
  EXPECT_EQ(device_->BufferSize(), 32000u);
  EXPECT_EQ(device_->Buffer()->Size(), 32000u);
  // It plays on, in the new format, once it holds most of its length: started by the first
  // write, it would play into its silence before the next.
  uint32_t status = 0;
  device_->Buffer()->GetStatus(&status);
  EXPECT_EQ(status & kDsStatusPlaying, 0u);
  const auto tone2 = test::Tone16(1600, 2);
  ASSERT_LT(tone2.size(), device_->FreeSpace());
  ASSERT_TRUE(device_->Write(tone2.data(), static_cast<uint32_t>(tone2.size())));
  device_->Buffer()->GetStatus(&status);
  EXPECT_EQ(status & kDsStatusPlaying, 0u);
  const uint32_t toFill = (device_->FreeSpace() - device_->BufferSize() / 4) / 4 * 4;
  const std::vector<uint8_t> more(toFill, 0);
  ASSERT_TRUE(device_->Write(more.data(), toFill));
  device_->Buffer()->GetStatus(&status);
  EXPECT_NE(status & kDsStatusPlaying, 0u);
  ASSERT_TRUE(device_->Drain(nullptr));
  const auto heard = Sink().Captured();
  ASSERT_GE(heard.size(), tone2.size());
  EXPECT_TRUE(std::equal(tone2.begin(), tone2.end(), heard.begin()));
}

TEST_F(DirectSoundOutputTest, ADrainAfterAFormatChangePlaysWhatLittleWasWritten) {
  Make(20.0);
  ASSERT_TRUE(device_->Open(MakePcmFormat(8000, 1, 16).Get(), 0.5));
  ASSERT_TRUE(device_->Play());
  ASSERT_TRUE(device_->ChangeFormat(MakePcmFormat(16000, 2, 16).Get()));
  // The end of the stream comes before the buffer fills: all of it is still heard.
  const auto tone = test::Tone16(1600, 2);
  ASSERT_TRUE(device_->Write(tone.data(), static_cast<uint32_t>(tone.size())));
  ASSERT_TRUE(device_->Drain(nullptr));
  const auto heard = Sink().Captured();
  ASSERT_GE(heard.size(), tone.size());
  EXPECT_TRUE(std::equal(tone.begin(), tone.end(), heard.begin()));
}

TEST_F(DirectSoundOutputTest, ChangeFormatWhilePausedStaysPaused) {
  Make(20.0);
  ASSERT_TRUE(device_->Open(MakePcmFormat(8000, 1, 16).Get(), 0.5));
  ASSERT_TRUE(device_->ChangeFormat(MakePcmFormat(8000, 2, 16).Get()));
  const auto tone = test::Tone16(100, 2);
  ASSERT_TRUE(device_->Write(tone.data(), static_cast<uint32_t>(tone.size())));
  uint32_t status = 0;
  device_->Buffer()->GetStatus(&status);
  EXPECT_EQ(status & kDsStatusPlaying, 0u);
}

TEST_F(DirectSoundOutputTest, OpensTheSelectedDeviceOrTheDefaultWhenItIsGone) {
  Make(0);
  ASSERT_EQ(device_->SetString(u"curoutputdevice", u"HDMI"), 0);
  ASSERT_TRUE(device_->Open(MakePcmFormat(8000, 1, 16).Get(), 0.5));
  EXPECT_EQ(Sink().OpenedDevice(), "capture2");
  device_->Close();
  // A device made from a list that no longer holds HDMI falls back to the default.
  RefPtr<DirectSoundOutput> other(
      new DirectSoundOutput(test::CaptureFactory(clock_, {"Speakers"}), DsBufferOptions{}));
  ASSERT_EQ(other->SetString(u"curoutputdevice", u"HDMI"), -21);
  ASSERT_TRUE(other->Open(MakePcmFormat(8000, 1, 16).Get(), 0.5));
  EXPECT_EQ(static_cast<CaptureSink&>(other->Buffer()->Sink()).OpenedDevice(), "default");
}

// Building a chain asks the device about the same format at every module it places, and each
// probe reaches the sound server: a yes is taken again for a moment without asking it; another
// format, another device, a later moment or an earlier failure ask it again.
TEST_F(DirectSoundOutputTest, AProbeThatSaidYesStandsForAMomentOnTheSameDevice) {
  FakeClock now(1000);
  ScopedClock scoped(now);
  auto clock = std::make_shared<FakeClock>();
  PcmSinkFactory capture = test::CaptureFactory(clock, {"Speakers", "HDMI"});
  int sinksMade = 0;
  bool serverUp = true;
  DsBufferOptions pumped;
  pumped.startThread = false;
  RefPtr<DirectSoundOutput> device(new DirectSoundOutput(
      [&]() -> std::unique_ptr<PcmSink> {
        ++sinksMade;
        return serverUp ? capture() : nullptr;
      },
      pumped));
  auto cd = MakePcmFormat(44100, 2, 16);
  auto dat = MakePcmFormat(48000, 2, 16);
  struct Step {
    const char* what;
    std::function<void()> before;
    AudioFormat* format;
    bool answeredYes;
    bool serverAsked;
  };
  const Step steps[] = {
      {"the first probe", [] {}, cd.Get(), true, true},
      {"the same format again", [&] { now.Advance(4000); }, cd.Get(), true, false},
      {"another format", [] {}, dat.Get(), true, true},
      {"the other device selected",
       [&] { ASSERT_EQ(device->SetString(u"curoutputdevice", u"HDMI"), 0); }, dat.Get(), true,
       true},
      {"the same again on it", [] {}, dat.Get(), true, false},
      {"five seconds on", [&] { now.Advance(5000); }, dat.Get(), true, true},
      {"another format, the server gone", [&] { serverUp = false; }, cd.Get(), false, true},
      {"the same, the server still gone", [] {}, cd.Get(), false, true},
      {"the server back", [&] { serverUp = true; }, cd.Get(), true, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.before();
    const int before = sinksMade;
    const int32_t answer = device->CanOpen(step.format);
    EXPECT_EQ(answer > 0, step.answeredYes) << answer;
    EXPECT_EQ(sinksMade > before, step.serverAsked);
  }
  // Opening always reaches the server.
  const int before = sinksMade;
  ASSERT_TRUE(device->Open(dat.Get(), 0.5));
  EXPECT_GT(sinksMade, before);
}

}  // namespace
}  // namespace vk2
