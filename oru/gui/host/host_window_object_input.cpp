// Input routing: hit testing through the part tree, hover, pointer capture, clicks and double
// clicks, focus, keys, text and file drops.
#include <algorithm>
#include <cstdlib>

#include "oru/gui/host/host_window_object.h"
#include "oru/gui/loop/gui_loop.h"
#include "oru/gui/window/window_part.h"

namespace vk2::brint {

namespace {

// A second left press counts as a double click only on the same part, within 400 ms of the first
// press and no more than 4 pixels away on each axis.
constexpr uint64_t kDoubleClickMs = 400;
constexpr int32_t kDoubleClickSlop = 4;

// Buttons 2 and 3 map to right and middle; every other number, 1 included, falls to the left
// query.
uint32_t DownQuery(int32_t button) {
  return button == 2 ? kQueryRightDown : button == 3 ? kQueryMiddleDown : kQueryLeftDown;
}

uint32_t UpQuery(int32_t button) {
  return button == 2 ? kQueryRightUp : button == 3 ? kQueryMiddleUp : kQueryLeftUp;
}

// Host coordinates become part-local by subtracting the part's origin in the host: host point
// (50,30) on a part at (20,10) gives (30,20).
PointI ToWindow(const WindowPart* part, PointI hostPoint) {
  const PointI origin = part->OriginInHost();
  return PointI{hostPoint.x - origin.x, hostPoint.y - origin.y};
}

// Half-open test: a rectangle {0,0,100,50} holds x from 0 to 99 and y from 0 to 49.
bool Contains(const RectI& r, PointI p) {
  return p.x >= r.left && p.y >= r.top && p.x < r.right && p.y < r.bottom;
}

}  // namespace

// Uses the cached screenRect_, so it is only as current as the last position the host took.
PointI HostWindowObject::ToScreen(int32_t x, int32_t y) const {
  return PointI{screenRect_.left + x, screenRect_.top + y};
}

PointI HostWindowObject::PointerNow() const {
  return loop_->Backend().PointerOnScreen();
}

HostWindowObject::Hit HostWindowObject::HitTest(PointI hostPoint) {
  if (!rootCore_) return {};
  // Where the window's shape mask is zero, the point misses the whole window before any part is
  // asked.
  if (shape_ && !shape_->Value(hostPoint.x, hostPoint.y)) return {};
  return HitTestPart(rootCore_, hostPoint);
}

HostWindowObject::Hit HostWindowObject::HitTestPart(WindowPart* part, PointI hostPoint) {
  // A window fading out (a page leaving the display) lets presses through to what comes in
  // under it: pressed there, its empty places would move the whole window.
  if (!part->IsVisible() || part->IsDestroying() || part->IsLeaving()) return {};
  // A point outside a part's visible rectangle skips that part together with its whole subtree.
  if (!Contains(part->VisibleRectInHost(), hostPoint)) return {};
  const auto& children = part->Children();
  // Children are tried last to first, the order in which PaintPart draws them topmost last, so the
  // topmost hit child wins; the part itself is asked only when no child is hit.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    Hit hit = HitTestPart(*it, hostPoint);
    if (hit.part) return hit;
  }
  const PointI local = ToWindow(part, hostPoint);
  // kHitNone lets the point fall through to earlier siblings and then to the parent's own HitCode.
  const int32_t code = part->Outer()->HitCode(&local);
  if (code == kHitNone) return {};
  // A disabled window is opaque to the pointer but does nothing.
  if (!part->IsEnabled()) return Hit{part, kHitInactive};
  return Hit{part, code};
}

// Bubbles a query from `part` up through its parents until one receiver returns nonzero; the
// result is 1 when some receiver took it, else 0.
int32_t HostWindowObject::QueryUpward(WindowPart* part, uint32_t code, uintptr_t a, uintptr_t b) {
  // Points travel in each receiver's own coordinates.
  const bool hasPoint = code != kQueryKeyDown && code != kQueryKeyUp && code != kQueryText &&
                        code != kQueryCaptureLost;
  // For pointer queries `a` is read as a host point and rewritten per receiver; for keys, text and
  // capture loss it passes through unchanged.
  const PointI* hostPoint = reinterpret_cast<const PointI*>(a);
  for (WindowPart* p = part; p; p = p->Parent()) {
    // The reference keeps the element alive through its own Query; once a receiver starts
    // destroying itself, the walk ends with 0 and its parent is not asked.
    RefPtr<MWindowElement> keep(p->Outer());
    PointI local;
    uintptr_t arg = a;
    if (hasPoint && hostPoint) {
      local = ToWindow(p, *hostPoint);
      arg = reinterpret_cast<uintptr_t>(&local);
    }
    if (keep->Query(code, arg, b, 0)) return 1;
    if (p->IsDestroying()) return 0;
  }
  return 0;
}

void HostWindowObject::HandleEvent(const BackendEvent& event) {
  // Holds the host alive to the end of the switch even if a handler drops the last outside
  // reference.
  RefPtr<HostWindowObject> keep(this);
  switch (event.type) {
    case BackendEvent::Type::kPointerMove:
      OnPointerMove(event);
      break;
    case BackendEvent::Type::kButtonDown:
      OnButtonDown(event);
      break;
    case BackendEvent::Type::kButtonUp:
      OnButtonUp(event);
      break;
    case BackendEvent::Type::kWheel: {
      const PointI p{event.x, event.y};
      const Hit hit = HitTest(p);
      // The wheel goes to the part under the pointer, not to the capture or focus part; the delta
      // passes through intptr_t so a negative value stays negative when read back.
      if (hit.part)
        QueryUpward(hit.part, kQueryWheel, reinterpret_cast<uintptr_t>(&p),
                    static_cast<uintptr_t>(static_cast<intptr_t>(event.wheel)));
      break;
    }
    case BackendEvent::Type::kKeyDown:
      OnKey(event, true);
      break;
    case BackendEvent::Type::kKeyUp:
      OnKey(event, false);
      break;
    case BackendEvent::Type::kText: {
      // Text goes to the focused part, or to the root when nothing holds focus.
      WindowPart* target = focus_ ? focus_ : rootCore_;
      if (target) {
        QueryUpward(target, kQueryText, reinterpret_cast<uintptr_t>(event.text.c_str()),
                    event.text.size());
      }
      break;
    }
    case BackendEvent::Type::kDrop:
      OnDrop(event);
      break;
    case BackendEvent::Type::kPointerLeave:
      // During a drag or capture the pointer may be outside the window, so hover is kept.
      if (!move_.active && !capture_) ClearHover();
      break;
    case BackendEvent::Type::kCloseRequest:
      // A close request does not destroy the window here: it posts a destroy command to the root
      // element.
      if (root_) root_->PostCommand(kCmdDestroy, 0, 0, 0, nullptr, 0, 0);
      break;
    case BackendEvent::Type::kExposed:
      AddDamage(RectI{0, 0, screenRect_.Width(), screenRect_.Height()});
      break;
    case BackendEvent::Type::kFocusLost:
      // Losing focus ends a drag, since its button release may never reach this window.
      if (move_.active) EndMoveLoop();
      break;
    case BackendEvent::Type::kMoved:
      // Move reports are ignored during a drag, where the move loop places the window itself.
      if (!move_.active) TakeReportedOrigin(PointI{event.x, event.y});
      break;
    case BackendEvent::Type::kMinimized:
      minimized_ = true;
      break;
    case BackendEvent::Type::kRestored:
      // Painting was held while iconified: the whole window is drawn afresh.
      if (minimized_) AddDamage(RectI{0, 0, screenRect_.Width(), screenRect_.Height()});
      minimized_ = false;
      break;
    case BackendEvent::Type::kNone:
      break;
  }
}

// The new chain runs from the hit part up to the root, deepest first. Moving from button B in
// panel P onto P itself: old chain [B,P,root], new [P,root]; B loses hover, the top moves from B
// to P, nothing enters.
void HostWindowObject::UpdateHover(PointI hostPoint) {
  const Hit hit = HitTest(hostPoint);
  std::vector<WindowPart*> chain;
  for (WindowPart* p = hit.part; p; p = p->Parent())
    chain.push_back(p);
  // Leaving first, deepest first; then entering, outermost first.
  for (WindowPart* old : std::vector<WindowPart*>(hoverChain_)) {
    if (std::find(chain.begin(), chain.end(), old) == chain.end()) {
      old->SetStateBits(kStateHover, false);
      RefPtr<MWindowElement>(old->Outer())->Notify(kNotifyPointer, 0);
    }
  }
  // Only the deepest hit part gets the pointer-top notice; the old top hears 0 before the new one
  // hears 1.
  if (hoverTop_ != hit.part) {
    if (hoverTop_) RefPtr<MWindowElement>(hoverTop_->Outer())->Notify(kNotifyPointerTop, 0);
    hoverTop_ = hit.part;
    if (hoverTop_) RefPtr<MWindowElement>(hoverTop_->Outer())->Notify(kNotifyPointerTop, 1);
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (std::find(hoverChain_.begin(), hoverChain_.end(), *it) == hoverChain_.end()) {
      (*it)->SetStateBits(kStateHover, true);
      RefPtr<MWindowElement>((*it)->Outer())->Notify(kNotifyPointer, 1);
    }
  }
  hoverChain_ = std::move(chain);
}

void HostWindowObject::ClearHover() {
  if (hoverTop_) RefPtr<MWindowElement>(hoverTop_->Outer())->Notify(kNotifyPointerTop, 0);
  hoverTop_ = nullptr;
  for (WindowPart* old : std::vector<WindowPart*>(hoverChain_)) {
    old->SetStateBits(kStateHover, false);
    RefPtr<MWindowElement>(old->Outer())->Notify(kNotifyPointer, 0);
  }
  hoverChain_.clear();
}

void HostWindowObject::OnPointerMove(const BackendEvent& event) {
  pointer_ = PointI{event.x, event.y};
  if (move_.active) {
    // In a move loop the screen pointer is asked of the window system instead of the event's
    // window coordinates, which may lag the window's own movement.
    UpdateMoveLoop(PointerNow());
    return;
  }
  // Under capture, moves go to the captured part with the pressed button as `b`, and hover stays
  // frozen until release.
  if (capture_) {
    QueryUpward(capture_, kQueryPointerMove, reinterpret_cast<uintptr_t>(&pointer_),
                static_cast<uintptr_t>(pressedButton_));
    return;
  }
  UpdateHover(pointer_);
  if (hoverTop_) {
    QueryUpward(hoverTop_, kQueryPointerMove, reinterpret_cast<uintptr_t>(&pointer_), 0);
  }
}

void HostWindowObject::OnButtonDown(const BackendEvent& event) {
  pointer_ = PointI{event.x, event.y};
  RefPtr<HostWindowObject> keepHost(this);
  // A press outside the window is one on another application or on no window, told to an open
  // menu's drop-down: every menu closes, and nothing else happens here.
  if (!Contains(RectI{0, 0, screenRect_.Width(), screenRect_.Height()}, pointer_)) {
    loop_->DismissPopupsOutside(nullptr);
    return;
  }
  loop_->DismissPopupsOutside(this);
  if (move_.active) return;
  // A page sliding in under the pointer stops where it is going: the press is aimed at the
  // control the person sees coming, and a passing gap would take it to the frame, which moves
  // the window. Moves elsewhere, and the window's own, run on.
  if (rootCore_) rootCore_->FinishMovesComingUnder(pointer_);
  const Hit hit = HitTest(pointer_);
  // A disabled part swallows the press.
  if (!hit.part || (hit.code & kHitInactive) == kHitInactive) return;
  // Focus moves before the press is delivered, so the down handler already sees the part focused.
  if (hit.code & kHitInputFocus) SetFocusPart(hit.part, hit.part);
  // A left press on a hit code with action bits starts a move or size loop instead: no press
  // query, no capture.
  if (event.button == 1 && (hit.code & kHitActionMask)) {
    const PointI local = ToWindow(hit.part, pointer_);
    StartMoveLoop(hit.part, DragStartRecord{hit.code, local.x, local.y, 1}, false);
    return;
  }
  // Otherwise the part captures the pointer, so later moves and the release reach it even outside
  // its bounds.
  pressed_ = hit.part;
  pressedButton_ = event.button;
  capture_ = hit.part;
  hit.part->SetStateBits(kStatePressed, true);
  RefPtr<MWindowElement> keep(hit.part->Outer());
  QueryUpward(hit.part, DownQuery(event.button), reinterpret_cast<uintptr_t>(&pointer_),
              event.modifiers);
  if (event.button != 1 || !pressed_) return;
  const uint64_t now = loop_->NowMs();
  // First press at (100,40) at 1000 ms, second at (103,42) at 1350 ms on the same part: a double
  // click; lastClickPart_ is cleared so a third press starts a new pair.
  const bool dbl = lastClickPart_ == hit.part && now - lastClickMs_ <= kDoubleClickMs &&
                   std::abs(lastClickPoint_.x - pointer_.x) <= kDoubleClickSlop &&
                   std::abs(lastClickPoint_.y - pointer_.y) <= kDoubleClickSlop;
  if (dbl) {
    lastClickPart_ = nullptr;
    keep->Notify(kNotifyDoubleClick, 0);
  } else {
    lastClickPart_ = hit.part;
    lastClickMs_ = now;
    lastClickPoint_ = pointer_;
  }
}

uint64_t HostWindowObject::ButtonReleases(int32_t button) const {
  // releases_ is indexed 1 to 3; any other button reports 0.
  return button >= 1 && button <= 3 ? releases_[button] : 0;
}

void HostWindowObject::OnButtonUp(const BackendEvent& event) {
  pointer_ = PointI{event.x, event.y};
  // Counted first, even during a move loop or when nothing is hit.
  if (event.button >= 1 && event.button <= 3) ++releases_[event.button];
  if (move_.active) {
    // Only releasing the button that started the loop ends it.
    if (event.button == move_.button) {
      UpdateMoveLoop(PointerNow());
      EndMoveLoop();
    }
    return;
  }
  WindowPart* target = capture_ ? capture_ : HitTest(pointer_).part;
  if (!target) return;
  RefPtr<MWindowElement> keep(target->Outer());
  // Saved before it is cleared so the click test below can still use it.
  WindowPart* pressed = pressed_;
  // Another button's release reaches the target but leaves capture and the pressed state in place.
  if (event.button == pressedButton_) {
    capture_ = nullptr;
    pressed_ = nullptr;
    target->SetStateBits(kStatePressed, false);
  }
  QueryUpward(target, UpQuery(event.button), reinterpret_cast<uintptr_t>(&pointer_), 0);
  // A click needs a left release on the part that was pressed, still under the pointer and not
  // being destroyed.
  if (event.button == 1 && pressed && pressed == target && !target->IsDestroying() &&
      HitTest(pointer_).part == target) {
    keep->Notify(kNotifyClick, 0);
  }
  // Hover was frozen during capture, so it is recomputed now.
  UpdateHover(pointer_);
}

void HostWindowObject::OnKey(const BackendEvent& event, bool down) {
  WindowPart* target = focus_ ? focus_ : rootCore_;
  if (!target) return;
  KeyEvent key{event.key, event.modifiers, 0};
  QueryUpward(target, down ? kQueryKeyDown : kQueryKeyUp, reinterpret_cast<uintptr_t>(&key), 0);
}

void HostWindowObject::OnDrop(const BackendEvent& event) {
  const PointI p{event.x, event.y};
  Hit hit = HitTest(p);
  // A drop on nothing goes to the root; the record points into the event's strings, valid only
  // during the Notify call.
  WindowPart* target = hit.part ? hit.part : rootCore_;
  if (!target || event.paths.empty()) return;
  std::vector<const char16_t*> paths;
  for (const std::u16string& path : event.paths)
    paths.push_back(path.c_str());
  FileDropRecord record;
  record.count = static_cast<int32_t>(paths.size());
  record.paths = paths.data();
  record.point = ToWindow(target, p);
  RefPtr<MWindowElement>(target->Outer())
      ->Notify(kNotifyFileDrop, reinterpret_cast<uintptr_t>(&record));
}

void HostWindowObject::SetFocusPart(WindowPart* part, WindowPart* requester) {
  // A null part releases focus only when `requester` holds it; asking for the current holder does
  // nothing.
  if (part == nullptr && focus_ != requester) return;  // only the holder gives it up
  if (part == focus_) return;
  WindowPart* old = focus_;
  focus_ = part;
  if (old) {
    old->SetStateBits(kStateFocused, false);
    RefPtr<MWindowElement>(old->Outer())->Notify(kNotifyFocus, 0);
  }
  if (part) {
    part->SetStateBits(kStateFocused, true);
    RefPtr<MWindowElement>(part->Outer())->Notify(kNotifyFocus, 1);
  }
}

void HostWindowObject::SetCapturePart(WindowPart* part, WindowPart* requester) {
  if (part == nullptr) {
    if (capture_ == requester) capture_ = nullptr;
    return;
  }
  // Taking capture from another part tells only the old holder, without bubbling.
  if (capture_ && capture_ != part) {
    RefPtr<MWindowElement>(capture_->Outer())->Query(kQueryCaptureLost, 0, 0, 0);
  }
  capture_ = part;
}

}  // namespace vk2::brint
