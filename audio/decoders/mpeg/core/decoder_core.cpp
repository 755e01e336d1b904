#include "audio/decoders/mpeg/core/decoder_core.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/decoders/mpeg/core/denormal_guard.h"
#include "audio/decoders/mpeg/core/layer3_decoder.h"

namespace vk2 {

MpegDecoderCore::MpegDecoderCore(ByteSource& source, MpegSimdLevel level)
    : reader_(source), parser_(reader_), synthesis_(level) {}

MpegDecoderCore::~MpegDecoderCore() = default;

int MpegDecoderCore::DecodeFrame(void* out, bool asFloat) {
  MpegDenormalGuard flushDenormals;
  const int layer = parser_.Header().layer;
  if (layer != layer_ || !layerDecoder_) {
    synthesis_.Reset();
    if (layer == 1)
      layerDecoder_ = std::make_unique<MpegLayer1Decoder>(parser_, reader_, synthesis_);
    else if (layer == 2)
      layerDecoder_ = std::make_unique<MpegLayer2Decoder>(parser_, reader_, synthesis_);
    else
      layerDecoder_ = std::make_unique<MpegLayer3Decoder>(parser_, reader_, synthesis_);
    layerDecoder_->Reset();
    layer_ = layer;
  }
  int result = layerDecoder_->DecodeFrame(out, asFloat);
  if (result < 0) {
    parser_.SkipFrame();
    parser_.ResetSync();
  } else if (skipSamples_ > 0) {
    result = DropSkippedSamples(out, asFloat, result);
  }
  return result;
}

int MpegDecoderCore::Decode(void* out, bool asFloat) {
  for (;;) {
    if (parser_.NextFrame() != 0) return -1;
    int result = DecodeFrame(out, asFloat);
    if (result >= 0) return result;
  }
}

bool MpegDecoderCore::SeekToTime(double ms) {
  if (!(ms > 0)) ms = 0;  // negative and NaN seek to the start
  // A seek that fails leaves everything as it was, the samples still to drop included.
  const MpegFrameHeader& first = parser_.FirstHeader();
  if (!parser_.FirstFrameSeen() || !(first.sampleRate > 0) || first.samplesPerFrame <= 0) {
    // Nothing known yet but where the stream starts.
    if (!parser_.SeekToTime(ms)) return false;
    skipSamples_ = 0;
    ResetDecoding();
    return true;
  }
  // The sample asked for, the frame that holds it, and the frame decoding starts from: the
  // frames between are decoded in full and dropped, so that the filter banks and the bit
  // reservoir hold what they would have held had the stream played through.
  const double sample = std::floor(ms * first.sampleRate / 1000.0 + 0.5);
  const int64_t samplesPerFrame = first.samplesPerFrame;
  const auto target = static_cast<int64_t>(std::min(sample, 9.0e15));
  const int64_t wanted = target / samplesPerFrame;
  const int64_t from = std::max<int64_t>(0, wanted - LeadFrames(first, !parser_.IsConstantRate()));
  // Jump, then refine over a few frames. Exact where the frame index covers the frame, or the
  // stream has one frame length; elsewhere (a variable-rate stream beyond what has been read)
  // the frame landed on is taken for the one the table of contents or the average puts there.
  if (!parser_.SeekToIndexedFrame(from) && !parser_.SeekToFrame(from) &&
      !parser_.SeekNearFrame(from)) {
    return false;
  }
  skipSamples_ = 0;
  ResetDecoding();
  Prime(wanted - from);
  skipSamples_ = static_cast<int>(target - wanted * samplesPerFrame);
  return true;
}

double MpegDecoderCore::PositionMs() const {
  const double ms = parser_.PositionMs();
  const int rate = parser_.FirstHeader().sampleRate;
  return skipSamples_ > 0 && rate > 0 ? ms + skipSamples_ * 1000.0 / rate : ms;
}

int MpegDecoderCore::DropSkippedSamples(void* out, bool asFloat, int count) {
  const int channels = parser_.Header().channels;
  const int drop = std::min(count, skipSamples_ * channels);
  skipSamples_ = 0;
  if (!out || drop <= 0) return count;
  const size_t width = asFloat ? sizeof(float) : sizeof(int16_t);
  auto* bytes = static_cast<uint8_t*>(out);
  std::memmove(bytes, bytes + drop * width, static_cast<size_t>(count - drop) * width);
  return count - drop;
}

void MpegDecoderCore::ResetDecoding() {
  scratch_.resize(MpegLayerDecoder::kMaxFrameSamples);
  if (layerDecoder_) layerDecoder_->Reset();
  synthesis_.Reset();
}

void MpegDecoderCore::Prime(int64_t frames) {
  for (int64_t i = 0; i < frames; ++i) {
    if (parser_.NextFrame() != 0) return;
    DecodeFrame(scratch_.data(), true);
  }
}

int64_t MpegDecoderCore::LeadFrames(const MpegFrameHeader& header, bool vbr) {
  // Layers I and II: one frame fills the synthesis filter's history.
  if (header.layer != 3) return 1;
  // Layer III: the frames the bit reservoir reaches back over (main data begins at most 511
  // bytes back), one to settle the overlap of the hybrid filter bank, and one more. Frames of
  // a variable-rate stream may be as short as its lowest bit rate makes them.
  constexpr double kReservoirBytes = 511;
  const int bitrate = vbr ? MpegBitrate(header.version, 3, 1) : header.bitrate;
  const double frameBytes = header.samplesPerFrame / 8.0 * bitrate / header.sampleRate;
  const auto reservoirFrames =
      frameBytes > 0 ? static_cast<int64_t>(std::ceil(kReservoirBytes / frameBytes)) : 4;
  return reservoirFrames + 2;
}

}  // namespace vk2
