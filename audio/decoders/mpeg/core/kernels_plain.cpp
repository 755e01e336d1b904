// Plain C++ kernels: the reference form, and the fallback for every remainder the vector forms
// leave over.
#include <cstring>
#include <memory>

#include "audio/decoders/mpeg/core/kernels.h"
#include "audio/decoders/mpeg/core/synthesis_filter.h"
#include "audio/decoders/mpeg/core/synthesis_window.h"

namespace vk2 {
namespace {
inline float MulAdd(float a, float b, float c) {
  return a * b + c;
}

// Four time slots side by side, in portable C++; compilers map it onto whatever vector unit the
// target's baseline has.
struct Lanes4 {
  float v[4];
  Lanes4() = default;
  Lanes4(float f) : v{f, f, f, f} {}  // NOLINT: broadcast on purpose
};
inline Lanes4 operator+(const Lanes4& a, const Lanes4& b) {
  Lanes4 r;
  for (int i = 0; i < 4; ++i)
    r.v[i] = a.v[i] + b.v[i];
  return r;
}
inline Lanes4 operator-(const Lanes4& a, const Lanes4& b) {
  Lanes4 r;
  for (int i = 0; i < 4; ++i)
    r.v[i] = a.v[i] - b.v[i];
  return r;
}
inline Lanes4 operator*(const Lanes4& a, const Lanes4& b) {
  Lanes4 r;
  for (int i = 0; i < 4; ++i)
    r.v[i] = a.v[i] * b.v[i];
  return r;
}
inline Lanes4 MulAdd(const Lanes4& a, const Lanes4& b, const Lanes4& c) {
  return a * b + c;
}
}  // namespace
}  // namespace vk2

#include "audio/decoders/mpeg/core/kernel_templates.h"

namespace vk2 {
namespace {

// Where tap n of the window reads the V ring, relative to the newest block.
constexpr unsigned kTapOffsets[16] = {0,   96,  128, 224, 256, 352, 384, 480,
                                      512, 608, 640, 736, 768, 864, 896, 992};

// Flattened: left to itself the compiler calls the inner transforms of the lane type, passing
// every lane through memory.
[[gnu::flatten]] void Dct32Lanes(const float* in, int stride, int t, float* out) {
  Lanes4 x[32];
  const float* row = in + t;
#pragma GCC unroll 32
  for (int k = 0; k < 32; ++k, row += stride)
    for (int l = 0; l < 4; ++l)
      x[k].v[l] = row[l];
  Dct32(x);
  for (int l = 0; l < 4; ++l)
    for (int m = 0; m < 32; ++m)
      out[(t + l) * 32 + m] = x[m].v[l];
}

void Dct32Plain(const float* in, int stride, int slots, float* out) {
  int t = 0;
  for (; t + 4 <= slots; t += 4)
    Dct32Lanes(in, stride, t, out);
  // A last group that overlaps the one before costs less than the slots one at a time.
  if (t < slots && slots >= 4) {
    Dct32Lanes(in, stride, slots - 4, out);
    return;
  }
  for (; t < slots; ++t) {
    float x[32];
    for (int k = 0; k < 32; ++k)
      x[k] = in[k * stride + t];
    Dct32(x);
    std::memcpy(out + t * 32, x, sizeof x);
  }
}

void WindowPlain(float* __restrict ring, unsigned pos, const float* __restrict x,
                 float* __restrict out) {
  // V[i] = X[16 + i] below 16, 0 at 16, -X[48 - i] up to 48, -X[i - 48] above. Each block goes
  // to the ring and to its copy 1024 floats on: every tap then reads at a fixed distance from
  // the newest block, whatever wraps, with no address of its own to compute.
  float* v0 = std::assume_aligned<64>(ring + pos);  // `pos` is a multiple of 64
  float* v1 = std::assume_aligned<64>(ring + pos + 1024);
  for (int i = 0; i < 16; ++i)
    v0[i] = v1[i] = x[16 + i];
  v0[16] = v1[16] = 0.0f;
  for (int i = 17; i <= 48; ++i)
    v0[i] = v1[i] = -x[48 - i];
  for (int i = 49; i < 64; ++i)
    v0[i] = v1[i] = -x[i - 48];
  static const float* const d = MpegSynthesisWindow();  // a call a slot costs more
  // All 32 sums side by side, each in two halves (odd taps, even taps) added at the end: a
  // sum's additions wait on each other eight deep instead of sixteen. The odd taps come first
  // and tap 0, the block just written, last: read at once, its vectors would wait for the
  // stores above, most of which they straddle.
  float odd[32], even[32];
#pragma GCC unroll 8
  for (int n = 1; n < 16; n += 2) {
    const float* v = std::assume_aligned<64>(v0 + kTapOffsets[n]);
    const float* c = std::assume_aligned<64>(d + 32 * n);
    const float* w = std::assume_aligned<64>(v0 + kTapOffsets[(n + 1) & 15]);
    const float* e = std::assume_aligned<64>(d + 32 * ((n + 1) & 15));
    for (int l = 0; l < 32; ++l) {
      odd[l] = n == 1 ? v[l] * c[l] : odd[l] + v[l] * c[l];
      even[l] = n == 1 ? w[l] * e[l] : even[l] + w[l] * e[l];
    }
  }
  for (int l = 0; l < 32; ++l)
    out[l] = odd[l] + even[l];
}

// Four subbands side by side.
void Imdct36Lanes(const float* lines, float* overlap, const float* window36, float* out,
                  int outStride, int sb) {
  Lanes4 x[18], tail[18], y[18];
  for (int k = 0; k < 18; ++k)
    for (int l = 0; l < 4; ++l)
      x[k].v[l] = lines[(sb + l) * 18 + k];
  for (int t = 0; t < 18; ++t)
    for (int l = 0; l < 4; ++l)
      tail[t].v[l] = overlap[t * 32 + sb + l];
  Imdct36(x, window36, tail, y);
  for (int t = 0; t < 18; ++t) {
    for (int l = 0; l < 4; ++l) {
      overlap[t * 32 + sb + l] = tail[t].v[l];
      // Frequency inversion of odd subbands.
      out[(sb + l) * outStride + t] = ((sb + l) & t & 1) ? -y[t].v[l] : y[t].v[l];
    }
  }
}

void Imdct36Plain(const float* lines, float* overlap, const float* window36, float* out,
                  int outStride, int firstSubband, int count) {
  int sb = firstSubband;
  const int end = firstSubband + count;
  for (; sb + 4 <= end; sb += 4)
    Imdct36Lanes(lines, overlap, window36, out, outStride, sb);
  for (; sb < end; ++sb) {
    float tail[18], y[18];
    for (int t = 0; t < 18; ++t)
      tail[t] = overlap[t * 32 + sb];
    Imdct36(lines + sb * 18, window36, tail, y);
    float* o = out + sb * outStride;
    for (int t = 0; t < 18; ++t) {
      overlap[t * 32 + sb] = tail[t];
      o[t] = (sb & t & 1) ? -y[t] : y[t];  // frequency inversion of odd subbands
    }
  }
}

void AliasPlain(float* lines, int boundaries, const float* cs, const float* ca) {
  for (int sb = 1; sb <= boundaries; ++sb) {
    float* lo = lines + 18 * sb - 1;
    float* hi = lines + 18 * sb;
    for (int i = 0; i < 8; ++i) {
      float a = lo[-i], b = hi[i];
      lo[-i] = a * cs[i] - b * ca[i];
      hi[i] = b * cs[i] + a * ca[i];
    }
  }
}

}  // namespace

const MpegKernels& MpegPlainKernels() {
  static const MpegKernels kernels{
      Dct32Plain, WindowPlain, Imdct36Plain, AliasPlain, MpegSumsToPcm16, MpegSumsToFloat, 4};
  return kernels;
}

const MpegKernels& MpegKernelsFor(MpegSimdLevel level) {
  switch (level) {
    case MpegSimdLevel::kAvx2:
      if (MpegSimdLevelSupported(MpegSimdLevel::kAvx2)) return MpegAvx2Kernels();
      return MpegSse2Kernels();
    case MpegSimdLevel::kSse2:
      return MpegSse2Kernels();
    case MpegSimdLevel::kPlain:
      break;
  }
  return MpegPlainKernels();
}

}  // namespace vk2
