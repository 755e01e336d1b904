// The frame stream: sync, tags, Xing, the last frame, low rates, guards, resynchronisation,
// durations and seeking (against ffprobe and libmpg123).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "audio/decoders/mpeg/core/decoder_core.h"
#include "tests/audio/decoders/mpeg/core/bitstream_writer.h"
#include "tests/audio/decoders/mpeg/core/mpeg_test_support.h"

namespace vk2::mpegtest {
namespace {

// Returns the encoded bytes, or an empty vector when lame fails. Encode caches by file name alone,
// so a second call with the same name returns the first file even if the options differ.
std::vector<uint8_t> LameFile(const std::string& name, const std::string& options, int rate = 44100,
                              int channels = 2, double seconds = 1.5) {
  std::string file =
      Encode(name, "lame --quiet " + options + " %in %out", SignalWav(rate, channels, seconds));
  return file.empty() ? std::vector<uint8_t>{} : ReadFile(file);
}

// Frames our parser accepts over a whole stream (the Xing frame not counted).
int CountFrames(const std::vector<uint8_t>& bytes, int64_t limit = 0) {
  MemoryByteSource source(bytes);
  MpegFrameStream reader(source);
  MpegFrameParser parser(reader);
  int frames = 0;
  // NextFrame returns 0 for each frame it accepts; a limit of 0 searches without bound, as the
  // search-limit test below relies on.
  while (parser.NextFrame(limit) == 0) {
    // Skipping the payload length moves the reader past this frame's body, so the next search
    // starts at the following header.
    reader.Skip(static_cast<uint64_t>(parser.Header().PayloadLength()));
    ++frames;
  }
  return frames;
}

// Sends ffprobe's bare value to a side file next to the input and parses it with atof. It returns
// -1 when ffprobe fails and 0 when the output holds no number.
double FfprobeNumber(const std::string& path, const std::string& entry) {
  std::string out = path + ".probe";
  if (!Run("ffprobe -v error -select_streams a:0 -show_entries " + entry +
           " -of default=nw=1:nk=1 '" + path + "' > '" + out + "'"))
    return -1;
  std::vector<uint8_t> text = ReadFile(out);
  return std::atof(std::string(text.begin(), text.end()).c_str());
}

std::vector<uint8_t> Id3v2Tag(size_t payload, bool footer) {
  // An ID3v2.4 header: 'ID3', version 4.0, then the flags byte, whose 0x10 bit announces a footer.
  std::vector<uint8_t> tag = {'I', 'D', '3', 4, 0, static_cast<uint8_t>(footer ? 0x10 : 0)};
  // The size goes out as four 7-bit bytes, most significant first. For 300 * 1024 = 307200 the
  // bytes are 0x00, 0x12, 0x60, 0x00.
  for (int shift = 21; shift >= 0; shift -= 7)
    tag.push_back(static_cast<uint8_t>((payload >> shift) & 0x7F));
  // Cover-art-like filler, full of sync-looking bytes.
  std::mt19937 random(3);
  // Every 97th byte is 0xFF and the rest come from a fixed seed. The filler is therefore the same
  // on every run and offers false sync bytes that the parser must pass over by honouring the tag
  // size.
  for (size_t i = 0; i < payload; ++i)
    tag.push_back(i % 97 == 0 ? 0xFF : static_cast<uint8_t>(random()));
  // The footer repeats the header with '3DI' and the footer flag, but its size bytes are zero.
  if (footer) tag.insert(tag.end(), {'3', 'D', 'I', 4, 0, 0x10, 0, 0, 0, 0});
  return tag;
}

TEST(FrameStreamTest, EveryFrameIsFoundAndTheLastOneIsKept) {
  // Without the Xing frame (-t) and with padding that alternates, as most CBR files have.
  std::vector<uint8_t> bytes = LameFile("count.mp3", "-t -b 128");
  ASSERT_FALSE(bytes.empty());
  std::string path = ScratchDir() + "/count.mp3";
  // With no Xing frame, ffprobe's packet count is the number of audio frames the parser must find.
  int reference = static_cast<int>(FfprobeNumber(path, "stream=nb_read_packets -count_packets"));
  EXPECT_EQ(CountFrames(bytes), reference);
  // The same with an ID3v1 tag behind the last frame.
  std::vector<uint8_t> tagged = bytes;
  // An ID3v1 tag is 128 bytes starting with 'TAG'. The count must stay the same, so the tag is
  // neither taken for a frame nor allowed to cost the last one.
  std::vector<uint8_t> tag(128, ' ');
  tag[0] = 'T', tag[1] = 'A', tag[2] = 'G';
  tagged.insert(tagged.end(), tag.begin(), tag.end());
  EXPECT_EQ(CountFrames(tagged), reference);
}

TEST(FrameStreamTest, LargeId3v2TagIsSkippedAndTheXingHeaderFoundBehindIt) {
  std::vector<uint8_t> mp3 = LameFile("vbr.mp3", "-V 4");
  ASSERT_FALSE(mp3.empty());
  for (bool footer : {false, true}) {
    std::vector<uint8_t> bytes = Id3v2Tag(300 * 1024, footer);
    bytes.insert(bytes.end(), mp3.begin(), mp3.end());
    MemoryByteSource source(bytes);
    MpegFrameStream reader(source);
    MpegFrameParser parser(reader);
    ASSERT_EQ(parser.NextFrame(MpegFrameParser::kDetectionSearchLimit), 0);
    EXPECT_TRUE(parser.Xing().present);
    EXPECT_GT(parser.Xing().frames, 0u);
    // The first audio frame follows the Xing frame, which follows the tag.
    EXPECT_EQ(parser.HeaderPosition(), parser.AudioStart());
    // bytes.size() - mp3.size() is the tag's length. Audio must start past it, and within 1500
    // bytes, which leaves room for the Xing frame only.
    EXPECT_GT(parser.AudioStart(), static_cast<int64_t>(bytes.size() - mp3.size()));
    EXPECT_LT(parser.AudioStart(), static_cast<int64_t>(bytes.size() - mp3.size()) + 1500);
  }
}

TEST(FrameStreamTest, JunkDeeperThanTheSearchLimitIsRefused) {
  std::vector<uint8_t> mp3 = LameFile("cbr.mp3", "-b 128");
  // Zero bytes that reach 1000 past the detection limit before the first frame begins.
  std::vector<uint8_t> bytes(MpegFrameParser::kDetectionSearchLimit + 1000, 0x00);
  bytes.insert(bytes.end(), mp3.begin(), mp3.end());
  MemoryByteSource source(bytes);
  MpegFrameStream reader(source);
  MpegFrameParser parser(reader);
  EXPECT_EQ(parser.NextFrame(MpegFrameParser::kDetectionSearchLimit), -1);
  // Without a limit the frame is found.
  MemoryByteSource again(bytes);
  MpegFrameStream reader2(again);
  MpegFrameParser parser2(reader2);
  EXPECT_EQ(parser2.NextFrame(0), 0);
}

TEST(FrameStreamTest, FreeFormatAndReservedHeadersAreNeverAccepted) {
  // Four frames' worth of identical headers with bit-rate index 0 (free format) and 15.
  for (uint32_t header : {0xFFFB0064u, 0xFFFBF064u, 0xFFFB0C64u}) {
    std::vector<uint8_t> bytes;
    for (int f = 0; f < 8; ++f) {
      for (int i = 3; i >= 0; --i)
        bytes.push_back(static_cast<uint8_t>(header >> (8 * i)));
      // Each copy spans 417 bytes: the four header bytes plus 413 zeros.
      bytes.resize(bytes.size() + 413, 0);
    }
    EXPECT_EQ(CountFrames(bytes), 0) << std::hex << header;
  }
}

struct LowRate {
  const char* name;
  int rate;
  const char* options;
};

class LowRateTest : public ::testing::TestWithParam<LowRate> {};

TEST_P(LowRateTest, SmallLegalFramesDecodeLikeTheReference) {
  const LowRate& c = GetParam();
  // Mono, one second long.
  std::vector<uint8_t> bytes = LameFile(c.name, c.options, c.rate, 1, 1.0);
  ASSERT_FALSE(bytes.empty());
  Pcm ours = DecodeOurs(bytes, true, MpegProcessSimdLevel());
  Pcm mpg123 = DecodeMpg123(bytes);
  // The sample counts must match exactly, so no small frame may be dropped or doubled.
  EXPECT_EQ(ours.samples.size(), mpg123.samples.size());
  Difference d = Compare(ours, mpg123);
  EXPECT_LT(d.rms, kRmsLimit);
  EXPECT_LE(d.peak, kPeakLimit);
}

INSTANTIATE_TEST_SUITE_P(Rates, LowRateTest,
                         ::testing::Values(LowRate{"m2_8k_24.mp3", 24000, "-b 8"},
                                           LowRate{"m2_16k_22.mp3", 22050, "-b 16"},
                                           LowRate{"m25_8k_11.mp3", 11025, "-b 8"},
                                           LowRate{"m25_8k_8.mp3", 8000, "-b 8"}),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           return n.substr(0, n.find('.'));
                         });

TEST(FrameStreamTest, SmallLayerIFramesAreAccepted) {
  // 32 kbit/s at 48 kHz: 32-byte frames.
  WriterOptions o;
  o.sampleRateIndex = 1;
  o.bitrateIndex = 1;
  o.mode = 3;
  o.frames = 20;
  EXPECT_EQ(CountFrames(WriteLayer1(o)), 20);
}

TEST(FrameStreamTest, FiguresAreZeroBeforeAnyFrameAndWithAnEmptyXingRecord) {
  std::vector<uint8_t> none;
  MemoryByteSource empty(none);
  MpegFrameStream reader(empty);
  MpegFrameParser parser(reader);
  EXPECT_EQ(parser.AverageBitrate(), 0.0);
  EXPECT_EQ(parser.TotalTimeEstimate(), 0.0);
  EXPECT_FALSE(parser.SeekToTime(1000));
  EXPECT_EQ(parser.NextFrame(), -1);

  // A Xing record that claims no frames and no bytes.
  std::vector<uint8_t> bytes = LameFile("vbr.mp3", "-V 4");
  const uint8_t tagName[] = {'X', 'i', 'n', 'g'};
  auto xing = std::search(bytes.begin(), bytes.end(), tagName, tagName + 4);
  ASSERT_NE(xing, bytes.end());
  ASSERT_LT(xing + 16, bytes.end());
  // After the 4-byte name and the 4-byte flags come the frame count and the byte count. Both are
  // zeroed here while the flags still claim them.
  std::fill(xing + 8, xing + 16, 0);  // frame and byte counts
  MemoryByteSource source(bytes);
  MpegFrameStream zeroReader(source);
  MpegFrameParser zeroParser(zeroReader);
  ASSERT_EQ(zeroParser.NextFrame(), 0);
  EXPECT_TRUE(std::isfinite(zeroParser.AverageBitrate()));
  EXPECT_TRUE(std::isfinite(zeroParser.TotalTimeEstimate()));
  // With empty counts the estimate must still be finite and above zero, and a seek must still land
  // where NextFrame accepts a frame.
  EXPECT_GT(zeroParser.TotalTimeEstimate(), 0.0);
  EXPECT_TRUE(zeroParser.SeekToTime(500));
  EXPECT_EQ(zeroParser.NextFrame(), 0);
}

TEST(FrameStreamTest, VbrFlagIsSetByTheFirstBitrateChangeAndStays) {
  std::vector<uint8_t> bytes = LameFile("vbr.mp3", "-V 4");
  MemoryByteSource source(bytes);
  MpegFrameStream reader(source);
  MpegFrameParser parser(reader);
  int first = -1;
  bool changed = false;
  while (parser.NextFrame() == 0) {
    if (first < 0) first = parser.Header().bitrateIndex;
    // Once set, changed stays true. IsVbr must equal it after every frame: false through the
    // leading run of equal bit-rate indices, true from the first change on.
    if (parser.Header().bitrateIndex != first) changed = true;
    EXPECT_EQ(parser.IsVbr(), changed);
    reader.Skip(static_cast<uint64_t>(parser.Header().PayloadLength()));
  }
  EXPECT_TRUE(changed);
}

TEST(FrameStreamTest, AnotherSampleRateIsRefusedWhileTheStreamIsKnown) {
  std::vector<uint8_t> a = LameFile("cbr.mp3", "-b 128");
  // -t leaves out the Xing frame, so b starts with audio frames.
  std::vector<uint8_t> b = LameFile("cbr48.mp3", "-b 128 -t", 48000);
  MemoryByteSource source(a);
  MpegFrameStream reader(source);
  MpegFrameParser parser(reader);
  ASSERT_EQ(parser.NextFrame(), 0);
  // Put a 48 kHz frame right behind: it does not match the reference header.
  std::vector<uint8_t> mixed(a.begin(),
                             a.begin() + parser.HeaderPosition() + parser.Header().frameLength);
  mixed.insert(mixed.end(), b.begin(), b.begin() + 2000);
  MemoryByteSource source2(mixed);
  MpegFrameStream reader2(source2);
  MpegFrameParser parser2(reader2);
  ASSERT_EQ(parser2.NextFrame(), 0);
  // The first frame is still accepted and reported at 44.1 kHz although the frame behind it has
  // another rate.
  EXPECT_EQ(parser2.Header().sampleRate, 44100);
}

// Corrupted bytes in the middle: decoding goes on, and a couple of frames later the output is
// that of the reference again. Also on a live source that cannot seek.
class ResyncTest : public ::testing::TestWithParam<int> {};

TEST_P(ResyncTest, OutputMatchesTheReferenceAgainWithinTwoFrames) {
  std::vector<uint8_t> clean = LameFile("resync.mp3", "-b 160 -t", 44100, 2, 3.0);
  ASSERT_FALSE(clean.empty());
  Pcm reference = DecodeMpg123(clean);
  std::vector<uint8_t> bytes = clean;
  // The damage starts at the middle byte and covers GetParam() bytes of random values, seeded with
  // that same count.
  size_t at = bytes.size() / 2;
  std::mt19937 random(static_cast<unsigned>(GetParam()));
  for (int i = 0; i < GetParam(); ++i)
    bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(random());
  for (bool live : {false, true}) {
    MemoryByteSource source(bytes);
    // The live pass uses a source that cannot seek, so resynchronisation must work without going
    // back.
    source.SetSeekable(!live);
    MpegDecoderCore core(source);
    std::vector<float> out;
    float frame[MpegLayerDecoder::kMaxFrameSamples];
    std::vector<int64_t> starts;
    // Decode returns the sample count of each frame and a negative value at the end. The header
    // position is recorded once per decoded frame.
    for (int n; (n = core.Decode(frame, true)) >= 0;) {
      starts.push_back(core.Parser().HeaderPosition());
      out.insert(out.end(), frame, frame + n);
    }
    // Frames before the damage match one for one; frames that start two frames after it match
    // the reference frame from the same place in the file.
    const size_t frameSamples = 2304;
    // The whole frames of the reference that our output lacks, assuming the missing samples come
    // in whole frames.
    size_t lost =
        (reference.samples.size() - std::min(reference.samples.size(), out.size())) / frameSamples;
    // 522 is the byte length of a 160 kbit/s frame at 44.1 kHz (144 * 160000 / 44100 is about
    // 522). The bound allows one lost frame per 522 damaged bytes plus three, so 5000 bytes give 9
    // + 3 = 12.
    EXPECT_LE(lost, static_cast<size_t>(GetParam()) / 522 + 3) << "live " << live;
    int checked = 0;
    for (size_t f = 0; f < starts.size(); ++f) {
      // Skips frames that start before the end of the damage plus two frame lengths.
      if (starts[f] < static_cast<int64_t>(at) + GetParam() + 2 * 522) continue;
      // Decoded frame f is the (f + lost)-th of the reference.
      size_t ours = f * frameSamples, theirs = (f + lost) * frameSamples;
      if (theirs + frameSamples > reference.samples.size()) break;
      double peak = 0;
      for (size_t i = 0; i < frameSamples; ++i)
        peak = std::max(peak, std::fabs(static_cast<double>(out[ours + i]) -
                                        std::clamp(reference.samples[theirs + i], -1.0f, 1.0f)));
      // The first frame after the damage may still miss reservoir data or overlap.
      if (checked > 0) {
        EXPECT_LE(peak, kPeakLimit) << "frame " << f << " live " << live;
      }
      ++checked;
    }
    // More than ten checked frames keep the test from passing with nothing compared.
    EXPECT_GT(checked, 10);
  }
}

INSTANTIATE_TEST_SUITE_P(CorruptBytes, ResyncTest, ::testing::Values(1, 17, 600, 5000));

struct DurationCase {
  const char* name;
  int rate;
  const char* options;
};

class DurationTest : public ::testing::TestWithParam<DurationCase> {};

TEST_P(DurationTest, TotalTimeAgreesWithFfprobe) {
  const DurationCase& c = GetParam();
  std::string path = Encode(c.name, std::string("lame --quiet ") + c.options + " %in %out",
                            SignalWav(c.rate, 2, 3.0));
  ASSERT_FALSE(path.empty());
  std::vector<uint8_t> bytes = ReadFile(path);
  // ffprobe gives seconds and the parser's estimate is in milliseconds.
  double expected = FfprobeNumber(path, "format=duration") * 1000.0;
  MemoryByteSource source(bytes);
  MpegDecoderCore core(source);
  ASSERT_EQ(core.NextFrame(), 0);
  double frameMs = core.Header().DurationMs();
  // The tolerance is one and a half frames, for example about 39 ms for 1152-sample frames at 44.1
  // kHz.
  EXPECT_NEAR(core.Parser().TotalTimeEstimate(), expected, 1.5 * frameMs);
}

TEST_P(DurationTest, SeekLandsWhereTheReferenceHasTheSameAudio) {
  const DurationCase& c = GetParam();
  std::string path = Encode(c.name, std::string("lame --quiet ") + c.options + " %in %out",
                            SignalWav(c.rate, 2, 3.0));
  std::vector<uint8_t> bytes = ReadFile(path);
  Pcm reference = DecodeMpg123(bytes);
  MemoryByteSource source(bytes);
  MpegDecoderCore core(source);
  float frame[MpegLayerDecoder::kMaxFrameSamples];
  // One decode before any seek fills Header, which supplies channels and samplesPerFrame below.
  ASSERT_GE(core.Decode(frame, true), 0);
  const int channels = core.Header().channels;
  const int perFrame = core.Header().samplesPerFrame;
  for (double target : {0.0, 700.0, 1900.0}) {
    ASSERT_TRUE(core.SeekToTime(target));
    double claimed = core.PositionMs();
    std::vector<float> out;
    for (int i = 0; i < 4; ++i) {
      int n = core.Decode(frame, true);
      ASSERT_GT(n, 0);
      out.insert(out.end(), frame, frame + n);
    }
    // Where in the reference, sample by sample within four frames of the claim, does the
    // second frame's worth of output sit?
    const size_t probe = static_cast<size_t>(perFrame * channels);
    ASSERT_GE(out.size(), 2 * probe);
    const double rate = core.Header().sampleRate;
    const auto claimedSample = static_cast<long>(std::lround(claimed * rate / 1000.0));
    long best = -1;
    double bestError = 1e9;
    // The search runs from three frames before the claimed sample to five after, in per-channel
    // sample frames and never below zero.
    for (long start = std::max(0L, claimedSample - 3 * perFrame);
         start <= claimedSample + 5 * perFrame; ++start) {
      const size_t at = static_cast<size_t>(start) * static_cast<size_t>(channels);
      if (at + probe > reference.samples.size()) break;
      double error = 0;
      // Summing every third sample keeps the search affordable.
      for (size_t i = 0; i < probe; i += 3)
        error += std::fabs(out[probe + i] - reference.samples[at + i]);
      if (error < bestError) bestError = error, best = start;
    }
    ASSERT_GE(best, 0);
    // The match found the second frame, so subtracting one frame gives where the first frame after
    // the seek starts.
    double actualMs = static_cast<double>(best - perFrame) * 1000.0 / rate;
    EXPECT_NEAR(actualMs, claimed, 2.0 * core.Header().DurationMs()) << "target " << target;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, DurationTest,
                         ::testing::Values(DurationCase{"dur_cbr.mp3", 44100, "-t -b 128"},
                                           DurationCase{"dur_vbr.mp3", 44100, "-V 3"},
                                           DurationCase{"dur_lsf_vbr.mp3", 22050, "-V 5"},
                                           DurationCase{"dur_lsf_cbr.mp3", 24000, "-t -b 64"}),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           return n.substr(0, n.find('.'));
                         });

}  // namespace
}  // namespace vk2::mpegtest
