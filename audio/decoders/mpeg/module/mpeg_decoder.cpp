/*
 * Implements the MPEG audio decoder module over DecoderBase. CanHandle accepts a stream by
 * decoding eight frames from a separate probe Run. StateChange creates the per-playback Run when
 * leaving the stopped state, reads an ID3v1 tag from the last 128 bytes, and drops the Run when
 * stopping. GetPacket pulls frames through DecodeStep into pooled packets, while Prepare and Seek
 * drive the same core without output, to gather the stream figures or move the clock. Fields such
 * as positionMs_, framesDecoded_, status_ and seeked_ carry the clock, the frame count and the
 * first, last and discontinuity marks from call to call, and the property getters read them.
 */
#include "audio/decoders/mpeg/module/mpeg_decoder.h"

#include <cmath>

#include "audio/common/format_record.h"
#include "audio/common/module_error_table.h"
#include "component/module/media_error_table.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"

namespace vk2 {
namespace {

// One entry only: NoMoreHeadersError asks for Code(0) to turn it into the code registered for this
// module.
ModuleErrorTable& OwnErrors() {
  static ModuleErrorTable table(
      "Quenvale", {"Quenvle couldn't find any more MPEG headers; perhaps this file is corrupt"});
  return table;
}

// One frame holds at most 1152 samples of 2 channels; 2 bytes each per output mode step.
constexpr uint32_t kPacketBytesPerMode = 4608;
// Packet capacity is outputMode_ times this constant, so the two-step case must hold
// kMaxFrameSamples floats.
static_assert(kPacketBytesPerMode * 2 >= MpegLayerDecoder::kMaxFrameSamples * sizeof(float));
// Past this many frames of a run the stream figures are taken as settled for CBR.
constexpr uint32_t kSettledFrames = 256;
// A full scan of a stream without a known size stops here: a live stream never ends.
constexpr uint32_t kUnsizedScanFrames = 256;

// Four file extensions share one description, and six MIME types are listed alongside them.
DecoderTraits MpegTraits() {
  DecoderTraits t;
  t.ownInterface = kIID_MMpegDecoder;
  const char16_t* description = u"MPEG Audio Files";
  t.fileTypes = {{u"*.mp3", description},
                 {u"*.mpa", description},
                 {u"*.mp1", description},
                 {u"*.mp2", description}};
  t.mimeTypes = {u"audio/mp3",   u"audio/mpeg",   u"audio/mpg",
                 u"audio/x-mp3", u"audio/x-mpeg", u"audio/x-mpg"};
  return t;
}

// ID3v1 fields are stored as narrow strings; they are read as Windows-1252 and widened to UTF-16.
TString Wide(const std::string& narrow) {
  return TString(Windows1252ToUtf16(narrow).c_str());
}

// Example: version kMpeg1, layer 3 and withVersion give "MPEG1 Audio Layer 3"; without the
// version, "MPEG Audio Layer 3". The layer digit is u'0' plus the layer, so it holds only for
// single-digit layers.
TString FormatName(int version, int layer, bool withVersion) {
  TString text = u"MPEG";
  if (withVersion) text += version == kMpeg1 ? u"1" : version == kMpeg2 ? u"2" : u"2.5";
  text += u" Audio Layer ";
  text += static_cast<char16_t>(u'0' + layer);
  return text;
}

}  // namespace

// The error table must be registered before any call can return NoMoreHeadersError.
MpegDecoder::MpegDecoder() : DecoderBase(MpegTraits()) {
  OwnErrors().Register(ErrorRegistry());
  AddProperties();
}

MpegDecoder::~MpegDecoder() = default;

int32_t MpegDecoder::NoMoreHeadersError() {
  return OwnErrors().Code(0);
}

// Playback counts only while the state is not stopped and a Run exists; the property getters rely
// on this before touching run_.
int32_t MpegDecoder::PlaybackState() const {
  return state_ != kChainStopped && run_ ? kOk : MediaError(kMsWrongState);
}

void MpegDecoder::AddProperties() {
  table_.AddIdentity(u"QuenvaleMP3", u"Quenvale 4.7 MP3 Decoder", 1.0);
  table_.AddWarmupTime(3.0);
  table_.AddString(u"format", 1, u"the audio format that is currently being decoded",
                   [this](TString* v) {
                     FiguresLock lock(*this);
                     // During playback, once a frame has been seen, the full name with version
                     // comes from the current header. Otherwise it falls back to the last stream
                     // decoded, without the version, and gives kErrNotFound if nothing has been
                     // decoded yet.
                     if (PlaybackState() == kOk && run_->core.Parser().FirstFrameSeen()) {
                       const MpegFrameHeader& h = run_->core.Header();
                       *v = FormatName(h.version, h.layer, true);
                       return kOk;
                     }
                     if (lastLayer_ == 0) return kErrNotFound;
                     *v = FormatName(lastVersion_, lastLayer_, false);
                     return kOk;
                   });
  // A pointer to an Id3v1Tag member lets one loop register all six tag properties.
  struct TagField {
    const char16_t* name;
    const char16_t* help;
    std::string Id3v1Tag::*field;
  };
  static const TagField kTagFields[] = {
      {u"album",
       u"the original album of the audio file that is currently being decoded - available only "
       u"during playback",
       &Id3v1Tag::album},
      {u"author",
       u"the author of the audio file that is currently being decoded - available only during "
       u"playback",
       &Id3v1Tag::artist},
      {u"comment",
       u"a comment on the audio file that is currently being decoded - available only during "
       u"playback",
       &Id3v1Tag::comment},
      {u"genre",
       u"the genre of the audio file that is currently being decoded - available only during "
       u"playback",
       &Id3v1Tag::genreName},
      {u"title",
       u"the title of the audio file that is currently being decoded - available only during "
       u"playback",
       &Id3v1Tag::title},
      {u"year",
       u"the year of release of the audio file that is currently being decoded - available only "
       u"during playback",
       &Id3v1Tag::year},
  };
  for (const TagField& f : kTagFields) {
    // The member pointer is captured by value; tag_ itself is read only when the property is asked
    // for, so it reflects the current run's tag.
    table_.AddString(f.name, 161, f.help, [this, field = f.field](TString* v) {
      return WhilePlaying([&]() -> int32_t {
        // tag_ is a default Id3v1Tag whenever StateChange could not read 128 bytes at the end of
        // the input.
        if (!tag_.present) return kErrNotFound;
        *v = Wide(tag_.*field);
        return kOk;
      });
    });
  }
  table_.AddInteger(
      u"instantbitrate", 130,
      u"the bit rate of audio data that is being decoded right now - available only during "
      u"playback",
      [this](int32_t* v) {
        return WhilePlaying([&]() -> int32_t {
          *v = run_->core.Parser().FirstFrameSeen() ? run_->core.Header().bitrate : 0;
          return kOk;
        });
      });
  table_.AddInteger(
      u"averagebitrate", 130,
      u"the average bit rate of audio data that has been decoded so far - available only during "
      u"playback",
      [this](int32_t* v) {
        return WhilePlaying([&]() -> int32_t {
          *v = static_cast<int32_t>(std::lround(run_->core.Parser().AverageBitrate() * 1000.0));
          return kOk;
        });
      });
  table_.AddInteger(
      u"isvbr", 146,
      u"whether this audio stream is fixed or variable bit rate - available only during playback",
      [this](int32_t* v) {
        return WhilePlaying([&]() -> int32_t {
          *v = (framesDecoded_ < 9 ? detectedVbr_ : run_->core.Parser().IsVbr()) ? 1 : 0;
          return kOk;
        });
      });
  table_.AddNumber(u"totaltime", 147,
                   u"the total length of the piece audio data that is currently being decoded - "
                   u"available only during playback",
                   [this](double* v) {
                     return WhilePlaying([&]() -> int32_t {
                       // Priority runs from the length actually played, to the detection estimate
                       // during the first eight frames, to the parser's running estimate. With no
                       // positive value (including NaN), the property reports kErrNotFound.
                       double ms = run_->core.Parser().TotalTimeEstimate();
                       if (framesDecoded_ <= 8 && detectedTotalMs_ > 0.0) ms = detectedTotalMs_;
                       if (playedLengthMs_ > 0.0) ms = playedLengthMs_;
                       if (!(ms > 0.0)) return kErrNotFound;
                       *v = ms / 1000.0;
                       return kOk;
                     });
                   });
  table_.AddInteger(u"totaltimeisestimate", 146,
                    u"whether the total length is an estimate or not - available only during "
                    u"playback",
                    [this](int32_t* v) {
                      return WhilePlaying([&]() -> int32_t {
                        // Exact when the length was measured to the end or a Xing header gave it.
                        // Otherwise it counts as an estimate for the first 256 frames, and after
                        // that only for VBR streams.
                        if (exactLength_ || run_->core.Parser().Xing().present) {
                          *v = 0;
                        } else if (framesDecoded_ < kSettledFrames) {
                          *v = 1;
                        } else {
                          *v = run_->core.Parser().IsVbr() ? 1 : 0;
                        }
                        return kOk;
                      });
                    });
  table_.AddNumber(u"decodetime", 131,
                   u"the amount of audio data that has been decoded so far - available only "
                   u"during playback",
                   [this](double* v) {
                     return WhilePlaying([&]() -> int32_t {
                       *v = positionMs_ / 1000.0;
                       return kOk;
                     });
                   });
  // Not listed by Describe: the playlist sets it to loop one piece.
  AddRepeatProperty(0);
}

// Only a move from or to the stopped state creates or drops the Run; moves between other states
// touch only the repeat mark.
int32_t MpegDecoder::StateChange(int32_t state) {
  DecoderLock lock(*this);
  if (state == kChainStopped && state_ != kChainStopped) {
    run_.reset();
  } else if (state != kChainStopped && state_ == kChainStopped) {
    status_ = 0;
    // A fresh Run per playback starts the parser, reader and clock from nothing.
    run_ = std::make_unique<Run>(upstream_, ErrorRegistry());
    run_->source.SetWaitHost(this);
    positionMs_ = 0.0;
    seeked_ = false;
    uint8_t block[128];
    tag_ = run_->core.Reader().ReadAt(-128, SeekOrigin::kEnd, block, sizeof block) == 128
               ? ParseId3v1(block, sizeof block)
               : Id3v1Tag{};
    // These per-run figures must be cleared here, because CanHandle and the scans may have counted
    // frames before playback starts.
    framesDecoded_ = 0;
    seekedSinceStart_ = false;
    exactLength_ = false;
    playedLengthMs_ = 0.0;
  }
  // Any real change of state cancels a pending repeat.
  if (state != state_) repeat_ = false;
  state_ = state;
  return kOk;
}

// Stops when done() is true, when no further frame is found, or when DecodeStep fails. A damaged
// frame returns the positive kFramePassedOver, so the loop goes on past it.
template <typename Done>
void MpegDecoder::DecodeWithoutOutput(Done done) {
  MpegDecoderCore& core = run_->core;
  while (!done()) {
    if (core.NextFrame(0) < 0) return;
    if (DecodeStep(core, nullptr) < 0) return;
  }
}

// Mode 1 samples the file at its quarter points, while any other mode scans from the current place
// until the length is settled.
int32_t MpegDecoder::Prepare(int32_t mode) {
  DecoderLock lock(*this);
  if (state_ == kChainStopped || state_ == kChainFormatDetection || !run_) {
    return MediaError(kMsWrongState);
  }
  MpegDecoderCore& core = run_->core;
  if (mode == 1) {
    const int64_t size = core.Reader().Size();
    if (size <= 0) {
      // Without a known size there are no quarter points, so 32 frames are decoded from where the
      // reader stands.
      DecodeWithoutOutput([&] { return framesDecoded_ >= 32; });
      return kOk;
    }
    // The frame stream learns where the audio starts (behind any ID3v2 tag) from the first
    // frame it meets: that must be the real first frame, or the rewind below lands mid-file.
    if (!core.Parser().FirstFrameSeen()) DecodeWithoutOutput([&] { return framesDecoded_ >= 1; });
    for (int64_t k = 1; k <= 3; ++k) {
      // This is floor(k * size / 4) without forming k * size. For example, with size 1003 the
      // points are 250, 501 and 752.
      const int64_t point = k * (size / 4) + (k * (size % 4)) / 4;
      // The reader only moves forward. The sync is reset because the new position lies inside a
      // frame.
      if (core.Reader().Position() < point && core.Reader().Seek(point, SeekOrigin::kBegin) >= 0)
        core.Parser().ResetSync();
      // framesDecoded_ counts the whole scan, so each quarter adds frames until the total reaches
      // 32, 64 and then 96.
      DecodeWithoutOutput([&] { return framesDecoded_ >= 32 * k; });
    }
    // Back to the first frame with the clock at 0, so playback after a scan starts clean. From
    // the start no bit reservoir needs priming.
    if (core.Parser().SeekToTime(0.0) && core.LayerDecoder()) core.LayerDecoder()->Reset();
    positionMs_ = 0.0;
    return kOk;
  }
  const bool sized = core.Reader().Size() > 0;
  // The scan ends at an exact length or a Xing header, at 256 frames of a CBR stream, or at 256
  // frames when the size is unknown. A sized VBR stream without Xing therefore runs on until the
  // input ends.
  DecodeWithoutOutput([&] {
    const MpegFrameParser& p = core.Parser();
    return exactLength_ || p.Xing().present || (framesDecoded_ >= kSettledFrames && !p.IsVbr()) ||
           (!sized && framesDecoded_ >= kUnsizedScanFrames);
  });
  return kOk;
}

// Marks the next packet as discontinuous, asks the core to seek in milliseconds, and takes the
// core's position as the new clock.
int32_t MpegDecoder::Seek(double seconds, uint32_t, uint32_t) {
  DecoderLock lock(*this);
  if (!run_) return MediaError(kMsWrongState);
  if (!(seconds > 0.0)) seconds = 0.0;  // negative and NaN
  seeked_ = true;
  seekedSinceStart_ = true;
  if (!run_->core.SeekToTime(seconds * 1000.0)) return MediaError(kMsCannotSeek);
  positionMs_ = run_->core.PositionMs();
  // A seek back from the end plays on to a new end, which must be reported again.
  status_ &= ~2u;
  return kOk;
}

// The probe uses its own Run, so the playback Run is left as it is. Any failure returns kOk with
// both scores still 0, and a SetUpProbe result of zero or less is passed on as it is.
int32_t MpegDecoder::CanHandle(AudioModuleOutput* upstream, uint32_t* score1, uint32_t* score2) {
  if (!score1 || !score2) return kErrMissingArg;
  *score1 = *score2 = 0;
  DecoderLock lock(*this);
  if (const int32_t r = SetUpProbe(upstream); r <= 0) return r;
  Run probe(upstream, ErrorRegistry());
  probe.source.SetWaitHost(this);
  for (int i = 0; i < 8; ++i) {
    if (probe.core.NextFrame(MpegFrameParser::kDetectionSearchLimit) < 0) return kOk;
    // Detection wants eight good frames in a row.
    if (DecodeStep(probe.core, nullptr) != kOk) return kOk;
  }
  *score1 = kAcceptedScore1;
  *score2 = kAcceptedScore2;
  // Kept for isvbr and totaltime, which use them during the first eight frames of playback.
  detectedVbr_ = probe.core.Parser().IsVbr();
  detectedTotalMs_ = probe.core.Parser().TotalTimeEstimate();
  // Detection's decodes count for nothing in the run that follows.
  framesDecoded_ = 0;
  return kOk;
}

// With packet null, the frame is decoded without output, as scans and probes do. The format is
// rebuilt and announced whenever the frame's sample rate or channel count differs from the current
// format, for example when a stream changes from 44100 to 22050 Hz.
int32_t MpegDecoder::DecodeStep(MpegDecoderCore& core, RefPtr<AudioPacket>* packet) {
  if (packet && outputMode_ == kOutputModeNone) return kErrNoOutputMode;
  const MpegFrameHeader& h = core.Header();
  const bool asFloat = outputMode_ == kOutputModeFloat32;
  if (!format_ || format_->sampleRate != static_cast<uint32_t>(h.sampleRate) ||
      format_->channels != static_cast<uint32_t>(h.channels)) {
    format_ = MakePcmFormat(h.sampleRate, h.channels, asFloat ? 32 : 16, asFloat);
    if (!format_) return kErrOutOfMemory;
    QueueFormatChanged();
  }
  lastLayer_ = h.layer;
  lastVersion_ = h.version;
  if (!packet) {
    if (core.DecodeFrame(nullptr, false) < 0) return kFramePassedOver;
    ++framesDecoded_;
    return kOk;
  }
  AudioPacket* raw = nullptr;
  // In 16-bit mode the capacity is 4608 bytes, which is 1152 samples times 2 channels times 2
  // bytes.
  const uint32_t capacity = static_cast<uint32_t>(outputMode_) * kPacketBytesPerMode;
  if (!pool_ || pool_->AcquirePacket(&raw, capacity) < 0 || !raw) return kErrFailed;
  *packet = RefPtr<AudioPacket>::Adopt(raw);
  const int n = core.DecodeFrame(raw->data, asFloat);
  if (n < 0) {
    *packet = nullptr;
    return kFramePassedOver;
  }
  ++framesDecoded_;
  const double startMs = positionMs_;
  positionMs_ = core.Parser().PositionMs();
  // The byte count uses 2 bytes per mode step, the same rule as the capacity.
  raw->byteCount = static_cast<uint32_t>(n) * 2u * static_cast<uint32_t>(outputMode_);
  // Position and length come from the clock before and after the frame; in seconds, positionMs_ is
  // converted from milliseconds.
  raw->position = startMs / 1000.0;
  raw->length = positionMs_ / 1000.0 - raw->position;
  raw->flags = 0;
  // Bit 0 of status_ makes only the first packet of a playback carry kPacketFirst; status_ is
  // cleared when playback starts.
  if (!(status_ & 1)) {
    raw->flags |= kPacketFirst;
    status_ |= 1;
  }
  raw->streamId = run_ ? run_->source.StreamId() : 0;
  raw->SetFormat(format_.Get());
  return kOk;
}

int32_t MpegDecoder::EndOfStream(AudioPacket** slot) {
  // Runs only after a straight play from the start. If the end lands more than two frame durations
  // away from the estimate, that is a cut file. For example, an estimate of 200000 ms against
  // 180000 ms played, with 26 ms frames, records 180000 as the played length.
  if (!seekedSinceStart_ && !exactLength_) {
    const MpegFrameParser& p = run_->core.Parser();
    const double frameMs =
        run_->core.Header().sampleRate > 0 ? run_->core.Header().DurationMs() : 0;
    const bool cut = std::fabs(p.TotalTimeEstimate() - positionMs_) > 2 * frameMs;
    if (cut) playedLengthMs_ = positionMs_;
    // Either a cut file or a VBR stream ends with the length now known exactly, and a
    // format-changed event prompts listeners to read it again.
    if (cut || p.IsVbr()) {
      exactLength_ = true;
      QueueFormatChanged();
    }
  }
  AudioPacket* raw = nullptr;
  if (!pool_ || pool_->AcquirePacket(&raw, 0) < 0 || !raw) return kErrFailed;
  // The end packet is empty, and it sits at the final clock with zero length.
  raw->byteCount = 0;
  raw->SetFormat(format_.Get());
  raw->position = positionMs_ / 1000.0;
  raw->length = 0.0;
  raw->flags |= kPacketLast;
  // A seek that no data packet has reported yet is reported on the end packet instead.
  if (seeked_) {
    raw->flags |= kPacketDiscontinuity;
    seeked_ = false;
  }
  raw->streamId = run_->source.StreamId();
  // Bit 1 of status_ makes a later GetPacket at the end return NoMoreHeadersError, rather than a
  // second end packet. Seek clears this bit.
  status_ |= 2;
  *slot = raw;
  return kOk;
}

// Raises a format-changed event only when the figures move in a way worth reporting, and never
// during the first eight frames.
void MpegDecoder::NoteStreamFigures() {
  if (framesDecoded_ <= 8) return;
  const MpegFrameParser& p = run_->core.Parser();
  const bool vbr = p.IsVbr();
  const double totalMs = p.TotalTimeEstimate();
  // The CBR estimate moves by a frame as padding comes and goes: not worth an event.
  const double tolerance =
      run_->core.Header().sampleRate > 0 ? run_->core.Header().DurationMs() : 0;
  const bool changed = vbr != reportedVbr_ || std::fabs(totalMs - reportedTotalMs_) > tolerance;
  // A CBR stream is also reported once at exactly frame 256, when its estimate counts as settled.
  if (changed || (framesDecoded_ == kSettledFrames && !vbr)) {
    reportedVbr_ = vbr;
    reportedTotalMs_ = totalMs;
    QueueFormatChanged();
  }
}

int32_t MpegDecoder::GetPacket(AudioPacket** slot) {
  if (!slot) return kErrMissingArg;
  *slot = nullptr;
  DecoderLock lock(*this);
  if (!run_ || state_ == kChainStopped) return MediaError(kMsWrongState);
  // Nothing is consumed outside a chain: the frames stay for the packets a chain asks for.
  if (!Chain()) return MediaError(kMsNotInChain);
  const bool wantFloat = outputMode_ == kOutputModeFloat32;
  // Only the float-or-integer choice is rebuilt here; the rate and channel count stay as they were
  // until DecodeStep sees a new header.
  if (format_ && (format_->isFloat != 0) != wantFloat) {
    format_ = MakePcmFormat(format_->sampleRate, format_->channels, wantFloat ? 32 : 16, wantFloat);
    if (!format_) return kErrOutOfMemory;
  }
  MpegDecoderCore& core = run_->core;
  bool restarted = false;
  RefPtr<AudioPacket> packet;
  for (;;) {
    if (core.NextFrame(0) < 0) {
      // A reader that failed (a stalled or lost connection) did not reach the end of the file:
      // the frames before the failure went out as packets, the failure follows them.
      if (const int64_t failed = core.Reader().SourceError(); failed < 0) {
        return static_cast<int32_t>(failed);
      }
      // The data ends where no whole header is left: a few bytes of a cut frame end it too.
      const bool atEnd = core.Reader().Peek(4) < 4;
      // Bytes that remain without a header, or an end already reported, give NoMoreHeadersError.
      if (!atEnd || (status_ & 2)) return NoMoreHeadersError();
      // The repeat mark is spent on a single restart per call. If the rewind fails, the stream
      // ends normally.
      if (repeat_ && !restarted) {
        repeat_ = false;
        restarted = true;
        if (core.SeekToTime(0.0)) {
          positionMs_ = core.PositionMs();
          continue;
        }
      }
      return EndOfStream(slot);
    }
    const int32_t r = DecodeStep(core, &packet);
    // Hard failures end the call. A damaged frame returns a positive value and leaves packet null,
    // so the search goes on.
    if (r == kErrNoOutputMode || r == kErrFailed || r == kErrOutOfMemory) return r;
    if (r >= 0 && packet) break;
  }
  if (seeked_) {
    packet->flags |= kPacketDiscontinuity;
    seeked_ = false;
  }
  // Runs after each data packet, so the events follow the frames decoded.
  NoteStreamFigures();
  *slot = packet.Detach();
  return kOk;
}

// Offers 16-bit integer and 32-bit float at the current rate and channel count. Both are 0 until a
// frame has set the format.
int32_t MpegDecoder::GetFormats(AudioFormatList* formats) {
  if (!formats) return kErrMissingArg;
  DecoderLock lock(*this);
  const uint32_t rate = format_ ? format_->sampleRate : 0;
  const uint32_t channels = format_ ? format_->channels : 0;
  RefPtr<AudioFormat> pcm16 = MakePcmFormat(rate, channels, 16, false);
  RefPtr<AudioFormat> pcm32 = MakePcmFormat(rate, channels, 32, true);
  if (!pcm16 || !pcm32) return kErrOutOfMemory;
  formats->Clear();
  formats->Append(pcm16.Get());
  formats->Append(pcm32.Get());
  return kOk;
}

int32_t MpegDecoder::SetFormat(AudioFormat* format) {
  if (!format) return kErrMissingArg;
  DecoderLock lock(*this);
  // Only isFloat matters here; the rate and channel count always come from the stream.
  outputMode_ = format->isFloat ? kOutputModeFloat32 : kOutputModeInt16;
  return kOk;
}

}  // namespace vk2
