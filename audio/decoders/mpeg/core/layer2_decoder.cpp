#include <algorithm>
#include <cstring>

#include "audio/decoders/mpeg/core/layer12_tables.h"
#include "audio/decoders/mpeg/core/layer_decoder.h"

namespace vk2 {

namespace {

// How one subband turns its codes into samples, settled once per frame: a sample is x * scale,
// x the degrouped value of a grouped class, else the integer code + 1 - 2^(nb - 1) (the
// requantisation (code 2^(1 - nb) - 1 + 2^(1 - nb)) c, its step folded into the scale).
struct Requantiser {
  const float* degroup;  // grouped classes: four values a code (see GroupValues); else null
  uint32_t codes;        // grouped: the codes that exist
  int bits;
  int shift;          // 64 less the bits of one granule's samples: moves them to the bottom
  uint32_t mask;      // not grouped: the bits of one code
  int length;         // bits of one granule's samples
  int offset;         // where they start among the granule's bits
  int32_t zero;       // not grouped: the code of sample 0, 2^(nb - 1) - 1
  int copies;         // 2 in joint stereo above the bound: the right channel shares the codes
  float* dst[2];      // subband samples of each channel that takes these codes
  float scale[2][3];  // by channel and part of the frame
};

// Fills `r` in place: a copy of a whole record just built field by field waits on every store.
void Settle(const MpegLayer2Class& c, int copies, float* const* dst, const float* const* factor,
            Requantiser& r) {
  float unit;
  if (c.grouped) {
    r.degroup = MpegLayer2Degroup(c.levels);
    const uint32_t levels = static_cast<uint32_t>(c.levels);
    r.codes = levels * levels * levels;
    r.zero = 0;
    unit = 1.0f;
  } else {
    r.degroup = nullptr;
    r.codes = 0;
    r.zero = (int32_t{1} << (c.bits - 1)) - 1;
    unit = c.c / static_cast<float>(1 << (c.bits - 1));
  }
  r.bits = c.bits;
  r.mask = (uint32_t{1} << c.bits) - 1;
  r.length = c.grouped ? c.bits : 3 * c.bits;
  r.shift = 64 - r.length;
  r.copies = copies;
  for (int k = 0; k < 2; ++k) {
    const int from = k < copies ? k : 0;  // a single copy repeats, so that both are defined
    r.dst[k] = dst[from];
    for (int part = 0; part < 3; ++part)
      r.scale[k][part] = unit * factor[from][part];
  }
}

// The values of one grouped code: the three samples, unscaled, and a zero.
inline const float* GroupValues(uint32_t code, const Requantiser& r) {
  static constexpr float kSilence[4] = {};  // no such group in a sound stream
  return code < r.codes ? r.degroup + 4 * code : kSilence;
}

// The three samples of one subband and granule of a class not grouped from its three codes,
// unscaled.
inline void PlainSamples(uint64_t codes, const Requantiser& r, float* v) {
  // All three codes, then each by its own.
  const int width = r.bits;  // 2 and up, 16 at most
  const uint64_t rest = codes >> width;
  v[0] = static_cast<float>(static_cast<int32_t>(rest >> width) - r.zero);
  v[1] = static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(rest) & r.mask) - r.zero);
  v[2] = static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(codes) & r.mask) - r.zero);
}

template <int kCount>
inline void Scale(const float* __restrict v, float scale, float* __restrict dst) {
  for (int i = 0; i < kCount; ++i)
    dst[i] = v[i] * scale;
}

// Requantises the subbands of one kind (grouped or not) over the twelve granules. Each group's
// bits come straight from the frame at its own bit position, known in advance: no chain from one
// group to the next. A subband at a time, so that what it needs stays in registers; a grouped
// code's values are scaled and stored as one vector of four, the fourth overwritten by the next
// granule (the last granule stores three). `inside`: every group lies within the frame, so no
// load needs a check; else the bits past the frame read as zero, as everywhere.
template <bool kGrouped, bool kInside>
void Requantise(const Requantiser* list, int count, const uint8_t* data, uint64_t size,
                uint64_t start, uint64_t granuleBits) {
  for (int n = 0; n < count; ++n) {
    const Requantiser& r = list[n];
    const int shift = r.shift;
    const bool shared = r.copies == 2;
    uint64_t position = start + static_cast<uint64_t>(r.offset);
#pragma GCC unroll 3
    for (int part = 0; part < 3; ++part) {
      const float scale = r.scale[0][part], sharedScale = r.scale[1][part];
      float* const dst = r.dst[0] + part * 12;
      float* const sharedDst = r.dst[1] + part * 12;
      float v[12];
#pragma GCC unroll 4
      for (int g = 0; g < 4; ++g) {
        const uint64_t byte = position >> 3;
        uint64_t w = 0;
        if (kInside || byte < size) w = BitReader::LoadBigEndian64(data + byte) << (position & 7);
        position += granuleBits;
        if constexpr (kGrouped) {
          float values[4];
          std::memcpy(values, GroupValues(static_cast<uint32_t>(w >> shift), r), sizeof values);
          if (part * 12 + g * 3 + 3 < 36) {
            Scale<4>(values, scale, dst + g * 3);
            if (shared) [[unlikely]]
              Scale<4>(values, sharedScale, sharedDst + g * 3);
          } else {
            Scale<3>(values, scale, dst + g * 3);
            if (shared) [[unlikely]]
              Scale<3>(values, sharedScale, sharedDst + g * 3);
          }
        } else {
          PlainSamples(w >> shift, r, v + 3 * g);
        }
      }
      if constexpr (!kGrouped) {
        Scale<12>(v, scale, dst);
        if (shared) [[unlikely]]
          Scale<12>(v, sharedScale, sharedDst);
      }
    }
  }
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
  // The allocated subbands, each with what it needs and where its bits start within a granule,
  // the grouped ones apart from the others; the other subbands are silent.
  Requantiser grouped[64], plain[64];
  int groupedCount = 0, plainCount = 0;
  uint64_t granuleBits = 0;
  for (int sb = 0; sb < 32; ++sb) {
    for (int ch = 0; ch < channels; ++ch) {
      if (sb < sblimit && cls[ch][sb]) {
        if (sb >= bound && ch == 1) continue;  // taken with the left channel's codes
        const int copies = sb >= bound && channels == 2 ? 2 : 1;
        float* dst[2] = {subbands[0] + sb * kStride, subbands[1] + sb * kStride};
        const float* factors[2] = {factor[0][sb], factor[1][sb]};
        const MpegLayer2Class& c = *cls[ch][sb];
        Requantiser& r = c.grouped ? grouped[groupedCount++] : plain[plainCount++];
        Settle(c, copies, dst + ch, factors + ch, r);
        r.offset = static_cast<int>(granuleBits);
        granuleBits += static_cast<uint64_t>(r.length);
      } else {
        std::memset(subbands[ch] + sb * kStride, 0, kStride * sizeof(float));
      }
    }
  }
  const uint8_t* data = reader_.FrameData();  // followed by zero padding
  const uint64_t size = reader_.FrameLength();
  const uint64_t start = bits.Position();
  if (start + 12 * granuleBits <= size * 8) {
    Requantise<false, true>(plain, plainCount, data, size, start, granuleBits);
    Requantise<true, true>(grouped, groupedCount, data, size, start, granuleBits);
  } else {
    Requantise<false, false>(plain, plainCount, data, size, start, granuleBits);
    Requantise<true, false>(grouped, groupedCount, data, size, start, granuleBits);
  }
  alignas(64) float pcm[2][32 * kStride];
  for (int ch = 0; ch < channels; ++ch)
    synthesis_.Synthesize(ch, subbands[ch], kStride, kStride, pcm[ch]);
  const float* planes[2] = {pcm[0], pcm[1]};
  Emit(planes, channels, kStride, out, asFloat);
  return 1152 * channels;
}

}  // namespace vk2
