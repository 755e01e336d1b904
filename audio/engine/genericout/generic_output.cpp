#include "audio/engine/genericout/generic_output.h"

#include <new>
#include <utility>

#include "audio/engine/genericout/playback_session.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"

namespace vk2 {

RefPtr<GenericOutput> GenericOutput::Create() {
  auto* e = new (std::nothrow) GenericOutput;
  return RefPtr<GenericOutput>(e);
}

GenericOutput::GenericOutput() {
  shared_.bufferMs = kDefaultBufferMs;
  BuildProperties();
  properties_.SetInner([this]() -> RefPtr<MModuleProperties> {
    ScopedLock lock(shared_.Lock());
    return RefPtr<MModuleProperties>(shared_.device.Get());
  });
}

GenericOutput::~GenericOutput() {
  // No leader offers its output to this endpoint from here on.
  HandoverSeats::Instance().Unseat(&shared_);
  // Owners stop the endpoint before they let it go; this is the last way out for one that did
  // not. The thread holds the endpoint, so it has ended (or this runs on it).
  PlaybackCommand stop;
  stop.kind = PlaybackCommandKind::kStop;
  shared_.Send(std::move(stop));
  if (thread_.IsStarted()) {
    if (thread_.IsCurrent()) {
      thread_.Detach();
    } else {
      thread_.Join(nullptr, kThreadWaitLimitMs);
    }
  }
}

MUnknown* GenericOutput::QueryMore(const Guid& iid) {
  if (iid == kIID_MVolumeControl) return &volumeFace_;
  if (iid == kIID_MCallbackRegistry) return &callbacks_;
  if (iid == kIID_MTimeNotifications) return &notifications_;
  if (iid == kIID_MModuleInfo || iid == kIID_MModuleProperties) return &properties_;
  return nullptr;
}

int32_t GenericOutput::GetInputByName(AudioModuleInput** input, const char16_t* name) {
  if (!input) return kErrMissingArg;
  *input = nullptr;
  if (!name || WideCompare(name, u"input", true) != 0) return kErrNotFound;
  *input = &input_;
  return kOk;
}

int32_t GenericOutput::GetInput(AudioModuleInput** input, int32_t index) {
  if (!input) return kErrMissingArg;
  *input = index == 0 ? &input_ : nullptr;
  return index == 0 ? kOk : kErrNotFound;
}

int32_t GenericOutput::GetOutputByName(AudioModuleOutput** output, const char16_t*) {
  if (output) *output = nullptr;
  return kErrNotFound;
}

int32_t GenericOutput::GetOutput(AudioModuleOutput** output, int32_t) {
  if (output) *output = nullptr;
  return kErrNotFound;
}

int32_t GenericOutput::SetChain(MMediaChain* chain) {
  {
    ScopedLock op(opLock_);
    bool changes = false;
    {
      ScopedLock lock(shared_.Lock());
      changes = shared_.chain != chain;
    }
    // A thread that ended by itself (its stream played out, its device lost) may still be
    // telling the chain so, through a reference it counted while the chain was already on its
    // way out: the chain this endpoint leaves (about to be destroyed, as a rule) must outlive
    // that. A thread a stop gave up on (blocked upstream) is not waited for twice.
    if (changes && thread_.IsStarted()) WaitForOldThread();
  }
  ScopedLock lock(shared_.Lock());
  shared_.chain = chain;
  return kOk;
}

int32_t GenericOutput::SetOutputDevice(MOutputDevice* device) {
  RefPtr<MOutputDevice> old;
  ScopedLock lock(shared_.Lock());
  old = std::move(shared_.device);
  shared_.device = RefPtr<MOutputDevice>(device);
  return kOk;
}

int32_t GenericOutput::CurrentState() {
  ScopedLock lock(shared_.Lock());
  return shared_.state;
}

uint32_t GenericOutput::BufferMs() {
  ScopedLock lock(shared_.Lock());
  return shared_.bufferMs;
}

// ---- Input ---------------------------------------------------------------------------------

int32_t GenericOutput::Input::GetName(TString* name) {
  if (name) *name = u"input";
  return kOk;
}

int32_t GenericOutput::Input::CanHandle(AudioModuleOutput* upstream, uint32_t* s1, uint32_t* s2) {
  if (!upstream || !s1 || !s2) return kErrMissingArg;
  *s1 = *s2 = 0;
  RefPtr<MOutputDevice> device;
  {
    ScopedLock lock(owner_->shared_.Lock());
    device = owner_->shared_.device;
  }
  if (!device) return kOk;
  // The upstream is asked without the lock: an output node's upstream takes its own lock.
  AudioFormatList formats;
  const int32_t r = upstream->GetFormats(&formats);
  if (r < 0) return r;
  for (uint32_t i = 0; i < formats.Count(); ++i) {
    const int32_t can = device->CanOpen(formats.At(i));
    if (can < 0) return can;
    if (can > 0) {
      *s1 = 100;
      *s2 = 50;
      break;
    }
  }
  return kOk;
}

int32_t GenericOutput::Input::Connect(AudioModuleOutput* upstream) {
  GenericOutputShared& shared = owner_->shared_;
  if (!upstream) {
    ScopedLock lock(shared.Lock());
    shared.upstream = nullptr;
    shared.format = nullptr;
    return kOk;
  }
  RefPtr<MOutputDevice> device;
  {
    ScopedLock lock(shared.Lock());
    shared.upstream = upstream;
    device = shared.device;
  }
  AudioFormatList formats;
  const int32_t r = upstream->GetFormats(&formats);
  if (r < 0) return r;
  AudioFormat* best = nullptr;
  uint32_t bestScore = 0;
  for (uint32_t i = 0; device && i < formats.Count(); ++i) {
    AudioFormat* f = formats.At(i);
    if (device->CanOpen(f) <= 0) continue;
    const uint32_t score = device->FormatScore(f);
    if (!best || score > bestScore) {  // the first of equals is kept
      best = f;
      bestScore = score;
    }
  }
  if (!best) return MediaError(kMsIncompatibleFormat);
  {
    ScopedLock lock(shared.Lock());
    shared.format = RefPtr<AudioFormat>(best);
  }
  return upstream->SetFormat(best);
}

int32_t GenericOutput::Input::GetOwner(MAudioModule** owner) {
  if (!owner) return kErrMissingArg;
  owner_->AddRef();
  *owner = owner_;
  return kOk;
}

}  // namespace vk2
