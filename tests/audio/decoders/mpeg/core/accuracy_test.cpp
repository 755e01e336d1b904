// Our decode against libmpg123 and ffmpeg on a few representative files; the long matrix covers
// every rate, mode and bit-rate table.
#include <gtest/gtest.h>

#include "tests/audio/decoders/mpeg/core/mpeg_test_support.h"

namespace vk2::mpegtest {
namespace {

// Each entry names the scratch file, which CaseName also turns into the test name, and gives the
// rate and channel count of the generated signal and an encoder command whose %in and %out Encode
// replaces with quoted paths.
const EncodedCase kCases[] = {
    {"l3_128_joint.mp3", 44100, 2, "lame --quiet -b 128 -m j %in %out"},
    {"l3_v2_vbr.mp3", 44100, 2, "lame --quiet -V 2 %in %out"},
    {"l3_mono_32k.mp3", 32000, 1, "lame --quiet -b 64 -m m %in %out"},
    {"l3_lsf_22k.mp3", 22050, 2, "lame --quiet -b 64 %in %out"},
    {"l3_mpeg25_11k.mp3", 11025, 2, "lame --quiet -b 32 %in %out"},
    {"l2_192_stereo.mp2", 44100, 2, "twolame --quiet -b 192 -m s %in %out"},
    {"l2_lsf_24k.mp2", 24000, 2, "twolame --quiet -b 96 -m j %in %out"},
};

class AccuracyTest : public ::testing::TestWithParam<EncodedCase> {};

TEST_P(AccuracyTest, FloatMeetsFullAccuracyAgainstBothReferences) {
  const EncodedCase& c = GetParam();
  // Both tests encode the same 1.5 s signal under the same name, and Encode caches by name, so the
  // second test reuses the file the first one made.
  std::string file = Encode(c.name, c.command, SignalWav(c.rate, c.channels, 1.5));
  ASSERT_FALSE(file.empty()) << "encoder failed";
  std::vector<uint8_t> bytes = ReadFile(file);
  Pcm ours = DecodeOurs(bytes, true, MpegProcessSimdLevel());
  Pcm mpg123 = DecodeMpg123(bytes);
  ASSERT_EQ(ours.sampleRate, mpg123.sampleRate);
  ASSERT_EQ(ours.channels, mpg123.channels);
  EXPECT_EQ(ours.samples.size(), mpg123.samples.size());
  Difference d = Compare(ours, mpg123);
  EXPECT_LT(d.rms, kRmsLimit) << "peak " << d.peak;
  EXPECT_LE(d.peak, kPeakLimit) << "rms " << d.rms;
  Pcm ffmpeg = DecodeFfmpeg(file);
  // Unlike the mpg123 comparison above, this one lets Compare search shifts of up to 2400 sample
  // frames either way and reports the offset it settled on.
  Difference f = Compare(ours, ffmpeg, 2400);
  EXPECT_LT(f.rms, kRmsLimit) << "peak " << f.peak << " offset " << f.offset;
  EXPECT_LE(f.peak, kPeakLimit) << "rms " << f.rms << " offset " << f.offset;
}

TEST_P(AccuracyTest, SixteenBitWithinOneLsb) {
  const EncodedCase& c = GetParam();
  std::string file = Encode(c.name, c.command, SignalWav(c.rate, c.channels, 1.5));
  ASSERT_FALSE(file.empty());
  std::vector<uint8_t> bytes = ReadFile(file);
  // With asFloat false the decode fills pcm16, which MaxLsbDifference checks against mpg123's
  // float output rounded to 16-bit steps.
  Pcm ours = DecodeOurs(bytes, false, MpegProcessSimdLevel());
  Pcm mpg123 = DecodeMpg123(bytes);
  EXPECT_LE(MaxLsbDifference(ours, mpg123), 1);
}

INSTANTIATE_TEST_SUITE_P(Files, AccuracyTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return CaseName(info.param.name); });

}  // namespace
}  // namespace vk2::mpegtest
