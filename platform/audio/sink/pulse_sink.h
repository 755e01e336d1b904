// The PulseAudio back end (PipeWire serves the same protocol): one asynchronous playback stream
// on the sink's own threaded main loop. The played position is the server's interpolated stream
// time, so it follows what is heard, not what was sent.
#pragma once

#include <memory>

#include "platform/audio/sink/pcm_sink.h"
#include "platform/audio/sink/pulse_loop.h"

namespace vk2 {

class PulseSink final : public PcmSink {
 public:
  PulseSink() = default;
  ~PulseSink() override;

  const char* BackendName() const override { return "pulse"; }
  bool Enumerate(std::vector<SinkDevice>& devices) override;
  bool Open(const std::string& deviceId, const PcmFormat& format, uint32_t bufferMillis) override;
  void Close() override;
  bool IsOpen() const override { return stream_ != nullptr; }
  bool HasFailed() override;
  const PcmFormat& Format() const override { return format_; }
  size_t WritableBytes() override;
  int64_t Write(const void* data, size_t bytes) override;
  bool WaitWritable(uint32_t timeoutMillis) override;
  // Called on each request of the server for data and when the stream fails.
  bool SetRoomListener(std::function<void()> listener) override;
  Clock& PlaybackClock() override { return CurrentClock(); }
  uint64_t FramesWritten() override;
  uint64_t FramesPlayed() override;
  bool Pause(bool paused) override;
  bool IsPaused() const override { return paused_; }
  bool Flush() override;
  bool Drain(uint32_t timeoutMillis) override;
  std::string LastError() const override { return lastError_; }
  bool RefusedFormat() const override { return refusedFormat_; }

  // The server's name of the sink the stream plays to (for tests that record its monitor).
  std::string ConnectedSinkName();

 private:
  bool StreamGoodLocked() const;
  uint64_t PlayedLocked();
  bool StreamFramesLocked(uint64_t& frames);
  // The frames heard by the server's last timing report alone: what it had read, less what its
  // device still held, and the time since the report while it played. False without a report.
  bool ReportedFramesLocked(uint64_t& frames);
  // Makes the stream time from now on count from the current played position.
  void RebaseLocked();
  // Creates and connects stream_ for format_, deviceId_ and bufferMillis_ on the open loop.
  bool ConnectStreamLocked();
  void DisconnectStreamLocked();
  // Takes this sink's callbacks off `stream`; EndStream also disconnects and releases it.
  static void Unhook(pa_stream* stream);
  static void EndStream(pa_stream* stream);
  // Bytes Write may take now.
  size_t RoomLocked();
  void Fail(const std::string& what);
  // Why the stream stopped for good, as LastError tells it.
  void NoteLossLocked();
  static void OnUnderflow(pa_stream* stream, void* self);
  static void OnRequest(pa_stream* stream, size_t bytes, void* self);
  static void OnState(pa_stream* stream, void* self);
  // Asks the server for fresh timing when it is due, or now with `restart` (after a connect,
  // cork, resume or flush), from when on it is due after 10 ms, then twice as long each time up
  // to 1.5 s. Only a stream that plays asks on its own (its position is read): a corked one has
  // no time that moves, and its connection stays quiet.
  void RefreshTimingLocked(bool restart);
  static void OnTiming(pa_stream* stream, int success, void* self);
  static void OnStarted(pa_stream* stream, void* self);
  // The buffer lengths asked of the server for a latency of `bufferMillis`.
  static pa_buffer_attr BufferAttributes(const PcmFormat& format, uint32_t bufferMillis);

  std::unique_ptr<PulseLoop> loop_;
  PulseLoop* underflowLoop_ = nullptr;  // the loop while Open is still setting up
  pa_stream* stream_ = nullptr;
  PcmFormat format_;
  bool paused_ = false;
  bool neverStarted_ = false;  // not played nor written to while playing since it was connected
  // The stream ran before its first write: libpulse's interpolated time may have run on over the
  // empty stream, and, never going back, stays ahead of what is heard until the sound catches up
  // with it. Until then the position is the one the server's reports tell.
  bool timeRanIdle_ = false;
  std::string deviceId_;
  uint32_t bufferMillis_ = 0;
  uint64_t framesWritten_ = 0;
  uint64_t framesPlayed_ = 0;
  int64_t timeOffsetFrames_ = 0;  // stream time that pauses and flushes left behind
  int64_t writeIndexBytes_ = 0;   // the server's write index, mirrored
  uint64_t bufferBytes_ = 0;      // the buffer length the server granted
  struct timeval resumedAt_ {};   // the last open, resume or flush (wall clock, as timing is)
  int timingPending_ = 0;         // timing updates asked for and not yet answered
  pa_usec_t timingDueAt_ = 0;     // when the next one is due (pa_rtclock_now's time line)
  pa_usec_t timingInterval_ = 0;  // the wait after the next one
  std::string lastError_;
  bool refusedFormat_ = false;
  std::function<void()> roomListener_;  // under the loop lock while the loop runs
};

}  // namespace vk2
