// The plain forms of the output conversions. Built without NaN and signed-zero semantics (see
// CMakeLists.txt), so that the clamps below become vector min and max instructions; window sums
// are always finite.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/decoders/mpeg/core/synthesis_filter.h"

namespace vk2 {

namespace {

// The remainder makes every sample depend on the one before, a long serial chain if done as
// written. In fixed point (8 fraction bits) it unrolls exactly: with C the running sum of the
// scaled inputs (plus the carried remainder) and P the running sum of the outputs, P[j] is C[j]
// rounded to nearest, and only a tie (fraction exactly one half) depends on P[j - 1] (the
// rounding goes to the even output). So only the running sum stays serial, one add per sample.
constexpr int kFraction = 8;
constexpr int32_t kOne = 1 << kFraction;
constexpr int32_t kHalf = kOne / 2;
constexpr float kScale = 32767.0f * kOne;

// One channel's 32 sums of one slot to every `kStep`th sample of `out`; takes and returns the
// carry (C - 256 P).
template <int kStep>
inline int32_t SumsToPcm16Block(const float* s, int32_t carry, int16_t* out) {
  // Sums below this bound need no clamp on the way in, and their samples none on the way out.
  constexpr float kQuiet = 0.999f;
  float peak = 0;
  for (int j = 0; j < 32; ++j)
    peak = std::max(peak, std::fabs(s[j]));
  const bool loud = !(peak < kQuiet);
  int32_t c[32];
  if (loud) [[unlikely]] {
    for (int j = 0; j < 32; ++j)
      c[j] = static_cast<int32_t>(std::min(std::max(s[j], -4.0f), 4.0f) * kScale);
  } else {
    for (int j = 0; j < 32; ++j)
      c[j] = static_cast<int32_t>(s[j] * kScale);
  }
  // The running sum and what follows it in one scalar pass, unrolled: vector code reading back
  // values stored one at a time would wait on every load.
  int32_t run = carry, previous = 0;
#pragma GCC unroll 32
  for (int j = 0; j < 32; ++j) {
    run += c[j];
    int32_t rounded = (run + kHalf - 1) >> kFraction;  // to nearest, a tie down for now
    if ((run & (kOne - 1)) == kHalf) [[unlikely]]
      rounded += (rounded ^ previous) & 1;  // a tie: the output sample is even
    const int32_t sample = rounded - previous;
    out[j * kStep] = static_cast<int16_t>(
        loud ? std::min(std::max(sample, int32_t{-32768}), int32_t{32767}) : sample);
    previous = rounded;
  }
  return run - previous * kOne;
}

}  // namespace

void MpegSumsToPcm16(const float* const* pcm, int channels, int slots, int16_t* out,
                     float& remainder) {
  int32_t carry = static_cast<int32_t>(std::lrint(std::clamp(remainder, -0.5f, 0.5f) * kOne));
  for (int t = 0; t < slots; ++t) {
    if (channels == 1) {
      carry = SumsToPcm16Block<1>(pcm[0] + t * 32, carry, out + t * 32);
    } else {
      int16_t* o = out + t * 64;
      carry = SumsToPcm16Block<2>(pcm[0] + t * 32, carry, o);
      carry = SumsToPcm16Block<2>(pcm[1] + t * 32, carry, o + 1);
    }
  }
  remainder = static_cast<float>(carry) / kOne;
}

void MpegSumsToFloat(const float* const* pcm, int channels, int slots, float* out) {
  const int n = slots * 32;
  if (channels == 1) {
    for (int i = 0; i < n; ++i)
      out[i] = std::min(std::max(pcm[0][i], -1.0f), 1.0f);
    return;
  }
  for (int i = 0; i < n; ++i) {
    out[2 * i] = std::min(std::max(pcm[0][i], -1.0f), 1.0f);
    out[2 * i + 1] = std::min(std::max(pcm[1][i], -1.0f), 1.0f);
  }
}

}  // namespace vk2
