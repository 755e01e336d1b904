/*
 * Decodes RIFF WAVE data from the upstream reader into PCM packets through WaveStream, which
 * converts the source codec to the PCM format the ACM layer suggests. CanHandle probes with a
 * separate UpstreamStream that reads only the headers and closes it again. StateChange attaches
 * input_ and opens the playing stream when the chain leaves the stopped state, and closes it on
 * the way back. GetPacket, Seek and GetFormats run under the main lock because they share wave_,
 * format_ and endSent_; the property getters use the figures lock or WhilePlaying.
 */
#include "audio/decoders/wave/wave_decoder.h"

#include <cmath>

#include "audio/common/format_record.h"
#include "audio/common/module_error_table.h"
#include "audio/common/module_identity.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"

namespace vk2 {
namespace {

// One message only, so Code(0) is the only code this table yields; the function-local static makes
// one table for every instance.
ModuleErrorTable& WaveErrors() {
  static ModuleErrorTable table("WaveDecoder",
                                {"the data supplied does not appear to be a wave file"});
  return table;
}

DecoderTraits WaveTraits() {
  DecoderTraits t;
  t.ownInterface = kIID_MWavDecoder;
  t.readOnlyProperties = true;
  t.callbackRegistry = false;
  t.fileTypes = {{u"*.wav", u"WAVE PCM Audio Files"}};
  t.mimeTypes = {u"audio/wav", u"audio/x-wav"};
  return t;
}

}  // namespace

int32_t WaveDecoderNotWaveError() {
  return WaveErrors().Code(0);
}

WaveDecoder::WaveDecoder() : DecoderBase(WaveTraits()) {
  // Registering here gives the code from WaveDecoderNotWaveError its message in this decoder's
  // registry.
  WaveErrors().Register(ErrorRegistry());
  input_.SetWaitHost(this);
  AddProperties();
}

WaveDecoder::~WaveDecoder() {
  // A stream still open when the last reference goes is closed here.
  DecoderLock lock(*this);
  CloseStream();
}

int32_t WaveDecoder::PlaybackState() const {
  // A stopped chain, or a chain whose stream failed to open, counts as not playing.
  return state_ == kChainStopped || !wave_.IsOpen() ? MediaError(kMsWrongState) : kOk;
}

void WaveDecoder::AddProperties() {
  table_.AddIdentity(u"ACMWAVDecoder", u"Windows ACM WAV Decoder", 1.0);
  table_.AddWarmupTime(1.0);
  // Before playback the text is the bare "WAVE"; once open, the ACM description of the source
  // format is added in parentheses.
  table_.AddString(u"format", kPropString, u"the format of the data being decoded",
                   [this](TString* v) {
                     FiguresLock lock(*this);
                     if (state_ == kChainStopped || !wave_.IsOpen()) {
                       *v = u"WAVE";
                     } else {
                       TString text(u"WAVE (");
                       text += Utf16(wave_.Info().formatText);
                       text += u")";
                       *v = text;
                     }
                     return kOk;
                   });
  table_.AddString(u"channelformat", kPropString, u"how the channels of the audio are arranged",
                   [](TString* v) {
                     *v = u"discrete";
                     return kOk;
                   });
  // Both bit-rate properties give the stated byte rate times 8, widened to 64 bits and capped:
  // 176400 bytes per second gives 1411200, and any rate above 268435455 bytes per second is
  // clipped to INT32_MAX.
  auto bitRate = [this](int32_t* v) {
    return WhilePlaying([&]() -> int32_t {
      *v = static_cast<int32_t>(
          std::min<uint64_t>(uint64_t{wave_.Info().source.avgBytesPerSec} * 8, INT32_MAX));
      return kOk;
    });
  };
  table_.AddInteger(u"instantbitrate", kPropPlaybackInteger,
                    u"the bit rate of the data being decoded now - available only during playback",
                    bitRate);
  table_.AddInteger(u"averagebitrate", kPropPlaybackInteger,
                    u"the average bit rate of the stream - available only during playback",
                    bitRate);
  table_.AddInteger(u"isvbr", kPropPlaybackOnly | kPropInfo | kPropInteger,
                    u"whether the bit rate varies - available only during playback",
                    [this](int32_t* v) {
                      return WhilePlaying([&]() -> int32_t {
                        *v = 0;
                        return kOk;
                      });
                    });
  table_.AddNumber(u"totaltime", kPropPlaybackOnly | kPropInfo | kPropNumber,
                   u"the length of the stream in seconds - available only during playback",
                   [this](double* v) {
                     return WhilePlaying([&]() -> int32_t {
                       // The length stays negative when WaveStream could not size the data, and
                       // the property then reports the format as unsupported.
                       if (wave_.Info().totalSeconds < 0)
                         return MediaError(kMsUnsupportedForFormat);
                       *v = wave_.Info().totalSeconds;
                       return kOk;
                     });
                   });
  table_.AddInteger(
      u"totaltimeisestimate", kPropPlaybackOnly | kPropInfo | kPropInteger,
      u"whether the total length is an estimate or not - available only during playback",
      [this](int32_t* v) {
        return WhilePlaying([&]() -> int32_t {
          *v = wave_.Info().sizeTrusted ? 0 : 1;
          return kOk;
        });
      });
  table_.AddNumber(u"decodetime", kPropPlaybackNumber,
                   u"the time decoded so far in seconds - available only during playback",
                   [this](double* v) {
                     return WhilePlaying([&]() -> int32_t {
                       *v = wave_.DecodedSeconds();
                       return kOk;
                     });
                   });
}

bool WaveDecoder::OpenStream(UpstreamStream& input, bool probe) {
  // The headers are at the start.
  input.Rewind();
  // With probe set, WaveStream stops after choosing the destination format and opens no converter.
  if (wave_.Open(input.Stream(), probe) != WaveOpenError::kNone) {
    wave_.Close();
    return false;
  }
  const WaveFormat& dst = wave_.Info().destination;
  // format_ is built for a probe as well, so GetFormats can answer before playback; the last
  // argument is false only for 8-bit samples.
  format_ = MakePcmFormat(dst.samplesPerSec, dst.channels, dst.bitsPerSample, false,
                          dst.bitsPerSample != 8);
  if (probe) wave_.Close();
  return true;
}

void WaveDecoder::CloseStream() {
  wave_.Close();
  input_.Reset();
}

int32_t WaveDecoder::CanHandle(AudioModuleOutput* upstream, uint32_t* score1, uint32_t* score2) {
  if (!score1 || !score2) return kErrMissingArg;
  *score1 = *score2 = 0;
  DecoderLock lock(*this);
  // A negative result or zero ends the probe here, zero with both scores left at 0.
  if (const int32_t r = SetUpProbe(upstream); r <= 0) return r;
  // A separate reader, so probing never moves input_, which the playing stream reads.
  UpstreamStream probe(upstream, ErrorRegistry());
  probe.SetWaitHost(this);
  if (OpenStream(probe, true)) {
    *score1 = kAcceptedScore1;
    *score2 = kAcceptedScore2;
  }
  return kOk;
}

int32_t WaveDecoder::StateChange(int32_t state) {
  if (!IsKnownChainState(state)) return MediaError(kMsUnknownState);
  DecoderLock lock(*this);
  // A repeated state neither reopens nor closes the stream.
  if (state == state_) return kOk;
  if (state == kChainStopped) {
    CloseStream();
  } else if (state_ == kChainStopped) {
    endSent_ = false;
    input_.Attach(upstream_, ErrorRegistry());
    // A missing upstream or a source that cannot be opened and converted leaves state_ unchanged
    // and reports the module's one error.
    if (!upstream_ || !OpenStream(input_, false)) {
      CloseStream();
      return WaveDecoderNotWaveError();
    }
  }
  state_ = state;
  return kOk;
}

int32_t WaveDecoder::Seek(double seconds, uint32_t, uint32_t) {
  DecoderLock lock(*this);
  if (!wave_.IsOpen()) return MediaError(kMsWrongState);
  if (!wave_.SeekSeconds(seconds)) return MediaError(kMsCannotSeek);
  // Clearing endSent_ lets packets flow again after the last one was sent.
  endSent_ = false;
  return kOk;
}

int32_t WaveDecoder::GetFormats(AudioFormatList* formats) {
  if (!formats) return kErrMissingArg;
  DecoderLock lock(*this);
  if (format_) formats->Append(format_.Get());
  return kOk;
}

int32_t WaveDecoder::GetPacket(AudioPacket** slot) {
  if (!slot) return kErrMissingArg;
  if (!Chain()) return MediaError(kMsNotInChain);
  // The conversion runs under the main lock: a seek from the owner's thread moves the same
  // source and conversion state.
  DecoderLock lock(*this);
  if (state_ == kChainStopped || !wave_.IsOpen()) return MediaError(kMsWrongState);
  // After the packet flagged last, every call reports end of data until a seek or a restart.
  if (endSent_) return MediaError(kMsEndOfData);
  if (!pool_) return kErrFailed;
  const int32_t acquired = pool_->AcquirePacket(slot, wave_.MaxPacketBytes());
  if (acquired < 0) return acquired;
  AudioPacket* p = *slot;
  WavePacket packet;
  const int32_t r = wave_.Read(p->data, packet);
  if (r < 0) {
    // A reader that failed (a stalled or lost connection) is told with its own code, after the
    // packets of what it gave.
    if (const int64_t failed = input_.Stream().SourceError(); failed < 0) {
      // The source's own failure code is reported in place of WaveStream's generic failure.
      return static_cast<int32_t>(failed);
    }
    return r;
  }
  const WaveFormat& dst = wave_.Info().destination;
  p->byteCount = static_cast<uint32_t>(packet.bytes);
  p->SetFormat(format_.Get());
  p->position = packet.startSeconds;
  // From the destination byte rate: 4410 bytes at 176400 bytes per second is 0.025 seconds.
  p->length = static_cast<double>(packet.bytes) / dst.avgBytesPerSec;
  p->streamId = input_.StreamId();
  p->flags = 0;
  if (packet.first) p->flags |= kPacketFirst;
  if (packet.last) {
    p->flags |= kPacketLast;
    // Set with the last flag, so the next call reports end of data instead of an empty packet.
    endSent_ = true;
  }
  if (packet.discontinuity) p->flags |= kPacketDiscontinuity;
  return kOk;
}

}  // namespace vk2
