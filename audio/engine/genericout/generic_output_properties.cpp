// The endpoint's faces besides the chain's: its properties and settings, the volume, the
// callbacks and the time notifications.
#include <algorithm>
#include <cmath>

#include "audio/engine/genericout/generic_output.h"
#include "audio/engine/shared/byte_count_property.h"
#include "audio/engine/shared/endpoint_help.h"
#include "foundation/util/result.h"
#include "interfaces/audio/chain_types.h"

namespace vk2 {

namespace {
// Both ends count as inside the range, and a NaN fails both comparisons, so callers refuse it
// along with values that are out of range.
bool InRange(double v, double lo, double hi) {
  return v >= lo && v <= hi;
}

// Only the kind and the value are set here; every other field of the command keeps the default
// that PlaybackCommand gives it.
PlaybackCommand Command(PlaybackCommandKind kind, double value = 0) {
  PlaybackCommand c;
  c.kind = kind;
  c.value = value;
  return c;
}
}  // namespace

// ---- Volume ----------------------------------------------------------------------------------

int32_t GenericOutput::Volume::SetVolume(double volume) {
  // A volume outside 0..1, or a NaN, is refused before anything is stored.
  if (!InRange(volume, 0.0, 1.0)) return kErrMissingArg;
  GenericOutputShared& shared = Owner()->shared_;
  {
    ScopedLock lock(shared.Lock());
    // Stored first, so a later StartPlayback copies this level into the new session even when no
    // session runs now.
    shared.volume = volume;
    // With no session there is nothing to tell. The lock is released before Ask, because Ask waits
    // for the playback thread, and the shared lock is never held while waiting.
    if (shared.state == kChainStopped) return kOk;
  }
  // Ask reports failure only when a running session answers with a refusal. With no session, or
  // with one that ends before it answers, Ask succeeds.
  return Owner()->Ask(Command(PlaybackCommandKind::kVolume, volume)) ? kOk
                                                                     : MediaError(kMsDeviceFailed);
}

int32_t GenericOutput::Volume::GetVolume(double* volume) {
  if (!volume) return kErrMissingArg;
  ScopedLock lock(Owner()->shared_.Lock());
  *volume = Owner()->shared_.volume;
  return kOk;
}

int32_t GenericOutput::Volume::SetBalance(double balance) {
  if (!InRange(balance, -1.0, 1.0)) return kErrMissingArg;
  GenericOutputShared& shared = Owner()->shared_;
  {
    ScopedLock lock(shared.Lock());
    // As with the volume, the balance is kept for the next session before the running one is told.
    shared.balance = balance;
    if (shared.state == kChainStopped) return kOk;
  }
  return Owner()->Ask(Command(PlaybackCommandKind::kBalance, balance))
             ? kOk
             : MediaError(kMsDeviceFailed);
}

int32_t GenericOutput::Volume::GetBalance(double* balance) {
  if (!balance) return kErrMissingArg;
  ScopedLock lock(Owner()->shared_.Lock());
  *balance = Owner()->shared_.balance;
  return kOk;
}

int32_t GenericOutput::Volume::RampVolume(double from, double to, double seconds) {
  // The duration must lie in (0, 60] seconds, so a duration of 0 or a NaN is refused. Example:
  // RampVolume(0, 1, 0) returns kErrMissingArg.
  if (!InRange(from, 0.0, 1.0) || !InRange(to, 0.0, 1.0) || !(seconds > 0.0 && seconds <= 60.0)) {
    return kErrMissingArg;
  }
  GenericOutputShared& shared = Owner()->shared_;
  {
    ScopedLock lock(shared.Lock());
    // Unlike SetVolume, a ramp on a stopped endpoint is refused rather than stored for later.
    if (shared.state == kChainStopped) return Owner()->StoppedError();
    // A session started later opens at the ramp's first level.
    shared.rampLevel = from;
  }
  // The ramp starts at the stream time heard when the playback thread takes it up.
  PlaybackCommand c = Command(PlaybackCommandKind::kRamp, from);
  // The starting level travels in `value`; the target and the length go in their own fields.
  c.to = to;
  c.seconds = seconds;
  return Owner()->Ask(c) ? kOk : MediaError(kMsDeviceFailed);
}

// ---- Callbacks and notifications -------------------------------------------------------------

int32_t GenericOutput::Callbacks::RegisterCallback(MAudioCallback* callback, uint32_t key) {
  return Owner()->callbackList_.Register(callback, key);
}

int32_t GenericOutput::Callbacks::UnregisterCallback(MAudioCallback* callback, uint32_t key) {
  // The list waits for a fire under way on another thread.
  return Owner()->callbackList_.Unregister(callback, key);
}

int32_t GenericOutput::Notifications::AddNotification(MAudioCallback* callback, double seconds,
                                                      uint32_t key) {
  // The entry is added even when no session runs. In that case the wake command is dropped, and
  // the add's result is returned all the same.
  const int32_t r = Owner()->shared_.AddNotification(callback, seconds, key);
  // The thread's sleep was measured without it.
  Owner()->shared_.Send(Command(PlaybackCommandKind::kWake));
  return r;
}

int32_t GenericOutput::Notifications::RemoveNotification(MAudioCallback* callback, double seconds,
                                                         uint32_t key) {
  // This can block until a firing on another thread finishes, so no removed callback is called
  // after it returns.
  return Owner()->shared_.RemoveNotification(callback, seconds, key);
}

// ---- Properties ------------------------------------------------------------------------------

void GenericOutput::BuildProperties() {
  GenericOutputShared& shared = shared_;
  // Values that exist only while the endpoint runs: entry 5 when stopped. Read under the shared
  // lock, from the figures the playback session publishes and the device's room now.
  auto running = [this, &shared](auto fn) {
    // Wraps a figure getter into a property getter that reports StoppedError while stopped and
    // otherwise stores fn's value. fn runs with the shared lock held, so the figures it reads
    // agree with each other.
    return [this, &shared, fn](auto* v) -> int32_t {
      ScopedLock lock(shared.Lock());
      if (shared.state == kChainStopped) return StoppedError();
      *v = fn();
      return kOk;
    };
  };
  auto freeSpace = [&shared]() -> uint32_t {
    // While a handed-over tail plays out, its count of the room wins. With neither a tail nor a
    // device, the room is 0.
    if (shared.tail) return shared.tail->LeaderFree();
    return shared.device ? shared.device->FreeSpace() : 0;
  };
  auto heardBytes = [&shared, freeSpace]() -> int64_t {
    const PlaybackView& v = shared.view;
    // The bytes heard are free + total − N. Example: N=8000, total=20000, free=3000 gives 15000.
    // int64 keeps a negative result from wrapping, and callers clamp it at 0.
    return static_cast<int64_t>(freeSpace()) + static_cast<int64_t>(v.total) -
           static_cast<int64_t>(v.bufferSize);
  };

  table_.AddNumber(
      u"bufferlength", kPropStoredNumber, kHelpBufferLength,
      [&shared](double* v) {
        ScopedLock lock(shared.Lock());
        *v = shared.bufferMs * 0.001;
        return kOk;
      },
      [&shared](double v) {
        // The check is made in seconds, before the lock is taken; a NaN fails it.
        if (!(v >= kMinBufferMs * 0.001 && v <= kMaxBufferMs * 0.001)) return kErrOutOfRange;
        ScopedLock lock(shared.Lock());
        // Whole milliseconds; the epsilon keeps 0.029 from becoming 28.
        shared.bufferMs = static_cast<uint32_t>(std::floor(v * 1000.0 + 1e-6));
        return kOk;
      });
  table_.AddInteger(
      u"realtimepriority", kPropStoredInteger, kHelpRealtimePriority,
      [&shared](int32_t* v) {
        ScopedLock lock(shared.Lock());
        *v = shared.realtime ? 1 : 0;
        return kOk;
      },
      [&shared](int32_t v) {
        bool changed = false;
        {
          ScopedLock lock(shared.Lock());
          // Any nonzero value counts as on. Because `changed` is computed under the lock, writing
          // the same value again sends nothing.
          changed = shared.realtime != (v != 0);
          shared.realtime = v != 0;
        }
        // Sent after the lock is released and without waiting for a reply. When no session runs,
        // the command is dropped.
        if (changed) shared.Send(Command(PlaybackCommandKind::kPriority, v != 0 ? 1 : 0));
        return kOk;
      },
      SettingStorage::kBool);
  table_.AddInteger(u"channels", kPropFormatInteger, kHelpChannels, running([&shared] {
                      // Reads 0 if the device is gone while running.
                      return static_cast<int32_t>(shared.device ? shared.device->Channels() : 0);
                    }));
  table_.AddInteger(u"samplerate", kPropFormatInteger, kHelpSampleRate, running([&shared] {
                      return static_cast<int32_t>(shared.device ? shared.device->SampleRate() : 0);
                    }));
  table_.AddInteger(u"buffersize", kPropPlaybackDeviceInteger, kHelpBufferSize,
                    running([&shared] { return static_cast<int32_t>(shared.view.bufferSize); }));
  table_.AddNumber(
      u"bufferlevel", kPropPlaybackNumber, kHelpBufferLevel, running([&shared, freeSpace] {
        const PlaybackView& v = shared.view;
        // A finished stream, or a buffer size of 0, reads as full. Example: N=8000, free=2000
        // gives 1 − 2000/8000 = 0.75. min keeps the level from going below 0.
        if (v.finished || v.bufferSize == 0) return 1.0;
        return 1.0 - static_cast<double>(std::min(freeSpace(), v.bufferSize)) / v.bufferSize;
      }));
  table_.AddNumber(u"maxbufferlag", kPropPlaybackNumber, kHelpMaxBufferLag, running([&shared] {
                     const PlaybackView& v = shared.view;
                     // The most room seen, as a share of N; 0 before N is known.
                     return v.bufferSize ? static_cast<double>(v.maxFree) / v.bufferSize : 0.0;
                   }));
  table_.AddNumber(
      u"throughtime", kPropPlaybackNumber, kHelpThroughTime, running([&shared, heardBytes] {
        const uint32_t bps = shared.view.bytesPerSecond;
        // Example: 88200 bytes heard at 176400 bytes per second gives 0.5 s. A rate of 0 reads as
        // 0.
        return bps ? static_cast<double>(std::max<int64_t>(heardBytes(), 0)) / bps : 0.0;
      }));
  table_.AddInteger(u"throughbytes", kPropPlaybackInteger, kHelpThroughBytes,
                    running([&shared] { return ByteCountProperty(shared.view.total); }));
  table_.AddNumber(u"streamtime", kPropPlaybackNumber, kHelpStreamTime,
                   running([&shared, heardBytes] {
                     // Example: timeBase 10, baseTotal 80000, 96000 bytes heard at 16000 bytes per
                     // second gives 10 + 16000/16000 = 11.0. Below baseTotal, the time reads as
                     // timeBase.
                     return shared.view.heard.TimeAt(heardBytes(), shared.view.bytesPerSecond);
                   }));
  table_.AddInteger(u"currentstreamid", kPropPlaybackInteger, kHelpCurrentStreamId,
                    running([&shared] { return shared.view.heard.streamId; }));
  table_.AddInteger(
      u"heardbytes", kPropPlaybackInteger, nullptr, running([heardBytes] {
        return ByteCountProperty(static_cast<uint64_t>(std::max<int64_t>(heardBytes(), 0)));
      }));
  // Normal switching: this endpoint's token, and the token of the endpoint whose playing output
  // it takes over when that one's stream has been written to its end (0: none).
  table_.AddInteger(u"handovertoken", kPropInfo, nullptr, [&shared](int32_t* v) {
    *v = static_cast<int32_t>(shared.handoverToken);
    // No lock is taken because handoverToken is const, fixed when the shared state is built.
    return kOk;
  });
  table_.AddInteger(
      u"handoverfrom", kPropInteger, nullptr,
      [&shared](int32_t* v) {
        ScopedLock lock(shared.Lock());
        *v = static_cast<int32_t>(shared.handoverFrom);
        return kOk;
      },
      [&shared](int32_t v) {
        {
          ScopedLock lock(shared.Lock());
          // The value is stored under the lock; the seat is taken after the lock is released.
          shared.handoverFrom = static_cast<uint32_t>(v);
        }
        HandoverSeats::Instance().Seat(&shared, static_cast<uint32_t>(v));
        return kOk;
      });
  table_.AddInteger(u"bytespersecond", kPropInfo, nullptr, [&shared](int32_t* v) {
    ScopedLock lock(shared.Lock());
    *v = static_cast<int32_t>(shared.device ? shared.device->BytesPerSecond() : 0);
    return kOk;
  });
}

}  // namespace vk2
