/*
 * Implements what every stream reader shares. The lone output, named "output" at index 0, passes
 * GetPacket to its owner. GetPacket takes a packet from the pool, stamps the format and stream id,
 * and asks the reader's ReadForPacket for the bytes while holding the status lock. It then turns
 * the status bits into the packet's first, last and discontinuity flags. Readers have no inputs.
 */
#include "audio/readers/common/stream_reader_base.h"

#include <utility>

#include "audio/common/format_record.h"
#include "audio/readers/common/reader_results.h"
#include "component/module/runtime_access.h"
#include "foundation/util/result.h"
#include "interfaces/audio/media_chain.h"
#include "interfaces/ids.h"

namespace vk2 {

// A null `format` becomes the byte stream. The pool comes from the runtime and may be null;
// GetPacket then fails with kErrFailed.
StreamReaderBase::StreamReaderBase(const Guid& ownInterface, RefPtr<AudioFormat> format)
    : ownInterface_(ownInterface),
      pool_(CreateRuntimeObject<MPacketPool>(kAudioSystemClass, kIID_MPacketPool)),
      byteFormat_(format ? std::move(format) : MakeByteStreamFormat()) {}

StreamReaderBase::~StreamReaderBase() = default;

MUnknown* StreamReaderBase::QueryMore(const Guid& iid) {
  if (iid == ownInterface_) return static_cast<MStreamReader*>(this);
  if (iid == kIID_MModuleInfo || iid == kIID_MModuleProperties) return &properties_;
  return nullptr;
}

int32_t StreamReaderBase::GetInputByName(AudioModuleInput** input, const char16_t*) {
  if (input) *input = nullptr;
  return kErrNotFound;
}

int32_t StreamReaderBase::GetInput(AudioModuleInput** input, int32_t) {
  if (input) *input = nullptr;
  return kErrNotFound;
}

int32_t StreamReaderBase::GetOutputByName(AudioModuleOutput** output, const char16_t* name) {
  if (!output) return kErrMissingArg;
  *output = nullptr;
  // Only the exact name "output" matches. A null name is not found, and `*output` is left null.
  if (!name || WideCompare(name, u"output") != 0) return kErrNotFound;
  *output = &output_;
  return kOk;
}

int32_t StreamReaderBase::GetOutput(AudioModuleOutput** output, int32_t index) {
  if (!output) return kErrMissingArg;
  *output = index == 0 ? &output_ : nullptr;
  return index == 0 ? kOk : kErrNotFound;
}

int32_t StreamReaderBase::SetChain(MMediaChain* chain) {
  // This release store pairs with the acquire load in Chain, so a chain set here is seen whole by
  // GetPacket.
  chain_.store(chain, std::memory_order_release);
  return kOk;
}

int32_t StreamReaderBase::Prepare(int32_t) {
  const int32_t state = State();
  // A packet may only be prepared once the chain runs past format detection.
  if (state == kChainStopped || state == kChainFormatDetection) return MediaError(kMsWrongState);
  return kOk;
}

void StreamReaderBase::AddStreamIdProperty() {
  table_.AddInteger(
      u"streamid", kPropStoredInteger, u"a 32 bit number to be associated with this stream",
      [this](int32_t* v) {
        *v = StreamId();
        return kOk;
      },
      [this](int32_t v) {
        streamId_.store(v, std::memory_order_relaxed);
        return kOk;
      });
}

void StreamReaderBase::ResetStatus() {
  ScopedLock lock(statusLock_);
  status_ = 0;
}

void StreamReaderBase::MarkRepositioned() {
  ScopedLock lock(statusLock_);
  status_ = (status_ & ~kReaderEndReached) | kReaderDiscontinuity;
}

void StreamReaderBase::ClearEndReached() {
  ScopedLock lock(statusLock_);
  status_ &= ~kReaderEndReached;
}

uint32_t StreamReaderBase::Status() {
  ScopedLock lock(statusLock_);
  return status_;
}

int32_t StreamReaderBase::GetPacket(AudioPacket** slot) {
  if (!slot) return kErrMissingArg;
  MMediaChain* chain = Chain();
  if (!chain) return MediaError(kMsNotInChain);
  if (!pool_) return kErrFailed;
  const int32_t acquired = pool_->AcquirePacket(slot, kReaderPacketBytes);
  // A pool failure is passed through as it is, before any status is touched.
  if (acquired < 0) return acquired;
  AudioPacket* p = *slot;
  // Held across ReadForPacket, so a reposition that a read reports is folded into this packet's
  // flags before the bits are checked below.
  ScopedLock lock(statusLock_);
  p->SetFormat(byteFormat_.Get());
  p->flags = 0;
  p->streamId = StreamId();
  const PacketBytes read = ReadForPacket(p->data, kReaderPacketBytes, chain->AbortEvent());
  if (read.result < 0) return read.result;
  // Zero bytes after the last packet has already been flagged end the stream with end-of-data
  // rather than yet another empty packet.
  if (read.count == 0 && (status_ & kReaderEndReached)) return MediaError(kMsEndOfData);
  p->position = read.position;
  if (!(status_ & kReaderFirstSent)) {
    p->flags |= kPacketFirst;
    status_ |= kReaderFirstSent;
  }
  // A read shorter than kReaderPacketBytes counts as the end unless `more` is set. In that case
  // the source failed after these bytes, so the packet goes out unflagged and the next call
  // reports the failure.
  if (read.count < kReaderPacketBytes && !read.more) {
    p->flags |= kPacketLast;
    status_ |= kReaderEndReached;
  }
  // A pending discontinuity is carried by exactly one packet, then cleared.
  if (status_ & kReaderDiscontinuity) {
    p->flags |= kPacketDiscontinuity;
    status_ &= ~kReaderDiscontinuity;
  }
  p->byteCount = read.count;
  // A negative length means the byte count: 1000 bytes with length -1 give a length of 1000.
  p->length = read.length >= 0 ? read.length : static_cast<double>(read.count);
  return kOk;
}

int32_t StreamReaderBase::Output::GetName(TString* name) {
  if (!name) return kErrMissingArg;
  *name = u"output";
  return kOk;
}

int32_t StreamReaderBase::Output::GetFormats(AudioFormatList* formats) {
  if (!formats) return kErrMissingArg;
  formats->Append(owner_->byteFormat_.Get());
  return kOk;
}

int32_t StreamReaderBase::Output::SetDestination(AudioModuleInput* downstream) {
  downstream_.store(downstream, std::memory_order_relaxed);
  return kOk;
}

int32_t StreamReaderBase::Output::GetOwner(MAudioModule** owner) {
  if (!owner) return kErrMissingArg;
  // The owner is AddRef'd before it is handed out, so the caller holds its own reference.
  owner_->AddRef();
  *owner = owner_;
  return kOk;
}

}  // namespace vk2
