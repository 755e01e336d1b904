/*
 * Turns blocks of 32 subband samples per time slot into 32 window sums through the kernels chosen
 * for the SIMD level, keeping per channel a ring of history and a write position that Reset zeroes
 * and sets to 64.
 */
#include "audio/decoders/mpeg/core/synthesis_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vk2 {

MpegSynthesisFilter::MpegSynthesisFilter(MpegSimdLevel level)
    : level_(MpegSimdLevelSupported(level) ? level : MpegSimdLevel::kSse2),
      kernels_(&MpegKernelsFor(level_)) {
  Reset();
}

void MpegSynthesisFilter::Reset() {
  std::memset(ring_, 0, sizeof ring_);
  position_[0] = position_[1] = 64;
  remainder_ = 0;
}

void MpegSynthesisFilter::Synthesize(int channel, const float* subbands, int stride, int slots,
                                     float* pcm) {
  alignas(64) float x[kMaxSlots * 32];
  slots = std::min(slots, kMaxSlots);
  kernels_->dct32(subbands, stride, slots, x);
  float* ring = ring_[channel];
  unsigned& pos = position_[channel];
  for (int t = 0; t < slots; ++t) {
    // The position moves back 64 floats each slot, modulo 1024: from 64 the first slot writes at
    // 0, the next at 960.
    pos = (pos - 64u) & 1023u;
    kernels_->window(ring, pos, x + t * 32, pcm + t * 32);
  }
}

}  // namespace vk2
