// Seeks land on the sample asked for: by arithmetic in a constant-rate stream, by the frame index
// where the frames have been read, by an estimate elsewhere in a variable-rate stream; each
// reads a few frames, not the stream up to the target. What follows a seek is the reference
// decode from that sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "audio/decoders/mpeg/core/decoder_core.h"
#include "foundation/bytes/byte_source.h"
#include "tests/audio/decoders/mpeg/core/bitstream_writer.h"
#include "tests/audio/decoders/mpeg/core/mpeg_test_support.h"
#include "tests/audio/decoders/mpeg/core/seek_sources.h"

namespace vk2::mpegtest {
namespace {

struct SeekCase {
  const char* name;
  int rate;
  int channels;
  const char* command;
  bool constantRate;
};

const SeekCase kSeekCases[] = {
    {"seek_l3_cbr128.mp3", 44100, 2, "lame --quiet -b 128 %in %out", true},
    {"seek_l3_v4.mp3", 44100, 2, "lame --quiet -V 4 %in %out", false},
    {"seek_l3_v4_notoc.mp3", 44100, 2, "lame --quiet -V 4 -t %in %out", false},
    {"seek_l3_v6_lsf.mp3", 22050, 1, "lame --quiet -V 6 --resample 22.05 -m m %in %out", false},
    {"seek_l2_192.mp2", 44100, 2, "twolame --quiet -b 192 %in %out", true},
};

// The sample a seek to `ms` asks for.
int64_t SampleAt(double ms, int rate) {
  return static_cast<int64_t>(std::floor(ms * rate / 1000.0 + 0.5));
}

// `frames` frames' output after a seek.
Pcm DecodeFrames(MpegDecoderCore& core, int frames, const Pcm& like) {
  Pcm ours;
  ours.sampleRate = like.sampleRate;
  ours.channels = like.channels;
  std::vector<float> frame(MpegLayerDecoder::kMaxFrameSamples);
  for (int i = 0; i < frames; ++i) {
    const int n = core.Decode(frame.data(), true);
    EXPECT_GT(n, 0);
    if (n <= 0) break;
    ours.samples.insert(ours.samples.end(), frame.begin(), frame.begin() + n);
  }
  return ours;
}

// Where `ours` lies against `reference` from sample `sample`: 0 when on it, in sample frames.
// `rms` gets the difference there.
long LandingOffset(const Pcm& ours, const Pcm& reference, int64_t sample, long search,
                   double* rms) {
  Pcm from = reference;
  const size_t first = static_cast<size_t>(sample) * static_cast<size_t>(reference.channels);
  EXPECT_LT(first, from.samples.size());
  if (first >= from.samples.size()) return 1 << 30;
  from.samples.erase(from.samples.begin(), from.samples.begin() + static_cast<long>(first));
  const Difference d = Compare(ours, from, search);
  *rms = d.rms;
  return d.offset / reference.channels;
}

// Seeks to each time; each must land on its sample.
void ExpectExactSeeks(MpegDecoderCore& core, const Pcm& reference,
                      std::initializer_list<double> times) {
  const int perFrame = core.Header().samplesPerFrame;
  for (double ms : times) {
    SCOPED_TRACE("seek to " + std::to_string(ms) + " ms");
    ASSERT_TRUE(core.SeekToTime(ms));
    const int64_t sample = SampleAt(ms, reference.sampleRate);
    EXPECT_NEAR(core.PositionMs(), sample * 1000.0 / reference.sampleRate, 1e-6);
    const Pcm ours = DecodeFrames(core, 3, reference);
    double rms = 0;
    const long offset = LandingOffset(ours, reference, sample, 2L * perFrame, &rms);
    EXPECT_EQ(offset, 0) << "landed " << offset << " samples from the one asked for";
    EXPECT_LT(rms, kRmsLimit * 4);
    EXPECT_NEAR(core.PositionMs(),
                (sample + static_cast<double>(ours.samples.size()) / reference.channels) * 1000.0 /
                    reference.sampleRate,
                1e-6);
  }
}

class SeekTest : public ::testing::TestWithParam<SeekCase> {
 protected:
  void SetUp() override {
    const SeekCase& c = GetParam();
    const std::string file = Encode(c.name, c.command, SignalWav(c.rate, c.channels, 4.0));
    ASSERT_FALSE(file.empty()) << "encoder failed";
    bytes_ = ReadFile(file);
    reference_ = DecodeMpg123(bytes_);
    ASSERT_GT(reference_.samples.size(), 0u);
  }
  std::vector<uint8_t> bytes_;
  Pcm reference_;
};

// A cued player has decoded a little of the stream: seeks within a few frames of what it read
// land on the sample in every stream; once the stream has been read through, every seek does.
TEST_P(SeekTest, LandsOnTheSampleWhereTheFramesAreKnown) {
  MemoryByteSource source(bytes_);
  MpegDecoderCore core(source, MpegProcessSimdLevel());
  std::vector<float> frame(MpegLayerDecoder::kMaxFrameSamples);
  for (int i = 0; i < 10; ++i)
    ASSERT_GT(core.Decode(frame.data(), true), 0);
  ExpectExactSeeks(core, reference_, {1200.5, 300.2, 13.1, 0.0});
  while (core.Decode(frame.data(), true) >= 0) {
  }
  ExpectExactSeeks(core, reference_, {2500.3, 700.0, 3100.7, 1730.25, 26.0});
}

// Far ahead of what was read: a constant-rate stream still lands on the sample; a variable-rate
// one lands near it by its table of contents or average, and says it is where it was asked to
// be. A seek back among the frames read is exact again.
TEST_P(SeekTest, FarAheadLandsByArithmeticOrEstimate) {
  const SeekCase& c = GetParam();
  MemoryByteSource source(bytes_);
  MpegDecoderCore core(source, MpegProcessSimdLevel());
  std::vector<float> frame(MpegLayerDecoder::kMaxFrameSamples);
  for (int i = 0; i < 10; ++i)
    ASSERT_GT(core.Decode(frame.data(), true), 0);
  const int perFrame = core.Header().samplesPerFrame;
  const double ms = 3100.7;
  ASSERT_TRUE(core.SeekToTime(ms));
  const int64_t sample = SampleAt(ms, reference_.sampleRate);
  EXPECT_NEAR(core.PositionMs(), sample * 1000.0 / reference_.sampleRate, 1e-6);
  const Pcm ours = DecodeFrames(core, 3, reference_);
  double rms = 0;
  const long offset = LandingOffset(ours, reference_, sample, 8L * perFrame, &rms);
  if (c.constantRate) {
    EXPECT_EQ(offset, 0);
  } else {
    EXPECT_LE(std::labs(offset), 8L * perFrame);
  }
  EXPECT_LT(rms, kRmsLimit * 4) << "offset " << offset;
  ExpectExactSeeks(core, reference_, {700.0});
}

// A quick scan moves the stream itself: the frames it reads there are not taken for the ones
// after those read before, and seeks among the frames read stay exact.
TEST_P(SeekTest, FramesReadAfterAnOutsideMoveAreNotIndexed) {
  MemoryByteSource source(bytes_);
  MpegDecoderCore core(source, MpegProcessSimdLevel());
  std::vector<float> frame(MpegLayerDecoder::kMaxFrameSamples);
  for (int i = 0; i < 10; ++i)
    ASSERT_GT(core.Decode(frame.data(), true), 0);
  ASSERT_GE(core.Reader().Seek(static_cast<int64_t>(bytes_.size() / 2), SeekOrigin::kBegin), 0);
  core.Parser().ResetSync();
  for (int i = 0; i < 20; ++i)
    ASSERT_GE(core.Decode(frame.data(), true), 0);
  EXPECT_EQ(core.Parser().Index().KnownFrames(), 10);
  ExpectExactSeeks(core, reference_, {1200.5, 300.2});
}

INSTANTIATE_TEST_SUITE_P(Files, SeekTest, ::testing::ValuesIn(kSeekCases),
                         [](const auto& info) { return CaseName(info.param.name); });

// Some encoders never pad: every frame has the length of an unpadded one, and frame k starts
// short of k times the nominal average by a byte every frame or two. Arithmetic on the lengths
// the stream shows still lands on the sample, far ahead of anything read.
TEST(UnpaddedSeekTest, LandsOnTheSampleFarAhead) {
  for (int layer : {2, 3}) {
    SCOPED_TRACE("layer " + std::to_string(layer));
    WriterOptions options;
    options.bitrateIndex = layer == 2 ? 14 : 9;  // 384 and 128 kbit/s at 44.1 kHz
    options.frames = 400;
    const std::vector<uint8_t> bytes = layer == 2 ? WriteLayer2(options) : WriteLayer3(options);
    const Pcm reference = DecodeMpg123(bytes);
    ASSERT_GT(reference.samples.size(), 0u);
    MemoryByteSource source(bytes);
    MpegDecoderCore core(source, MpegProcessSimdLevel());
    std::vector<float> frame(MpegLayerDecoder::kMaxFrameSamples);
    for (int i = 0; i < 10; ++i)
      ASSERT_GE(core.Decode(frame.data(), true), 0);
    ASSERT_EQ(core.Header().padding, 0);
    ExpectExactSeeks(core, reference, {9000.3, 5000.7, 9800.0});
  }
}

// One hour made of a short encoding's frames over and over (the first frame of each copy takes
// nothing from the frames before it, so every copy decodes as the first did).
struct LongStream {
  std::vector<uint8_t> block;  // the frames repeated
  int64_t blockFrames = 0;
  int64_t copies = 0;
  Pcm blockReference;  // libmpg123's decode of one copy
};

constexpr double kHourMs = 3600.0 * 1000.0;
constexpr double kMinuteFiftyMs = 50.0 * 60.0 * 1000.0;

// The frames of `file` repeated for an hour, the block cut so that minute 50 falls in the
// middle of a copy, well away from the joins. In a constant-rate stream the block holds a whole
// number of padding cycles, so that frame k of the hour starts within a byte of k times the
// average length, as in a file encoded in one go.
LongStream HourOf(const std::vector<uint8_t>& file, int rate, int samplesPerFrame,
                  int constantBitrate) {
  LongStream s;
  const AudioFrames frames = SplitAudioFrames(file);
  const int64_t wanted = SampleAt(kMinuteFiftyMs, rate) / samplesPerFrame;
  const double average = samplesPerFrame / 8.0 * constantBitrate / rate;
  const auto fits = [&](int64_t count) {
    const double bytes = static_cast<double>(frames.starts[static_cast<size_t>(count)]);
    return wanted % count >= count / 4 && wanted % count <= 3 * count / 4 &&
           (constantBitrate == 0 || std::fabs(bytes - average * static_cast<double>(count)) < 1e-3);
  };
  auto count = static_cast<int64_t>(frames.starts.size()) - 4;
  while (count > 40 && !fits(count))
    --count;
  EXPECT_TRUE(fits(count)) << "no block of whole padding cycles";
  s.block = frames.First(static_cast<size_t>(count));
  s.blockFrames = count;
  const double frameMs = samplesPerFrame * 1000.0 / rate;
  s.copies = static_cast<int64_t>(std::ceil(kHourMs / frameMs / static_cast<double>(count)));
  s.blockReference = DecodeMpg123(s.block);
  return s;
}

// A seek to minute 50 of a one-hour file reads less than 1 MB, before any frame past the start
// has been read and after the whole file has been; it lands on the sample where the stream has
// one frame length, or once the frames have been read (the index), and near it otherwise.
TEST(LongSeekTest, MinuteFiftyOfAnHourReadsLessThanAMegabyte) {
  struct Case {
    const char* name;
    const char* command;
    int constantBitrate;  // 0: variable
  };
  for (const Case& c : {Case{"hour_cbr128.mp3", "lame --quiet -t -b 128 %in %out", 128000},
                        Case{"hour_v4_notoc.mp3", "lame --quiet -t -V 4 %in %out", 0}}) {
    SCOPED_TRACE(c.name);
    const bool constantRate = c.constantBitrate != 0;
    const std::string file = Encode(c.name, c.command, SignalWav(44100, 2, 10.0));
    ASSERT_FALSE(file.empty()) << "encoder failed";
    const LongStream hour = HourOf(ReadFile(file), 44100, 1152, c.constantBitrate);
    ASSERT_GT(hour.blockReference.samples.size(), 0u);
    const auto total = static_cast<int64_t>(hour.block.size()) * hour.copies;
    RepeatingByteSource repeated(hour.block, total);
    CountingByteSource counted(repeated);
    MpegDecoderCore core(counted, MpegProcessSimdLevel());
    std::vector<float> frame(MpegLayerDecoder::kMaxFrameSamples);
    for (int i = 0; i < 10; ++i)
      ASSERT_GT(core.Decode(frame.data(), true), 0);
    if (constantRate) {
      EXPECT_NEAR(core.Parser().TotalTimeEstimate(), kHourMs, 60000.0);
    }

    const int64_t sample = SampleAt(kMinuteFiftyMs, 44100);
    const int64_t inBlock = (sample / 1152) % hour.blockFrames * 1152 + sample % 1152;
    for (bool readThrough : {false, true}) {
      SCOPED_TRACE(readThrough ? "after reading the hour" : "from the start");
      if (readThrough) {
        // From the start, headers only, as a full scan would: every frame's start passes the
        // index.
        ASSERT_TRUE(core.SeekToTime(0.0));
        while (core.NextFrame() == 0)
          core.Reader().Skip(static_cast<uint64_t>(core.Header().PayloadLength()));
        EXPECT_LE(core.Parser().Index().Entries(), MpegFrameIndex::kMaxEntries);
        EXPECT_GE(core.Parser().Index().KnownFrames(), hour.blockFrames * hour.copies - 1);
      }
      const int64_t before = counted.BytesRead();
      ASSERT_TRUE(core.SeekToTime(kMinuteFiftyMs));
      EXPECT_LT(counted.BytesRead() - before, 1 << 20);
      EXPECT_NEAR(core.PositionMs(), sample * 1000.0 / 44100, 1e-6);
      const Pcm ours = DecodeFrames(core, 3, hour.blockReference);
      double rms = 0;
      const long offset = LandingOffset(ours, hour.blockReference, inBlock, 8 * 1152, &rms);
      if (constantRate || readThrough) {
        EXPECT_EQ(offset, 0);
        EXPECT_LT(rms, kRmsLimit * 4);
      }
      // The seek and the frames after it together, well under a megabyte.
      EXPECT_LT(counted.BytesRead() - before, 1 << 20);
    }
  }
}

// A live stream keeps no frame index: three hours of frames later the memory in use is what it
// was ten minutes in. A file of known length keeps one, bounded.
TEST(LongSeekTest, AStreamKeepsNoIndexAndItsMemoryStaysFlat) {
  const std::string file =
      Encode("live_cbr128.mp3", "lame --quiet -t -b 128 %in %out", SignalWav(44100, 2, 2.0));
  ASSERT_FALSE(file.empty()) << "encoder failed";
  const AudioFrames frames = SplitAudioFrames(ReadFile(file));
  ASSERT_GT(frames.starts.size(), 20u);
  const std::vector<uint8_t> block = frames.First(frames.starts.size() - 2);
  const int64_t frameCount = static_cast<int64_t>(frames.starts.size()) - 2;
  const auto framesIn = [](double minutes) {
    return static_cast<int64_t>(minutes * 60.0 * 44100.0 / 1152.0);
  };
  for (bool live : {true, false}) {
    SCOPED_TRACE(live ? "live stream" : "file of known length");
    const int64_t copies = framesIn(180) / frameCount + 1;
    RepeatingByteSource source(
        block, live ? RepeatingByteSource::kEndless : copies * static_cast<int64_t>(block.size()));
    MpegDecoderCore core(source, MpegProcessSimdLevel());
    std::vector<float> frame(MpegLayerDecoder::kMaxFrameSamples);
    for (int i = 0; i < 10; ++i)
      ASSERT_GT(core.Decode(frame.data(), true), 0);
    size_t tenMinutes = 0;
    for (int64_t read = 10; read < framesIn(180); ++read) {
      if (read == framesIn(10)) tenMinutes = HeapInUse();
      ASSERT_EQ(core.NextFrame(), 0) << "frame " << read;
      core.Reader().Skip(static_cast<uint64_t>(core.Header().PayloadLength()));
    }
    const size_t threeHours = HeapInUse();
    if (live) {
      EXPECT_FALSE(core.Parser().Index().Enabled());
      EXPECT_EQ(core.Parser().Index().Entries(), 0u);
      EXPECT_LT(threeHours, tenMinutes + 16384) << "grew by " << (threeHours - tenMinutes);
    } else {
      EXPECT_TRUE(core.Parser().Index().Enabled());
      EXPECT_GT(core.Parser().Index().Entries(), MpegFrameIndex::kMaxEntries / 2);
      EXPECT_LE(core.Parser().Index().Entries(), MpegFrameIndex::kMaxEntries);
      EXPECT_LT(threeHours, tenMinutes + MpegFrameIndex::kMaxEntries * sizeof(int64_t) + 16384);
    }
  }
}

// A 16-bit stereo WAV at 44.1 kHz: `noiseSeconds` of loud noise, then `quietSeconds` of silence.
// A variable-rate encoder spends many bits on the noise and few on the silence, so that the
// average of the first frames puts the length far short of the real one.
std::string NoiseThenSilenceWav(double noiseSeconds, double quietSeconds) {
  const std::string path = ScratchDir() + "/noise_then_silence.wav";
  const auto noiseFrames = static_cast<uint32_t>(noiseSeconds * 44100);
  const auto frames = noiseFrames + static_cast<uint32_t>(quietSeconds * 44100);
  const uint32_t dataBytes = frames * 4;
  std::vector<uint8_t> wav;
  const auto put = [&wav](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
      wav.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  const auto tag = [&wav](const char* t) { wav.insert(wav.end(), t, t + 4); };
  tag("RIFF");
  put(36 + dataBytes, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(1, 2);
  put(2, 2);
  put(44100, 4);
  put(44100 * 4, 4);
  put(4, 2);
  put(16, 2);
  tag("data");
  put(dataBytes, 4);
  uint32_t random = 12345;
  for (uint32_t i = 0; i < frames * 2; ++i) {
    random = random * 1664525u + 1013904223u;
    const auto sample = i < noiseFrames * 2 ? static_cast<int16_t>(random >> 17) : int16_t{0};
    put(static_cast<uint16_t>(sample), 2);
  }
  WriteFile(path, wav);
  return path;
}

// A seek past the end of the audio finds no frame there: it fails, and decoding goes on where it
// was, sample for sample. In a variable-rate stream without a table of contents the end is
// where the average of the frames read so far puts it, which may fall short of the real end.
TEST(SeekPastTheEndTest, FailsAndDecodingGoesOnWhereItWas) {
  struct Case {
    const char* name;
    const char* command;
    const std::string wav;
    double seekMs;
  };
  const Case cases[] = {
      {"past_end_v4_notoc.mp3", "lame --quiet -t -V 4 %in %out", NoiseThenSilenceWav(1.0, 29.0),
       20000.0},
      {"past_end_cbr128.mp3", "lame --quiet -b 128 %in %out", SignalWav(44100, 2, 4.0), 9000.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Encode(c.name, c.command, c.wav);
    ASSERT_FALSE(file.empty()) << "encoder failed";
    const std::vector<uint8_t> bytes = ReadFile(file);
    MemoryByteSource source(bytes);
    MemoryByteSource unmoved(bytes);
    MpegDecoderCore core(source, MpegProcessSimdLevel());
    MpegDecoderCore reference(unmoved, MpegProcessSimdLevel());
    std::vector<float> ours(MpegLayerDecoder::kMaxFrameSamples);
    std::vector<float> theirs(MpegLayerDecoder::kMaxFrameSamples);
    for (int i = 0; i < 10; ++i) {
      ASSERT_GT(core.Decode(ours.data(), true), 0);
      ASSERT_GT(reference.Decode(theirs.data(), true), 0);
    }
    ASSERT_GT(core.Parser().TotalTimeEstimate(), 0.0);
    ASSERT_LT(core.Parser().TotalTimeEstimate(), c.seekMs);
    const double before = core.PositionMs();
    EXPECT_FALSE(core.SeekToTime(c.seekMs));
    EXPECT_EQ(core.PositionMs(), before);
    for (int i = 0; i < 20; ++i) {
      const int n = core.Decode(ours.data(), true);
      ASSERT_GT(n, 0) << "frame " << i << " after the seek";
      ASSERT_EQ(n, reference.Decode(theirs.data(), true));
      ASSERT_TRUE(std::equal(ours.begin(), ours.begin() + n, theirs.begin()))
          << "frame " << i << " after the seek";
    }
  }
}

}  // namespace
}  // namespace vk2::mpegtest
