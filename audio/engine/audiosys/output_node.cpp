/*
 * Feeds one endpoint from a queue of inputs that play one after another. The endpoint pulls
 * packets through the node's output, which forwards each request to the head input's upstream. At
 * the head's last packet, while the endpoint plays, the node either switches to the next input
 * (after a silence gap for PCM) or holds the end with empty packets until that input is ready or
 * the successor wait runs out. The queue, the endpoint and the hold and silence state are guarded
 * by queueLock_. Any change to the endpoint itself (time notifications, reconnecting its input, a
 * state change) is gathered into EndpointActions under the lock and carried out by Apply once the
 * lock is left.
 */
#include "audio/engine/audiosys/output_node.h"

#include <cmath>
#include <cstring>
#include <new>

#include "audio/common/format_record.h"
#include "audio/engine/audiosys/chain_nodes.h"
#include "component/object/query.h"
#include "foundation/util/result.h"
#include "interfaces/audio/chain_types.h"
#include "interfaces/ids.h"
#include "platform/clock.h"
#include "platform/debug_output.h"

namespace vk2 {

// The out pointer is cleared first, so a failure leaves it null. On success the caller gets the
// node's one reference, handed over as its MOutputNode face.
int32_t CreateOutputNode(MPacketPool* pool, void** out) {
  if (!out) return kErrMissingArg;
  *out = nullptr;
  RefPtr<OutputNode> node = OutputNode::Create(pool);
  if (!node) return kErrOutOfMemory;
  *out = static_cast<MOutputNode*>(node.Detach());
  return kOk;
}

RefPtr<OutputNode> OutputNode::Create(MPacketPool* pool) {
  return RefPtr<OutputNode>(new (std::nothrow) OutputNode(pool));
}

OutputNode::OutputNode(MPacketPool* pool) : pool_(pool) {}

// The worker is stopped first, so no posted HandleEvent can run against the node while it is being
// torn down. The queue holds raw pointers: each input still listed only has its queued_ flag
// cleared.
OutputNode::~OutputNode() {
  worker_.Stop();
  // The endpoint pulls from this node: it is stopped and let go before the node goes.
  SetEndpoint(nullptr);
  ScopedLock lock(queueLock_);
  for (InputNode* input : queue_)
    input->queued_ = false;
  queue_.clear();
}

MUnknown* OutputNode::QueryMore(const Guid& iid) {
  return iid == kIID_MAudioModule ? &module_ : nullptr;
}

size_t OutputNode::QueuedInputs() {
  ScopedLock lock(queueLock_);
  return queue_.size();
}

bool OutputNode::HoldingEnd() {
  ScopedLock lock(queueLock_);
  return endHeld_;
}

void OutputNode::SetSuccessorWait(uint32_t ms) {
  ScopedLock lock(queueLock_);
  successorWaitMs_ = ms;
}

RefPtr<MAudioModule> OutputNode::Endpoint() {
  ScopedLock lock(queueLock_);
  return endpoint_;
}

// Input 0 of the endpoint, or null when there is no endpoint or GetInput fails.
AudioModuleInput* OutputNode::EndpointInput(MAudioModule* endpoint) {
  AudioModuleInput* in = nullptr;
  if (!endpoint || endpoint->GetInput(&in, 0) < 0) return nullptr;
  return in;
}

// The new input joins at the back, so it becomes head only once every input before it has been
// taken out. The one AddRef is the reference returned through `input`; the queue keeps a raw
// pointer.
int32_t OutputNode::CreateInput(MAudioModule** input) {
  if (!input) return kErrMissingArg;
  *input = nullptr;
  auto* node = new (std::nothrow) InputNode(this);
  if (!node) return kErrOutOfMemory;
  node->AddRef();
  {
    ScopedLock lock(queueLock_);
    queue_.push_back(node);
  }
  *input = node;
  return kOk;
}

// The swap alone runs under the lock; the old endpoint is stopped, unregistered, disconnected and
// unchained after the lock is left. A null endpoint therefore just lets the current one go, which
// the destructor relies on.
int32_t OutputNode::SetEndpoint(MAudioModule* endpoint) {
  RefPtr<MAudioModule> old;
  {
    ScopedLock lock(queueLock_);
    old = std::move(endpoint_);
    endpoint_ = RefPtr<MAudioModule>(endpoint);
  }
  if (old) {
    // Stopped first: its playback thread pulls from this node.
    old->StateChange(kChainStopped);
    if (auto registry = Query<MCallbackRegistry>(old, kIID_MCallbackRegistry)) {
      registry->UnregisterCallback(&callback_, 0);
    }
    if (AudioModuleInput* in = EndpointInput(old.Get())) in->Connect(nullptr);
    old->SetChain(nullptr);
  }
  if (endpoint) {
    if (auto registry = Query<MCallbackRegistry>(endpoint, kIID_MCallbackRegistry)) {
      registry->RegisterCallback(&callback_, 0);
    }
    endpoint->SetChain(&chain_);
    if (AudioModuleInput* in = EndpointInput(endpoint)) {
      output_.SetDestination(in);
      in->Connect(&output_);  // fails harmlessly while no input delivers yet
    }
  }
  return kOk;
}

// Only the head's notifications are removed from the endpoint. With an empty queue no endpoint is
// recorded, so Apply does nothing. Hold, silence and the recorded run state are reset along with
// the queue.
int32_t OutputNode::DrainInputs() {
  EndpointActions actions;
  {
    ScopedLock lock(queueLock_);
    if (InputNode* head = HeadLocked()) {
      for (const InputNode::Notification& n : head->notifications_) {
        actions.remove.push_back(Tagged{n.seconds, n.tag});
      }
      actions.endpoint = endpoint_;
    }
    for (InputNode* input : queue_)
      input->queued_ = false;
    queue_.clear();
    silenceFramesLeft_ = 0;
    silenceFormat_ = nullptr;
    ReleaseEndLocked();
    // No input is left to play on: the next one's cue readies a start, whatever the endpoint
    // was told before.
    runState_ = kChainStopped;
    paused_ = false;
  }
  Apply(actions);
  return kOk;
}

int32_t OutputNode::SetGap(double seconds) {
  // Written as a negated comparison so that NaN is rejected along with negative values.
  if (!(seconds >= 0.0)) return kErrMissingArg;
  ScopedLock lock(queueLock_);
  gap_ = seconds;
  return kOk;
}

// Removals accumulate across several calls, but any pending additions are replaced with the new
// head's. When several heads go in a row (as in DropAheadLocked), only the final head's
// notifications are added. The reconnect makes the endpoint read its formats from the new head.
void OutputNode::TakeHeadOutLocked(EndpointActions* actions) {
  if (queue_.empty()) return;
  InputNode* head = queue_.front();
  queue_.erase(queue_.begin());
  head->queued_ = false;
  ReleaseEndLocked();
  for (const InputNode::Notification& n : head->notifications_) {
    actions->remove.push_back(Tagged{n.seconds, n.tag});
  }
  if (InputNode* next = HeadLocked()) {
    actions->add.clear();
    for (const InputNode::Notification& n : next->notifications_) {
      actions->add.push_back(Tagged{n.seconds, n.tag});
    }
    actions->reconnect = true;
  }
  actions->endpoint = endpoint_;
}

// Does nothing unless `input` is queued. It then takes heads out until `input` leads; with
// keepPaused it stops early at the first cued input.
void OutputNode::DropAheadLocked(InputNode* input, EndpointActions* actions, bool keepPaused) {
  bool queued = false;
  for (InputNode* i : queue_)
    queued |= i == input;
  if (!queued) return;
  while (!queue_.empty() && queue_.front() != input) {
    if (keepPaused && queue_.front()->state_ == kChainCued) break;
    TakeHeadOutLocked(actions);
  }
}

// lastState_ always records the state. Worked through: runState_ Playing then Cued gives paused_
// true, Cued (paused) then Cued stays paused, and Stopped then Cued gives false.
void OutputNode::SetEndpointStateLocked(int32_t state) {
  lastState_ = state;
  // A suspension or a format detection (a seek) comes back to the state it left.
  if (state == kChainSuspended || state == kChainFormatDetection) return;
  if (state == kChainCued) {
    paused_ = runState_ == kChainPlaying || (runState_ == kChainCued && paused_);
  } else {
    paused_ = false;
  }
  runState_ = state;
}

// Only a head goes through TakeHeadOutLocked, so the endpoint moves to the next input; any other
// input just leaves the list with nothing to tell the endpoint.
void OutputNode::RemoveInput(InputNode* input) {
  EndpointActions actions;
  {
    ScopedLock lock(queueLock_);
    if (HeadLocked() == input) {
      TakeHeadOutLocked(&actions);
    } else {
      for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if (*it == input) {
          queue_.erase(it);
          break;
        }
      }
    }
    input->queued_ = false;
  }
  Apply(actions);
}

// Runs without the lock. Removals come before additions, the reconnect before the state change,
// and the actions are reset afterwards so the caller's struct can be reused.
void OutputNode::Apply(EndpointActions& actions) {
  if (!actions.endpoint) return;
  MAudioModule* endpoint = actions.endpoint.Get();
  if (auto tn = Query<MTimeNotifications>(endpoint, kIID_MTimeNotifications)) {
    for (const Tagged& t : actions.remove)
      tn->RemoveNotification(&callback_, t.seconds, t.tag);
    for (const Tagged& t : actions.add)
      tn->AddNotification(&callback_, t.seconds, t.tag);
  }
  // The endpoint chooses its format from what the new head delivers.
  if (actions.reconnect) {
    if (AudioModuleInput* in = EndpointInput(endpoint)) in->Connect(&output_);
  }
  if (actions.stateChange) endpoint->StateChange(actions.stateChange);
  actions = EndpointActions{};
}

// ---- Events from the endpoint ----------------------------------------------------------------

int32_t OutputNode::NodeCallback::OnEvent(MUnknown*, int32_t code, uint32_t key, int32_t argument) {
  // Raised on the endpoint's playback thread: nothing is done to the endpoint from here.
  OutputNode* node = Owner();
  // The raw node pointer in the task relies on the destructor stopping the worker before anything
  // else goes.
  node->worker_.Post([node, code, key, argument] { node->HandleEvent(code, key, argument); });
  return kOk;
}

void OutputNode::HandleEvent(int32_t code, uint32_t key, int32_t argument) {
  EndpointActions actions;
  {
    // Forwarded under the queue lock: the input stays in place meanwhile, and its chain, which
    // unregisters before it goes, waits for the call to end.
    ScopedLock lock(queueLock_);
    InputNode* head = HeadLocked();
    if (!head) return;
    // A time notification is found by tag in any queued input, fired once with its own key to that
    // input's chain, and erased. Only the first match is used.
    if (code == kEventTimeNotification) {
      for (InputNode* input : queue_) {
        auto& list = input->notifications_;
        for (auto it = list.begin(); it != list.end(); ++it) {
          if (it->tag != key) continue;
          const InputNode::Notification n = *it;
          list.erase(it);
          n.callback->OnEvent(input->chain_, kEventTimeNotification, n.key, 0);
          return;
        }
      }
      return;
    }
    head->callbacks_.Fire(head->chain_, code, argument);
    // With more than one input queued, a next input still exists after the head is taken out. It
    // plays if it was cued or playing; otherwise only the recorded state becomes stopped and the
    // endpoint is not told anything.
    if (code == kEventStreamEnded && queue_.size() > 1) {
      TakeHeadOutLocked(&actions);
      InputNode* next = HeadLocked();
      if (next->state_ == kChainCued || next->state_ == kChainPlaying) {
        SetEndpointStateLocked(kChainPlaying);
        actions.stateChange = kChainPlaying;
      } else {
        SetEndpointStateLocked(kChainStopped);
      }
    }
  }
  Apply(actions);
}

// ---- The node's module face and output -------------------------------------------------------

int32_t OutputNode::Module::GetInputByName(AudioModuleInput** input, const char16_t*) {
  if (input) *input = nullptr;
  return kErrNotFound;
}

int32_t OutputNode::Module::GetInput(AudioModuleInput** input, int32_t) {
  if (input) *input = nullptr;
  return kErrNotFound;
}

int32_t OutputNode::Module::GetOutputByName(AudioModuleOutput** output, const char16_t* name) {
  if (!output) return kErrMissingArg;
  *output = nullptr;
  if (!name || WideCompare(name, u"output", true) != 0) return kErrNotFound;
  *output = &Owner()->output_;
  return kOk;
}

int32_t OutputNode::Module::GetOutput(AudioModuleOutput** output, int32_t index) {
  if (!output) return kErrMissingArg;
  *output = index == 0 ? &Owner()->output_ : nullptr;
  return index == 0 ? kOk : kErrNotFound;
}

int32_t OutputNode::Output::GetName(TString* name) {
  if (name) *name = u"output";
  return kOk;
}

// Forwarded to the head's upstream. With no head or no upstream the call reports success and
// leaves the list untouched.
int32_t OutputNode::Output::GetFormats(AudioFormatList* formats) {
  if (!formats) return kErrMissingArg;
  ScopedLock lock(node_->queueLock_);
  InputNode* head = node_->HeadLocked();
  if (!head || !head->upstream_) return kOk;
  return head->upstream_->GetFormats(formats);
}

int32_t OutputNode::Output::SetFormat(AudioFormat* format) {
  ScopedLock lock(node_->queueLock_);
  InputNode* head = node_->HeadLocked();
  if (!head || !head->upstream_) return kOk;
  return head->upstream_->SetFormat(format);
}

int32_t OutputNode::Output::SetDestination(AudioModuleInput* downstream) {
  ScopedLock lock(node_->queueLock_);
  node_->destination_ = downstream;
  return kOk;
}

// Adds a reference to the node for the caller and hands out its module face.
int32_t OutputNode::Output::GetOwner(MAudioModule** owner) {
  if (!owner) return kErrMissingArg;
  node_->AddRef();
  *owner = &node_->module_;
  return kOk;
}

// Order matters here. A held end that now has a ready successor is joined first, using the held
// format for the gap. Then the packet comes from the hold, from the silence gap, or from the
// head's upstream. Without a head or upstream the result is end of data. Log notes are written
// only after the lock is left.
int32_t OutputNode::Output::GetPacket(AudioPacket** slot) {
  if (!slot) return kErrMissingArg;
  OutputNode* n = node_;
  EndpointActions actions;
  int32_t r = kOk;
  const char* note = nullptr;  // for the debug output, once the lock is left
  {
    ScopedLock lock(n->queueLock_);
    if (n->endHeld_) {
      InputNode* next = n->NextWhilePlayingLocked();
      if (next && IsReady(next)) {
        n->SwitchToNextLocked(n->heldFormat_.Get(), &actions);
        note = "OutputNode->JoinedHeldEnd\n";
      }
    }
    InputNode* head = n->HeadLocked();
    if (n->endHeld_) {
      // A next input that went leaves nothing to wait for.
      r = n->HeldEndPacketLocked(slot, n->queue_.size() < 2);
      if (!n->endHeld_) note = "OutputNode->HeldEndLetGo\n";
    } else if (n->InsertingSilenceLocked()) {
      r = n->MakeSilenceLocked(slot);
    } else if (!head || !head->upstream_) {
      r = MediaError(kMsEndOfData);
    } else {
      r = head->upstream_->GetPacket(slot);
      AudioPacket* p = *slot;
      InputNode* next = n->NextWhilePlayingLocked();
      // A last packet keeps its flag when the endpoint is not playing or no input follows, so the
      // endpoint stops as usual.
      if (r >= 0 && p && (p->flags & kPacketLast) && next) {
        // The endpoint must not stop: it goes on with the next input after the gap, at once
        // when that is ready, else once it is.
        p->flags &= ~static_cast<uint32_t>(kPacketLast);
        if (IsReady(next)) {
          n->SwitchToNextLocked(p->format, &actions);
        } else {
          n->HoldEndLocked(*p);
          note = "OutputNode->EndHeld\n";
        }
      }
    }
  }
  n->Apply(actions);
  if (note) DebugOutput(note);
  return r;
}

// Returns the second input only when there are at least two and the endpoint was last set to
// playing.
InputNode* OutputNode::NextWhilePlayingLocked() const {
  if (queue_.size() < 2 || lastState_ != kChainPlaying) return nullptr;
  return queue_[1];
}

bool OutputNode::IsReady(const InputNode* input) {
  return input->state_ == kChainCued || input->state_ == kChainPlaying;
}

// Expects at least two queued inputs. TakeHeadOutLocked clears heldFormat_, which may be
// `endFormat` itself, hence the local reference. Gap frames are llround(sampleRate × gap_): 44100
// Hz with a 0.5 s gap gives 22050 frames. A zero gap or non-PCM format inserts no silence.
void OutputNode::SwitchToNextLocked(AudioFormat* endFormat, EndpointActions* actions) {
  // Kept: a held end's format goes with the head.
  const RefPtr<AudioFormat> format(endFormat);
  InputNode* next = queue_[1];
  TakeHeadOutLocked(actions);
  // The new head plays; the endpoint plays already, so it is not told again.
  next->state_ = kChainPlaying;
  SetEndpointStateLocked(kChainPlaying);
  silenceFramesLeft_ = 0;
  silenceFormat_ = nullptr;
  silenceTime_ = 0.0;
  if (format && IsPcm(*format)) {
    const long long frames = std::llround(format->sampleRate * gap_);
    silenceFramesLeft_ = frames > 0 ? static_cast<uint64_t>(frames) : 0;
    if (silenceFramesLeft_ > 0) silenceFormat_ = CopyFormat(*format);
  }
}

// The ended stream's id is kept so that each filler packet carries it.
void OutputNode::HoldEndLocked(const AudioPacket& last) {
  endHeld_ = true;
  endHeldSinceMs_ = CurrentClock().NowMs();
  heldFormat_ = last.format ? CopyFormat(*last.format) : nullptr;
  heldStreamId_ = last.streamId;
}

void OutputNode::ReleaseEndLocked() {
  endHeld_ = false;
  heldFormat_ = nullptr;
}

// Filler packets carry no bytes. The wait is measured on the unsigned clock: held since 1000 ms
// with a 500 ms wait, the packet at 1500 ms is flagged last and the hold ends.
int32_t OutputNode::HeldEndPacketLocked(AudioPacket** slot, bool last) {
  // Held no longer than the wait: the end then goes to the endpoint, which plays it out and
  // stops, and the next input starts from its own play as it would have without the wait.
  if (CurrentClock().NowMs() - endHeldSinceMs_ >= successorWaitMs_) last = true;
  const int32_t r = pool_ ? pool_->AcquirePacket(slot, 0) : kErrFailed;
  if (r < 0) return r;
  AudioPacket* p = *slot;
  p->byteCount = 0;
  p->flags = last ? static_cast<uint32_t>(kPacketLast) : 0u;
  p->streamId = heldStreamId_;
  if (last) ReleaseEndLocked();
  return kOk;
}

// Unsigned samples wider than two bytes, or a zero frame size, end the gap with an error rather
// than sending wrong silence.
int32_t OutputNode::MakeSilenceLocked(AudioPacket** slot) {
  AudioFormat& f = *silenceFormat_;
  const uint32_t frameBytes = BytesPerFrame(f);
  const uint32_t sampleBytes = BytesPerSample(f);
  // The fill of one sample: zero for float and signed samples, the mid value for unsigned ones.
  uint32_t unsignedWidth = 0;
  if (!f.isFloat && !f.isSigned) {
    if (sampleBytes == 1 || sampleBytes == 2) {
      unsignedWidth = sampleBytes;
    } else {
      silenceFramesLeft_ = 0;
      silenceFormat_ = nullptr;
      return MediaError(kMsUnsupportedForFormat);
    }
  }
  if (frameBytes == 0) {
    silenceFramesLeft_ = 0;
    silenceFormat_ = nullptr;
    return MediaError(kMsUnsupportedForFormat);
  }
  // Whole frames only: a partial frame would shift every later sample.
  const uint64_t maxFrames = std::max<uint64_t>(kMaxSilenceBytes / frameBytes, 1);
  const uint64_t frames = std::min(silenceFramesLeft_, maxFrames);
  const uint32_t bytes = static_cast<uint32_t>(frames * frameBytes);
  const int32_t r = pool_ ? pool_->AcquirePacket(slot, bytes) : kErrFailed;
  if (r < 0) return r;
  AudioPacket* p = *slot;
  if (unsignedWidth == 1) {
    std::memset(p->data, 0x80, bytes);
  } else if (unsignedWidth == 2) {
    // The midpoint 0x8000 written low byte first.
    for (uint32_t i = 0; i + 1 < bytes; i += 2) {
      p->data[i] = 0x00;
      p->data[i + 1] = 0x80;
    }
  } else {
    std::memset(p->data, 0, bytes);
  }
  p->byteCount = bytes;
  // Positions run from silenceTime_, which starts at 0 for each gap. The length is bytes over
  // bytes per second: 17640 bytes of 16-bit stereo at 44100 Hz is 0.1 s.
  p->flags = kPacketDiscontinuity;
  p->streamId = kInsertedStreamId;
  p->SetFormat(&f);
  p->position = silenceTime_;
  const uint32_t bps = BytesPerSecond(f);
  p->length = bps ? static_cast<double>(bytes) / bps : 0.0;
  silenceTime_ += p->length;
  silenceFramesLeft_ -= frames;
  if (silenceFramesLeft_ == 0) silenceFormat_ = nullptr;
  return kOk;
}

}  // namespace vk2
