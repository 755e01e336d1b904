/*
 * Converts raw bytes to interleaved 16-bit samples and back, builds a reproducible sweep test
 * signal, and compares what a sound path delivered with what went in. FindSignal finds where the
 * source lies in a recording by cross-correlating through FFTs, and EnergyRatioDb compares the
 * energy left after two start frames. SilentRuns and WithoutSilentRuns both rely on SilentSpans,
 * which finds runs of wholly silent frames inside the sound. Every function indexes sample `c` of
 * frame `f` at `f * channels + c`.
 */
#include "tests/support/audio_compare.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <random>

#include "tests/support/files.h"
#include "tests/support/tone_analysis.h"

namespace vk2::test {

// The sample count is bytes / 2, so an odd final byte is dropped: 5 bytes give 2 samples. The
// empty check keeps memcpy from ever seeing an empty vector's data pointer.
std::vector<int16_t> ToS16(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> out(bytes.size() / 2);
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

std::vector<uint8_t> FromS16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out(samples.size() * 2);
  if (!out.empty()) std::memcpy(out.data(), samples.data(), out.size());
  return out;
}

std::vector<int16_t> ReadS16(const std::string& path) {
  return ToS16(ReadFile(path));
}

// The fixed seed gives the same noise on every call. The phase is accumulated rather than computed
// from `t`, so the frequency can sweep linearly from 200 Hz towards 3200 Hz without a jump in the
// waveform. Each channel is offset by 1.3 rad, and the amplitude is 0.9 plus up to 0.05 of noise,
// times `level`.
std::vector<int16_t> MakeSignal(uint32_t frames, uint32_t channels, uint32_t rate, double level) {
  std::vector<int16_t> out(size_t{frames} * channels);
  std::mt19937 noise(12345);
  std::uniform_real_distribution<double> dist(-0.05, 0.05);
  double phase = 0;
  for (uint32_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / frames;
    phase += 2 * M_PI * (200.0 + 3000.0 * t) / rate;
    for (uint32_t c = 0; c < channels; ++c) {
      const double v = std::sin(phase + c * 1.3) * 0.9 + dist(noise);
      out[size_t{i} * channels + c] = static_cast<int16_t>(std::lround(v * level * 32767.0));
    }
  }
  return out;
}

// The correlation of the needle's window at every offset of the range comes from one FFT product
// instead of a window-long sum per offset: the search covers seconds of audio and this library is
// built without optimisation, where the sums took minutes on a busy machine.
Match FindSignal(const std::vector<int16_t>& hay, const std::vector<int16_t>& needle,
                 uint32_t channels, uint32_t channel, int64_t from, int64_t searchFrames) {
  Match best;
  const int64_t hayFrames = static_cast<int64_t>(hay.size() / channels);
  // For example, a 10000-frame needle with from 1000 gives a 4096-frame window, while from 9000
  // gives 1000. A `from` at or past the needle's end gives a window of 0 or less, and the result
  // stays at frame -1.
  const int64_t window =
      std::min<int64_t>(static_cast<int64_t>(needle.size() / channels) - from, 4096);
  if (window <= 0) return best;
  int64_t first = 0;
  // The search is centred on the first sample of `channel` that is not zero, plus `from`, and
  // reaches `searchFrames` each way. It is clipped so that a whole window always fits inside
  // `hay`.
  while (first < hayFrames && hay[first * channels + channel] == 0)
    ++first;
  const int64_t lo = std::max<int64_t>(0, first + from - searchFrames);
  const int64_t hi = std::min(hayFrames - window, first + from + searchFrames);
  if (hi < lo) return best;
  const int64_t span = hi - lo + window;  // hay frames the search reads
  size_t size = 1;
  // The transform size is a power of two at least `span + window`, so the circular correlation
  // never wraps into the lags that are read. For example, a span of 10000 with a window of 4096
  // needs 14096 and gets 16384.
  while (size < static_cast<size_t>(span + window))
    size <<= 1;
  std::vector<std::complex<double>> h(size), n(size);
  // Prefix sums of the squared hay samples: the energy of the window at any lag is one
  // subtraction, so no loop over the window is needed per lag.
  std::vector<double> energyBefore(static_cast<size_t>(span) + 1, 0.0);
  for (int64_t i = 0; i < span; ++i) {
    const double v = hay[(lo + i) * channels + channel];
    h[static_cast<size_t>(i)] = v;
    energyBefore[static_cast<size_t>(i) + 1] = energyBefore[static_cast<size_t>(i)] + v * v;
  }
  double needleEnergy = 0;
  for (int64_t i = 0; i < window; ++i) {
    const double v = needle[(from + i) * channels + channel];
    n[static_cast<size_t>(i)] = v;
    needleEnergy += v * v;
  }
  Fft(&h);
  Fft(&n);
  // Multiplying by the conjugate of the needle's spectrum makes the inverse transform a
  // cross-correlation, not a convolution.
  for (size_t i = 0; i < size; ++i)
    h[i] *= std::conj(n[i]);
  Fft(&h, true);  // h[k] = sum over i of hay[lo + k + i] * needle[from + i]
  for (int64_t k = 0; k <= hi - lo; ++k) {
    const double dot = h[static_cast<size_t>(k)].real();
    // Differences of running sums: clamp the rounding left where the window is silent.
    const double energy = std::max(
        0.0, energyBefore[static_cast<size_t>(k + window)] - energyBefore[static_cast<size_t>(k)]);
    // The score is normalised to lie within -1 to 1. A window with energy of 0.5 or less is almost
    // all zeros and scores 0. The frame reported is `lo + k - from`, where needle frame 0 falls.
    // Only a strictly greater score replaces the best, so the earliest of equal lags wins.
    const double corr = energy > 0.5 ? dot / std::sqrt(energy * needleEnergy) : 0;
    if (corr > best.correlation) best = {lo + k - from, corr};
  }
  return best;
}

double EnergyRatioDb(const std::vector<int16_t>& hay, int64_t hayFrom,
                     const std::vector<int16_t>& needle, int64_t needleFrom, uint32_t channels) {
  // A negative start frame counts from frame 0. Each side sums every sample from its start to the
  // end of its vector, whatever its length.
  auto energy = [&](const std::vector<int16_t>& v, int64_t from) {
    double e = 0;
    for (size_t i = static_cast<size_t>(std::max<int64_t>(from, 0)) * channels; i < v.size(); ++i) {
      e += static_cast<double>(v[i]) * v[i];
    }
    return e;
  };
  return 10 * std::log10(energy(hay, hayFrom) / energy(needle, needleFrom));
}

namespace {
struct Span {
  int64_t first;
  int64_t frames;
};
// The runs of at least `minFrames` wholly silent frames between the first and the last frame
// with sound.
std::vector<Span> SilentSpans(const std::vector<int16_t>& heard, uint32_t channels,
                              int64_t minFrames) {
  // Leading and trailing silence is trimmed first. If every frame is silent, `first` ends at
  // `frames` and no span is returned.
  const int64_t frames = static_cast<int64_t>(heard.size() / channels);
  auto silent = [&](int64_t frame) {
    for (uint32_t c = 0; c < channels; ++c) {
      if (heard[frame * channels + c] != 0) return false;
    }
    return true;
  };
  int64_t first = 0;
  while (first < frames && silent(first))
    ++first;
  int64_t last = frames - 1;
  while (last > first && silent(last))
    --last;
  std::vector<Span> spans;
  int64_t run = 0;
  // The loop runs one frame past `last` so that the final run is checked. Example with minFrames
  // 2: the frames sound, 0, 0, sound give the span {1, 2}.
  for (int64_t f = first; f <= last + 1; ++f) {
    if (f <= last && silent(f)) {
      ++run;
      continue;
    }
    if (run >= minFrames) spans.push_back({f - run, run});
    run = 0;
  }
  return spans;
}
}  // namespace

std::vector<int64_t> SilentRuns(const std::vector<int16_t>& heard, uint32_t channels,
                                int64_t minFrames) {
  std::vector<int64_t> runs;
  for (const Span& span : SilentSpans(heard, channels, minFrames))
    runs.push_back(span.frames);
  return runs;
}

std::vector<int16_t> WithoutSilentRuns(const std::vector<int16_t>& heard, uint32_t channels,
                                       int64_t minFrames) {
  std::vector<int16_t> kept;
  kept.reserve(heard.size());
  size_t from = 0;
  for (const Span& span : SilentSpans(heard, channels, minFrames)) {
    // Copies the samples from the end of the previous span up to the start of this one, then skips
    // `span.frames * channels` samples.
    kept.insert(kept.end(), heard.begin() + from, heard.begin() + span.first * channels);
    from = (span.first + span.frames) * channels;
  }
  kept.insert(kept.end(), heard.begin() + from, heard.end());
  return kept;
}

}  // namespace vk2::test
