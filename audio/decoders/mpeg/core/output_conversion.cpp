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
// rounding goes to the even output). So only the running sum stays serial, one add per sample;
// the roundings and differences run as vector code over the stored sums. Each block's running
// sum starts from zero, so that blocks do not wait on one another; the carry from the blocks
// before is added where the sums are rounded.
constexpr int kFraction = 8;
constexpr int32_t kOne = 1 << kFraction;
constexpr int32_t kHalf = kOne / 2;
constexpr float kScale = 32767.0f * kOne;
// The sums are kept biased by half a step less one, so that a shift rounds them to nearest (a
// tie down for now); a biased sum is a tie when its fraction is all ones.
constexpr int32_t kBias = kHalf - 1;
constexpr int32_t kTie = kOne - 1;

// Each block (one channel's 32 sums of one slot) sits after a lead whose last value, with the
// block's carry added, is the biased zero: the rounded sum before a block's first sample is 0, as
// the carry restarts there.
constexpr int kLead = 4;
constexpr int kBlockStride = kLead + 32;
constexpr int kMaxBlocks = MpegSynthesisFilter::kMaxSlots * 2;

// The last rounded sum of a block from its biased running sums and carry, ties included: each
// tie's rounding depends on the rounded sum before it.
inline int32_t LastRounded(const int32_t* run, int32_t carry) {
  int32_t previous = 0;
  for (int j = 0; j < 32; ++j) {
    const int32_t sum = run[j] + carry;
    int32_t rounded = sum >> kFraction;
    if ((sum & kTie) == kTie) rounded += (rounded ^ previous) & 1;  // a tie: the sample is even
    previous = rounded;
  }
  return previous;
}

// One channel's 32 sums of one slot, scaled to fixed point. Sums below kQuiet need no clamp on
// the way in, and their samples none on the way out; returns whether the block is louder.
inline bool ScaleBlock(const float* s, int32_t* c) {
  constexpr float kQuiet = 0.999f;
  float peak = 0;
  for (int j = 0; j < 32; ++j)
    peak = std::max(peak, std::fabs(s[j]));
  if (!(peak < kQuiet)) [[unlikely]] {
    for (int j = 0; j < 32; ++j)
      c[j] = static_cast<int32_t>(std::min(std::max(s[j], -4.0f), 4.0f) * kScale);
    return true;
  }
  for (int j = 0; j < 32; ++j)
    c[j] = static_cast<int32_t>(s[j] * kScale);
  return false;
}

// The samples of one block from its biased running sums, as vector code that takes no tie into
// account. Returns whether the block holds one; FixTies then mends its samples.
inline bool BlockSamples(const int32_t* run, int32_t carry, int32_t* samples) {
  int32_t ties = 0;
  for (int j = 0; j < 32; ++j) {
    const int32_t sum = run[j] + carry;
    samples[j] = (sum >> kFraction) - ((run[j - 1] + carry) >> kFraction);
    ties |= (sum & kTie) + 1;  // reaches kOne on a tie alone
  }
  return (ties & kOne) != 0;
}

inline bool IsTie(int32_t run) {
  return static_cast<uint8_t>(run) == kTie;
}

// Mends what each tie changes: its rounded sum goes to the even sample, which moves the sample
// after it the other way.
inline void FixTies(const int32_t* run, int32_t carry, int32_t* samples) {
  int32_t shift = 0;  // what the tie's rounded sum was moved by
#pragma GCC unroll 32
  for (int j = 0; j < 32; ++j) {
    if (!IsTie(run[j] + carry)) [[likely]]
      continue;
    const int32_t before = run[j - 1] + carry;
    const int32_t previous = (before >> kFraction) + (j > 0 && IsTie(before) ? shift : 0);
    const int32_t plain = (run[j] + carry) >> kFraction;
    const int32_t rounded = plain + ((plain ^ previous) & 1);
    samples[j] = rounded - previous;
    shift = rounded - plain;
    if (j < 31) samples[j + 1] -= shift;
  }
}

template <int kChannels, bool kSaturate>
inline void Store(const int32_t (*samples)[32], int16_t* out) {
  for (int j = 0; j < 32; ++j)
    for (int ch = 0; ch < kChannels; ++ch) {
      int32_t v = samples[ch][j];
      if constexpr (kSaturate) v = std::min(std::max(v, int32_t{-32768}), int32_t{32767});
      out[kChannels * j + ch] = static_cast<int16_t>(v);
    }
}

// Up to kMaxSlots slots; takes and returns the carry.
int32_t SumsToPcm16(const float* const* pcm, int channels, int slots, int16_t* out, int32_t carry) {
  const int blocks = slots * channels;
  // Blocks in the order the remainder runs through them: slot after slot, channel after channel.
  alignas(16) int32_t sums[kMaxBlocks * kBlockStride];
  bool loud = false;
  for (int t = 0; t < slots; ++t)
    for (int ch = 0; ch < channels; ++ch) {
      int32_t* c = sums + (t * channels + ch) * kBlockStride + kLead;
      loud |= ScaleBlock(pcm[ch] + t * 32, c);
    }
  // The running sums, four blocks at a time: four chains of adds that do not wait on each other.
  int b = 0;
  for (; b + 4 <= blocks; b += 4) {
    int32_t* c = sums + b * kBlockStride + kLead;
    int32_t run[4] = {kBias, kBias, kBias, kBias};
#pragma GCC unroll 32
    for (int j = 0; j < 32; ++j)
      for (int l = 0; l < 4; ++l) {
        run[l] += c[l * kBlockStride + j];
        c[l * kBlockStride + j] = run[l];
      }
  }
  for (; b < blocks; ++b) {
    int32_t* c = sums + b * kBlockStride + kLead;
    int32_t run = kBias;
    for (int j = 0; j < 32; ++j) {
      run += c[j];
      c[j] = run;
    }
  }
  // The carry (C - 256 P) from block to block, the only serial step.
  int32_t carries[kMaxBlocks];
  for (b = 0; b < blocks; ++b) {
    int32_t* c = sums + b * kBlockStride + kLead;
    carries[b] = carry;
    c[-1] = kBias - carry;
    const int32_t run = c[31] + carry;
    int32_t last = run >> kFraction;
    if ((run & kTie) == kTie) [[unlikely]]
      last = LastRounded(c, carry);  // a tie ends the block: its rounding needs the rest
    carry = run - kBias - last * kOne;
  }

  alignas(16) int32_t samples[2][32];
  for (int t = 0; t < slots; ++t) {
    for (int ch = 0; ch < channels; ++ch) {
      const int block = t * channels + ch;
      const int32_t* run = sums + block * kBlockStride + kLead;
      if (BlockSamples(run, carries[block], samples[ch])) [[unlikely]]
        FixTies(run, carries[block], samples[ch]);
    }
    if (channels == 1)
      loud ? Store<1, true>(samples, out + t * 32) : Store<1, false>(samples, out + t * 32);
    else
      loud ? Store<2, true>(samples, out + t * 64) : Store<2, false>(samples, out + t * 64);
  }
  return carry;
}

}  // namespace

void MpegSumsToPcm16(const float* const* pcm, int channels, int slots, int16_t* out,
                     float& remainder) {
  int32_t carry = static_cast<int32_t>(std::lrint(std::clamp(remainder, -0.5f, 0.5f) * kOne));
  for (int first = 0; first < slots; first += MpegSynthesisFilter::kMaxSlots) {
    const float* planes[2] = {pcm[0] + first * 32, pcm[channels - 1] + first * 32};
    carry = SumsToPcm16(planes, channels, std::min(slots - first, MpegSynthesisFilter::kMaxSlots),
                        out + first * 32 * channels, carry);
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
