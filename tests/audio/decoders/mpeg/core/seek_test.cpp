// Seeks land on the frame that holds the time asked for, in constant and variable bit rate
// streams alike, with or without the encoder's table of contents: what follows a seek is the
// reference decode from that frame's first sample.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/decoders/mpeg/core/decoder_core.h"
#include "foundation/bytes/byte_source.h"
#include "tests/audio/decoders/mpeg/core/mpeg_test_support.h"

namespace vk2::mpegtest {
namespace {

const EncodedCase kSeekCases[] = {
    {"seek_l3_cbr128.mp3", 44100, 2, "lame --quiet -b 128 %in %out"},
    {"seek_l3_v4.mp3", 44100, 2, "lame --quiet -V 4 %in %out"},
    {"seek_l3_v4_notoc.mp3", 44100, 2, "lame --quiet -V 4 -t %in %out"},
    {"seek_l3_v6_lsf.mp3", 22050, 1, "lame --quiet -V 6 --resample 22.05 -m m %in %out"},
    {"seek_l2_192.mp2", 44100, 2, "twolame --quiet -b 192 %in %out"},
};

class SeekTest : public ::testing::TestWithParam<EncodedCase> {};

// Forward past every frame read so far, back into them, and forward again; each time the next
// four frames decoded are the reference's from the first sample of the frame holding the time.
TEST_P(SeekTest, LandsOnTheFrameThatHoldsTheTime) {
  const EncodedCase& c = GetParam();
  const std::string file = Encode(c.name, c.command, SignalWav(c.rate, c.channels, 4.0));
  ASSERT_FALSE(file.empty()) << "encoder failed";
  const std::vector<uint8_t> bytes = ReadFile(file);
  const Pcm reference = DecodeMpg123(bytes);
  ASSERT_GT(reference.samples.size(), 0u);

  MemoryByteSource source(bytes);
  MpegDecoderCore core(source, MpegProcessSimdLevel());
  std::vector<float> frame(MpegLayerDecoder::kMaxFrameSamples);
  // A cued player has decoded a little of the stream before it seeks.
  for (int i = 0; i < 10; ++i)
    ASSERT_GT(core.Decode(frame.data(), true), 0);
  const int samplesPerFrame = core.Header().samplesPerFrame;
  const double frameMs = samplesPerFrame * 1000.0 / core.Header().sampleRate;

  for (double ms : {2500.0, 700.0, 3100.0, 1730.0}) {
    SCOPED_TRACE("seek to " + std::to_string(ms) + " ms");
    ASSERT_TRUE(core.SeekToTime(ms));
    const auto index = static_cast<int64_t>(std::floor(ms / frameMs));
    EXPECT_NEAR(core.Parser().PositionMs(), index * frameMs, 0.01);
    Pcm ours;
    ours.sampleRate = reference.sampleRate;
    ours.channels = reference.channels;
    for (int i = 0; i < 4; ++i) {
      const int n = core.Decode(frame.data(), true);
      ASSERT_GT(n, 0);
      ours.samples.insert(ours.samples.end(), frame.begin(), frame.begin() + n);
    }
    Pcm from = reference;
    const size_t first = static_cast<size_t>(index) * samplesPerFrame * reference.channels;
    ASSERT_LT(first, from.samples.size());
    from.samples.erase(from.samples.begin(), from.samples.begin() + static_cast<long>(first));
    // Where it landed, should it be elsewhere: searched a few frames either way.
    const Difference d = Compare(ours, from, 4L * samplesPerFrame);
    EXPECT_EQ(d.offset, 0) << "landed " << d.offset / reference.channels
                           << " sample frames after the start of the frame that holds the time";
    EXPECT_LT(d.rms, kRmsLimit * 4) << "peak " << d.peak;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, SeekTest, ::testing::ValuesIn(kSeekCases),
                         [](const auto& info) { return CaseName(info.param.name); });

}  // namespace
}  // namespace vk2::mpegtest
