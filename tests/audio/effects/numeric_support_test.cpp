// The numeric test library the effect tests measure with: it must be right before anything is
// measured with it.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>

#include "tests/support/audio_compare.h"
#include "tests/support/biquad_response.h"
#include "tests/support/pcm_packets.h"
#include "tests/support/test_signals.h"
#include "tests/support/tone_analysis.h"

namespace vk2::test {
namespace {

// The measuring rate as a double; it matches the integer rate of 44100 that the tests hand to the
// signal generators, so a frequency in cycles per second converts to cycles per frame the same way
// on both sides.
constexpr double kMeasureRate = 44100.0;

// Every tone has an integer frequency and the signal is one second of mono at 44100 frames, so
// each tone fills whole cycles and Goertzel can read each amplitude to within 1e-6 in spite of the
// other three tones.
TEST(GoertzelTest, MeasuresAmplitudeAndPhaseOfEachToneInAMix) {
  struct Case {
    double frequency;
    double amplitude;
    double phase;
  };
  // The frequencies run from 32 Hz up to 19950 Hz, close to the 22050 Hz Nyquist limit, so both
  // ends of the band are covered.
  const Case cases[] = {
      {32.0, 0.25, 0.3}, {1000.0, 0.5, -1.2}, {12500.0, 0.125, 2.5}, {19950.0, 0.2, 0.0}};
  std::vector<Tone> tones;
  for (const Case& c : cases)
    tones.push_back({c.frequency, c.amplitude, c.phase});
  const std::vector<double> signal = MakeTones(tones, 44100, 44100, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frequency);
    const ToneMeasure m = Goertzel(signal, c.frequency, kMeasureRate);
    EXPECT_NEAR(m.amplitude, c.amplitude, 1e-6);
    // std::remainder folds the phase error into [-pi, pi]. A measured phase of 2.5 - 2pi for the
    // 12500 Hz tone is the same angle as 2.5 and still gives a remainder near zero.
    EXPECT_NEAR(std::remainder(m.phase - c.phase, 2 * std::numbers::pi), 0.0, 1e-5);
  }
  // Integer frequencies over one second are whole cycles: no leakage between the tones.
  EXPECT_LT(Goertzel(signal, 5000.0, kMeasureRate).amplitude, 1e-6);
}

// At 1234.567 Hz the 30000 frames do not hold a whole number of cycles, so the full signal would
// leak. Measuring only the first n frames from WholeCycleCount keeps the reading near exact.
TEST(GoertzelTest, WholeCycleWindowKeepsOffBinTonesExact) {
  const double f = 1234.567;
  const std::vector<double> signal = MakeSine(f, 0.3, 44100, 30000, 1);
  const size_t n = WholeCycleCount(f, kMeasureRate, signal.size());
  // n must fit inside the signal, because Goertzel reads n frames from the raw pointer.
  ASSERT_LE(n, signal.size());
  EXPECT_NEAR(Goertzel(signal.data(), n, f, kMeasureRate).amplitude, 0.3, 3e-5);
}

TEST(FftTest, AgreesWithThePlainDftAndInvertsItself) {
  // A fixed seed makes the 64 random complex points the same on every run, so a failing index can
  // be reproduced.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::vector<std::complex<double>> data(64);
  for (auto& v : data)
    v = {value(random), value(random)};
  const auto expected = NaiveDft(data);
  auto transformed = data;
  Fft(&transformed);
  for (size_t k = 0; k < data.size(); ++k)
    EXPECT_LT(std::abs(transformed[k] - expected[k]), 1e-9) << k;
  // The inverse transform is compared straight against the input, so Fft with true must include
  // the 1/N scaling to give the data back.
  Fft(&transformed, true);
  for (size_t k = 0; k < data.size(); ++k)
    EXPECT_LT(std::abs(transformed[k] - data[k]), 1e-12) << k;
}

TEST(FftTest, HannSpectrumReadsATonesAmplitudeAtItsBin) {
  const size_t size = 4096;
  const double bin = 93;
  // The frequency lies exactly on bin 93: 93 * 44100 / 4096, about 1001.29 Hz. The Hann spectrum
  // is scaled so that this bin reads the amplitude of 0.4, and bin 200, far from the tone, reads
  // close to nothing.
  const std::vector<double> signal = MakeSine(bin * kMeasureRate / size, 0.4, 44100, size, 1);
  const std::vector<double> spectrum = HannSpectrum(signal, size);
  EXPECT_NEAR(spectrum[93], 0.4, 1e-9);
  EXPECT_LT(spectrum[200], 1e-9);
}

// The plain search FindSignal's FFT form must agree with.
Match PlainFindSignal(const std::vector<int16_t>& hay, const std::vector<int16_t>& needle,
                      uint32_t channels, uint32_t channel, int64_t from, int64_t searchFrames) {
  Match best;
  // The samples are interleaved, so the frame count is the sample count divided by the channel
  // count, and sample (frame, channel) sits at frame * channels + channel.
  const int64_t hayFrames = static_cast<int64_t>(hay.size() / channels);
  // Compares at most 4096 needle frames starting at `from`. If `from` is at or past the end of the
  // needle, the window is empty and nothing scores.
  const int64_t window =
      std::min<int64_t>(static_cast<int64_t>(needle.size() / channels) - from, 4096);
  // Skips the haystack's leading zeros on the chosen channel, and the search is centred on that
  // first sound plus `from`. If every sample is zero, `first` becomes hayFrames and the range is
  // empty.
  int64_t first = 0;
  while (first < hayFrames && hay[first * channels + channel] == 0)
    ++first;
  double needleEnergy = 0;
  for (int64_t i = 0; i < window; ++i)
    needleEnergy += std::pow(needle[(from + i) * channels + channel], 2);
  // Case 1: silence 1000, from 2400, search 600. The search runs from 2800 to 4000, and the
  // needle's frame 2400 lies at 3400, inside that range.
  const int64_t lo = std::max<int64_t>(0, first + from - searchFrames);
  // The upper bound stops a window from reading past the end of the haystack.
  const int64_t hi = std::min(hayFrames - window, first + from + searchFrames);
  for (int64_t at = lo; at <= hi; ++at) {
    double dot = 0, energy = 0;
    for (int64_t i = 0; i < window; ++i) {
      const double h = hay[(at + i) * channels + channel];
      dot += h * needle[(from + i) * channels + channel];
      energy += h * h;
    }
    // Normalised cross-correlation: a scaled copy of the needle scores 1. A haystack window of
    // zeros scores 0, which keeps the division from being by zero.
    const double corr = energy > 0 ? dot / std::sqrt(energy * needleEnergy) : 0;
    // The reported frame is where needle frame 0 would sit, at - from. The strict comparison keeps
    // the earliest of equal scores.
    if (corr > best.correlation) best = {at - from, corr};
  }
  return best;
}

TEST(FindSignalTest, FindsTheNeedleWhereThePlainSearchDoes) {
  // The last check below shows the needle has no frames at or past 12000.
  const std::vector<int16_t> signal = MakeSignal(12000, 2, 48000, 0.5);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> noise(-3000, 3000);
  struct Case {
    int64_t silence;  // leading zero frames
    int64_t clutter;  // unrelated noise before the needle
    double gain;
    int64_t from;
    int64_t search;
    uint32_t channel;
  };
  // Case 2 has no silence, so the noise at frame 0 is the first sound: the search centre is 1200
  // and the needle's frame 1200 lies at 1900, within 900 of it. Case 3 scales the needle by 0.25,
  // which normalised correlation ignores.
  const Case cases[] = {
      {1000, 0, 1.0, 2400, 600, 0},
      {0, 700, 1.0, 1200, 900, 1},
      {300, 250, 0.25, 0, 400, 0},  // quieter than the needle
  };
  for (const Case& c : cases) {
    std::vector<int16_t> hay(static_cast<size_t>(c.silence * 2), 0);
    for (int64_t i = 0; i < c.clutter * 2; ++i)
      hay.push_back(static_cast<int16_t>(noise(random)));
    for (int16_t v : signal)
      hay.push_back(static_cast<int16_t>(std::lround(v * c.gain)));
    SCOPED_TRACE(testing::Message() << "silence " << c.silence << ", clutter " << c.clutter);
    const Match fast = FindSignal(hay, signal, 2, c.channel, c.from, c.search);
    const Match plain = PlainFindSignal(hay, signal, 2, c.channel, c.from, c.search);
    // The needle starts right after the zeros and the noise.
    EXPECT_EQ(fast.frame, c.silence + c.clutter);
    EXPECT_EQ(fast.frame, plain.frame);
    EXPECT_NEAR(fast.correlation, plain.correlation, 1e-9);
    // Rounding the scaled samples keeps the correlation a little below 1.
    EXPECT_GT(fast.correlation, 0.9999);
  }
  // Silence only, or a needle shorter than its start: nothing found.
  EXPECT_EQ(FindSignal(std::vector<int16_t>(20000, 0), signal, 2, 0, 0, 4800).frame, -1);
  EXPECT_EQ(FindSignal(signal, signal, 2, 0, 12000, 4800).frame, -1);
}

TEST(ZeroCrossingTest, EstimatesFrequencyToAPartInAMillion) {
  for (double f : {50.0, 997.0, 1300.23, 7000.0}) {
    const std::vector<double> signal = MakeSine(f, 0.5, 44100, 88200, 1);
    EXPECT_NEAR(ZeroCrossingFrequency(signal, kMeasureRate, 10) / f, 1.0, 1e-6) << f;
  }
  // Silence has no crossings, and the function reports 0 rather than dividing by zero.
  EXPECT_EQ(ZeroCrossingFrequency(MakeSilence(1000, 1), kMeasureRate), 0.0);
}

TEST(PcmPacketsTest, EveryFormatRoundTripsAndClipsAtItsLimits) {
  // The first five values are in range, including -1.0 itself. The values 1.5 and -1.5 test
  // clipping.
  const std::vector<double> samples = {0.0, 0.5, -0.5, 0.999, -1.0, 1.5, -1.5};
  for (const SampleFormat& f : kAllSampleFormats) {
    SCOPED_TRACE(f.name);
    const std::vector<uint8_t> bytes = EncodePcm(samples, f);
    ASSERT_EQ(bytes.size(), samples.size() * f.Bytes());
    const std::vector<double> back = DecodePcm(bytes.data(), bytes.size(), f);
    ASSERT_EQ(back.size(), samples.size());
    // The tolerance is one quantisation step for integer formats and roughly single-precision
    // resolution for float formats.
    const double step = f.isFloat ? 1e-7 : 1.0 / f.Scale();
    for (size_t i = 0; i < 5; ++i)
      EXPECT_NEAR(back[i], samples[i], step) << i;
    // Integer codes are asymmetric: +1.5 clips to the largest code, which decodes to 1 - step,
    // while -1.5 reaches exactly -1.0. Float formats are not checked past index 4.
    if (!f.isFloat) {
      EXPECT_NEAR(back[5], 1.0 - step, 1e-12);  // clipped at the top
      EXPECT_EQ(back[6], -1.0);
    }
  }
  struct Stored {
    SampleFormat format;
    double value;
    int32_t stored;
  };
  // Unsigned formats store value * Scale + Scale: kU8 0.0 becomes 128 and kU16 0.0 becomes 32768.
  // A value of +1.0 clips to the top code, 255 for kU8 and 127 for kS8.
  const Stored stored[] = {{kU8, 1.0, 255},   {kU8, 0.0, 128},    {kU8, -1.0, 0},
                           {kS8, 1.0, 127},   {kU16, 0.0, 32768}, {kS16, -1.0, -32768},
                           {kS16, 1.0, 32767}};
  for (const Stored& s : stored) {
    const std::vector<uint8_t> bytes = EncodePcm({s.value}, s.format);
    EXPECT_EQ(StoredIntegers(bytes.data(), bytes.size(), s.format).at(0), s.stored)
        << s.format.name << " " << s.value;
  }
}

TEST(PcmPacketsTest, PacketsCarryTheirFormatAndAreFreedAtZero) {
  // The count of live test packets shows that the packet is freed once its last RefPtr leaves the
  // inner scope.
  const int before = LiveTestPackets();
  {
    RefPtr<AudioFormat> format = MakeTestFormat(22050, 2, kS16);
    RefPtr<AudioPacket> packet = MakeTestPacket(format.Get(), {1, 2, 3, 4});
    EXPECT_EQ(LiveTestPackets(), before + 1);
    EXPECT_EQ(packet->format->sampleRate, 22050u);
    EXPECT_EQ(PacketBytes(*packet), (std::vector<uint8_t>{1, 2, 3, 4}));
  }
  EXPECT_EQ(LiveTestPackets(), before);
}

TEST(BiquadResponseTest, LoneBandPassesItsCentreWithZeroPhase) {
  // Band 10 of the 20-band layout at 44.1 kHz.
  const double centre = 1241.71298;
  const double width = 827.80865;
  // Every case is consistent with a cascade gain of 1 + gain at the centre: 2 gives 6.0206 dB, 1.5
  // gives 3.5218 dB and 0.5 gives -6.0206 dB. The lone band response stays exactly 1 at zero phase
  // whatever the gain.
  const struct {
    double gain;
    double db;
  } cases[] = {{1.0, 6.0206}, {0.5, 3.5218}, {-0.5, -6.0206}};
  for (const auto& c : cases) {
    const BandStage stage = BandPassStage(centre, width, kMeasureRate, c.gain);
    const std::complex<double> h = BandPassResponse(stage, centre, kMeasureRate);
    EXPECT_NEAR(std::abs(h), 1.0, 1e-12);
    EXPECT_NEAR(std::arg(h), 0.0, 1e-9);
    EXPECT_NEAR(ToDb(std::abs(CascadeResponse({stage}, centre, kMeasureRate))), c.db, 1e-3);
  }
  // The bilinear design warps the edges: not 0.707 at f +- w/2.
  const BandStage stage = BandPassStage(centre, width, kMeasureRate, 1.0);
  EXPECT_NEAR(std::abs(BandPassResponse(stage, centre - width / 2, kMeasureRate)), 0.626, 5e-3);
  EXPECT_NEAR(std::abs(BandPassResponse(stage, centre + width / 2, kMeasureRate)), 0.752, 5e-3);
  // A gain of -1 makes the cascade 1 - 1, so the centre is cancelled completely.
  EXPECT_LT(std::abs(CascadeResponse({BandPassStage(centre, width, kMeasureRate, -1.0)}, centre,
                                     kMeasureRate)),
            1e-9);
}

TEST(BiquadResponseTest, PolesLeaveTheUnitCircleOnlyForWidthsPastNyquist) {
  // 11025 is a quarter of 44100 and below its 22050 Nyquist limit, so the poles stay inside. At
  // 8000 Hz the limit is 4000, so a width of 3900 is stable and 4100 is not.
  EXPECT_LT(PoleRadius(BandPassStage(16537.5, 11025, 44100, 1)), 1.0);
  EXPECT_LT(PoleRadius(BandPassStage(3000, 3900, 8000, 1)), 1.0);
  EXPECT_GE(PoleRadius(BandPassStage(3000, 4100, 8000, 1)), 1.0);
}

}  // namespace
}  // namespace vk2::test
