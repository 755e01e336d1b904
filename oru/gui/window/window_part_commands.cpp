// Timed commands of a window part: queued by start time, tweened on the loop's frames, ended
// exactly on their target values.
#include <algorithm>
#include <cmath>

#include "foundation/util/result.h"
#include "oru/gui/host/host_window_object.h"
#include "oru/gui/window/tween_curve.h"
#include "oru/gui/window/window_part.h"
#include "platform/clock.h"

namespace vk2::brint {

// True for the codes whose data word points at a record that PostCommand must copy. The other
// codes carry their whole argument in the data word itself.
bool CommandNeedsRecord(uint32_t code) {
  switch (code) {
    case kCmdLocation:
    case kCmdSize:
    case kCmdVirtualSize:
    case kCmdOffset:
    case kCmdLocationAndOffset:
    case kCmdAlignment:
    case kCmdPan:
    case kCmdPlacement:
    case kCmdStartDrag:
    case kCmdStartSize:
    case kCmdPropertyTween:
      return true;
    default:
      return false;
  }
}

namespace {

// Only drag and size commands note the button's release count when queued, so that
// DragButtonStillHeld can compare it when they start.
bool StartsMoveLoop(uint32_t code) {
  return code == kCmdStartDrag || code == kCmdStartSize;
}

// A button of zero or below counts as button 1: a record with button 0 drags on button 1, one with
// button 3 on button 3.
int32_t DragButton(const DragStartRecord& drag) {
  return drag.button > 0 ? drag.button : 1;
}

// A drag or size loop runs while its button is held: one asked for from a press (a script's
// StartDrag) whose button is let go before the loop takes it up does not start, or it would run
// on without a button and take the next click for its end.
bool DragButtonStillHeld(const HostWindowObject* host, const PendingCommand& c) {
  // An unknown count, taken when there was no host at posting, always passes. Otherwise any
  // release since posting refuses the loop: 4 releases when posted and 5 now means the button was
  // let go.
  return c.dragReleases == PendingCommand::kReleasesUnknown ||
         host->ButtonReleases(DragButton(c.drag)) == c.dragReleases;
}

// The codes tweened frame by frame from a `from` state to a `to` state. Show and destroy also fade
// over time, but StepCommand handles them apart from these.
bool IsTween(uint32_t code) {
  switch (code) {
    case kCmdLocation:
    case kCmdSize:
    case kCmdVirtualSize:
    case kCmdOffset:
    case kCmdLocationAndOffset:
    case kCmdAlignment:
    case kCmdPan:
    case kCmdPropertyTween:
      return true;
    default:
      return false;
  }
}

// Property tweens also need the same property name, so tweens of two different properties neither
// supersede nor replace each other.
bool SameKind(const PendingCommand& a, const PendingCommand& b) {
  if (a.code != b.code) return false;
  return a.code != kCmdPropertyTween || a.property == b.property;
}

// Each byte becomes the UTF-16 unit of the same unsigned value; a null text gives an empty string.
std::u16string Widen(const char* text) {
  std::u16string out;
  if (text) {
    for (const char* p = text; *p; ++p)
      out.push_back(static_cast<unsigned char>(*p));
  }
  return out;
}

// Copies what `data` points to, so the caller may free it when PostCommand returns.
bool CopyCommandData(PendingCommand* command, uintptr_t data) {
  // The raw word is kept for every code, so codes without a record (show, enable, z-order, custom)
  // read their argument from `value`.
  command->value = data;
  if (!CommandNeedsRecord(command->code)) return true;
  // A record code with a null pointer fails, and PostCommand then answers kErrMissingArg.
  if (!data) return false;
  switch (command->code) {
    case kCmdPlacement: {
      const auto* record = reinterpret_cast<const PlacementRecord*>(data);
      command->placement = *record;
      // The parent is held by reference until the placement starts. The name is copied into
      // placementName and the record's pointer cleared, so nothing points into the caller's
      // memory.
      command->placementParent = RefPtr<MUnknown>(record->parent);
      command->placementName = record->name ? record->name : u"";
      command->placement.name = nullptr;
      return true;
    }
    case kCmdStartDrag:
    case kCmdStartSize:
      command->drag = *reinterpret_cast<const DragStartRecord*>(data);
      return true;
    case kCmdPropertyTween: {
      const auto* record = reinterpret_cast<const PropertyTweenRecord*>(data);
      // A null or empty property name refuses the tween.
      if (!record->name || !*record->name) return false;
      command->property = Widen(record->name);
      command->propertyCurve = record->curve;
      command->propertyFromCurrent = record->fromCurrent != 0;
      command->propertyFrom = record->from;
      command->propertyTo = record->to;
      return true;
    }
    default:
      // The remaining record codes, the location, size, virtual size, pan, offset and alignment
      // tweens, all share TweenRecord.
      command->tween = *reinterpret_cast<const TweenRecord*>(data);
      return true;
  }
}

}  // namespace

int32_t WindowPart::PostCommand(uint32_t code, int32_t startMs, int32_t durationMs, uintptr_t data,
                                MWindowElement* sender, uint32_t options) {
  GuiLoop* loop = Loop();
  if (!loop) return kErrWrongState;
  PendingCommand command;
  command.code = code;
  // A negative duration becomes 0, which puts the command on its target at the first frame it is
  // due (t is taken as 1).
  command.durationMs = static_cast<uint64_t>(std::max(0, durationMs));
  command.options = options;
  if (!CopyCommandData(&command, data)) return kErrMissingArg;
  MWindowElement* outer = Outer();
  // A sender is kept only when it is another element, and a reference keeps it alive until the end
  // is told. Without one, end notices go to Outer().
  if (sender && sender != outer && sender != self_) {
    command.sender = sender;
    command.senderHold = RefPtr<MWindowElement>(sender);
  }
  // A negative start means at once.
  const int32_t start = std::max(0, startMs);
  // Off the loop thread the command moves into the posted body, and its start counts from when the
  // loop runs it. For example, 100 ms asked for and taken up 30 ms later starts 130 ms after the
  // call.
  if (!loop->IsLoopThread()) {
    // Handed to the loop: the start counts from when the loop takes it.
    const bool posted =
        PostWhileAlive([start, command = std::move(command)](WindowPart* self) mutable {
          command.startMs = Loop()->NowMs() + static_cast<uint64_t>(start);
          if (StartsMoveLoop(command.code) && self->host_) {
            command.dragReleases = self->host_->ButtonReleases(DragButton(command.drag));
          }
          // Sequence numbers rise with each command, order commands with equal starts, and find a
          // command again after the list has changed.
          command.sequence = ++self->commandSequence_;
          self->commands_.push_back(std::move(command));
          self->UpdateFrameRegistration();
        });
    return posted ? 0 : kErrFailed;
  }
  // A window being destroyed takes no new commands.
  if (IsDestroying()) return kErrWrongState;
  command.startMs = loop->NowMs() + static_cast<uint64_t>(start);
  if (StartsMoveLoop(code) && host_)
    command.dragReleases = host_->ButtonReleases(DragButton(command.drag));
  command.sequence = ++commandSequence_;
  // Superseding removes only queued commands of the same kind. A started one is replaced in
  // RunCommands when this one starts.
  if (options & kCmdOptSupersede) {
    std::erase_if(commands_,
                  [&](const PendingCommand& c) { return !c.started && SameKind(c, command); });
  }
  commands_.push_back(std::move(command));
  // Registers with the loop's frames, since the list is now non-empty.
  UpdateFrameRegistration();
  return 0;
}

int32_t WindowPart::CancelCommands(uint32_t code, int32_t fromMs, int32_t untilMs, uint32_t mode,
                                   MWindowElement* sender) {
  (void)sender;
  GuiLoop* loop = Loop();
  if (!loop) return kErrWrongState;
  if (!loop->IsLoopThread()) {
    // Off the loop thread the cancel is handed to the loop, and the answer is 0 on posting, not
    // the count removed.
    return PostWhileAlive([code, fromMs, untilMs, mode](WindowPart* self) {
      self->CancelCommands(code, fromMs, untilMs, mode, nullptr);
    })
               ? 0
               : kErrFailed;
  }
  const uint64_t now = loop->NowMs();
  // For example, at now 1000 with fromMs 0 and untilMs 500, queued commands starting in [1000,
  // 1500) are taken. A negative untilMs leaves no upper bound.
  const uint64_t from = now + static_cast<uint64_t>(std::max(0, fromMs));
  const uint64_t until = untilMs < 0 ? ~uint64_t{0} : now + static_cast<uint64_t>(untilMs);
  std::vector<PendingCommand> removed;
  for (auto it = commands_.begin(); it != commands_.end();) {
    // Code 0 matches every command. kCmdLocationAndOffset also takes plain location and offset
    // commands.
    const bool codeMatches =
        code == 0 || it->code == code ||
        (code == kCmdLocationAndOffset && (it->code == kCmdLocation || it->code == kCmdOffset));
    // A started command began at or before now. Apart from mode 10, it is taken only when its
    // start equals `from`, which needs a fromMs of 0 or less.
    const bool inRange = it->started ? (mode == 10 || it->startMs >= from)
                                     : (it->startMs >= from && it->startMs < until);
    // Removed commands are gathered and told only after the list is updated, so a handler that
    // posts or cancels sees them gone.
    if (codeMatches && inRange) {
      removed.push_back(std::move(*it));
      it = commands_.erase(it);
    } else {
      ++it;
    }
  }
  for (const PendingCommand& c : removed) {
    if (c.options & kCmdOptNotifyEnd) {
      // The second field is 1 for a command ended early (cancelled here, replaced in RunCommands)
      // and 0 in EndCommand for one that reached its end.
      CommandEndRecord record{c.code, 1};
      (c.sender ? c.sender : Outer())
          ->Notify(kNotifyCommandEnd, reinterpret_cast<uintptr_t>(&record));
    }
  }
  UpdateFrameRegistration();
  // The count of commands taken out on the loop thread.
  return static_cast<int32_t>(removed.size());
}

// The part is a frame client exactly while it has commands. The flag keeps Add and Remove from
// being called twice.
void WindowPart::UpdateFrameRegistration() {
  GuiLoop* loop = Loop();
  if (!loop) return;
  // A part not yet in a tree still runs its commands: placement (0x40) is how it joins one.
  const bool want = !commands_.empty();
  if (want && !frameRegistered_) {
    loop->AddFrameClient(this);
    frameRegistered_ = true;
  } else if (!want && frameRegistered_) {
    loop->RemoveFrameClient(this);
    frameRegistered_ = false;
  }
}

// A held part asks for no frame, and its commands wait. A due or running command wants the next
// frame but not past its own end, and never before now. For example, last frame 1000, frame 16,
// end 1010, now 1005 gives 1010. A queued command wants its start.
uint64_t WindowPart::NextDeadline(uint64_t nowMs, uint64_t frameMs) {
  if (holdCount_ > 0) return kNoDeadline;
  uint64_t deadline = kNoDeadline;
  for (const PendingCommand& c : commands_) {
    if (c.started || c.startMs <= nowMs) {
      deadline = std::min(deadline, std::max(nowMs, std::min(lastFrameMs_ + frameMs, c.EndMs())));
    } else {
      deadline = std::min(deadline, c.startMs);
    }
  }
  return deadline;
}

void WindowPart::Tick(uint64_t nowMs) {
  if (holdCount_ > 0 || IsDestroying()) return;
  // The reference keeps the object alive if a command destroys or detaches the window during this
  // tick.
  RefPtr<MWindowElement> keep(Outer());
  // Stored before running, so that NextDeadline measures the next frame from this one.
  lastFrameMs_ = nowMs;
  RunCommands(nowMs);
  UpdateFrameRegistration();
}

namespace {

// Reads the value a tween moves in the layout the tween uses: points and sizes in words 0 and 1,
// offsets in four words, alignment in four doubles. Other codes give a default state.
TweenState CurrentState(WindowPart& part, uint32_t code) {
  TweenState s;
  int32_t offset[4] = {};
  double alignment[4] = {};
  switch (code) {
    case kCmdLocation:
    case kCmdLocationAndOffset:
      s.words[0] = part.Location().x;
      s.words[1] = part.Location().y;
      break;
    case kCmdSize:
      s.words[0] = part.Size().width;
      s.words[1] = part.Size().height;
      break;
    case kCmdVirtualSize:
      s.words[0] = part.VirtualSize().width;
      s.words[1] = part.VirtualSize().height;
      break;
    case kCmdPan:
      s.words[0] = part.Pan().x;
      s.words[1] = part.Pan().y;
      break;
    case kCmdOffset:
      part.GetValue(kValueOffset, offset, sizeof offset);
      std::copy_n(offset, 4, s.words);
      break;
    case kCmdAlignment:
      part.GetValue(kValueAlignment, alignment, sizeof alignment);
      std::copy_n(alignment, 4, s.values);
      break;
    default:
      break;
  }
  return s;
}

// The mode bit that makes a tween's target relative to where it starts. Offset and alignment have
// none, so their targets are always absolute.
uint32_t RelativeBit(uint32_t code) {
  switch (code) {
    case kCmdLocation:
    case kCmdLocationAndOffset:
      return kTweenRelativeLocation;
    case kCmdSize:
      return kTweenRelativeSize;
    case kCmdVirtualSize:
      return kTweenRelativeVirtualSize;
    case kCmdPan:
      return kTweenRelativePan;
    default:
      return 0;
  }
}

}  // namespace

void WindowPart::RunCommands(uint64_t nowMs) {
  // Stable, by start then sequence, so commands with equal starts run in posting order.
  std::stable_sort(
      commands_.begin(), commands_.end(), [](const PendingCommand& a, const PendingCommand& b) {
        return a.startMs != b.startMs ? a.startMs < b.startMs : a.sequence < b.sequence;
      });
  // Work on sequence numbers: a command may post, cancel or destroy while it runs.
  std::vector<uint64_t> due;
  // Due commands are fixed up front. Anything posted during this pass waits for a later frame,
  // even if it is due now.
  for (const PendingCommand& c : commands_) {
    if (c.startMs <= nowMs) due.push_back(c.sequence);
  }
  for (uint64_t sequence : due) {
    if (IsDestroying()) return;
    auto it = std::find_if(commands_.begin(), commands_.end(),
                           [sequence](const PendingCommand& c) { return c.sequence == sequence; });
    // Cancelled or replaced meanwhile.
    if (it == commands_.end()) continue;
    if (!it->started) {
      // A newer command of the same kind takes over from one still running.
      const PendingCommand& fresh = *it;
      std::vector<PendingCommand> replaced;
      // A running command of the same kind stops where it is and is told it ended early. With
      // kTweenFromCurrent, the new tween then carries on from that point.
      for (auto o = commands_.begin(); o != commands_.end();) {
        if (o->started && o->sequence != sequence && SameKind(*o, fresh)) {
          replaced.push_back(std::move(*o));
          o = commands_.erase(o);
        } else {
          ++o;
        }
      }
      // Erasing shifted the positions, so the command is found again by sequence.
      it = std::find_if(commands_.begin(), commands_.end(),
                        [sequence](const PendingCommand& c) { return c.sequence == sequence; });
      for (const PendingCommand& c : replaced) {
        if (c.options & kCmdOptNotifyEnd) {
          CommandEndRecord record{c.code, 1};
          (c.sender ? c.sender : Outer())
              ->Notify(kNotifyCommandEnd, reinterpret_cast<uintptr_t>(&record));
        }
      }
      // Marked started before its start runs, so IsLeaving, CancelCommands and superseding already
      // treat it as running while that code posts or notifies.
      it->started = true;
      StartCommand(*it);
      it = std::find_if(commands_.begin(), commands_.end(),
                        [sequence](const PendingCommand& c) { return c.sequence == sequence; });
      if (it == commands_.end() || IsDestroying()) continue;
    }
    // Elapsed share of the duration: start 1000, duration 400, now 1100 gives 0.25. A zero
    // duration is done at once.
    const double t = it->durationMs == 0 ? 1.0
                                         : static_cast<double>(nowMs - it->startMs) /
                                               static_cast<double>(it->durationMs);
    // On the finishing frame t is forced to 1, so a late frame (t above 1) still lands exactly on
    // the target.
    const bool finished = nowMs >= it->EndMs();
    StepCommand(*it, finished ? 1.0 : t);
    it = std::find_if(commands_.begin(), commands_.end(),
                      [sequence](const PendingCommand& c) { return c.sequence == sequence; });
    if (it == commands_.end() || IsDestroying()) continue;
    if (finished) EndCommand(it);
  }
}

// The command is taken out before its finish runs, so DestroyNow and the end notice see the list
// without it.
void WindowPart::EndCommand(std::vector<PendingCommand>::iterator it) {
  PendingCommand done = std::move(*it);
  commands_.erase(it);
  FinishCommand(done);
  if (done.options & kCmdOptNotifyEnd) {
    CommandEndRecord record{done.code, 0};
    (done.sender ? done.sender : Outer())
        ->Notify(kNotifyCommandEnd, reinterpret_cast<uintptr_t>(&record));
  }
}

// Only a destroy that has begun counts. A queued one leaves the window taking the pointer.
bool WindowPart::IsLeaving() const {
  return std::any_of(commands_.begin(), commands_.end(),
                     [](const PendingCommand& c) { return c.code == kCmdDestroy && c.started; });
}

namespace {

// A change of place or extent under way (a fade or a property tween is none).
bool IsMove(const PendingCommand& c) {
  // Only started commands count, because their `to` states are known only once StartCommand has
  // run.
  return c.started && IsTween(c.code) && c.code != kCmdPropertyTween;
}

}  // namespace

// Starts from the current geometry and lays each running move's target over it, a later one of the
// same code winning. A held window is reported where it stands, since its commands wait.
RectI WindowPart::TargetRectInParent() const {
  PointI location = location_;
  SizeI size = size_;
  int32_t offset[4];
  double alignment[4];
  std::copy_n(offset_, 4, offset);
  std::copy_n(alignment_, 4, alignment);
  bool placed = false;
  for (const PendingCommand& c : commands_) {
    if (!IsMove(c) || holdCount_ > 0) continue;
    switch (c.code) {
      case kCmdLocation:
      case kCmdLocationAndOffset:
        location = PointI{c.to.words[0], c.to.words[1]};
        break;
      case kCmdSize:
        size = SizeI{c.to.words[0], c.to.words[1]};
        break;
      case kCmdOffset:
        std::copy_n(c.to.words, 4, offset);
        placed = true;
        break;
      case kCmdAlignment:
        std::copy_n(c.to.values, 4, alignment);
        placed = true;
        break;
      default:
        break;
    }
  }
  // Offset or alignment targets lay the window out from its parent's virtual size. With width 200,
  // alignment 0.5 and offset -10, the left edge is 90. Right and bottom never fall before left and
  // top.
  if (placed) {
    // As ApplyPlacement lays the window out in its parent.
    const SizeI outer = parent_ ? parent_->VirtualSize() : SizeI{};
    const auto edge = [](int32_t extent, double align, int32_t by) {
      return static_cast<int32_t>(std::lround(extent * align)) + by;
    };
    const RectI r{
        edge(outer.width, alignment[0], offset[0]), edge(outer.height, alignment[1], offset[1]),
        edge(outer.width, alignment[2], offset[2]), edge(outer.height, alignment[3], offset[3])};
    return RectI{r.left, r.top, std::max(r.left, r.right), std::max(r.top, r.bottom)};
  }
  return RectI{location.x, location.y, location.x + size.width, location.y + size.height};
}

void WindowPart::FinishOwnMoves() {
  // A held window's commands wait for it to be let go.
  if (holdCount_ > 0) return;
  // Collected by sequence, since ending one may post, cancel or destroy.
  std::vector<uint64_t> moving;
  for (const PendingCommand& c : commands_) {
    if (IsMove(c)) moving.push_back(c.sequence);
  }
  // Ended as the frame that reaches its end would: on the target, its end told to whoever
  // asked, which may post, cancel or destroy.
  for (uint64_t sequence : moving) {
    if (IsDestroying()) return;
    auto it = std::find_if(commands_.begin(), commands_.end(),
                           [sequence](const PendingCommand& c) { return c.sequence == sequence; });
    if (it == commands_.end()) continue;
    StepCommand(*it, 1.0);
    it = std::find_if(commands_.begin(), commands_.end(),
                      [sequence](const PendingCommand& c) { return c.sequence == sequence; });
    if (it == commands_.end() || IsDestroying()) continue;
    EndCommand(it);
  }
  // The list may now be empty, so the frame registration follows.
  if (!IsDestroying()) UpdateFrameRegistration();
}

void WindowPart::FinishMovesComingUnder(PointI hostPoint) {
  // The window and its children are held by reference, so notices that detach or destroy one leave
  // the walk valid.
  RefPtr<MWindowElement> keep(Outer());
  std::vector<RefPtr<MWindowElement>> children;
  children.reserve(children_.size());
  for (MWindowElement* child : children_)
    children.emplace_back(child);
  for (const RefPtr<MWindowElement>& child : children) {
    if (IsDestroying()) return;
    WindowPart* core = FromElement(child.Get());
    // Skips children that have moved to another parent, hidden ones and ones fading out to be
    // destroyed.
    if (!core || core->parent_ != this || !core->IsVisible() || core->IsLeaving()) continue;
    // Where it is going, from where this window stands (its own moves, if any, are either ended
    // already or not coming under the point).
    RectI target = core->TargetRectInParent();
    // Targets are in this window's coordinates, shifted by its host origin (pan applied). With
    // origin (50,20), target (10,10,60,40) becomes (60,30,110,60), and a press at (70,35) falls
    // inside.
    const PointI origin = OriginInHost();
    target.Offset(origin.x, origin.y);
    // Half-open: a point on the right or bottom edge is outside.
    if (hostPoint.x < target.left || hostPoint.y < target.top || hostPoint.x >= target.right ||
        hostPoint.y >= target.bottom) {
      continue;
    }
    core->FinishOwnMoves();
    // Its own children are judged after it has settled, so their targets are measured from its
    // final place.
    if (!core->IsDestroying()) core->FinishMovesComingUnder(hostPoint);
  }
}

void WindowPart::StartCommand(PendingCommand& c) {
  if (IsTween(c.code)) {
    if (c.code == kCmdPropertyTween) {
      // The start is the property's current value, with the recorded start passed as the default.
      if (c.propertyFromCurrent) c.propertyFrom = properties_.GetDouble(c.property, c.propertyFrom);
      return;
    }
    const TweenState current = CurrentState(*this, c.code);
    // With the relative bit, the target adds to the current state: location (100,40) and to
    // (20,-10) end at (120,30).
    c.from = (c.tween.mode & kTweenFromCurrent) ? current : c.tween.from;
    c.to = c.tween.to;
    if (c.tween.mode & RelativeBit(c.code)) {
      for (int i = 0; i < 4; ++i)
        c.to.words[i] += current.words[i];
    }
    // After a location or size tween, a kCmdLocationAndOffset no longer shifts the offsets.
    if (c.code == kCmdLocation || c.code == kCmdSize) anchored_ = false;
    return;
  }
  switch (c.code) {
    case kCmdPlacement: {
      // A placement copies the edges, marks the window anchored, sets name and visibility, then
      // joins the parent element. Without one, it is laid out where it is.
      WindowPart* parent = FromElement(c.placementParent.Get());
      for (int i = 0; i < 4; ++i) {
        offset_[i] = c.placement.rect.offset.Edge(i);
        alignment_[i] = c.placement.rect.alignment.Edge(i);
      }
      anchored_ = true;
      if (!c.placementName.empty()) name_ = c.placementName;
      SetStateBits(kStateVisible, (c.placement.flags & kPlaceVisible) != 0);
      if (parent) {
        parent->AttachChild(Outer(), c.placement.mode);
      } else {
        ApplyPlacement();
      }
      break;
    }
    case kCmdShow:
      // propertyTo keeps the opacity to come back to; a zero opacity falls back to 256, the
      // default.
      c.propertyTo = opacity_ > 0 ? opacity_ : 256;  // the opacity to come back to
      if (c.value) {
        // A timed show of a hidden window starts from opacity 0 so that it fades in.
        if (c.durationMs > 0 && !IsVisible()) SetOpacity(0);
        SetVisible(true);
      }
      c.propertyFrom = opacity_;
      break;
    case kCmdDestroy:
      c.propertyFrom = opacity_;
      break;
    case kCmdEnable:
      // A value of 0 enables; any other value disables.
      SetEnabled(c.value == 0);
      break;
    case kCmdRepaint:
      Repaint();
      break;
    case kCmdCustom:
      Outer()->Notify(kCmdCustom, c.value);
      break;
    case kCmdStartDrag:
    case kCmdStartSize:
      // The loop starts only while the asking button is still down.
      if (host_ && DragButtonStillHeld(host_, c)) {
        host_->StartMoveLoop(this, c.drag, c.code == kCmdStartSize);
      }
      break;
    case kCmdZOrder:
      if (parent_) {
        // Both child lists are changed in step, so that indexes keep matching. A value of 3 or 5
        // moves the child to the end of the list; any other value moves it to the front.
        const int32_t index = parent_->ChildIndex(this);
        MWindowElement* element = parent_->children_[index];
        parent_->children_.erase(parent_->children_.begin() + index);
        parent_->childCores_.erase(parent_->childCores_.begin() + index);
        const bool top = c.value == 3 || c.value == 5;
        parent_->children_.insert(top ? parent_->children_.end() : parent_->children_.begin(),
                                  element);
        parent_->childCores_.insert(top ? parent_->childCores_.end() : parent_->childCores_.begin(),
                                    this);
        Repaint();
      } else if (host_) {
        host_->ChangeZOrder(static_cast<int32_t>(c.value));
      }
      break;
    case kCmdMinimize:
      // At the top of a tree, the host window takes the change.
      if (host_) host_->Face()->Minimize(c.value ? 1 : 0);
      break;
    case kCmdAlwaysOnTop:
      if (host_) host_->Face()->SetAlwaysOnTop(c.value ? 1 : 0);
      break;
    default:
      break;
  }
}

void WindowPart::StepCommand(PendingCommand& c, double t) {
  if (c.code == kCmdPropertyTween) {
    // The curve maps t to a share. The property is set and the window repainted each frame.
    const double share = ApplyTweenCurve(c.propertyCurve, t);
    properties_.SetDouble(c.property, TweenDouble(c.propertyFrom, c.propertyTo, share));
    Repaint();
    return;
  }
  if (IsTween(c.code)) {
    const double share = ApplyTweenCurve(c.tween.curve, t);
    const auto word = [&](int i) { return TweenInt(c.from.words[i], c.to.words[i], share); };
    switch (c.code) {
      case kCmdLocation:
        SetLocation(PointI{word(0), word(1)});
        break;
      case kCmdLocationAndOffset: {
        const PointI target{word(0), word(1)};
        // Anchored windows shift their offsets by the same step so that the layout agrees: (10,10)
        // to (14,12) moves the left and right offsets by 4 and the top and bottom by 2.
        const int32_t dx = target.x - location_.x;
        const int32_t dy = target.y - location_.y;
        if (anchored_) {
          const int32_t offset[4] = {offset_[0] + dx, offset_[1] + dy, offset_[2] + dx,
                                     offset_[3] + dy};
          std::copy_n(offset, 4, offset_);
        }
        SetLocation(target);
        break;
      }
      case kCmdSize:
        SetSize(SizeI{word(0), word(1)});
        break;
      case kCmdVirtualSize:
        SetVirtualSize(SizeI{word(0), word(1)});
        break;
      case kCmdPan:
        SetPan(PointI{word(0), word(1)});
        break;
      case kCmdOffset: {
        const int32_t offset[4] = {word(0), word(1), word(2), word(3)};
        SetOffset(offset);
        break;
      }
      case kCmdAlignment: {
        double alignment[4];
        // Alignment is tweened as doubles, never rounded to words.
        for (int i = 0; i < 4; ++i)
          alignment[i] = TweenDouble(c.from.values[i], c.to.values[i], share);
        SetAlignment(alignment);
        break;
      }
      default:
        break;
    }
    return;
  }
  switch (c.code) {
    case kCmdShow:
      // Fades are linear in t, with no curve, and zero-duration ones do not fade. A hide from 256
      // at t = 0.5 gives 128.
      if (c.durationMs > 0) {
        const double target = c.value ? c.propertyTo : 0;
        SetOpacity(static_cast<int32_t>(std::lround(TweenDouble(c.propertyFrom, target, t))));
      }
      break;
    case kCmdDestroy:
      if (c.durationMs > 0) {
        SetOpacity(static_cast<int32_t>(std::lround(TweenDouble(c.propertyFrom, 0, t))));
      }
      break;
    case kCmdRepaint:
      // Repaints every frame only with the option. Otherwise the start's single repaint stands.
      if (c.options & kCmdOptRepeatEachFrame) Repaint();
      break;
    default:
      break;
  }
}

void WindowPart::FinishCommand(PendingCommand& c) {
  switch (c.code) {
    case kCmdShow:
      // A hide restores the kept opacity after hiding, so the next show comes back at it.
      if (!c.value) {
        SetVisible(false);
        SetOpacity(static_cast<int32_t>(c.propertyTo));
      } else {
        SetOpacity(static_cast<int32_t>(c.propertyTo));
      }
      break;
    case kCmdDestroy:
      // The fade has ended, and now the window goes.
      DestroyNow();
      break;
    default:
      break;
  }
}

}  // namespace vk2::brint
