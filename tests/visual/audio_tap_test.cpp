// The tap between the last filter and the endpoint: packets pass unchanged, and while the
// chain is cued or playing their audio lands in the history, trimmed to a second plus the
// output buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "component/module/media_error_table.h"
#include "component/object/com_object.h"
#include "foundation/util/result.h"
#include "interfaces/audio/chain_types.h"
#include "interfaces/audio/media_chain.h"
#include "interfaces/audio/module_properties.h"
#include "tests/audio/effects/filter_harness.h"
#include "tests/support/media_chain_stub.h"
#include "tests/support/pcm_packets.h"
#include "visual/audio_history.h"
#include "visual/audio_tap.h"
#include "visual/byte_count.h"

namespace vk2::test {
namespace {

constexpr uint32_t kChainKey = 42;

// A chain as the tap sees it: only its integer properties ("throughbytes", "buffersize").
// It lives in the test's fixture, so its count only counts.
class PropertyChain final : public MediaChainStub<PropertyChain> {
 public:
  PropertyChain() : MediaChainStub(Lifetime::kOwnedElsewhere) {}

  std::map<std::u16string, int32_t> integers;

  // References ever taken on the chain.
  std::atomic<int> taken{0};
  // Integer properties asked for.
  std::atomic<int> asked{0};

  uint32_t AddRef() override {
    taken.fetch_add(1);
    return ComObject::AddRef();
  }
  int32_t GetInteger(const char16_t* name, int32_t* value) override {
    asked.fetch_add(1);
    auto it = integers.find(name);
    if (it == integers.end()) return kErrNotFound;
    *value = it->second;
    return kOk;
  }
};

class TapTest : public ::testing::Test {
 protected:
  TapTest()
      : history_(VisualAudioHistory::Make()), harness_([this] {
          RefPtr<AudioTap> tap =
              AudioTap::Make(RefPtr<MVisualAudioHistory>(history_.Get()), nullptr);
          tap->SetKey(kChainKey);
          return RefPtr<MAudioModule>(static_cast<MAudioModule*>(tap.Get()));
        }) {
    harness_.Filter()->SetChain(&chain_);
    chain_.integers[u"throughbytes"] = 0;
    chain_.integers[u"buffersize"] = 0;
  }

  // One packet of 16-bit mono at 1000 Hz, every sample `value` in its high byte.
  int32_t Pull(uint32_t frames, int8_t value, RefPtr<AudioPacket>* out, uint32_t rate = 1000) {
    RefPtr<AudioFormat> format = MakeTestFormat(rate, 1, kS16);
    std::vector<uint8_t> bytes(frames * 2);
    for (uint32_t i = 0; i < frames; ++i) {
      bytes[2 * i] = 0x11;
      bytes[2 * i + 1] = static_cast<uint8_t>(value);
    }
    sent_ = bytes;
    return harness_.Pull(MakeTestPacket(format.Get(), bytes), out);
  }

  RefPtr<VisualAudioHistory> history_;
  PropertyChain chain_;
  FilterHarness harness_;
  std::vector<uint8_t> sent_;
};

TEST_F(TapTest, PassesPacketsAndStoresOnlyWhileCuedOrPlaying) {
  struct Case {
    int32_t state;
    bool stored;
  };
  const Case cases[] = {{kChainStopped, false},
                        {kChainFormatDetection, false},
                        {kChainSuspended, false},
                        {kChainCued, true},
                        {kChainPlaying, true}};
  int64_t stored = 0;
  for (const Case& c : cases) {
    harness_.Filter()->StateChange(c.state);
    RefPtr<AudioPacket> out;
    ASSERT_EQ(Pull(100, 5, &out), kOk) << c.state;
    ASSERT_TRUE(out);
    ASSERT_EQ(out->byteCount, sent_.size());
    EXPECT_EQ(0, std::memcmp(out->data, sent_.data(), sent_.size())) << "unchanged";
    int64_t oldest = 0, newest = -1;
    const bool any = history_->Range(kChainKey, &oldest, &newest);
    if (c.stored) {
      ASSERT_TRUE(any) << c.state;
      EXPECT_EQ(newest, stored) << c.state;
      stored += 200;
    } else {
      EXPECT_EQ(any ? newest + 200 : 0, stored) << "state " << c.state << " stores nothing";
    }
  }
  int8_t sample = 0;
  EXPECT_EQ(history_->Read(kChainKey, 0, 0, 1, &sample), 0);
  EXPECT_EQ(sample, 5) << "16-bit keeps its high byte";
}

TEST_F(TapTest, TrimsToASecondPlusTheBufferAndSkipsWithoutChainProperties) {
  harness_.Filter()->StateChange(kChainPlaying);
  RefPtr<AudioPacket> out;
  // 1000 Hz 16-bit mono: a second is 2000 bytes. Ten packets of 500 bytes.
  for (int i = 0; i < 10; ++i)
    ASSERT_EQ(Pull(250, 1, &out), kOk);
  chain_.integers[u"throughbytes"] = 4600;
  chain_.integers[u"buffersize"] = 1000;
  ASSERT_EQ(Pull(250, 1, &out), kOk);
  int64_t oldest = 0, newest = 0;
  ASSERT_TRUE(history_->Range(kChainKey, &oldest, &newest));
  EXPECT_EQ(oldest, 2000) << "4600 - 2000 - 1000 = 1600: packets before the one at 2000 go";
  EXPECT_EQ(newest, 5000);
  chain_.integers.erase(u"buffersize");
  ASSERT_EQ(Pull(250, 1, &out), kOk);
  ASSERT_TRUE(history_->Range(kChainKey, &oldest, &newest));
  EXPECT_EQ(newest, 5000) << "not stored without the chain's properties";
}

// The chain's owner may let it go while a packet passes on the playback thread; a reference the
// tap took there could be the last, and the chain (the tap among it) would be torn down under the
// running thread.
TEST_F(TapTest, StoringTakesNoReferenceOnTheChain) {
  harness_.Filter()->StateChange(kChainPlaying);
  RefPtr<AudioPacket> out;
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(Pull(250, 1, &out), kOk);
  int64_t oldest = 0, newest = 0;
  ASSERT_TRUE(history_->Range(kChainKey, &oldest, &newest)) << "the packets were stored";
  EXPECT_EQ(chain_.taken.load(), 0);
}

TEST_F(TapTest, ACountPastTwoGibibytesStillTrims) {
  harness_.Filter()->StateChange(kChainPlaying);
  RefPtr<AudioPacket> out;
  for (int i = 0; i < 10; ++i)
    ASSERT_EQ(Pull(250, 1, &out), kOk);
  // The chain's 32-bit count has passed 2^31 + 4600 bytes and reads negative: everything
  // stored before it is older than a second plus the buffer.
  chain_.integers[u"throughbytes"] = static_cast<int32_t>(uint32_t{0x80000000u} + 4600);
  chain_.integers[u"buffersize"] = 1000;
  ASSERT_EQ(Pull(250, 1, &out), kOk);
  int64_t oldest = -1, newest = -1;
  ASSERT_TRUE(history_->Range(kChainKey, &oldest, &newest));
  EXPECT_EQ(oldest, 5000);
  EXPECT_EQ(newest, 5000);
}

TEST_F(TapTest, AChainsAudioGoesWithItsTap) {
  harness_.Filter()->StateChange(kChainPlaying);
  RefPtr<AudioPacket> out;
  ASSERT_EQ(Pull(250, 1, &out), kOk);
  // A second chain's tap over the same history, let go once it has stored.
  RefPtr<AudioTap> other = AudioTap::Make(RefPtr<MVisualAudioHistory>(history_.Get()), nullptr);
  other->SetKey(kChainKey + 1);
  history_->SetFormat(kChainKey + 1, 1, 1000, 16, false);
  const std::vector<uint8_t> bytes(200, 0x22);
  history_->Append(kChainKey + 1, bytes.data(), 200);
  other = nullptr;
  EXPECT_FALSE(history_->GetFormat(kChainKey + 1, nullptr, nullptr, nullptr, nullptr));
  int64_t oldest = 0, newest = 0;
  EXPECT_TRUE(history_->Range(kChainKey, &oldest, &newest)) << "the playing chain's stays";
}

TEST_F(TapTest, AsksTheChainsCountsAFewTimesASecondAndAtOnceOnANewFormat) {
  harness_.Filter()->StateChange(kChainPlaying);
  RefPtr<AudioPacket> out;
  // A second of 1000 Hz 16-bit mono in packets of 10 frames: a hundred packets.
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(Pull(10, 1, &out), kOk);
  EXPECT_EQ(chain_.asked.load(), 2 * kTrimsPerSecond) << "two counts per trim";
  int64_t oldest = 0, newest = 0;
  ASSERT_TRUE(history_->Range(kChainKey, &oldest, &newest));
  EXPECT_EQ(newest, 99 * 20) << "every packet stored";
  ASSERT_EQ(Pull(10, 1, &out, 2000), kOk);
  EXPECT_EQ(chain_.asked.load(), 2 * kTrimsPerSecond + 2);
}

// A visual opened after a while of playing finds the last half second before the heard position
// at once, sample for sample, and the heard position the player reports lines up with it.
TEST_F(TapTest, AVisualOpenedWhilePlayingFindsTheHeardAudioAtOnce) {
  harness_.Filter()->StateChange(kChainPlaying);
  RefPtr<AudioFormat> format = MakeTestFormat(1000, 1, kS16);
  constexpr int32_t kBuffer = 600;  // bytes the device holds: heard lags stored by this much
  chain_.integers[u"buffersize"] = kBuffer;
  const auto mark = [](uint32_t frame) { return static_cast<int8_t>(frame * 13 % 251 - 125); };
  uint32_t frame = 0;
  for (int packet = 0; packet < 90; ++packet) {
    // Packets of 40 frames; the chain has passed what was stored, less the buffer.
    chain_.integers[u"throughbytes"] =
        std::max<int32_t>(0, static_cast<int32_t>(frame * 2) - kBuffer);
    std::vector<uint8_t> bytes(40 * 2);
    for (uint32_t i = 0; i < 40; ++i, ++frame)
      bytes[2 * i + 1] = static_cast<uint8_t>(mark(frame));
    RefPtr<AudioPacket> out;
    ASSERT_EQ(harness_.Pull(MakeTestPacket(format.Get(), bytes), &out), kOk);
  }
  // 3600 frames stored; the player reports the heard count as the chain's.
  const int32_t heardBytes = static_cast<int32_t>(frame * 2) - kBuffer;
  const int64_t heard = HeardInHistory(history_.Get(), kChainKey, heardBytes);
  ASSERT_EQ(heard, heardBytes);
  VisualAudioRecord record;
  // The heard position lies inside a packet: the record ends before the packet holding it.
  const int64_t packetStart = heard / 80 * 80;
  ASSERT_EQ(history_->Fetch(kChainKey, 0, packetStart, 0, &record), 1);
  const int64_t windowFrame = packetStart / 2 - 512;
  EXPECT_EQ(record.timeMs, windowFrame);
  for (uint32_t i = 0; i < 512; ++i)
    ASSERT_EQ(record.waveform[0][i], mark(static_cast<uint32_t>(windowFrame) + i)) << i;
}

TEST(ByteCount, AThirtyTwoBitCountIsPlacedNearAKnownPosition) {
  constexpr int64_t k2G = int64_t{1} << 31;
  constexpr int64_t k4G = int64_t{1} << 32;
  const auto low = [](int64_t count) { return static_cast<int32_t>(static_cast<uint32_t>(count)); };
  struct Case {
    int64_t count;
    int64_t near;
  };
  const Case cases[] = {
      {0, 0},                          // the start
      {4600, 0},                       // small counts as they are
      {k2G + 4600, 0},                 // reads negative: nothing near, still positive
      {k2G + 4600, k2G + 90000},       // behind the position, across 2 GiB
      {k2G - 10, k2G + 10},            // behind, the other side of 2 GiB
      {k4G + 100, k4G - 100},          // across the 4 GiB wrap
      {k4G - 100, k4G + 100},          // behind it
      {5 * k4G + 7, 5 * k4G - 70000},  // many wraps on
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtendByteCount(low(c.count), c.near), c.count) << c.count << " near " << c.near;
  }
}

TEST_F(TapTest, AnnouncesAChangedFormatBeforeStoring) {
  harness_.Filter()->StateChange(kChainPlaying);
  RefPtr<AudioPacket> out;
  ASSERT_EQ(Pull(100, 1, &out), kOk);
  uint32_t channels = 0, rate = 0, bits = 0;
  bool isFloat = true;
  ASSERT_TRUE(history_->GetFormat(kChainKey, &channels, &rate, &bits, &isFloat));
  EXPECT_EQ(rate, 1000u);
  ASSERT_EQ(Pull(100, 1, &out, 2000), kOk);
  ASSERT_TRUE(history_->GetFormat(kChainKey, &channels, &rate, &bits, &isFloat));
  EXPECT_EQ(rate, 2000u);
  EXPECT_EQ(channels, 1u);
  EXPECT_EQ(bits, 16u);
  EXPECT_FALSE(isFloat);
}

TEST_F(TapTest, RefusesNonPcmWhilePlayingAndLeavesThePacketWithTheCaller) {
  harness_.Filter()->StateChange(kChainPlaying);
  RefPtr<AudioFormat> bytes = MakeTestFormat(1000, 1, kS16, kFormatByteStream);
  RefPtr<AudioPacket> out;
  const int32_t r = harness_.Pull(MakeTestPacket(bytes.Get(), {1, 2, 3, 4}), &out);
  EXPECT_TRUE(IsMediaEntry(harness_.Registry().Errors(), r, kMsIncompatibleFormat));
  EXPECT_TRUE(out) << "the caller releases it";
}

TEST_F(TapTest, PortsAndStates) {
  MAudioModule* tap = harness_.Filter();
  AudioModuleInput* input = nullptr;
  AudioModuleOutput* output = nullptr;
  EXPECT_EQ(tap->GetInputByName(&input, u"input"), kOk);
  EXPECT_EQ(tap->GetInputByName(&input, u"output"), kErrNotFound);
  EXPECT_EQ(tap->GetOutput(&output, 1), kErrNotFound);
  EXPECT_EQ(tap->GetOutputByName(&output, u"output"), kOk);
  harness_.Upstream().OfferFormat(MakeTestFormat(1000, 2, kS16));
  uint32_t s1 = 0, s2 = 0;
  ASSERT_TRUE(tap->GetInput(&input, 0) == kOk && input);
  EXPECT_EQ(input->CanHandle(&harness_.Upstream(), &s1, &s2), kOk);
  EXPECT_EQ(s1, 100u);
  EXPECT_EQ(s2, 100u);
  tap->StateChange(kChainStopped);
  EXPECT_TRUE(IsMediaEntry(harness_.Registry().Errors(), tap->Prepare(0), kMsWrongState));
  tap->StateChange(kChainPlaying);
  EXPECT_EQ(tap->Prepare(0), kOk);
}

}  // namespace
}  // namespace vk2::test
