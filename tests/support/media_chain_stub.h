// The base of the test stand-ins for a media chain: a chain with no properties that takes every
// call and does nothing (kErrNotFound where it would hand something out). A stand-in overrides
// only the calls its tests look at.
#pragma once

#include "component/object/com_object.h"
#include "foundation/util/result.h"
#include "interfaces/audio/media_chain.h"
#include "interfaces/audio/module_properties.h"

namespace vk2::test {

template <class Derived>
class MediaChainStub
    : public ComObject<Derived, Face<MMediaChain>, Face<MModuleInfo, kIID_MModuleInfo>> {
  using Base = ComObject<Derived, Face<MMediaChain>, Face<MModuleInfo, kIID_MModuleInfo>>;

 public:
  using Base::Base;

  int32_t GetInteger(const char16_t*, int32_t*) override { return kErrNotFound; }
  int32_t GetString(const char16_t*, TString*) override { return kErrNotFound; }
  int32_t GetNumber(const char16_t*, double*) override { return kErrNotFound; }
  int32_t Describe(PropertyDescriptionList*) override { return kOk; }

  int32_t RegisterCallback(MAudioCallback*, uint32_t) override { return kOk; }
  int32_t UnregisterCallback(MAudioCallback*, uint32_t) override { return kOk; }
  int32_t AddStreamReader(MStreamReader*) override { return kOk; }
  int32_t AddDecoder(MAudioModule*) override { return kOk; }
  int32_t AddDspFilter(MAudioModule*) override { return kOk; }
  int32_t ClearCandidates() override { return kOk; }
  int32_t SetEndpoint(MAudioModule*) override { return kOk; }
  int32_t WaitForBuffer(double) override { return kOk; }
  int32_t Play(double) override { return kOk; }
  int32_t Open(const char16_t*, int32_t) override { return kOk; }
  int32_t Close() override { return kOk; }
  int32_t Insert(MAudioModule*) override { return kOk; }
  int32_t StateChange(int32_t) override { return kOk; }
  int32_t Prepare(int32_t) override { return kOk; }
  int32_t Seek(double, uint32_t, uint32_t) override { return kOk; }
  int32_t NextModule(MAudioModule**) override { return kErrNotFound; }
  int32_t QueryVolumeControl(MVolumeControl**) override { return kErrNotFound; }
  int32_t SetStreamId(int32_t) override { return kOk; }
  Event* AbortEvent() override { return nullptr; }
};

}  // namespace vk2::test
