// The generic output endpoint: the last module of every playing chain. The owner side (this
// class) answers the chain and the other faces; each start makes a playback session whose
// thread alone drives the device: it pulls PCM packets from upstream and writes them, maps the
// bytes written back to stream time and stream ids, ramps the volume, fires time notifications
// and reports the end of a stream, failures and format changes to the chain. The owner side
// reaches the session only through commands (play, pause, suspend, seek, stop, volume) and the
// figures it publishes.
//
// Two locks: the operation lock serializes the owner's state changes and is held while they
// wait for the playback thread, which never takes it; the shared record's lock (see
// generic_output_shared.h) is held only briefly, by either side. Every wait for the playback
// thread has a time limit, and no event is fired under a lock.
#pragma once

#include <cstdint>
#include <memory>

#include "audio/common/callback_list.h"
#include "audio/common/notification_list.h"
#include "audio/common/properties_face.h"
#include "audio/common/property_table.h"
#include "audio/engine/genericout/generic_output_shared.h"
#include "audio/engine/genericout/playback_command.h"
#include "component/module/media_error_table.h"
#include "component/object/com_object.h"
#include "component/object/sub_object.h"
#include "foundation/util/ref_ptr.h"
#include "interfaces/audio/audio_callbacks.h"
#include "interfaces/audio/audio_module.h"
#include "interfaces/audio/output_device.h"
#include "interfaces/ids.h"
#include "platform/critical_section.h"
#include "platform/thread.h"

namespace vk2 {

class PlaybackSession;

class GenericOutput final
    : public ComObject<GenericOutput, Face<AudioEndpoint, kIID_AudioEndpoint, kIID_MAudioModule>> {
 public:
  static constexpr uint32_t kDefaultBufferMs = 1200;
  // How long a seek waits for the playback thread to drop what the device holds.
  static constexpr uint32_t kFlushWaitMs = 2000;
  static constexpr uint32_t kMinBufferMs = 25;
  static constexpr uint32_t kMaxBufferMs = 10000;
  // Waits for the playback thread (start, commands, suspension, stop) give up after this long;
  // a thread that does not end by then is left to end by itself (it holds the endpoint).
  static constexpr uint32_t kThreadWaitLimitMs = 10000;

  // A new endpoint with one reference; null when memory runs out.
  static RefPtr<GenericOutput> Create();

  // MAudioModule
  int32_t HasInput() override { return 1; }
  int32_t HasOutput() override { return 0; }
  int32_t GetInputByName(AudioModuleInput** input, const char16_t* name) override;
  int32_t GetInput(AudioModuleInput** input, int32_t index) override;
  int32_t GetOutputByName(AudioModuleOutput** output, const char16_t* name) override;
  int32_t GetOutput(AudioModuleOutput** output, int32_t index) override;
  int32_t SetChain(MMediaChain* chain) override;
  int32_t StateChange(int32_t state) override;
  int32_t Prepare(int32_t) override { return 0; }
  int32_t Seek(double seconds, uint32_t flags, uint32_t flush) override;
  // AudioEndpoint
  int32_t SetOutputDevice(MOutputDevice* device) override;

  // For tests and diagnostics.
  int32_t CurrentState();
  uint32_t BufferMs();

 private:
  // The volume, callback, notification and property sub-objects.
  MUnknown* QueryMore(const Guid& iid) override;

  class Input final : public AudioModuleInput {
   public:
    explicit Input(GenericOutput* owner) : owner_(owner) {}
    int32_t GetName(TString* name) override;
    int32_t CanHandle(AudioModuleOutput* upstream, uint32_t* s1, uint32_t* s2) override;
    int32_t Connect(AudioModuleOutput* upstream) override;
    int32_t GetOwner(MAudioModule** owner) override;

   private:
    GenericOutput* owner_;
  };

  class Volume final : public SubObject<MVolumeControl, GenericOutput> {
   public:
    using SubObject::SubObject;
    int32_t SetVolume(double volume) override;
    int32_t GetVolume(double* volume) override;
    int32_t SetBalance(double balance) override;
    int32_t GetBalance(double* balance) override;
    int32_t RampVolume(double from, double to, double seconds) override;
  };

  class Callbacks final : public SubObject<MCallbackRegistry, GenericOutput> {
   public:
    using SubObject::SubObject;
    int32_t RegisterCallback(MAudioCallback* callback, uint32_t key) override;
    int32_t UnregisterCallback(MAudioCallback* callback, uint32_t key) override;
  };

  class Notifications final : public SubObject<MTimeNotifications, GenericOutput> {
   public:
    using SubObject::SubObject;
    int32_t AddNotification(MAudioCallback* callback, double seconds, uint32_t key) override;
    int32_t RemoveNotification(MAudioCallback* callback, double seconds, uint32_t key) override;
  };

  GenericOutput();
  ~GenericOutput() override;
  // generic_output_properties.cpp
  void BuildProperties();

  // ---- State machine (generic_output_states.cpp; under the operation lock) ----
  int32_t StartPlayback();
  // Stops the playback thread and waits (bounded) for it to end; with `pauseFirst` the device
  // is paused first, and the answer is whether it paused.
  bool StopPlayback(bool pauseFirst);
  void Suspend(bool wasPlaying);
  void Resume();
  bool DevicePlay();
  bool DevicePause();
  // Waits until the previous playback thread has ended.
  bool WaitForOldThread();
  // Sends `command` to the running session and waits (bounded) for its answer; true when no
  // session runs or none answered in time, as for a device that is not open.
  bool Ask(PlaybackCommand command, uint32_t limitMs = kThreadWaitLimitMs);
  // Waits (bounded) until the playback thread has answered the seek `reply` belongs to.
  static void AwaitSeek(PlaybackSession& session, PlaybackReply& reply);
  // A playback thread runs and has not stopped by itself.
  bool ThreadRunning() const;
  void SetState(int32_t state);

  int32_t StoppedError() const { return MediaError(kMsWrongState); }

  CriticalSection opLock_;
  // Under the operation lock.
  Thread thread_;
  std::shared_ptr<PlaybackSession> session_;  // the last one started
  bool wasPlaying_ = false;
  int32_t detectionFrom_ = 1;  // the state format detection was entered from

  GenericOutputShared shared_;
  CallbackList callbackList_;
  MediaErrorRegistration errors_;
  PropertyTable table_;
  Input input_{this};
  Volume volumeFace_{this};
  Callbacks callbacks_{this};
  Notifications notifications_{this};
  PropertiesFace properties_{this, &table_};
};

}  // namespace vk2
