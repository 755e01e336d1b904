#include <algorithm>
#include <cstring>

#include "audio/decoders/mpeg/core/layer12_tables.h"
#include "audio/decoders/mpeg/core/layer_decoder.h"

namespace vk2 {

namespace {

// How one subband of one channel turns its codes into samples, settled once per frame.
struct Requantiser {
  const float* degroup;  // grouped classes: three values a code; else null
  uint32_t codes;        // grouped: the codes that exist
  int bits;
  float step, d, c;
  const float* factor;  // scale factor of each part of the frame
  float* dst;           // subband samples
  bool shared;          // joint stereo above the bound: the samples of the channel before
  int length;           // bits of one granule's samples
};

Requantiser Settle(const MpegLayer2Class& c, const float* factor, float* dst, bool shared) {
  Requantiser r{};
  if (c.grouped) {
    r.degroup = MpegLayer2Degroup(c.levels);
    const uint32_t levels = static_cast<uint32_t>(c.levels);
    r.codes = levels * levels * levels;
  }
  r.bits = c.bits;
  r.step = 1.0f / static_cast<float>(1 << (c.bits - 1));
  r.d = c.d;
  r.c = c.c;
  r.factor = factor;
  r.dst = dst;
  r.shared = shared;
  r.length = c.grouped ? c.bits : 3 * c.bits;
  return r;
}

// The three samples of one subband and granule from `w`, the next bits of the frame: the grouped
// classes' values, the other classes' codes (requantised afterwards, a whole subband at once).
inline void ReadSamples(uint64_t w, const Requantiser& r, float* v) {
  const int width = r.bits;  // 2 and up, 16 at most
  if (r.degroup) {
    const uint32_t code = static_cast<uint32_t>(w >> (64 - width));
    if (code >= r.codes) {
      v[0] = v[1] = v[2] = 0;  // no such group in a sound stream
      return;
    }
    const float* values = r.degroup + 3 * code;
    v[0] = values[0];
    v[1] = values[1];
    v[2] = values[2];
    return;
  }
  for (int i = 0; i < 3; ++i)
    v[i] = static_cast<float>(static_cast<int32_t>((w << (i * width)) >> (64 - width)));
}

// The twelve samples of one part of a subband: requantised ((code * step - 1 + d) * c) unless
// grouped, then scaled.
inline void Requantise(const Requantiser& r, float* v, float f) {
  if (r.degroup) {
    for (int i = 0; i < 12; ++i)
      v[i] *= f;
    return;
  }
  for (int i = 0; i < 12; ++i)
    v[i] = (((v[i] * r.step) - 1.0f) + r.d) * r.c * f;
}

}  // namespace

int MpegLayer2Decoder::DecodeFrame(void* out, bool asFloat) {
  const MpegFrameHeader& h = parser_.Header();
  if (!reader_.LoadFrame(static_cast<size_t>(h.PayloadLength()))) return -1;
  if (out == nullptr) return 0;  // consumed; layer II keeps nothing between frames
  BitReader bits = reader_.FrameBits();
  const int channels = h.channels;
  const int tableIndex =
      h.Lsf() ? 4 : MpegLayer2TableFor(h.sampleRateIndex, channels, h.bitrateIndex);
  const MpegLayer2AllocationTable& table = MpegLayer2Table(tableIndex);
  const int sblimit = table.sblimit;
  // A bound above the table's subbands would read allocation fields that do not exist.
  const int bound = std::min(h.mode == 1 ? 4 * (h.modeExtension + 1) : 32, sblimit);
  const float* scale = MpegLayer12ScaleFactors();

  const MpegLayer2Class* cls[2][32] = {};
  for (int sb = 0; sb < sblimit; ++sb) {
    for (int ch = 0; ch < channels; ++ch) {
      if (sb >= bound && ch == 1) {
        cls[1][sb] = cls[0][sb];
        continue;
      }
      uint32_t value = bits.Get(table.allocationBits[sb]);
      cls[ch][sb] = value ? table.classes[sb][value] : nullptr;
    }
  }
  int scfsi[2][32] = {};
  for (int sb = 0; sb < sblimit; ++sb)
    for (int ch = 0; ch < channels; ++ch)
      if (cls[ch][sb]) scfsi[ch][sb] = static_cast<int>(bits.Get(2));
  float factor[2][32][3] = {};
  for (int sb = 0; sb < sblimit; ++sb) {
    for (int ch = 0; ch < channels; ++ch) {
      if (!cls[ch][sb]) continue;
      float* f = factor[ch][sb];
      switch (scfsi[ch][sb]) {
        case 0:
          f[0] = scale[bits.Get(6)];
          f[1] = scale[bits.Get(6)];
          f[2] = scale[bits.Get(6)];
          break;
        case 1:
          f[0] = f[1] = scale[bits.Get(6)];
          f[2] = scale[bits.Get(6)];
          break;
        case 2:
          f[0] = f[1] = f[2] = scale[bits.Get(6)];
          break;
        default:
          f[0] = scale[bits.Get(6)];
          f[1] = f[2] = scale[bits.Get(6)];
          break;
      }
    }
  }
  if (bits.Position() > reader_.FrameLength() * 8) return -1;

  constexpr int kStride = 36;
  alignas(64) float subbands[2][32 * kStride];
  std::memset(subbands, 0, sizeof subbands);
  // The allocated subbands in bitstream order, each with what it needs.
  Requantiser active[64];
  int count = 0;
  for (int sb = 0; sb < sblimit; ++sb)
    for (int ch = 0; ch < channels; ++ch)
      if (cls[ch][sb])
        active[count++] = Settle(*cls[ch][sb], factor[ch][sb], subbands[ch] + sb * kStride,
                                 sb >= bound && ch == 1);
  // Each group's bits straight from the frame at its bit position: the only chain from one
  // group to the next is the position. Past the frame the bits read as zero, as everywhere.
  const uint8_t* data = reader_.FrameData();  // followed by zero padding
  const uint64_t size = reader_.FrameLength();
  uint64_t position = bits.Position();
  for (int gr = 0; gr < 12; ++gr) {
    for (int n = 0; n < count; ++n) {
      const Requantiser& r = active[n];
      float* dst = r.dst + gr * 3;
      if (r.shared) {
        std::memcpy(dst, active[n - 1].dst + gr * 3, 3 * sizeof(float));  // the left channel's
        continue;
      }
      const uint64_t byte = position >> 3;
      const uint64_t w =
          byte < size ? BitReader::LoadBigEndian64(data + byte) << (position & 7) : 0;
      position += static_cast<uint64_t>(r.length);
      ReadSamples(w, r, dst);
    }
  }
  for (int n = 0; n < count; ++n)
    for (int part = 0; part < 3; ++part)
      Requantise(active[n], active[n].dst + part * 12, active[n].factor[part]);
  alignas(64) float pcm[2][32 * kStride];
  for (int ch = 0; ch < channels; ++ch)
    synthesis_.Synthesize(ch, subbands[ch], kStride, kStride, pcm[ch]);
  const float* planes[2] = {pcm[0], pcm[1]};
  Emit(planes, channels, kStride, out, asFloat);
  return 1152 * channels;
}

}  // namespace vk2
