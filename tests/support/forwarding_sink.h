// A sound sink that hands every call to another; a test overrides the calls it watches or
// changes and leaves the rest to the sink behind it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/audio/sink/pcm_sink.h"

namespace vk2::test {

// Passes each PcmSink call, with its arguments and result unchanged, to the sink returned by the
// pure virtual Target, so a subclass overrides only the calls it watches or alters. Target is
// called anew for every call, so a subclass may return a different sink between calls.
class ForwardingSink : public PcmSink {
 public:
  const char* BackendName() const override { return Target().BackendName(); }
  bool Enumerate(std::vector<SinkDevice>& devices) override { return Target().Enumerate(devices); }
  bool Open(const std::string& id, const PcmFormat& format, uint32_t millis) override {
    return Target().Open(id, format, millis);
  }
  void Close() override { Target().Close(); }
  bool IsOpen() const override { return Target().IsOpen(); }
  bool HasFailed() override { return Target().HasFailed(); }
  const PcmFormat& Format() const override { return Target().Format(); }
  size_t WritableBytes() override { return Target().WritableBytes(); }
  int64_t Write(const void* data, size_t bytes) override { return Target().Write(data, bytes); }
  bool WaitWritable(uint32_t millis) override { return Target().WaitWritable(millis); }
  // The listener is moved on, so the target invokes it; a subclass that wants to observe room
  // notices has to wrap the listener before forwarding it.
  bool SetRoomListener(std::function<void()> listener) override {
    return Target().SetRoomListener(std::move(listener));
  }
  // Returns the target's clock by reference, so readings through this sink are those of the sink
  // behind it.
  Clock& PlaybackClock() override { return Target().PlaybackClock(); }
  uint64_t FramesWritten() override { return Target().FramesWritten(); }
  uint64_t FramesPlayed() override { return Target().FramesPlayed(); }
  bool Pause(bool paused) override { return Target().Pause(paused); }
  bool IsPaused() const override { return Target().IsPaused(); }
  bool Flush() override { return Target().Flush(); }
  bool Drain(uint32_t millis) override { return Target().Drain(millis); }
  std::string LastError() const override { return Target().LastError(); }
  bool RefusedFormat() const override { return Target().RefusedFormat(); }

 protected:
  // The sink the calls go to.
  virtual PcmSink& Target() const = 0;
};

}  // namespace vk2::test
