/*
 * Signal measures for tests. Goertzel runs the second-order recursion at one frequency and rotates
 * the result so its phase refers to sample 0; WholeCycleCount picks a window length for it. Fft is
 * an iterative radix-2 transform, with NaiveDft as its reference, and HannSpectrum windows samples
 * and passes them through Fft. The rest estimate frequency from rising zero crossings and find the
 * longest quiet run of interleaved 16-bit frames.
 */
#include "tests/support/tone_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace vk2::test {

ToneMeasure Goertzel(const double* samples, size_t count, double frequency, double rate) {
  ToneMeasure m;
  // An empty window gives zero amplitude and phase, and avoids the count - 1 below wrapping
  // around.
  if (count == 0) return m;
  const double w = 2.0 * std::numbers::pi * frequency / rate;
  const double coeff = 2.0 * std::cos(w);
  double s1 = 0.0;
  double s2 = 0.0;
  for (size_t n = 0; n < count; ++n) {
    // The recursion is s[n] = x[n] + 2cos(w) s[n-1] - s[n-2]; s1 and s2 hold the last two values.
    const double s = samples[n] + coeff * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  // s1 - e^{-jw} s2 is the DFT term rotated by e^{jw(N-1)}.
  const std::complex<double> rotated = s1 - std::polar(1.0, -w) * s2;
  const std::complex<double> x = rotated * std::polar(1.0, -w * static_cast<double>(count - 1));
  // A tone of amplitude A over whole cycles gives |X| = A N / 2, hence 2|X| / N.
  m.amplitude = 2.0 * std::abs(x) / static_cast<double>(count);
  m.phase = std::arg(x);
  return m;
}

size_t WholeCycleCount(double frequency, double rate, size_t limit) {
  const double period = rate / frequency;
  const double cycles = std::floor(static_cast<double>(limit) / period);
  // When not even one cycle fits, the limit is returned unchanged.
  if (cycles < 1.0) return limit;
  // The longest whole-cycle span that still fits after rounding to a sample.
  for (double k = cycles; k >= 1.0; k -= 1.0) {
    // Rounding up can overshoot the limit, so fewer cycles are tried. Example: frequency 1000 at
    // rate 44100 has a period of 44.1; limit 1000 gives 22 cycles, 970.2 rounds to 970, and 970 is
    // returned.
    const auto n = static_cast<size_t>(std::llround(k * period));
    if (n <= limit) return n;
  }
  return limit;
}

void Fft(std::vector<std::complex<double>>* data, bool inverse) {
  auto& a = *data;
  const size_t n = a.size();
  // The bit-reversal permutation. j is the reversed form of i, incremented from the top bit down,
  // and swapping only when i < j moves each pair once.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1)
      j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // One table of twiddles serves every stage: a stage of length len steps through it n / len apart.
  std::vector<std::complex<double>> twiddle(n / 2);
  // The angle is negative for the forward transform and positive for the inverse, so twiddle[k] is
  // e^{∓2πik/n}.
  const double turn = 2.0 * std::numbers::pi / static_cast<double>(n) * (inverse ? 1 : -1);
  for (size_t k = 0; k < n / 2; ++k)
    twiddle[k] = std::polar(1.0, turn * static_cast<double>(k));
  for (size_t len = 2; len <= n; len <<= 1) {
    // A stage of length len needs e^{∓2πik/len}, which is twiddle[k * n / len].
    const size_t stride = n / len;
    for (size_t i = 0; i < n; i += len) {
      for (size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> u = a[i + k];
        const std::complex<double> v = a[i + k + len / 2] * twiddle[k * stride];
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
  if (inverse) {
    // Dividing by n makes the inverse undo the forward transform.
    for (auto& v : a)
      v /= static_cast<double>(n);
  }
}

std::vector<std::complex<double>> NaiveDft(const std::vector<std::complex<double>>& data) {
  const size_t n = data.size();
  std::vector<std::complex<double>> out(n);
  for (size_t k = 0; k < n; ++k) {
    std::complex<double> sum = 0.0;
    for (size_t t = 0; t < n; ++t) {
      const double angle =
          -2.0 * std::numbers::pi * static_cast<double>(k * t % n) / static_cast<double>(n);
      sum += data[t] * std::polar(1.0, angle);
    }
    out[k] = sum;
  }
  return out;
}

std::vector<double> HannSpectrum(const std::vector<double>& samples, size_t size) {
  std::vector<std::complex<double>> buffer(size);
  // Samples shorter than size leave the rest of the buffer zero. Fft requires size to be a power
  // of two.
  for (size_t i = 0; i < size && i < samples.size(); ++i) {
    const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                          static_cast<double>(size));
    buffer[i] = samples[i] * w;
  }
  Fft(&buffer);
  // Only bins 0 to size/2 are kept, since a real input's spectrum is symmetric.
  std::vector<double> magnitudes(size / 2 + 1);
  // The Hann window's coherent gain is 1/2, the one-sided spectrum doubles: 4 / N.
  for (size_t k = 0; k < magnitudes.size(); ++k)
    magnitudes[k] = 4.0 * std::abs(buffer[k]) / static_cast<double>(size);
  return magnitudes;
}

double ZeroCrossingFrequency(const std::vector<double>& samples, double rate, size_t skip) {
  double first = -1.0;
  double last = -1.0;
  size_t crossings = 0;
  // Starts at skip + 1, so the first pair begins at sample skip; only negative-to-nonnegative
  // steps count.
  for (size_t i = skip + 1; i < samples.size(); ++i) {
    const double a = samples[i - 1];
    const double b = samples[i];
    if (a < 0.0 && b >= 0.0) {
      // Example: a = -1 and b = 3 place the crossing at i - 1 + 0.25.
      const double t = static_cast<double>(i - 1) + a / (a - b);
      if (crossings == 0) first = t;
      last = t;
      ++crossings;
    }
  }
  if (crossings < 2) return 0.0;
  // crossings - 1 periods span last - first samples. Example: 11 crossings spanning 480 samples at
  // 48000 Hz give 10 * 48000 / 480 = 1000 Hz.
  return static_cast<double>(crossings - 1) * rate / (last - first);
}

size_t LongestQuietFrames(const std::vector<int16_t>& samples, uint32_t channels, size_t from,
                          size_t to, int threshold) {
  // Zero channels answer 0, which avoids dividing by zero below.
  if (channels == 0) return 0;
  // `to` is clamped to the whole frames held in samples; a `from` at or past `to` gives 0.
  to = std::min(to, samples.size() / channels);
  size_t longest = 0;
  size_t run = 0;
  for (size_t frame = from; frame < to; ++frame) {
    bool quiet = true;
    for (uint32_t c = 0; c < channels && quiet; ++c)
      quiet = std::abs(int{samples[frame * channels + c]}) < threshold;
    run = quiet ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

}  // namespace vk2::test
