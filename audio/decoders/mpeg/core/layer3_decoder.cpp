/*
 * Decodes one MPEG audio layer III frame into PCM. DecodeFrame appends the frame's main data to a
 * byte reservoir and starts a bit reader main_data_begin bytes back into it. For each granule and
 * channel it reads scale factors, Huffman-decodes and requantises 576 lines, and reorders short
 * blocks. Once both channels of a granule are done, Stereo combines them, and then each channel
 * passes through AliasReduce, Hybrid and the synthesis filter. limit_ carries between these steps
 * the line count past which a channel holds only zeros. Scale factors, the IMDCT overlap and the
 * reservoir persist across granules and frames, and Reset clears them.
 */
#include "audio/decoders/mpeg/core/layer3_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vk2 {

namespace {

// DecodeFrame trims the reservoir to this many bytes before appending, so a later main_data_begin
// still finds its bytes.
constexpr size_t kKeep = 1024;      // main_data_begin reaches back at most 511 bytes
constexpr size_t kMaxFrame = 2048;  // main data of one frame (a 320 kbit/s frame at 32 kHz is 1441)
constexpr size_t kPadding = 4096;   // zeros behind the data: a damaged granule may read past it
// Output samples per subband and granule: subband sb's samples start at sb * 18 in the hybrid
// output.
constexpr int kStride = 18;

// Row 0 gives slen1 and row 1 gives slen2 for each MPEG-1 scalefac_compress; value 13, for
// example, gives 3 and 2 bits.
constexpr uint8_t kSlen[2][16] = {{0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4},
                                  {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3}};
// Added to long-band scale factors 0..21 when preflag is set.
constexpr uint8_t kPretab[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};
// Scale factors per partition by table, and by long / short / mixed blocks.
constexpr uint8_t kLsfBands[6][3][4] = {{{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},
                                        {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
                                        {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}},
                                        {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
                                        {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},
                                        {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}}};
constexpr float kInvSqrt2 = 0.70710678118654752f;

// Position in the reordered layout of line k (within its window) of window w in short band s.
inline int ShortIndex(int freq, int w) {
  // Each 18-line subband holds six frequencies times three windows, with the window varying
  // fastest: freq 7, window 2 lands at 1 * 18 + 1 * 3 + 2 = 23.
  return (freq / 6) * 18 + (freq % 6) * 3 + w;
}

}  // namespace

// The reservoir is sized for the kept data, one frame's append and the zero padding behind it, and
// starts zero-filled.
MpegLayer3Decoder::MpegLayer3Decoder(MpegFrameParser& parser, MpegFrameStream& reader,
                                     MpegSynthesisFilter& synthesis)
    : MpegLayerDecoder(parser, reader, synthesis),
      tables_(Layer3Tables()),
      kernels_(MpegKernelsFor(synthesis.Level())),
      reservoir_(kKeep + kMaxFrame + kPadding, 0) {
  Reset();
}

// Clears everything carried between frames: the reservoir fill, the IMDCT overlap, the scale
// factors a second granule may reuse, and the synthesis filter's history.
void MpegLayer3Decoder::Reset() {
  fill_ = 0;
  complete_ = false;
  std::memset(overlap_, 0, sizeof overlap_);
  std::memset(scalefacLong_, 0, sizeof scalefacLong_);
  std::memset(scalefacShort_, 0, sizeof scalefacShort_);
  synthesis_.Reset();
}

// Reads from its own copy of the reader, so the caller's position is untouched. It returns false
// for window switching with block type 0, for big_values above 288 (288 pairs are all 576 lines),
// or for fields running past sideInfoLength bytes.
bool MpegLayer3Decoder::ReadSideInfo(const MpegFrameHeader& h, BitReader r, MpegSideInfo& s) {
  const bool lsf = h.Lsf();
  const int channels = h.channels;
  s.mainDataBegin = static_cast<int>(r.Get(lsf ? 8 : 9));
  s.privateBits = static_cast<int>(r.Get(lsf ? (channels == 1 ? 1 : 2) : (channels == 1 ? 5 : 3)));
  if (!lsf)
    for (int ch = 0; ch < channels; ++ch)
      for (int g = 0; g < 4; ++g)
        s.scfsi[ch][g] = static_cast<int>(r.Get(1));
  const int granules = lsf ? 1 : 2;
  for (int gr = 0; gr < granules; ++gr) {
    for (int ch = 0; ch < channels; ++ch) {
      MpegGranuleChannel& g = s.granule[gr][ch];
      // Reset first, so fields this layout does not carry, such as preflag in LSF or the third
      // table select under window switching, read as zero.
      g = MpegGranuleChannel{};
      g.part23Length = static_cast<int>(r.Get(12));
      g.bigValues = static_cast<int>(r.Get(9));
      g.globalGain = static_cast<int>(r.Get(8));
      g.scalefacCompress = static_cast<int>(r.Get(lsf ? 9 : 4));
      g.windowSwitching = r.Get(1) != 0;
      if (g.windowSwitching) {
        g.blockType = static_cast<int>(r.Get(2));
        g.mixed = r.Get(1) != 0;
        g.tableSelect[0] = static_cast<int>(r.Get(5));
        g.tableSelect[1] = static_cast<int>(r.Get(5));
        for (int w = 0; w < 3; ++w)
          g.subblockGain[w] = static_cast<int>(r.Get(3));
        // Window switching carries no region counts, so fixed ones are used: 8 for pure short
        // blocks and 7 otherwise, with the second filling up to 20.
        g.region0Count = g.blockType == 2 && !g.mixed ? 8 : 7;
        g.region1Count = 20 - g.region0Count;
        if (g.blockType == 0) return false;  // window switching needs a switching block type
      } else {
        for (int i = 0; i < 3; ++i)
          g.tableSelect[i] = static_cast<int>(r.Get(5));
        g.region0Count = static_cast<int>(r.Get(4));
        g.region1Count = static_cast<int>(r.Get(3));
      }
      if (!lsf) g.preflag = static_cast<int>(r.Get(1));
      g.scalefacScale = static_cast<int>(r.Get(1));
      g.count1Table = static_cast<int>(r.Get(1));
      if (g.bigValues > 288) return false;
    }
  }
  // The position is in bits and sideInfoLength in bytes.
  return r.Position() <= static_cast<uint64_t>(h.sideInfoLength) * 8;
}

// scalefacLong_ and scalefacShort_ persist, so a second granule with scfsi set for a group keeps
// the first granule's values for that group.
void MpegLayer3Decoder::ReadScalefactorsMpeg1(BitReader& bits, const MpegGranuleChannel& gc, int ch,
                                              int gr) {
  const int slen1 = kSlen[0][gc.scalefacCompress];
  const int slen2 = kSlen[1][gc.scalefacCompress];
  int* sl = scalefacLong_[ch];
  int(*ss)[3] = scalefacShort_[ch];
  if (gc.blockType == 2) {
    int sfb = 0;
    // Mixed blocks read eight long bands with slen1, then restart the short bands at 3, reading
    // bands 3..5 with slen1 and 6..11 with slen2.
    if (gc.mixed) {
      for (; sfb < 8; ++sfb)
        sl[sfb] = static_cast<int>(bits.Get(slen1));
      sfb = 3;
    }
    for (; sfb < 6; ++sfb)
      for (int w = 0; w < 3; ++w)
        ss[sfb][w] = static_cast<int>(bits.Get(slen1));
    for (; sfb < 12; ++sfb)
      for (int w = 0; w < 3; ++w)
        ss[sfb][w] = static_cast<int>(bits.Get(slen2));
    // Band 12 carries no scale factor; zero leaves its gain at the window and global values.
    ss[12][0] = ss[12][1] = ss[12][2] = 0;
    return;
  }
  // Long bands fall into four scfsi groups, 0-5, 6-10, 11-15 and 16-20; groups 0 and 1 use slen1,
  // and groups 2 and 3 use slen2.
  static constexpr int kGroups[5] = {0, 6, 11, 16, 21};
  for (int g = 0; g < 4; ++g) {
    if (gr == 1 && side_.scfsi[ch][g]) continue;  // shared with the first granule
    int slen = g < 2 ? slen1 : slen2;
    for (int sfb = kGroups[g]; sfb < kGroups[g + 1]; ++sfb)
      sl[sfb] = static_cast<int>(bits.Get(slen));
  }
  sl[21] = 0;
}

// scalefac_compress selects both the bit widths of up to four partitions and a row of partition
// band counts. It is split differently for the right channel of intensity stereo, where its low
// bit sets intensityScale_. The recorded limits, all ones of each width, mark the intensity
// positions that Stereo refuses.
void MpegLayer3Decoder::ReadScalefactorsLsf(BitReader& bits, MpegGranuleChannel& gc, int ch,
                                            bool intensityRight) {
  int slen[4] = {};
  int table = 0;
  int sfc = gc.scalefacCompress;
  if (!intensityRight) {
    // For example, sfc = 100: 100 >> 4 = 6 gives widths 1 and 1, (100 & 15) >> 2 = 1 and 100 & 3 =
    // 0, so the widths are 1, 1, 1, 0 with table 0.
    if (sfc < 400) {
      slen[0] = (sfc >> 4) / 5;
      slen[1] = (sfc >> 4) % 5;
      slen[2] = (sfc & 15) >> 2;
      slen[3] = sfc & 3;
      table = 0;
    } else if (sfc < 500) {
      sfc -= 400;
      slen[0] = (sfc >> 2) / 5;
      slen[1] = (sfc >> 2) % 5;
      slen[2] = sfc & 3;
      table = 1;
    } else {
      sfc -= 500;
      slen[0] = sfc / 3;
      slen[1] = sfc % 3;
      // This range also sets preflag in the granule, which is why gc is not const.
      gc.preflag = 1;
      table = 2;
    }
  } else {
    // For example, sfc = 201 gives scale 1 and isc = 100, so the widths are 100 / 36 = 2, 28 / 6 =
    // 4 and 28 % 6 = 4, with table 3.
    intensityScale_ = sfc & 1;
    int isc = sfc >> 1;
    if (isc < 180) {
      slen[0] = isc / 36;
      slen[1] = (isc % 36) / 6;
      slen[2] = (isc % 36) % 6;
      table = 3;
    } else if (isc < 244) {
      isc -= 180;
      slen[0] = (isc % 64) >> 4;
      slen[1] = (isc % 16) >> 2;
      slen[2] = isc % 4;
      table = 4;
    } else {
      isc -= 244;
      slen[0] = isc / 3;
      slen[1] = isc % 3;
      table = 5;
    }
  }
  // A scalefac_compress outside the partition table (slen 5 and up) is read as 4 bits at most.
  for (int& s : slen)
    s = std::min(s, 4);
  // Column 0 is for long blocks, 1 for pure short blocks and 2 for mixed blocks.
  const int column = gc.blockType == 2 ? (gc.mixed ? 2 : 1) : 0;
  int values[39] = {};
  int limits[39] = {};
  int n = 0;
  for (int p = 0; p < 4; ++p) {
    for (int i = 0; i < kLsfBands[table][column][p] && n < 39; ++i, ++n) {
      values[n] = static_cast<int>(bits.Get(slen[p]));
      // A zero width gives a limit of (1 << 0) - 1 = 0.
      limits[n] = (1 << slen[p]) - 1;
    }
  }
  int* sl = scalefacLong_[ch];
  int(*ss)[3] = scalefacShort_[ch];
  // Long blocks take values 0..20 in band order; band 21 gets scale factor 0 but takes band 20's
  // limit.
  if (gc.blockType != 2) {
    for (int sfb = 0; sfb < 21; ++sfb) {
      sl[sfb] = values[sfb];
      isLimitLong_[sfb] = limits[sfb];
    }
    sl[21] = 0;
    isLimitLong_[21] = limits[20];
    return;
  }
  int k = 0;
  int sfb = 0;
  // Mixed blocks take six long bands first, then restart the short bands at 3; with table 0,
  // column 2, that is 6 + 27 = 33 values.
  if (gc.mixed) {
    for (; sfb < 6; ++sfb, ++k) {
      sl[sfb] = values[k];
      isLimitLong_[sfb] = limits[k];
    }
    sfb = 3;
  }
  for (; sfb < 12; ++sfb) {
    for (int w = 0; w < 3; ++w, ++k)
      ss[sfb][w] = values[k];
    // A short band's limit is the limit of its last window's value.
    isLimitShort_[sfb] = limits[k - 1];
  }
  ss[12][0] = ss[12][1] = ss[12][2] = 0;
  isLimitShort_[12] = isLimitShort_[11];
}

// Builds runs of lines sharing one gain, in the pre-Reorder order: ends[n] is the end line of run
// n and gains[n] is its factor. The gain index is globalGain - 210 - shift * scale factor, less 8
// * subblock_gain for short windows, with shift 2 or 4 by scalefac_scale. For example, global gain
// 200, scale 0 and scale factor 3 give -10 - 6 = -16.
int MpegLayer3Decoder::GainSegments(const MpegGranuleChannel& gc, int ch, int16_t* ends,
                                    float* gains) const {
  const int16_t* longBands = tables_.longBands[group_];
  const int16_t* shortBands = tables_.shortBands[group_];
  const float* gain = tables_.gain + MpegLayer3Tables::kGainOffset;
  // Clamped, so extreme gains and scale factors stay inside the table.
  auto gainOf = [&](int q) { return gain[std::clamp(q, -MpegLayer3Tables::kGainOffset, 63)]; };
  const int base = gc.globalGain - 210;
  const int shift = 2 * (1 + gc.scalefacScale);
  int n = 0;
  if (gc.blockType != 2 || gc.mixed) {
    // Mixed: long bands up to line 36. MPEG-2.5 at 8 kHz is the one rate whose short band 3
    // starts past that (at line 72), so lines 36-71 belong to no band; decoders disagree on
    // them. Here they keep their order (Reorder starts at band 3) and take the gain of short
    // band 3's first window.
    const int longEnd = gc.blockType == 2 ? 36 : 576;
    for (int sfb = 0; sfb < 22 && longBands[sfb] < longEnd; ++sfb) {
      int sf = scalefacLong_[ch][sfb] + (gc.preflag ? kPretab[sfb] : 0);
      ends[n] = static_cast<int16_t>(std::min(static_cast<int>(longBands[sfb + 1]), longEnd));
      gains[n++] = gainOf(base - shift * sf);
    }
  }
  if (gc.blockType == 2) {
    for (int sfb = gc.mixed ? 3 : 0; sfb < 13; ++sfb) {
      const int width = shortBands[sfb + 1] - shortBands[sfb];
      for (int w = 0; w < 3; ++w) {
        // Short bands are stored window after window here: a band starting at 4 with width 4 ends
        // its windows at 16, 20 and 24.
        ends[n] = static_cast<int16_t>(shortBands[sfb] * 3 + (w + 1) * width);
        gains[n++] = gainOf(base - 8 * gc.subblockGain[w] - shift * scalefacShort_[ch][sfb][w]);
      }
    }
  }
  return n;
}

namespace {

constexpr int kFirstBits = MpegLayer3Tables::kHuffmanFirstBits;

// The leaf of the code at the front of `w`.
inline uint32_t Lookup(const uint32_t* table, uint64_t w) {
  // The top kFirstBits index the first level. A set high bit marks a longer code: the low 24 bits
  // give its subtable's start, and bits 24..28 give how many following bits index it.
  uint32_t e = table[w >> (64 - kFirstBits)];
  if (e & 0x80000000u) [[unlikely]]
    e = table[(e & 0xFFFFFFu) +
              static_cast<uint32_t>((w << kFirstBits) >> (64 - ((e >> 24) & 31)))];
  return e;
}

// ORs sign into the float's sign bit, so sign 0 leaves a non-negative magnitude as it is.
inline float WithSign(float magnitude, uint32_t sign) {
  uint32_t bits;
  std::memcpy(&bits, &magnitude, 4);
  bits |= sign << 31;
  std::memcpy(&magnitude, &bits, 4);
  return magnitude;
}

// One pair of a table without linbits: its signed magnitudes |v|^(4/3) to xr[0] and xr[1].
inline void DecodePair(BitReader& bc, const uint32_t* table, const float* pow43, float* xr) {
  const uint64_t w = bc.Window();
  const uint32_t e = Lookup(table, w);
  // The entry fields as used: y in bits 0-3, x in 4-7, the code length in 8-12, and in 13-18 the
  // bits of the code and its sign bits together.
  const uint32_t x = (e >> 4) & 15, y = e & 15;
  const uint32_t nx = x != 0, ny = y != 0;
  // The sign bits follow the code, one for each non-zero value.
  const uint64_t signs = w << ((e >> 8) & 31);
  xr[0] = WithSign(pow43[x], static_cast<uint32_t>(signs >> 63) & nx);
  // The second sign follows the first only if x took one, hence the shift by nx.
  xr[1] = WithSign(pow43[y], static_cast<uint32_t>((signs << nx) >> 63) & ny);
  bc.Skip(static_cast<int>((e >> 13) & 63));
}

// The longest code (19 bits) and its two signs: two pairs fit in one refill.
void DecodePairs(BitReader& bc, const uint32_t* table, const float* pow43, float* xr, int from,
                 int to) {
  int i = from;
  // Steps four lines, two pairs per refill; an odd pair count leaves one last pair with its own
  // refill.
  for (; i + 4 <= to; i += 4) {
    bc.Refill();
    DecodePair(bc, table, pow43, xr + i);
    DecodePair(bc, table, pow43, xr + i + 2);
  }
  if (i < to) {
    bc.Refill();
    DecodePair(bc, table, pow43, xr + i);
  }
}

// Pairs with linbits: a value of 15 is followed by `linbits` more bits of magnitude. At most
// 19 + 2 * (13 + 1) bits a pair, one refill each.
void DecodeLinbitsPairs(BitReader& bc, const uint32_t* table, int linbits, const float* pow43,
                        float* xr, int from, int to) {
  for (int i = from; i < to; i += 2) {
    bc.Refill();
    uint64_t w = bc.Window();
    const uint32_t e = Lookup(table, w);
    uint32_t x = (e >> 4) & 15, y = e & 15;
    const uint32_t nx = x != 0, ny = y != 0;
    // Only a value of 15 carries linbits; they sit right after the code, before that value's sign
    // bit, and y's bits come after x's sign.
    const int lx = x == 15 ? linbits : 0;
    const int ly = y == 15 ? linbits : 0;
    w <<= (e >> 8) & 31;
    // (w >> 1) >> (63 - n): the first n bits, none for n = 0.
    x += static_cast<uint32_t>((w >> 1) >> (63 - lx));
    w <<= lx;
    const uint32_t sx = static_cast<uint32_t>(w >> 63) & nx;
    w <<= nx;
    y += static_cast<uint32_t>((w >> 1) >> (63 - ly));
    w <<= ly;
    const uint32_t sy = static_cast<uint32_t>(w >> 63) & ny;
    // 15 + 2^13 - 1 is the table's last entry.
    xr[i] = WithSign(pow43[x], sx);
    xr[i + 1] = WithSign(pow43[y], sy);
    // Skips the code, the signs and both linbits fields at once.
    bc.Skip(static_cast<int>(((e >> 13) & 63) + static_cast<uint32_t>(lx + ly)));
  }
}

}  // namespace

// Fills lines_[ch] from a copy of bits and sets limit_[ch] to the end of the count1 part, past
// which all lines are zero. It returns false for table selects 4 and 14.
bool MpegLayer3Decoder::DecodeLines(BitReader& bits, const MpegGranuleChannel& gc, int ch,
                                    uint64_t part23End) {
  static_assert(15 + (1 << 13) - 1 < MpegLayer3Tables::kPow43Size);
  const int16_t* longBands = tables_.longBands[group_];
  const int16_t* shortBands = tables_.shortBands[group_];
  const float* pow43 = tables_.pow43;
  // bigValues counts pairs; the result is capped at 576 lines.
  const int bigEnd = std::min(gc.bigValues * 2, 576);
  int region1, region2;
  if (gc.windowSwitching) {
    // Window switching fixes region 1's start, at long band 8 or, for pure short blocks, short
    // band 3 times three windows, and leaves no region 2.
    region1 = gc.blockType == 2 && !gc.mixed ? shortBands[3] * 3 : longBands[8];
    region2 = 576;
  } else {
    // Counts that run past the band table stop at its end.
    region1 = longBands[std::min(gc.region0Count + 1, 22)];
    // For example, region0Count 7 and region1Count 2 put region 1 at longBands[8] and region 2 at
    // longBands[11].
    region2 = longBands[std::min(gc.region0Count + gc.region1Count + 2, 22)];
  }
  region1 = std::min(region1, bigEnd);
  // Keeps region1 <= region2 <= bigEnd, so an empty region is skipped.
  region2 = std::min(std::max(region2, region1), bigEnd);
  float* xr = lines_[ch];
  // A copy: the caller moves on to part23End whatever this granule read.
  BitReader bc = bits;
  // First the signed magnitudes |v|^(4/3) of every line, then the gains band by band.
  int i = 0;
  const int regionEnds[3] = {region1, region2, bigEnd};
  for (int region = 0; region < 3; ++region) {
    const int end = regionEnds[region];
    if (i >= end) continue;
    const int select = gc.tableSelect[region];
    if (select == 4 || select == 14) return false;  // tables that do not exist
    const uint32_t* table = tables_.huffman[select];
    const int linbits = tables_.linbits[select];
    // A null table gives all-zero lines and reads no bits.
    if (table == nullptr)
      std::fill(xr + i, xr + end, 0.0f);
    else if (linbits)
      DecodeLinbitsPairs(bc, table, linbits, pow43, xr, i, end);
    else
      DecodePairs(bc, table, pow43, xr, i, end);
    i = end;
  }
  i = bigEnd;
  // Count1 uses table 32 or 33 by count1table; quadruples run from bigEnd until 576 lines or until
  // part23End.
  const uint32_t* quad = tables_.huffman[32 + gc.count1Table];
  while (i + 4 <= 576) {
    bc.Refill();
    const uint64_t w = bc.Window();
    const uint32_t e = quad[w >> (64 - kFirstBits)];  // count1 codes are at most 6 bits
    const int whole = static_cast<int>((e >> 13) & 63);
    // A quadruple that runs past this granule's data is dropped.
    if (bc.Position() + static_cast<uint64_t>(whole) > part23End) break;
    const uint32_t nibble = e & 15;
    uint64_t signs = w << ((e >> 8) & 31);
    // Branch-free: a zero value takes no sign bit.
    for (int k = 0; k < 4; ++k) {
      // Nibble bits 3..0 are lines i..i+3, and each set line takes the next sign bit.
      const uint32_t set = (nibble >> (3 - k)) & 1;
      xr[i + k] = WithSign(static_cast<float>(set), static_cast<uint32_t>(signs >> 63) & set);
      signs <<= set;
    }
    bc.Skip(whole);
    i += 4;
  }
  // Undecoded lines are zero, so limit_ can stop at i.
  std::fill(xr + i, xr + 576, 0.0f);
  limit_[ch] = i;
  // Requantisation: each run of lines with one gain is scaled in one pass.
  int16_t ends[48];
  float gains[48];
  const int segments = GainSegments(gc, ch, ends, gains);
  // The last run stretches to i whatever its end; runs ending at or before from scale nothing,
  // because from never moves back.
  for (int seg = 0, from = 0; seg < segments && from < i; ++seg) {
    const int to = seg + 1 == segments ? i : std::min(static_cast<int>(ends[seg]), i);
    const float g = gains[seg];
    for (int k = from; k < to; ++k)
      xr[k] *= g;
    from = std::max(from, to);
  }
  return true;
}

void MpegLayer3Decoder::Reorder(const MpegGranuleChannel& gc, int ch) {
  if (gc.blockType != 2) return;
  const int16_t* shortBands = tables_.shortBands[group_];
  float* xr = lines_[ch];
  alignas(64) float tmp[576];
  const int first = gc.mixed ? 3 : 0;
  const int from = shortBands[first] * 3;
  // The copy is needed because the destinations overlap the sources.
  std::memcpy(tmp + from, xr + from, sizeof(float) * static_cast<size_t>(576 - from));
  for (int sfb = first; sfb < 13; ++sfb) {
    const int width = shortBands[sfb + 1] - shortBands[sfb];
    const int start = shortBands[sfb] * 3;
    for (int w = 0; w < 3; ++w)
      for (int k = 0; k < width; ++k)
        xr[ShortIndex(shortBands[sfb] + k, w)] = tmp[start + w * width + k];
  }
  limit_[ch] = 576;  // reordering spreads the lines over every subband
}

// Long-band intensity stereo from firstBand to endLine: both channels become the left lines scaled
// by ratios picked by the right channel's scale factor. A band with an illegal position (7 and up
// in MPEG-1, the all-ones value in LSF) gets mid/side if ms is set, and is otherwise left alone.
void MpegLayer3Decoder::IntensityLong(const MpegFrameHeader& h, int firstBand, int endLine,
                                      bool ms) {
  const int16_t* longBands = tables_.longBands[group_];
  float* l = lines_[0];
  float* r = lines_[1];
  for (int sfb = firstBand; sfb < 22 && longBands[sfb] < endLine; ++sfb) {
    const int start = longBands[sfb];
    const int end = std::min(static_cast<int>(longBands[sfb + 1]), endLine);
    // Band 21 has no scale factor and takes band 20's.
    int pos = scalefacLong_[1][sfb < 21 ? sfb : 20];
    bool legal = lsf_ ? pos != isLimitLong_[sfb] : pos < 7;
    if (!legal) {
      if (ms)
        for (int i = start; i < end; ++i) {
          float m = l[i], s = r[i];
          l[i] = (m + s) * kInvSqrt2;
          r[i] = (m - s) * kInvSqrt2;
        }
      continue;
    }
    float kl, kr;
    if (!lsf_) {
      kl = tables_.isRatioLeft[pos];
      kr = tables_.isRatioRight[pos];
    } else {
      // LSF: an odd position scales the left channel by k and keeps the right; an even position
      // does the reverse.
      float k = tables_.lsfIsRatio[intensityScale_][pos & 31];
      kl = (pos & 1) ? k : 1.0f;
      kr = (pos & 1) ? 1.0f : k;
    }
    (void)h;
    for (int i = start; i < end; ++i) {
      float x = l[i];
      l[i] = x * kl;
      r[i] = x * kr;
    }
  }
}

void MpegLayer3Decoder::Stereo(const MpegFrameHeader& h, const MpegGranuleChannel* gcs) {
  if (h.channels != 2 || h.mode != 1) return;
  const bool ms = (h.modeExtension & 2) != 0;
  const bool is = (h.modeExtension & 1) != 0;
  float* l = lines_[0];
  float* r = lines_[1];
  // Mid/side must cover any line either channel holds, so both limits rise to the larger one.
  int limit = std::max(limit_[0], limit_[1]);
  auto midSide = [&](int from, int to) {
    for (int i = from; i < to; ++i) {
      float m = l[i], s = r[i];
      l[i] = (m + s) * kInvSqrt2;
      r[i] = (m - s) * kInvSqrt2;
    }
  };
  if (!is) {
    if (ms) midSide(0, limit);
    limit_[0] = limit_[1] = limit;
    return;
  }
  const MpegGranuleChannel& right = gcs[1];
  const int16_t* longBands = tables_.longBands[group_];
  const int16_t* shortBands = tables_.shortBands[group_];
  if (right.blockType != 2) {
    // Intensity stereo from the band after the right channel's last non-zero line.
    int last = limit_[1] - 1;
    while (last >= 0 && r[last] == 0.0f)
      --last;
    int band = 0;
    while (band < 22 && longBands[band + 1] <= last)
      ++band;
    if (last < 0)
      band = 0;
    else
      ++band;
    int isStart = band < 22 ? longBands[band] : 576;
    if (ms) midSide(0, isStart);
    IntensityLong(h, band, 576, ms);
    limit_[0] = limit_[1] = 576;
    return;
  }
  // Short blocks: each window on its own, in the reordered layout.
  const int first = right.mixed ? 3 : 0;
  bool shortPartSilent = true;
  for (int w = 0; w < 3; ++w) {
    // Per window, finds the highest short band with right data, and the bands above it use
    // intensity; a silent window leaves band below first.
    int band = 12;
    for (; band >= first; --band) {
      bool nonzero = false;
      for (int f = shortBands[band]; f < shortBands[band + 1] && !nonzero; ++f)
        nonzero = r[ShortIndex(f, w)] != 0.0f;
      if (nonzero) break;
    }
    if (band >= first) shortPartSilent = false;
    for (int sfb = first; sfb < 13; ++sfb) {
      bool intensity = sfb > band;
      int pos = scalefacShort_[1][sfb < 12 ? sfb : 11][w];
      // Band 12 reuses band 11's scale factor, while its limit slot was set equal to band 11's.
      bool legal = lsf_ ? pos != isLimitShort_[sfb] : pos < 7;
      for (int f = shortBands[sfb]; f < shortBands[sfb + 1]; ++f) {
        int i = ShortIndex(f, w);
        if (intensity && legal) {
          float kl, kr;
          if (!lsf_) {
            kl = tables_.isRatioLeft[pos];
            kr = tables_.isRatioRight[pos];
          } else {
            float k = tables_.lsfIsRatio[intensityScale_][pos & 31];
            kl = (pos & 1) ? k : 1.0f;
            kr = (pos & 1) ? 1.0f : k;
          }
          float x = l[i];
          l[i] = x * kl;
          r[i] = x * kr;
        } else if (ms) {
          float m = l[i], s = r[i];
          l[i] = (m + s) * kInvSqrt2;
          r[i] = (m - s) * kInvSqrt2;
        }
      }
    }
  }
  // Mixed blocks search the first 36 lines for the long part's intensity start only when no window
  // had right data. Otherwise band becomes the first band at or past 36, so IntensityLong does
  // nothing and mid/side covers all 36 lines.
  if (right.mixed) {
    // The long part takes intensity stereo only where the short part has none of its own data.
    const int longEnd = 36;
    int band = 0;
    if (shortPartSilent) {
      int last = longEnd - 1;
      while (last >= 0 && r[last] == 0.0f)
        --last;
      while (band < 22 && longBands[band + 1] <= last)
        ++band;
      band = last < 0 ? 0 : band + 1;
    } else {
      while (band < 22 && longBands[band] < longEnd)
        ++band;
    }
    int isStart = std::min(static_cast<int>(longBands[std::min(band, 22)]), longEnd);
    if (ms) midSide(0, isStart);
    IntensityLong(h, band, longEnd, ms);
  }
  limit_[0] = limit_[1] = 576;
}

// Skipped for pure short blocks. Mixed blocks get only the boundary between subbands 0 and 1, and
// other blocks get every boundary up to the last subband with data, at most 31.
void MpegLayer3Decoder::AliasReduce(const MpegGranuleChannel& gc, int ch) {
  if (gc.blockType == 2 && !gc.mixed) return;
  float* xr = lines_[ch];
  int subbands = (limit_[ch] + 17) / 18;
  int boundaries = gc.blockType == 2 ? 1 : std::min(subbands, 31);
  const float* cs = tables_.aliasCs;
  const float* ca = tables_.aliasCa;
  kernels_.alias(xr, boundaries, cs, ca);
  // The butterflies spread lines into the next subband: a limit of 40 gives 3 boundaries and a new
  // limit of max(40, 4 * 18) = 72.
  limit_[ch] = std::min(576, std::max(limit_[ch], (boundaries + 1) * 18));
}

void MpegLayer3Decoder::Hybrid(const MpegGranuleChannel& gc, int ch, float* out) {
  float* xr = lines_[ch];
  float* overlap = overlap_[ch];
  // The subbands holding lines, rounded up: a limit of 40 gives 3.
  const int active = std::min(32, (limit_[ch] + 17) / 18);
  // Long blocks in whole vectors: the subbands past `active` hold zero lines, which the
  // transform turns into the same output as the silent path below.
  const int lanes = kernels_.imdctLanes;
  // Long blocks round the active count up to whole kernel lanes. Mixed blocks run the long
  // transform only on subbands 0 and 1, the lines below 36, or on fewer if fewer are active.
  int longCount = gc.blockType != 2 ? std::min(32, (active + lanes - 1) / lanes * lanes)
                                    : (gc.mixed ? std::min(active, 2) : 0);
  const float* window = tables_.imdctWindow[gc.blockType == 2 ? 0 : gc.blockType];
  if (longCount > 0) kernels_.imdct36(xr, overlap, window, out, kStride, 0, longCount);
  int sb = longCount;
  if (gc.blockType == 2) {
    const float* win = tables_.imdctWindow[2];
    static const struct Cos12 {
      float m[6][6];
      Cos12() {
        for (int n = 0; n < 6; ++n)
          for (int k = 0; k < 6; ++k)
            m[n][k] = static_cast<float>(
                std::cos(3.14159265358979323846 * (2 * n + 1) * (2 * k + 1) / 24.0));
      }
    } cos12;
    for (; sb < active; ++sb) {
      // Three 12-point IMDCTs, each windowed and placed six samples after the previous one
      // starting at 6, sum into 36 samples.
      float y36[36] = {};
      const float* x = xr + sb * 18;
      for (int w = 0; w < 3; ++w) {
        float z[6];
        for (int n = 0; n < 6; ++n) {
          float s = 0;
          for (int k = 0; k < 6; ++k)
            s += x[3 * k + w] * cos12.m[n][k];
          z[n] = s;
        }
        // y = [z3, z4, z5, -z5 .. -z0, -z0, -z1, -z2]
        const float y[12] = {z[3],  z[4],  z[5],  -z[5], -z[4], -z[3],
                             -z[2], -z[1], -z[0], -z[0], -z[1], -z[2]};
        for (int i = 0; i < 12; ++i)
          y36[6 + 6 * w + i] += y[i] * win[i];
      }
      float* o = out + sb * kStride;
      for (int t = 0; t < 18; ++t) {
        // The first 18 samples add what the previous granule left, and the last 18 are kept for
        // the next granule; the overlap is stored time-major, with 32 subbands per row.
        float v = y36[t] + overlap[t * 32 + sb];
        overlap[t * 32 + sb] = y36[18 + t];
        // Odd samples of odd subbands are negated (frequency inversion).
        o[t] = (sb & t & 1) ? -v : v;
      }
    }
  }
  // Silent subbands only hand out what the previous granule left in them.
  for (; sb < 32; ++sb) {
    float* o = out + sb * kStride;
    for (int t = 0; t < 18; ++t) {
      float v = overlap[t * 32 + sb];
      // Cleared, so the next granule does not add it again.
      overlap[t * 32 + sb] = 0.0f;
      o[t] = (sb & t & 1) ? -v : v;
    }
  }
}

int MpegLayer3Decoder::DecodeFrame(void* out, bool asFloat) {
  const MpegFrameHeader& h = parser_.Header();
  if (!reader_.LoadFrame(static_cast<size_t>(h.PayloadLength()))) return -1;
  if (!ReadSideInfo(h, reader_.FrameBits(), side_)) return -1;
  lsf_ = h.Lsf();
  // Band tables are indexed by version and sample rate, with three rates per version.
  group_ = h.version * 3 + h.sampleRateIndex;
  const size_t mainLength = static_cast<size_t>(h.PayloadLength() - h.sideInfoLength);
  const uint8_t* main = reader_.FrameData() + h.sideInfoLength;
  // Keep only what later frames can reach back to, then append this frame's main data.
  if (fill_ > kKeep) {
    std::memmove(reservoir_.data(), reservoir_.data() + fill_ - kKeep, kKeep);
    fill_ = kKeep;
  }
  const size_t before = fill_;
  // Main data beyond kMaxFrame is dropped, so the append fits the buffer.
  const size_t take = std::min(mainLength, kMaxFrame);
  std::memcpy(reservoir_.data() + fill_, main, take);
  fill_ += take;
  // A reader running past the data reads zeros rather than bytes left from earlier frames.
  std::memset(reservoir_.data() + fill_, 0, kPadding);
  // Decoding needs main_data_begin to reach back no further than the data held before this frame;
  // otherwise, as after Reset with a non-zero main_data_begin, the data is stored and 0 returned.
  complete_ = static_cast<size_t>(side_.mainDataBegin) <= before;
  // A null out still appends the main data, so later frames can reach back into it.
  if (!complete_ || out == nullptr) return 0;

  const int channels = h.channels;
  const int granules = lsf_ ? 1 : 2;
  // The reservoir's last eight bytes are the bit reader's load room.
  BitReader bits(reservoir_.data(), reservoir_.size() - 8,
                 (before - static_cast<size_t>(side_.mainDataBegin)) * 8);
  const uint64_t endBits = static_cast<uint64_t>(fill_) * 8;
  alignas(64) float subbands[32 * kStride];
  alignas(64) float pcm[2][36 * 32];
  for (int gr = 0; gr < granules; ++gr) {
    for (int ch = 0; ch < channels; ++ch) {
      MpegGranuleChannel& gc = side_.granule[gr][ch];
      const uint64_t part23End =
          std::min(bits.Position() + static_cast<uint64_t>(gc.part23Length), endBits);
      if (lsf_)
        ReadScalefactorsLsf(bits, gc, ch, h.mode == 1 && (h.modeExtension & 1) && ch == 1);
      else
        ReadScalefactorsMpeg1(bits, gc, ch, gr);
      if (!DecodeLines(bits, gc, ch, part23End)) return -1;
      // Moves to the end of this granule's data however much DecodeLines read, keeping the next
      // granule aligned.
      bits.SetPosition(part23End);
      Reorder(gc, ch);
    }
    // Needs both channels' lines, so it runs after the channel loop and before alias reduction.
    Stereo(h, side_.granule[gr]);
    for (int ch = 0; ch < channels; ++ch) {
      const MpegGranuleChannel& gc = side_.granule[gr][ch];
      AliasReduce(gc, ch);
      Hybrid(gc, ch, subbands);
      // Granule gr fills each plane from sample gr * 18 * 32 onwards.
      synthesis_.Synthesize(ch, subbands, kStride, 18, pcm[ch] + gr * 18 * 32);
    }
  }
  const float* planes[2] = {pcm[0], pcm[1]};
  Emit(planes, channels, 18 * granules, out, asFloat);
  // 576 samples per granule and channel, for example 2304 for a stereo MPEG-1 frame.
  return 576 * granules * channels;
}

}  // namespace vk2
