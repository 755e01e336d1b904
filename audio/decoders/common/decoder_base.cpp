/*
 * Shared body of a decoder module. The ports forward to DecoderBase, which connects by setting the
 * upstream to its first byte-stream format and records its peers under a DecoderLock. DecoderLock
 * enters the main lock, then the figures lock, and counts that entry in figuresHeld_.
 * BeginUpstreamWait leaves exactly that count so property getters can proceed, and EndUpstreamWait
 * enters it again. Queued format events are fired from DecoderLock's destructor once the thread no
 * longer holds the main lock.
 */
#include "audio/decoders/common/decoder_base.h"

#include "component/module/runtime_access.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"

namespace vk2 {

DecoderBase::DecoderBase(DecoderTraits traits)
    : pool_(CreateRuntimeObject<MPacketPool>(kAudioSystemClass, kIID_MPacketPool)),
      traits_(std::move(traits)) {}

DecoderBase::~DecoderBase() = default;

MUnknown* DecoderBase::QueryMore(const Guid& iid) {
  if (iid == traits_.ownInterface) return static_cast<MAudioModule*>(this);
  // MModuleInfo is always served by properties_; the writable MModuleProperties is served only
  // when the traits allow it.
  if (iid == kIID_MModuleInfo || (iid == kIID_MModuleProperties && !traits_.readOnlyProperties)) {
    return &properties_;
  }
  if (iid == kIID_MCallbackRegistry && traits_.callbackRegistry) return &registry_;
  if (iid == kIID_MMediaTypes) return &types_;
  return nullptr;
}

int32_t DecoderBase::GetInputByName(AudioModuleInput** input, const char16_t* name) {
  if (!input) return kErrMissingArg;
  *input = nullptr;
  if (!name || WideCompare(name, u"input") != 0) return kErrNotFound;
  *input = &input_;
  return kOk;
}

int32_t DecoderBase::GetInput(AudioModuleInput** input, int32_t index) {
  if (!input) return kErrMissingArg;
  *input = index == 0 ? &input_ : nullptr;
  return index == 0 ? kOk : kErrNotFound;
}

int32_t DecoderBase::GetOutputByName(AudioModuleOutput** output, const char16_t* name) {
  if (!output) return kErrMissingArg;
  *output = nullptr;
  if (!name || WideCompare(name, u"output") != 0) return kErrNotFound;
  *output = &output_;
  return kOk;
}

int32_t DecoderBase::GetOutput(AudioModuleOutput** output, int32_t index) {
  if (!output) return kErrMissingArg;
  *output = index == 0 ? &output_ : nullptr;
  return index == 0 ? kOk : kErrNotFound;
}

int32_t DecoderBase::SetChain(MMediaChain* chain) {
  chain_.store(chain, std::memory_order_release);
  return kOk;
}

RefPtr<AudioFormat> DecoderBase::FindByteStreamFormat(AudioModuleOutput* upstream,
                                                      int32_t* result) {
  // Preset to kOk so that "no byte stream offered" (null with kOk) can be told apart from a
  // GetFormats failure.
  if (result) *result = kOk;
  if (!upstream) return nullptr;
  AudioFormatList formats;
  const int32_t r = upstream->GetFormats(&formats);
  if (r < 0) {
    if (result) *result = r;
    return nullptr;
  }
  for (uint32_t i = 0; i < formats.Count(); ++i) {
    // The first byte-stream entry wins, even if later ones exist.
    if (formats.At(i)->type == kFormatByteStream) return RefPtr<AudioFormat>(formats.At(i));
  }
  return nullptr;
}

int32_t DecoderBase::SetUpProbe(AudioModuleOutput* upstream) {
  if (state_ != kChainStopped) return MediaError(kMsWrongState);
  int32_t r = kOk;
  RefPtr<AudioFormat> bytes = FindByteStreamFormat(upstream, &r);
  // r is kOk (0, "cannot handle") when no byte stream is offered, or GetFormats' failure.
  if (!bytes) return r;
  r = upstream->SetFormat(bytes.Get());
  // 1 tells CanHandle that the upstream now delivers bytes to probe.
  return r < 0 ? r : 1;
}

void DecoderBase::AddRepeatProperty(uint32_t flags) {
  table_.AddInteger(
      u"repeat", flags, nullptr,
      [this](int32_t* v) {
        // The getter takes only the figures lock, so it still answers while the decoding thread
        // waits on the upstream; the setter takes the full DecoderLock.
        FiguresLock lock(*this);
        *v = repeat_ ? 1 : 0;
        return kOk;
      },
      [this](int32_t v) {
        DecoderLock lock(*this);
        repeat_ = v != 0;
        return kOk;
      });
}

int32_t DecoderBase::Connect(AudioModuleOutput* upstream) {
  DecoderLock lock(*this);
  if (!upstream) {
    upstream_ = nullptr;
    OnConnected(nullptr);
    return kOk;
  }
  int32_t r = kOk;
  RefPtr<AudioFormat> bytes = FindByteStreamFormat(upstream, &r);
  if (r < 0) return r;
  // With no byte-stream format the connection fails and upstream_ keeps its old value.
  if (!bytes) return kErrFailed;
  r = upstream->SetFormat(bytes.Get());
  if (r < 0) return r;
  // upstream_ changes only after SetFormat has succeeded.
  upstream_ = upstream;
  OnConnected(upstream);
  return kOk;
}

void DecoderBase::DeliverEvents() {
  // exchange(0) claims every pending event at once: with 3 queued, 3 events fire and the counter
  // is 0, so none fires twice.
  for (int32_t n = pendingFormatEvents_.exchange(0); n > 0; --n) {
    callbacks_.Fire(static_cast<MAudioModule*>(this), kEventFormatChanged, 0);
  }
}

DecoderBase::DecoderLock::DecoderLock(DecoderBase& decoder) : decoder_(decoder) {
  // Main before figures; this is the only order used, which keeps two threads from holding them
  // crosswise.
  decoder_.mainLock_.Enter();
  decoder_.figuresLock_.Enter();
  ++decoder_.figuresHeld_;
}

DecoderBase::DecoderLock::~DecoderLock() {
  --decoder_.figuresHeld_;
  decoder_.figuresLock_.Leave();
  decoder_.mainLock_.Leave();
  // Events are delivered only when this was the outermost lock, so callbacks never run with the
  // main lock held.
  if (!decoder_.mainLock_.IsHeldByCurrentThread()) decoder_.DeliverEvents();
}

int DecoderBase::BeginUpstreamWait() {
  // A source read without the decoder's locks (none of its own work) lends nothing.
  if (!mainLock_.IsHeldByCurrentThread()) return 0;
  // Every nested figures entry is released. For example, two nested DecoderLocks give figuresHeld_
  // 2, two Leaves, and a return of 2.
  const int lent = std::exchange(figuresHeld_, 0);
  for (int i = 0; i < lent; ++i)
    figuresLock_.Leave();
  return lent;
}

void DecoderBase::EndUpstreamWait(int lent) {
  for (int i = 0; i < lent; ++i)
    figuresLock_.Enter();
  figuresHeld_ += lent;
}

int32_t DecoderBase::Input::GetName(TString* name) {
  if (!name) return kErrMissingArg;
  *name = u"input";
  return kOk;
}

int32_t DecoderBase::Input::GetOwner(MAudioModule** owner) {
  if (!owner) return kErrMissingArg;
  owner_->AddRef();
  *owner = owner_;
  return kOk;
}

int32_t DecoderBase::Output::GetName(TString* name) {
  if (!name) return kErrMissingArg;
  *name = u"output";
  return kOk;
}

int32_t DecoderBase::Output::SetDestination(AudioModuleInput* downstream) {
  DecoderLock lock(*owner_);
  owner_->downstream_ = downstream;
  // A new destination clears the sample width, so it has to be chosen again through SetFormat.
  owner_->outputMode_ = kOutputModeNone;
  return kOk;
}

int32_t DecoderBase::Output::GetOwner(MAudioModule** owner) {
  if (!owner) return kErrMissingArg;
  owner_->AddRef();
  *owner = owner_;
  return kOk;
}

int32_t DecoderBase::Types::GetFileTypes(MediaTypeList* list) {
  if (!list) return kErrMissingArg;
  const auto& types = Owner()->traits_.fileTypes;
  // The list is sized to the traits' count, then filled pair by pair with pattern and description.
  list->Resize(static_cast<uint32_t>(types.size()));
  for (size_t i = 0; i < types.size(); ++i) {
    list->Set(static_cast<uint32_t>(i), types[i].first, types[i].second);
  }
  return kOk;
}

int32_t DecoderBase::Types::GetMimeTypes(MediaTypeList* list) {
  if (!list) return kErrMissingArg;
  const auto& mimes = Owner()->traits_.mimeTypes;
  // Every MIME type gets the first file type's description, or an empty one when there are no file
  // types.
  const char16_t* description =
      Owner()->traits_.fileTypes.empty() ? u"" : Owner()->traits_.fileTypes.front().second;
  list->Resize(static_cast<uint32_t>(mimes.size()));
  for (size_t i = 0; i < mimes.size(); ++i) {
    list->Set(static_cast<uint32_t>(i), mimes[i], description);
  }
  return kOk;
}

}  // namespace vk2
