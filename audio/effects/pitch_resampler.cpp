/*
 * Scales and resamples interleaved PCM for PitchAmpBalanceFilter. Each sample kind has a Path type
 * that loads a sample as a centred value, turns a double gain into its own form, and applies the
 * gain with clipping. ScaleFrames, RememberLast and ResampleFrames are written once over these
 * Paths. PitchResampler keeps each channel's last input frame, as doubles for float formats and as
 * integers otherwise, so resampling at the start of a packet interpolates from the previous
 * packet. ApplyGains and Resample resize that memory when the channel count changes and pick the
 * Path from the format's sample kind. ChannelGains turns amplification and balance into one gain
 * per channel.
 */
#include "audio/effects/pitch_resampler.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "audio/effects/effect_formats.h"

namespace vk2 {
namespace {

// One frame is 65536 positions, so a fraction of 32768 lies halfway between two frames.
constexpr int64_t kOne = 65536;  // 16.16 fixed point

// Floats interpolate in double with the 1/65536 weight folded into the gain.
template <class T>
struct FloatPath {
  using Stored = T;
  using Value = double;
  using Gain = double;
  static double Load(Stored s) { return s; }
  static Gain MakeGain(double gain) { return gain; }
  static Stored Scale(double x, double gain) { return Clip(x * gain); }
  // f is the fraction between x0 and x1, from 0 to 65535: at f = 16384 the result takes three
  // quarters of x0 and one quarter of x1.
  static Stored Interpolate(double x0, double x1, int64_t f, double gain) {
    const double weighted = gain / static_cast<double>(kOne);
    return Clip(weighted * (static_cast<double>(kOne - f) * x0 + static_cast<double>(f) * x1));
  }
  // Float output is held to -1.0 through 1.0 whatever the gain.
  static Stored Clip(double v) { return static_cast<Stored>(std::clamp(v, -1.0, 1.0)); }
};

// Integers: the gain in fixed point (16.16 for 8-bit, 20.12 for 16-bit samples), the product
// clipped before it is shifted down. C++20 makes >> on negative values arithmetic.
template <class T, int kBits, int kGainShift, int kOffset>
struct IntegerPath {
  using Stored = T;
  using Value = int32_t;
  using Gain = int64_t;
  // Products at or beyond this limit saturate; for 16-bit samples it is 32768 × 4096 = 134217728.
  static constexpr int64_t kLimit = (int64_t{1} << (kBits - 1)) << kGainShift;
  // Unsigned samples are centred by their offset, so an unsigned 8-bit 200 loads as 72.
  static int32_t Load(Stored s) { return static_cast<int32_t>(s) - kOffset; }
  static Gain MakeGain(double gain) {
    // Truncates toward zero: a gain of 1.5 becomes 6144 for 16-bit samples and 98304 for 8-bit
    // samples.
    return static_cast<int64_t>(gain * static_cast<double>(int64_t{1} << kGainShift));
  }
  static Stored Scale(int32_t x, Gain gain) { return Clip(static_cast<int64_t>(x) * gain); }
  static Stored Interpolate(int32_t x0, int32_t x1, int64_t f, Gain gain) {
    // The two samples are mixed and shifted back to sample scale first, and the gain is applied
    // once after that.
    const int64_t mixed = (static_cast<int64_t>(x0) * (kOne - f) + f * x1) >> 16;
    return Clip(mixed * gain);
  }
  // For 16-bit samples at gain 2 (8192): 1000 × 8192 = 8192000, which shifts by 12 to 2000, while
  // 20000 × 8192 = 163840000 passes kLimit and saturates to 32767.
  static Stored Clip(int64_t product) {
    int64_t v;
    if (product < -kLimit) {
      v = -(int64_t{1} << (kBits - 1));
    } else if (product >= kLimit) {
      v = (int64_t{1} << (kBits - 1)) - 1;
    } else {
      v = product >> kGainShift;
    }
    // The offset is added back, so unsigned formats return to their own stored range.
    return static_cast<Stored>(v + kOffset);
  }
};

// Copies through memcpy, so the sample data need not be aligned for Stored.
template <class Stored>
Stored LoadAt(const uint8_t* base, size_t index) {
  Stored s;
  std::memcpy(&s, base + index * sizeof(Stored), sizeof(Stored));
  return s;
}
template <class Stored>
void StoreAt(uint8_t* base, size_t index, Stored s) {
  std::memcpy(base + index * sizeof(Stored), &s, sizeof(Stored));
}

template <class Path>
std::vector<typename Path::Gain> Gains(const std::vector<double>& gains) {
  std::vector<typename Path::Gain> out;
  for (double g : gains)
    out.push_back(Path::MakeGain(g));
  return out;
}

template <class Path>
void ScaleFrames(const uint8_t* in, uint8_t* out, uint32_t frames, uint32_t channels,
                 const std::vector<double>& gains) {
  using Stored = typename Path::Stored;
  const auto g = Gains<Path>(gains);
  // Interleaved: sample n of channel c sits at n × channels + c. In and out may be the same
  // buffer, because each sample is read before its own slot is written.
  for (size_t n = 0; n < frames; ++n) {
    for (uint32_t c = 0; c < channels; ++c) {
      const size_t i = n * channels + c;
      StoreAt<Stored>(out, i, Path::Scale(Path::Load(LoadAt<Stored>(in, i)), g[c]));
    }
  }
}

// The last input frame, from which the next resampled packet starts.
template <class Path, class Last>
void RememberLast(const uint8_t* in, uint32_t frames, uint32_t channels, std::vector<Last>* last) {
  using Stored = typename Path::Stored;
  // An empty packet keeps the frame remembered from before.
  if (frames == 0) return;
  const size_t lastFrame = static_cast<size_t>(frames - 1) * channels;
  for (uint32_t c = 0; c < channels; ++c)
    (*last)[c] = Path::Load(LoadAt<Stored>(in, lastFrame + c));
}

// Scales in place, the last frame remembered first: a pitch set away from 1 mid-stream then
// carries on from the sound just played instead of clicking from silence.
template <class Path, class Last>
void ScaleInPlace(uint8_t* data, uint32_t frames, uint32_t channels,
                  const std::vector<double>& gains, std::vector<Last>* last) {
  // The frame is remembered before scaling, so the carried frame is unscaled and Interpolate later
  // applies the current gain to it.
  RememberLast<Path>(data, frames, channels, last);
  // Integer samples at unity gain come out as they went in (floats would still be clipped), and
  // unity is what plays most of the time: the pass is left out.
  if constexpr (std::is_integral_v<typename Path::Gain>) {
    // Only the gains of the first channels are tested; any other value runs the full pass.
    if (std::all_of(gains.begin(), gains.begin() + channels, [](double g) { return g == 1.0; }))
      return;
  }
  ScaleFrames<Path>(data, data, frames, channels, gains);
}

template <class Path, class Last>
void ResampleFrames(const uint8_t* in, uint32_t inFrames, uint8_t* out, uint32_t outFrames,
                    uint32_t channels, const std::vector<double>& gains, std::vector<Last>* last) {
  using Stored = typename Path::Stored;
  // An empty input writes nothing and keeps the remembered frame.
  if (inFrames == 0) return;
  // Equal counts need no interpolation, only a plain scaled copy.
  if (inFrames == outFrames) {
    ScaleFrames<Path>(in, out, inFrames, channels, gains);
  } else if (outFrames > 0) {
    const auto g = Gains<Path>(gains);
    // 64-bit throughout: 32,768 frames and more would overflow F x 65536 in 32 bits.
    const uint64_t step = (static_cast<uint64_t>(inFrames) << 16) / outFrames;
    for (uint64_t k = 0; k < outFrames; ++k) {
      const uint64_t position = k * step;
      // Positions lag one frame: output k mixes input frames floor(k × step) − 1 and floor(k ×
      // step). The largest position stays below inFrames frames, so whole + 1 never passes the
      // last input frame.
      const int64_t whole = static_cast<int64_t>(position >> 16) - 1;
      const auto fraction = static_cast<int64_t>(position & 0xFFFF);
      for (uint32_t c = 0; c < channels; ++c) {
        typename Path::Value x0;
        typename Path::Value x1;
        // Before the first input frame, the previous packet's last frame stands in. At step 32768
        // (pitch 0.5), output 1 lies halfway between that frame and input frame 0.
        if (whole < 0) {
          x0 = static_cast<typename Path::Value>((*last)[c]);
          x1 = Path::Load(LoadAt<Stored>(in, c));
        } else {
          const size_t i = static_cast<size_t>(whole) * channels + c;
          x0 = Path::Load(LoadAt<Stored>(in, i));
          x1 = Path::Load(LoadAt<Stored>(in, i + channels));
        }
        StoreAt<Stored>(out, k * channels + c, Path::Interpolate(x0, x1, fraction, g[c]));
      }
    }
  }
  // Saved after the loop, so the next packet starts from where this packet ends.
  RememberLast<Path>(in, inFrames, channels, last);
}

using S8Path = IntegerPath<int8_t, 8, 16, 0>;
using U8Path = IntegerPath<uint8_t, 8, 16, 128>;
using S16Path = IntegerPath<int16_t, 16, 12, 0>;
using U16Path = IntegerPath<uint16_t, 16, 12, 32768>;

}  // namespace

std::vector<double> ChannelGains(double amplification, double balance, uint32_t channels) {
  // A positive balance lowers the left gain and a negative one the right: amplification 2 with
  // balance 0.5 gives left 1.0 and right 2.0.
  const double left = (1.0 - std::max(balance, 0.0)) * amplification;
  const double right = (1.0 - std::max(-balance, 0.0)) * amplification;
  // Mono takes the louder side, so within the balance range it gets the plain amplification.
  if (channels == 1) return {std::max(left, right)};
  // Channels after the first two get plain amplification, and zero channels give an empty vector.
  std::vector<double> gains(channels, amplification);
  if (channels >= 2) {
    gains[0] = left;
    gains[1] = right;
  }
  return gains;
}

void PitchResampler::Reset(uint32_t channels) {
  // Zero-filled, so the first resampled packet after a reset interpolates from silence.
  lastReal_.assign(channels, 0.0);
  lastInt_.assign(channels, 0);
}

void PitchResampler::ApplyGains(uint8_t* data, uint32_t frames, const AudioFormat& format,
                                const std::vector<double>& gains) {
  const uint32_t c = format.channels;
  // With fewer gains than channels, the data is left untouched.
  if (gains.size() < c) return;
  // Resizing only when the channel count changes keeps the remembered frame across the packets of
  // one stream.
  if (lastReal_.size() != c || lastInt_.size() != c) Reset(c);
  switch (SampleKindOf(format)) {
    case EffectSampleKind::kS8:
      return ScaleInPlace<S8Path>(data, frames, c, gains, &lastInt_);
    case EffectSampleKind::kU8:
      return ScaleInPlace<U8Path>(data, frames, c, gains, &lastInt_);
    case EffectSampleKind::kS16:
      return ScaleInPlace<S16Path>(data, frames, c, gains, &lastInt_);
    case EffectSampleKind::kU16:
      return ScaleInPlace<U16Path>(data, frames, c, gains, &lastInt_);
    case EffectSampleKind::kF32:
      return ScaleInPlace<FloatPath<float>>(data, frames, c, gains, &lastReal_);
    case EffectSampleKind::kF64:
      return ScaleInPlace<FloatPath<double>>(data, frames, c, gains, &lastReal_);
  }
}

void PitchResampler::Resample(const uint8_t* in, uint32_t inFrames, uint8_t* out,
                              uint32_t outFrames, const AudioFormat& format,
                              const std::vector<double>& gains) {
  const uint32_t c = format.channels;
  // With fewer gains than channels, nothing is written to out.
  if (gains.size() < c) return;
  if (lastReal_.size() != c || lastInt_.size() != c) Reset(c);
  switch (SampleKindOf(format)) {
    case EffectSampleKind::kS8:
      return ResampleFrames<S8Path>(in, inFrames, out, outFrames, c, gains, &lastInt_);
    case EffectSampleKind::kU8:
      return ResampleFrames<U8Path>(in, inFrames, out, outFrames, c, gains, &lastInt_);
    case EffectSampleKind::kS16:
      return ResampleFrames<S16Path>(in, inFrames, out, outFrames, c, gains, &lastInt_);
    case EffectSampleKind::kU16:
      return ResampleFrames<U16Path>(in, inFrames, out, outFrames, c, gains, &lastInt_);
    case EffectSampleKind::kF32:
      return ResampleFrames<FloatPath<float>>(in, inFrames, out, outFrames, c, gains, &lastReal_);
    case EffectSampleKind::kF64:
      return ResampleFrames<FloatPath<double>>(in, inFrames, out, outFrames, c, gains, &lastReal_);
  }
}

}  // namespace vk2
