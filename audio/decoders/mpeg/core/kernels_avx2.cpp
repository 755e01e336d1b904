// AVX2+FMA kernels: eight time slots or eight subbands per vector. Built with -mavx2 -mfma and
// only ever called after the processor check; remainders go to the SSE2 kernels.
#include <immintrin.h>

#include <algorithm>
#include <cmath>

#include "audio/decoders/mpeg/core/kernels.h"
#include "audio/decoders/mpeg/core/synthesis_window.h"

namespace vk2 {
namespace {

struct V8 {
  __m256 v;
  V8() = default;
  V8(float f) : v(_mm256_set1_ps(f)) {}  // NOLINT: broadcast on purpose
  V8(__m256 x) : v(x) {}                 // NOLINT
};
inline V8 operator+(V8 a, V8 b) {
  return _mm256_add_ps(a.v, b.v);
}
inline V8 operator-(V8 a, V8 b) {
  return _mm256_sub_ps(a.v, b.v);
}
inline V8 operator*(V8 a, V8 b) {
  return _mm256_mul_ps(a.v, b.v);
}
inline V8 MulAdd(V8 a, V8 b, V8 c) {
  return _mm256_fmadd_ps(a.v, b.v, c.v);
}

}  // namespace
}  // namespace vk2

#include "audio/decoders/mpeg/core/kernel_templates.h"

namespace vk2 {
namespace {

constexpr unsigned kTapOffsets[16] = {0,   96,  128, 224, 256, 352, 384, 480,
                                      512, 608, 640, 736, 768, 864, 896, 992};

// Transposes eight vectors of eight lanes in place: r[i] lane l becomes r[l] lane i.
inline void Transpose8(__m256* r) {
  __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
  __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
  __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
  __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
  __m256 s0 = _mm256_shuffle_ps(t0, t2, 0x44), s1 = _mm256_shuffle_ps(t0, t2, 0xEE);
  __m256 s2 = _mm256_shuffle_ps(t1, t3, 0x44), s3 = _mm256_shuffle_ps(t1, t3, 0xEE);
  __m256 s4 = _mm256_shuffle_ps(t4, t6, 0x44), s5 = _mm256_shuffle_ps(t4, t6, 0xEE);
  __m256 s6 = _mm256_shuffle_ps(t5, t7, 0x44), s7 = _mm256_shuffle_ps(t5, t7, 0xEE);
  r[0] = _mm256_permute2f128_ps(s0, s4, 0x20);
  r[1] = _mm256_permute2f128_ps(s1, s5, 0x20);
  r[2] = _mm256_permute2f128_ps(s2, s6, 0x20);
  r[3] = _mm256_permute2f128_ps(s3, s7, 0x20);
  r[4] = _mm256_permute2f128_ps(s0, s4, 0x31);
  r[5] = _mm256_permute2f128_ps(s1, s5, 0x31);
  r[6] = _mm256_permute2f128_ps(s2, s6, 0x31);
  r[7] = _mm256_permute2f128_ps(s3, s7, 0x31);
}

// Transposes the 32 lane vectors of eight slots into eight rows of 32.
inline void StoreSlots(const V8* x, float* out) {
  for (int m0 = 0; m0 < 32; m0 += 8) {
    __m256 r[8];
    for (int i = 0; i < 8; ++i)
      r[i] = x[m0 + i].v;
    Transpose8(r);
    for (int l = 0; l < 8; ++l)
      _mm256_storeu_ps(out + l * 32 + m0, r[l]);
  }
}

void Dct32Group(const float* in, int stride, int t0, float* out) {
  V8 x[32];
  for (int k = 0; k < 32; ++k)
    x[k] = _mm256_loadu_ps(in + k * stride + t0);
  Dct32(x);
  StoreSlots(x, out + t0 * 32);
}

void Dct32Avx2(const float* in, int stride, int slots, float* out) {
  int t0 = 0;
  for (; t0 + 8 <= slots; t0 += 8)
    Dct32Group(in, stride, t0, out);
  // A last group that overlaps the one before costs less than the slots four at a time.
  if (t0 < slots && slots >= 8)
    Dct32Group(in, stride, slots - 8, out);
  else if (t0 < slots)
    MpegSse2Kernels().dct32(in + t0, stride, slots - t0, out + t0 * 32);
}

void WindowAvx2(float* ring, unsigned pos, const float* x, float* out) {
  // V[i] = X[16 + i] below 16, 0 at 16, -X[48 - i] up to 48, -X[i - 48] above.
  float* v0 = ring + pos;
  const __m256 neg = _mm256_set1_ps(-0.0f);
  const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  _mm256_storeu_ps(v0, _mm256_loadu_ps(x + 16));
  _mm256_storeu_ps(v0 + 8, _mm256_loadu_ps(x + 24));
  for (int i = 0; i < 32; i += 8) {
    __m256 r = _mm256_permutevar8x32_ps(_mm256_loadu_ps(x + i), reverse);
    _mm256_storeu_ps(v0 + 41 - i, _mm256_xor_ps(r, neg));
  }
  v0[16] = 0.0f;
  _mm256_storeu_ps(v0 + 49, _mm256_xor_ps(_mm256_loadu_ps(x + 1), neg));
  _mm256_storeu_ps(v0 + 56, _mm256_xor_ps(_mm256_loadu_ps(x + 8), neg));
  static const float* const d = MpegSynthesisWindow();  // a call a slot costs more
  // The newest block from registers (its stores are still on their way to memory): V[0..31] is
  // X[16..31], 0, -X[31..17].
  __m256 newest[4];
  newest[0] = _mm256_loadu_ps(x + 16);
  newest[1] = _mm256_loadu_ps(x + 24);
  const __m256 high = _mm256_xor_ps(_mm256_permutevar8x32_ps(newest[1], reverse), neg);
  newest[2] =
      _mm256_blend_ps(_mm256_permutevar8x32_ps(high, _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6)),
                      _mm256_setzero_ps(), 1);
  newest[3] = _mm256_xor_ps(_mm256_permutevar8x32_ps(_mm256_loadu_ps(x + 17), reverse), neg);
  // Two sets of sums, even and odd taps, halve the chain of dependent multiply-adds.
  __m256 even[4], odd[4];
  for (int b = 0; b < 4; ++b) {
    even[b] = _mm256_mul_ps(newest[b], _mm256_load_ps(d + 8 * b));
    odd[b] = _mm256_setzero_ps();
  }
  auto tap = [&](int n, __m256* acc) {
    const float* v = ring + ((pos + kTapOffsets[n]) & 1023u);
    const float* c = d + 32 * n;
    for (int b = 0; b < 4; ++b)
      acc[b] = _mm256_fmadd_ps(_mm256_loadu_ps(v + 8 * b), _mm256_load_ps(c + 8 * b), acc[b]);
  };
  for (int n = 1; n < 15; n += 2) {
    tap(n, odd);
    tap(n + 1, even);
  }
  tap(15, odd);
  for (int b = 0; b < 4; ++b)
    _mm256_storeu_ps(out + 8 * b, _mm256_add_ps(even[b], odd[b]));
}

void Imdct36Avx2(const float* lines, float* overlap, const float* window36, float* out,
                 int outStride, int firstSubband, int count) {
  int sb = firstSubband;
  int end = firstSubband + count;
  // Lines 0-7, 8-15 and 10-17 of eight subbands, transposed; the last block overlaps the one
  // before so that every load stays inside the eight subbands.
  constexpr int kBlocks[3] = {0, 8, 10};
  for (; sb + 8 <= end; sb += 8) {
    V8 x[18], tail[18], y[18];
    const float* l = lines + sb * 18;
    for (int k0 : kBlocks) {
      __m256 r[8];
      for (int i = 0; i < 8; ++i)
        r[i] = _mm256_loadu_ps(l + i * 18 + k0);
      Transpose8(r);
      for (int k = 0; k < 8; ++k)
        x[k0 + k] = r[k];
    }
    for (int t = 0; t < 18; ++t)
      tail[t] = _mm256_loadu_ps(overlap + t * 32 + sb);
    Imdct36(x, window36, tail, y);
    // Odd subbands negate their odd samples; lane parity follows sb.
    const __m256 sign = (sb & 1) ? _mm256_setr_ps(-1, 1, -1, 1, -1, 1, -1, 1)
                                 : _mm256_setr_ps(1, -1, 1, -1, 1, -1, 1, -1);
    for (int t = 0; t < 18; ++t) {
      _mm256_storeu_ps(overlap + t * 32 + sb, tail[t].v);
      if (t & 1) y[t] = _mm256_mul_ps(y[t].v, sign);
    }
    for (int t0 : kBlocks) {
      __m256 r[8];
      for (int k = 0; k < 8; ++k)
        r[k] = y[t0 + k].v;
      Transpose8(r);
      for (int i = 0; i < 8; ++i)
        _mm256_storeu_ps(out + (sb + i) * outStride + t0, r[i]);
    }
  }
  if (sb < end) MpegSse2Kernels().imdct36(lines, overlap, window36, out, outStride, sb, end - sb);
}

// The same arithmetic as MpegSumsToPcm16 (the plain form), eight samples at a time and in
// registers: only the carry of the running sum and the last rounded sum pass from vector to
// vector.
void SumsToPcm16Avx2(const float* const* pcm, int channels, int slots, int16_t* out,
                     float& remainder) {
  constexpr int kFraction = 8;
  constexpr int32_t kOne = 1 << kFraction;
  const __m256 scale = _mm256_set1_ps(32767.0f * kOne);
  const __m256 low = _mm256_set1_ps(-4.0f), high = _mm256_set1_ps(4.0f);
  const __m256i mask = _mm256_set1_epi32(kOne - 1), half = _mm256_set1_epi32(kOne / 2);
  const __m256i belowHalf = _mm256_set1_epi32(kOne / 2 - 1), one = _mm256_set1_epi32(1);
  const __m256i lastLane = _mm256_set1_epi32(7);
  const __m256i up = _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6);  // lane l takes lane l - 1
  __m256i carry = _mm256_set1_epi32(
      static_cast<int32_t>(std::lrint(std::clamp(remainder, -0.5f, 0.5f) * kOne)));
  for (int t = 0; t < slots; ++t) {
    __m256i block[2][2];
    for (int ch = 0; ch < channels; ++ch) {
      const float* s = pcm[ch] + t * 32;
      __m256i before = _mm256_setzero_si256();  // the last rounded sum so far, in every lane
      __m256i pending = _mm256_setzero_si256();
      for (int v = 0; v < 4; ++v) {
        __m256 f = _mm256_min_ps(_mm256_max_ps(_mm256_loadu_ps(s + 8 * v), low), high);
        __m256i x = _mm256_cvttps_epi32(_mm256_mul_ps(f, scale));
        x = _mm256_add_epi32(x, _mm256_slli_si256(x, 4));
        x = _mm256_add_epi32(x, _mm256_slli_si256(x, 8));
        const __m256i lowTotal = _mm256_shuffle_epi32(x, 0xFF);
        x = _mm256_add_epi32(x, _mm256_permute2x128_si256(lowTotal, lowTotal, 0x08));
        x = _mm256_add_epi32(x, carry);
        carry = _mm256_permutevar8x32_epi32(x, lastLane);
        // Rounded to nearest, a tie down for now: (C + half - 1) >> 8.
        __m256i p = _mm256_srai_epi32(_mm256_add_epi32(x, belowHalf), kFraction);
        __m256i previous = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(p, up), before, 1);
        const __m256i ties = _mm256_cmpeq_epi32(_mm256_and_si256(x, mask), half);
        if (_mm256_movemask_epi8(ties)) [[unlikely]] {
          // A tie rounds so that its output is even, which needs the final sum before it.
          const __m256i tieBefore =
              _mm256_blend_epi32(_mm256_permutevar8x32_epi32(ties, up), _mm256_setzero_si256(), 1);
          if (_mm256_movemask_epi8(_mm256_and_si256(ties, tieBefore))) {
            alignas(32) int32_t ps[8], ts[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(ps), p);
            _mm256_store_si256(reinterpret_cast<__m256i*>(ts), ties);
            int32_t prior = _mm256_cvtsi256_si32(before);
            for (int k = 0; k < 8; ++k) {
              if (ts[k]) ps[k] += (ps[k] ^ prior) & 1;
              prior = ps[k];
            }
            p = _mm256_load_si256(reinterpret_cast<const __m256i*>(ps));
          } else {
            p = _mm256_add_epi32(
                p, _mm256_and_si256(_mm256_and_si256(_mm256_xor_si256(p, previous), one), ties));
          }
          previous = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(p, up), before, 1);
        }
        const __m256i d = _mm256_sub_epi32(p, previous);  // P[j] - P[j - 1]
        before = _mm256_permutevar8x32_epi32(p, lastLane);
        if (v & 1)
          block[ch][v >> 1] = _mm256_permute4x64_epi64(_mm256_packs_epi32(pending, d), 0xD8);
        else
          pending = d;
      }
      carry = _mm256_sub_epi32(carry, _mm256_slli_epi32(before, kFraction));
    }
    int16_t* o = out + t * 32 * channels;
    if (channels == 1) {
      for (int v = 0; v < 2; ++v)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 16 * v), block[0][v]);
    } else {
      for (int v = 0; v < 2; ++v) {
        const __m256i lo = _mm256_unpacklo_epi16(block[0][v], block[1][v]);
        const __m256i hi = _mm256_unpackhi_epi16(block[0][v], block[1][v]);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 32 * v),
                            _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 32 * v + 16),
                            _mm256_permute2x128_si256(lo, hi, 0x31));
      }
    }
  }
  remainder = static_cast<float>(_mm256_cvtsi256_si32(carry)) / kOne;
}

}  // namespace

const MpegKernels& MpegAvx2Kernels() {
  // Alias reduction is eight lines a side: one SSE2 vector pair already.
  static const MpegKernels kernels{Dct32Avx2,
                                   WindowAvx2,
                                   Imdct36Avx2,
                                   MpegSse2Kernels().alias,
                                   SumsToPcm16Avx2,
                                   MpegSse2Kernels().toFloat,
                                   8};
  return kernels;
}

}  // namespace vk2
