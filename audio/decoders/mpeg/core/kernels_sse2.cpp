// SSE2 kernels (x86-64 baseline): four time slots or four subbands per vector.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>

#include "audio/decoders/mpeg/core/kernels.h"
#include "audio/decoders/mpeg/core/synthesis_window.h"

namespace vk2 {
namespace {

// Four float lanes for the shared templates. A float argument is broadcast to all four lanes, so
// constants such as V(f[k]) work as in the scalar form.
struct V4 {
  __m128 v;
  V4() = default;
  V4(float f) : v(_mm_set1_ps(f)) {}  // NOLINT: broadcast on purpose
  V4(__m128 x) : v(x) {}              // NOLINT
};
inline V4 operator+(V4 a, V4 b) {
  return _mm_add_ps(a.v, b.v);
}
inline V4 operator-(V4 a, V4 b) {
  return _mm_sub_ps(a.v, b.v);
}
inline V4 operator*(V4 a, V4 b) {
  return _mm_mul_ps(a.v, b.v);
}
// SSE2 has no fused multiply-add, so the product is rounded before the add. Sums can therefore
// differ in their last bits from the AVX2 kernels, which fuse the two.
inline V4 MulAdd(V4 a, V4 b, V4 c) {
  return _mm_add_ps(_mm_mul_ps(a.v, b.v), c.v);
}

}  // namespace
}  // namespace vk2

#include "audio/decoders/mpeg/core/kernel_templates.h"

namespace vk2 {
namespace {

// Tap n reads 64n floats past the newest block, plus 32 more for odd n: tap 3 reads at 192 + 32 =
// 224. The farthest read, pos + 992 + 31, lands in the copy of the ring written 1024 floats on.
constexpr unsigned kTapOffsets[16] = {0,   96,  128, 224, 256, 352, 384, 480,
                                      512, 608, 640, 736, 768, 864, 896, 992};

// Transforms slots t0..t0+3 of all 32 subbands at once, so t0 + 4 must not exceed the slot count.
// The lanes pass through an aligned stack array so each slot's 32 outputs land as one row.
void Dct32Group(const float* in, int stride, int t0, float* out) {
  V4 x[32];
  for (int k = 0; k < 32; ++k)
    x[k] = _mm_loadu_ps(in + k * stride + t0);
  Dct32(x);
  alignas(16) float lanes[32][4];
  for (int m = 0; m < 32; ++m)
    _mm_store_ps(lanes[m], x[m].v);
  for (int l = 0; l < 4; ++l)
    for (int m = 0; m < 32; ++m)
      out[(t0 + l) * 32 + m] = lanes[m][l];
}

// Example with 18 slots: groups start at 0, 4, 8 and 12, then one at 14 redoes slots 14 and 15
// with the same results and adds 16 and 17. With fewer than four slots, the plain kernel takes
// them all.
void Dct32Sse2(const float* in, int stride, int slots, float* out) {
  int t0 = 0;
  for (; t0 + 4 <= slots; t0 += 4)
    Dct32Group(in, stride, t0, out);
  // A last group that overlaps the one before costs less than the slots one at a time.
  if (t0 < slots && slots >= 4)
    Dct32Group(in, stride, slots - 4, out);
  else if (t0 < slots)
    MpegPlainKernels().dct32(in + t0, stride, slots - t0, out + t0 * 32);
}

inline __m128 Reverse(__m128 v) {
  return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3));
}

void WindowSse2(float* ring, unsigned pos, const float* x, float* out) {
  // V[i] = X[16 + i] below 16, 0 at 16, -X[48 - i] up to 48, -X[i - 48] above. Each block goes
  // to the ring and to its copy 1024 floats on: every tap then reads at a fixed distance from
  // the newest block, whatever wraps.
  float* v0 = ring + pos;
  float* v1 = v0 + 1024;
  const __m128 neg = _mm_set1_ps(-0.0f);
  auto store = [&](int i, __m128 v) {
    _mm_storeu_ps(v0 + i, v);
    _mm_storeu_ps(v1 + i, v);
  };
  // V[0..15] from X[16..31].
  for (int i = 0; i < 16; i += 4)
    store(i, _mm_loadu_ps(x + 16 + i));
  // The store at 45 - i puts -X[i + 3] .. -X[i] at V[45 - i .. 48 - i]. Over i = 0..28 this fills
  // V[17..48] with V[p] = -X[48 - p] and leaves V[16] for the zero below.
  for (int i = 0; i < 32; i += 4)
    store(45 - i, _mm_xor_ps(Reverse(_mm_loadu_ps(x + i)), neg));
  v0[16] = v1[16] = 0.0f;
  // Vectors cover V[49..60] and the last three go one at a time, since a four-wide store at 61
  // would write V[64], past this slot's 64 values.
  for (int i = 49; i < 61; i += 4)
    store(i, _mm_xor_ps(_mm_loadu_ps(x + i - 48), neg));
  for (int i = 61; i < 64; ++i)
    v0[i] = v1[i] = -x[i - 48];
  static const float* const d = MpegSynthesisWindow();  // a call a slot costs more
  __m128 acc[8];
  for (int b = 0; b < 8; ++b)
    acc[b] = _mm_setzero_ps();
  // One running sum per output, taking taps 0 to 15 in order. The window rows are read with
  // aligned loads, so MpegSynthesisWindow must be 16-byte aligned.
  for (int n = 0; n < 16; ++n) {
    const float* v = v0 + kTapOffsets[n];
    const float* c = d + 32 * n;
    for (int b = 0; b < 8; ++b)
      acc[b] = _mm_add_ps(acc[b], _mm_mul_ps(_mm_loadu_ps(v + 4 * b), _mm_load_ps(c + 4 * b)));
  }
  for (int b = 0; b < 8; ++b)
    _mm_storeu_ps(out + 4 * b, acc[b]);
}

void Imdct36Sse2(const float* lines, float* overlap, const float* window36, float* out,
                 int outStride, int firstSubband, int count) {
  int sb = firstSubband;
  int end = firstSubband + count;
  // x[k] gathers line k of subbands sb..sb+3, which sit 18 floats apart, while each overlap row
  // holds the four subbands side by side. Example: from subband 2 with count 30, groups start at
  // 2, 6, ..., 26, and subbands 30 and 31 go to the plain kernel.
  for (; sb + 4 <= end; sb += 4) {
    V4 x[18], tail[18], y[18];
    const float* l = lines + sb * 18;
    for (int k = 0; k < 18; ++k)
      x[k] = _mm_setr_ps(l[k], l[18 + k], l[36 + k], l[54 + k]);
    for (int t = 0; t < 18; ++t)
      tail[t] = _mm_loadu_ps(overlap + t * 32 + sb);
    Imdct36(x, window36, tail, y);
    // Odd subbands negate their odd samples; lane parity follows sb.
    __m128 sign = (sb & 1) ? _mm_setr_ps(-1, 1, -1, 1) : _mm_setr_ps(1, -1, 1, -1);
    // Sign example: when sb is odd, lanes 0 and 2 are odd subbands, hence -1, 1, -1, 1 on odd t.
    // Each output row receives one float per t.
    for (int t = 0; t < 18; ++t) {
      _mm_storeu_ps(overlap + t * 32 + sb, tail[t].v);
      __m128 v = (t & 1) ? _mm_mul_ps(y[t].v, sign) : y[t].v;
      alignas(16) float s[4];
      _mm_store_ps(s, v);
      for (int i = 0; i < 4; ++i)
        out[(sb + i) * outStride + t] = s[i];
    }
  }
  if (sb < end) MpegPlainKernels().imdct36(lines, overlap, window36, out, outStride, sb, end - sb);
}

void AliasSse2(float* lines, int boundaries, const float* cs, const float* ca) {
  const __m128 cs0 = _mm_loadu_ps(cs), cs1 = _mm_loadu_ps(cs + 4);
  const __m128 ca0 = _mm_loadu_ps(ca), ca1 = _mm_loadu_ps(ca + 4);
  for (int sb = 1; sb <= boundaries; ++sb) {
    float* lo = lines + 18 * sb - 8;  // butterfly i pairs lo[7 - i] with hi[i]
    float* hi = lines + 18 * sb;
    // Reversing lo lines up lo[7 - i] with hi[i] lane by lane: a0 holds butterflies 0..3 and a1
    // holds 4..7. The results are reversed back on store.
    const __m128 a0 = Reverse(_mm_loadu_ps(lo + 4)), a1 = Reverse(_mm_loadu_ps(lo));
    const __m128 b0 = _mm_loadu_ps(hi), b1 = _mm_loadu_ps(hi + 4);
    _mm_storeu_ps(lo + 4, Reverse(_mm_sub_ps(_mm_mul_ps(a0, cs0), _mm_mul_ps(b0, ca0))));
    _mm_storeu_ps(lo, Reverse(_mm_sub_ps(_mm_mul_ps(a1, cs1), _mm_mul_ps(b1, ca1))));
    _mm_storeu_ps(hi, _mm_add_ps(_mm_mul_ps(b0, cs0), _mm_mul_ps(a0, ca0)));
    _mm_storeu_ps(hi + 4, _mm_add_ps(_mm_mul_ps(b1, cs1), _mm_mul_ps(a1, ca1)));
  }
}

// The same arithmetic as MpegSumsToPcm16 (the plain form), four samples at a time and in
// registers: only the carry of the running sum and the last rounded sum pass from vector to
// vector.
void SumsToPcm16Sse2(const float* const* pcm, int channels, int slots, int16_t* out,
                     float& remainder) {
  // Samples become fixed point with 8 fraction bits and are summed into a running total C. Each
  // output is the rounded total minus the previous rounded total, so rounding errors never pile up
  // from sample to sample.
  constexpr int kFraction = 8;
  constexpr int32_t kOne = 1 << kFraction;
  // The clamp to ±4 bounds one slot's 32-sample sum at 32 × 4 × 32767 × 256, about 1.07e9, which
  // fits in int32. packs later saturates each output to int16.
  const __m128 scale = _mm_set1_ps(32767.0f * kOne);
  const __m128 low = _mm_set1_ps(-4.0f), high = _mm_set1_ps(4.0f);
  const __m128i mask = _mm_set1_epi32(kOne - 1), half = _mm_set1_epi32(kOne / 2);
  const __m128i belowHalf = _mm_set1_epi32(kOne / 2 - 1), one = _mm_set1_epi32(1);
  // remainder, the fraction left over from the previous call, enters as the starting carry in
  // 1/256 units: 0.25 gives 64.
  __m128i carry =
      _mm_set1_epi32(static_cast<int32_t>(std::lrint(std::clamp(remainder, -0.5f, 0.5f) * kOne)));
  for (int t = 0; t < slots; ++t) {
    __m128i block[2][4];
    for (int ch = 0; ch < channels; ++ch) {
      const float* s = pcm[ch] + t * 32;
      __m128i before = _mm_setzero_si128();  // P[j - 1] of the vector's first lane, in lane 0
      __m128i last = _mm_setzero_si128();
      __m128i pending = _mm_setzero_si128();
      for (int v = 0; v < 8; ++v) {
        __m128 f = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(s + 4 * v), low), high);
        __m128i x = _mm_cvttps_epi32(_mm_mul_ps(f, scale));
        // Two shifted adds give the inclusive prefix sum of the four lanes. carry, the total so
        // far in every lane, is then added to each lane.
        x = _mm_add_epi32(x, _mm_slli_si128(x, 4));
        x = _mm_add_epi32(x, _mm_slli_si128(x, 8));
        x = _mm_add_epi32(x, carry);
        carry = _mm_shuffle_epi32(x, 0xFF);
        // Rounded to nearest, a tie down for now: (C + half - 1) >> 8.
        __m128i p = _mm_srai_epi32(_mm_add_epi32(x, belowHalf), kFraction);
        // before holds the previous vector's last rounded sum in lane 0 and zeros elsewhere, while
        // the shifted p has zero in lane 0. The or therefore yields each lane's previous rounded
        // sum.
        __m128i previous = _mm_or_si128(_mm_slli_si128(p, 4), before);
        const __m128i ties = _mm_cmpeq_epi32(_mm_and_si128(x, mask), half);
        if (_mm_movemask_epi8(ties)) [[unlikely]] {
          // A tie rounds so that its output is even, which needs the final sum before it.
          if (_mm_movemask_epi8(_mm_and_si128(ties, _mm_slli_si128(ties, 4)))) {
            // With adjacent ties, each one's parity depends on the adjusted sum before it, so they
            // are handled in order. Adding 1 when p and prior differ in parity makes the output
            // even: C = 384 after P = 0 gives p = 1, then 2, output 2.
            alignas(16) int32_t ps[4], ts[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(ps), p);
            _mm_store_si128(reinterpret_cast<__m128i*>(ts), ties);
            int32_t prior = _mm_cvtsi128_si32(before);
            for (int k = 0; k < 4; ++k) {
              if (ts[k]) ps[k] += (ps[k] ^ prior) & 1;
              prior = ps[k];
            }
            p = _mm_load_si128(reinterpret_cast<const __m128i*>(ps));
          } else {
            p = _mm_add_epi32(p,
                              _mm_and_si128(_mm_and_si128(_mm_xor_si128(p, previous), one), ties));
          }
          previous = _mm_or_si128(_mm_slli_si128(p, 4), before);
        }
        __m128i d = _mm_sub_epi32(p, previous);  // P[j] - P[j - 1]
        before = _mm_srli_si128(p, 12);
        last = p;
        if (v & 1)
          block[ch][v >> 1] = _mm_packs_epi32(pending, d);
        else
          pending = d;
      }
      // Subtracting the last rounded sum times 256 leaves only the unrounded fraction in carry.
      // That fraction passes to the next channel and slot, whose before starts at zero.
      carry = _mm_sub_epi32(carry, _mm_slli_epi32(_mm_shuffle_epi32(last, 0xFF), kFraction));
    }
    int16_t* o = out + t * 32 * channels;
    // channels must be 1 or 2, since block holds two channels and the stereo path interleaves
    // exactly two as L0 R0 L1 R1.
    if (channels == 1) {
      for (int v = 0; v < 4; ++v)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8 * v), block[0][v]);
    } else {
      for (int v = 0; v < 4; ++v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16 * v),
                         _mm_unpacklo_epi16(block[0][v], block[1][v]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16 * v + 8),
                         _mm_unpackhi_epi16(block[0][v], block[1][v]));
      }
    }
  }
  // Every carry lane holds the same residual; lane 0 is converted back to sample units.
  remainder = static_cast<float>(_mm_cvtsi128_si32(carry)) / kOne;
}

// Clamps to [-1, 1] with no scaling. slots × 32 is a multiple of four, so no tail remains.
void SumsToFloatSse2(const float* const* pcm, int channels, int slots, float* out) {
  const __m128 low = _mm_set1_ps(-1.0f), high = _mm_set1_ps(1.0f);
  const int n = slots * 32;
  if (channels == 1) {
    for (int i = 0; i < n; i += 4)
      _mm_storeu_ps(out + i, _mm_min_ps(_mm_max_ps(_mm_loadu_ps(pcm[0] + i), low), high));
    return;
  }
  for (int i = 0; i < n; i += 4) {
    __m128 l = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(pcm[0] + i), low), high);
    __m128 r = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(pcm[1] + i), low), high);
    _mm_storeu_ps(out + 2 * i, _mm_unpacklo_ps(l, r));
    _mm_storeu_ps(out + 2 * i + 4, _mm_unpackhi_ps(l, r));
  }
}

}  // namespace

// Built once, on the first call. The AVX2 table reuses its alias and float entries, and the 4
// tells callers that subband counts rounded up to four cost no more.
const MpegKernels& MpegSse2Kernels() {
  static const MpegKernels kernels{
      Dct32Sse2, WindowSse2, Imdct36Sse2, AliasSse2, SumsToPcm16Sse2, SumsToFloatSse2, 4};
  return kernels;
}

}  // namespace vk2
