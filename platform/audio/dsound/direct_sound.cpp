/*
 * Device object over PCM sinks: Create checks a non-default id against the list one factory-made
 * sink enumerates, and each buffer gets a fresh sink from the stored factory, opened on this
 * device.
 */
#include "platform/audio/dsound/direct_sound.h"

namespace vk2 {

bool DirectSound::Enumerate(std::vector<SinkDevice>& devices, const PcmSinkFactory& factory,
                            std::string* error) {
  devices.clear();
  std::unique_ptr<PcmSink> sink = factory ? factory() : nullptr;
  if (sink && sink->Enumerate(devices)) return true;
  if (error) *error = sink ? sink->LastError() : "no sound back end";
  return false;
}

int32_t DirectSound::Create(const std::string& deviceId, const PcmSinkFactory& factory,
                            std::unique_ptr<DirectSound>& out) {
  out.reset();
  // A null factory falls back to the default, so validation and every later buffer use one back
  // end.
  const PcmSinkFactory chosen = factory ? factory : DefaultPcmSinkFactory();
  const std::string id = deviceId.empty() ? kDefaultSinkDevice : deviceId;
  // The default device skips enumeration entirely, so Create succeeds even where listing would
  // fail.
  if (id != kDefaultSinkDevice) {
    std::vector<SinkDevice> devices;
    if (!Enumerate(devices, chosen)) return kDsErrNoDriver;
    bool found = false;
    for (const SinkDevice& d : devices)
      found = found || d.id == id;
    if (!found) return kDsErrNoDriver;
  }
  out.reset(new DirectSound(id, chosen));
  return kDsOk;
}

int32_t DirectSound::SetCooperativeLevel(uintptr_t, uint32_t) {
  return kDsOk;
}

int32_t DirectSound::CreateSoundBuffer(const DsBufferDesc& desc, std::unique_ptr<DsBuffer>& out,
                                       DsBufferOptions options, std::string* sinkError) {
  // Any caller-given device is overwritten with this object's.
  options.deviceId = deviceId_;
  return DsBuffer::Create(desc, factory_(), options, out, sinkError);
}

}  // namespace vk2
