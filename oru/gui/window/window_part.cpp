/*
 * Implements the core that window parts share: a tree in which each part holds its children by
 * reference and shares its root's host, with geometry, painting, focus, values, properties and
 * timers. Calls from other threads than the GUI loop's are refused with kErrWrongState, or copied
 * and posted through HandToLoop. A posted task runs only while the part is alive and not
 * destroying. Gaining a host notifies the part and posts init for the next turn. Geometry changes
 * damage both the old and new areas and notify the outer face and the parent.
 */
#include "oru/gui/window/window_part.h"
#include "component/object/query.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/util/result.h"
#include "interfaces/graphics/image.h"
#include "interfaces/ids.h"
#include "oru/gui/host/host_window_object.h"

namespace vk2::brint {

namespace {

// Copies the value into the caller's buffer, which must hold at least sizeof(T). A larger buffer
// has only its first sizeof(T) bytes written.
template <class T>
int32_t ReadValue(const T& value, void* buffer, uint32_t size) {
  if (!buffer) return kErrMissingArg;
  if (size < sizeof(T)) return kErrOutOfRange;
  std::memcpy(buffer, &value, sizeof(T));
  return 0;
}

// Reads a T from the first sizeof(T) bytes and ignores any extra. A null or short buffer leaves
// `value` untouched.
template <class T>
bool WriteValue(T* value, const void* buffer, uint32_t size) {
  if (!buffer || size < sizeof(T)) return false;
  std::memcpy(value, buffer, sizeof(T));
  return true;
}

// Any empty overlap is normalised to RectI{}.
RectI Intersect(const RectI& a, const RectI& b) {
  RectI r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
  if (r.Empty()) return RectI{};
  return r;
}

}  // namespace

WindowPart::WindowPart() = default;

// Timers are stopped first because their callbacks capture this. The frame client is removed only
// if it was registered and a loop still exists.
WindowPart::~WindowPart() {
  ClearTimers();
  if (frameRegistered_ && Loop()) Loop()->RemoveFrameClient(this);
}

// Finds the core behind a face through the core interface. A face that is not a window part gives
// null.
WindowPart* WindowPart::FromElement(MUnknown* element) {
  if (!element) return nullptr;
  void* p = nullptr;
  if (element->QueryInterface(kIID_WindowPartCore, &p, 0, 0) != 0 || !p) return nullptr;
  return static_cast<MWindowPartCore*>(p)->Core();
}

void WindowPart::BindFace(MWindowElement* self, MUnknown* controlling) {
  self_ = self;
  controlling_ = controlling;
}

// With a controlling unknown, notices go to the window face that the controlling unknown exposes;
// otherwise they go to this part's own face.
MWindowElement* WindowPart::Outer() {
  if (auto* outer = vk2::QueryBorrowed<MWindowElement>(controlling_, kIID_MWindowElement))
    return outer;
  return self_;
}

// With no loop at all, the part counts as on the loop thread, so calls run directly.
bool WindowPart::OffLoopThread() const {
  GuiLoop* loop = Loop();
  return loop && !loop->IsLoopThread();
}

int32_t WindowPart::HandToLoop(std::function<void(WindowPart*)> change) {
  return PostWhileAlive(std::move(change)) ? 0 : kErrFailed;
}

// Returns false with no loop or when posting fails. The weak token lets a queued task find out
// that the part is gone before it touches `this`.
bool WindowPart::PostWhileAlive(std::function<void(WindowPart*)> body) {
  GuiLoop* loop = Loop();
  if (!loop) return false;
  std::weak_ptr<const bool> alive = lifeToken_;
  return loop->Post([this, alive, body = std::move(body)] {
    if (alive.lock() && !IsDestroying()) body(this);
  });
}

// ---- Tree ----------------------------------------------------------------------------------

int32_t WindowPart::ChildIndex(const WindowPart* child) const {
  // A linear search by core pointer that gives -1 when `child` is not a child. children_ and
  // childCores_ are kept parallel, so the index serves both.
  for (size_t i = 0; i < childCores_.size(); ++i) {
    if (childCores_[i] == child) return static_cast<int32_t>(i);
  }
  return -1;
}

// Refused off the loop thread, for a face with no core, for attaching a part to itself, under a
// destroying parent, or when `child` is an ancestor of this part.
int32_t WindowPart::AttachChild(MWindowElement* child, int32_t placementMode) {
  if (OffLoopThread()) return kErrWrongState;
  WindowPart* core = FromElement(child);
  if (!core) return kErrMissingArg;
  if (core == this || IsDestroying()) return kErrRefused;
  // Walks from this part up to the root. Example: attaching A's grandparent under A finds it on
  // the third step.
  for (WindowPart* p = this; p; p = p->parent_) {
    if (p == core) return kErrRefused;  // would make a cycle
  }
  // This reference becomes the one children_ owns, which DetachFromParent later releases.
  child->AddRef();  // before detaching: the old parent may hold the last reference
  if (core->parent_) core->DetachFromParent();
  // Bottom modes insert at index 0. Other modes append at the highest index, which Sibling treats
  // as the top.
  const bool bottom = placementMode == kPlaceModeBottom || placementMode == kPlaceModeBelowParent;
  if (bottom) {
    children_.insert(children_.begin(), child);
    childCores_.insert(childCores_.begin(), core);
  } else {
    children_.push_back(child);
    childCores_.push_back(core);
  }
  core->parent_ = this;
  // Anchored children are placed against the new parent's virtual size before they get the host
  // and repaint.
  if (core->anchored_) core->ApplyPlacement();
  core->SetHost(host_);
  core->Repaint();
  return 0;
}

// Only a direct child can be detached; anything else gives kErrNotFound.
int32_t WindowPart::DetachChild(MWindowElement* child) {
  if (OffLoopThread()) return kErrWrongState;
  WindowPart* core = FromElement(child);
  if (!core || core->parent_ != this) return kErrNotFound;
  core->DetachFromParent();
  return 0;
}

// Repaints while still hosted so that the vacated area is damaged, then drops the host for the
// whole subtree, then unlinks. The tree's reference is released last because that may free the
// part.
void WindowPart::DetachFromParent() {
  WindowPart* parent = parent_;
  if (!parent) return;
  const int32_t index = parent->ChildIndex(this);
  if (index < 0) return;
  Repaint();
  SetHost(nullptr);
  MWindowElement* element = parent->children_[index];
  parent->children_.erase(parent->children_.begin() + index);
  parent->childCores_.erase(parent->childCores_.begin() + index);
  parent_ = nullptr;
  element->Release();
}

MWindowElement* WindowPart::ChildAt(int32_t index) {
  if (index < 0 || index >= ChildCount()) return nullptr;
  return children_[index];
}

// A non-zero `above` gives the next higher index, otherwise the next lower. A missing neighbour or
// an unparented part gives null.
MWindowElement* WindowPart::Sibling(int32_t above) {
  if (!parent_) return nullptr;
  const int32_t i = parent_->ChildIndex(this) + (above ? 1 : -1);
  return parent_->ChildAt(i);
}

// Tells the old host first, then sets the host down the subtree depth-first. Notices fire only on
// a change from no host to a host, so a direct move between two hosts sends none.
void WindowPart::SetHost(HostWindowObject* host) {
  if (host_ == host) return;
  HostWindowObject* old = host_;
  if (old) old->OnPartLeaving(this);
  host_ = host;
  for (WindowPart* child : childCores_)
    child->SetHost(host);
  if (host && !old) {
    MWindowElement* outer = Outer();
    outer->Notify(kNotifyCreated, 0);
    outer->Notify(kNotifyAttached, 0);
    if (parent_) parent_->Outer()->ChildNotify(kNotifyCreated, outer, 0);
    // Init runs on the next turn, once whoever attached us has finished setting us up.
    RefPtr<MWindowElement> keep(outer);
    // Without a loop, init is never sent.
    if (Loop()) {
      Loop()->Post([keep] {
        WindowPart* core = FromElement(keep.Get());
        // Init is skipped if, before the turn came, the part lost its host, started destroying, or
        // no longer has a core.
        if (core && core->host_ && !core->IsDestroying()) keep->Notify(kNotifyInit, 0);
      });
    }
  }
  UpdateFrameRegistration();
}

int32_t WindowPart::AdoptCreator(MWindowElement* creator) {
  creator_ = RefPtr<MWindowElement>(creator);
  return 0;
}

// ---- Destruction ---------------------------------------------------------------------------

int32_t WindowPart::DestroyWindow() {
  // Off the loop thread, the destroy is posted and 0 means only that it was queued.
  if (OffLoopThread()) {
    return HandToLoop([](WindowPart* part) { part->DestroyWindow(); });
  }
  // A second call during teardown does nothing.
  if (IsDestroying()) return 0;
  DestroyNow();
  return 0;
}

void WindowPart::DestroyNow() {
  // The tree may hold our last reference; keep the object until we are done.
  RefPtr<MUnknown> keep(controlling_ ? controlling_ : static_cast<MUnknown*>(self_));
  SetStateBits(kStateDestroying, true);
  // Children are destroyed from the highest index down. Each child normally detaches itself at the
  // end of its own DestroyNow.
  while (!children_.empty()) {
    WindowPart* child = childCores_.back();
    child->DestroyNow();
    // A child that was already destroying stays attached until it finishes; take it off.
    if (!childCores_.empty() && childCores_.back() == child) child->DetachFromParent();
  }
  // The destroyed notices go out only after all children are gone.
  MWindowElement* outer = Outer();
  outer->Notify(kNotifyDestroyed, 0);
  if (parent_) parent_->Outer()->ChildNotify(kNotifyDestroyed, outer, 0);
  commands_.clear();
  UpdateFrameRegistration();
  ClearTimers();
  docks_.clear();
  creator_ = nullptr;
  // Only a root reports to its host.
  if (host_ && !parent_) host_->OnRootDestroyed(this);
  DetachFromParent();
  // Needed for roots, because DetachFromParent returns early without a parent and so never unhosts
  // them.
  SetHost(nullptr);
  properties_.Clear();
}

// ---- Geometry ------------------------------------------------------------------------------

SizeI WindowPart::VirtualSize() const {
  // The virtual size never falls below the real size: a size of 100x50 with a virtual size of
  // 80x200 gives 100x200.
  if (!virtualSizeSet_) return size_;
  return SizeI{std::max(virtualSize_.width, size_.width),
               std::max(virtualSize_.height, size_.height)};
}

void WindowPart::SetStateBits(uint32_t bits, bool on) {
  state_ = on ? (state_ | bits) : (state_ & ~bits);
}

// Repaints before and after the move so that both the old and new areas are damaged. A root also
// lets its host follow.
void WindowPart::SetLocation(PointI location) {
  if (location == location_) return;
  Repaint();
  location_ = location;
  Repaint();
  if (!parent_ && host_) host_->OnRootGeometryChanged();
  Outer()->Notify(kNotifyLocationChanged, 0);
  if (parent_) parent_->Outer()->ChildNotify(kNotifyLocationChanged, Outer(), 0);
}

void WindowPart::SetSize(SizeI size) {
  // The outer face may adjust the requested size through the pointer before it is clamped to
  // 0..kMaxSurfaceSide.
  Outer()->Notify(kNotifySizeRequest, reinterpret_cast<uintptr_t>(&size));
  size.width = std::clamp(size.width, 0, kMaxSurfaceSide);
  size.height = std::clamp(size.height, 0, kMaxSurfaceSide);
  if (size == size_) return;
  Repaint();
  size_ = size;
  SetPan(pan_);  // keep the pan inside the new extent
  // Anchored children follow, since their edges are fractions of this part's virtual size.
  for (WindowPart* child : childCores_) {
    if (child->anchored_) child->ApplyPlacement();
  }
  Repaint();
  if (!parent_ && host_) host_->OnRootGeometryChanged();
  // A parent that lays out beside its child (scroll bars) hears of its new extent.
  if (parent_) parent_->Outer()->ChildNotify(kNotifyLocationChanged, Outer(), 0);
}

void WindowPart::SetVirtualSize(SizeI size) {
  virtualSize_ = SizeI{std::clamp(size.width, 0, kMaxSurfaceSide),
                       std::clamp(size.height, 0, kMaxSurfaceSide)};
  virtualSizeSet_ = true;
  SetPan(pan_);
  Repaint();
}

void WindowPart::SetPan(PointI pan) {
  const SizeI extent = VirtualSize();
  // Example: a virtual width of 300 and a width of 100 allow pan.x from 0 to 200. Without a larger
  // virtual size, the pan is pinned at 0.
  pan.x = std::clamp(pan.x, 0, std::max(0, extent.width - size_.width));
  pan.y = std::clamp(pan.y, 0, std::max(0, extent.height - size_.height));
  if (pan == pan_) return;
  pan_ = pan;
  Repaint();
}

// Setting offsets or an alignment makes the part anchored, so it follows its parent's resizes
// until a plain location or size is set.
void WindowPart::SetOffset(const int32_t offset[4]) {
  std::copy_n(offset, 4, offset_);
  anchored_ = true;
  ApplyPlacement();
}

void WindowPart::SetAlignment(const double alignment[4]) {
  std::copy_n(alignment, 4, alignment_);
  anchored_ = true;
  ApplyPlacement();
}

// Each edge is the parent's extent times the alignment, rounded, plus the offset. Example: a
// parent width of 200, alignments 0 and 1 and offsets 10 and -10 give left 10, right 190 and width
// 180. A root measures against 0x0, so only its offsets count. Inverted edges give a size of 0.
void WindowPart::ApplyPlacement() {
  const SizeI outer = parent_ ? parent_->VirtualSize() : SizeI{};
  auto edge = [](int32_t extent, double align, int32_t offset) {
    return static_cast<int32_t>(std::lround(extent * align)) + offset;
  };
  const int32_t left = edge(outer.width, alignment_[0], offset_[0]);
  const int32_t top = edge(outer.height, alignment_[1], offset_[1]);
  const int32_t right = edge(outer.width, alignment_[2], offset_[2]);
  const int32_t bottom = edge(outer.height, alignment_[3], offset_[3]);
  SetLocation(PointI{left, top});
  SetSize(SizeI{std::max(0, right - left), std::max(0, bottom - top)});
}

// 256 is fully opaque. A root passes the value on to its host.
void WindowPart::SetOpacity(int32_t opacity) {
  opacity = std::clamp(opacity, 0, 256);
  if (opacity == opacity_) return;
  opacity_ = opacity;
  if (!parent_ && host_) host_->OnRootOpacityChanged(opacity_);
  Repaint();
}

void WindowPart::SetVisible(bool visible) {
  if (visible == IsVisible()) return;
  // Invalidate skips invisible parts, so hiding repaints while the part is still visible and
  // showing repaints afterwards.
  if (!visible) Repaint();
  SetStateBits(kStateVisible, visible);
  if (visible) Repaint();
  if (!parent_ && host_) host_->OnRootVisibilityChanged(visible);
  Outer()->Notify(visible ? kNotifyShown : kNotifyHidden, 0);
  if (parent_) {
    parent_->Outer()->ChildNotify(visible ? kNotifyShown : kNotifyHidden, Outer(), 0);
  }
}

void WindowPart::SetEnabled(bool enabled) {
  if (enabled == IsEnabled()) return;
  // The disabled-look bit is always kept opposite to the enabled bit.
  SetStateBits(kStateEnabled, enabled);
  SetStateBits(kStateDisabledLook, !enabled);
  Repaint();
  Outer()->Notify(enabled ? kNotifyEnabled : kNotifyDisabled, 0);
  if (parent_) {
    parent_->Outer()->ChildNotify(enabled ? kNotifyEnabled : kNotifyDisabled, Outer(), 0);
  }
}

// Gives where this part's content point (0,0) lies in the host: the parent's origin plus the
// location, minus the part's own pan. Example: a parent origin of (10,10), a location of (5,0) and
// a pan of (0,20) give (15,-10).
PointI WindowPart::OriginInHost() const {
  if (!parent_) return PointI{-pan_.x, -pan_.y};
  const PointI parentOrigin = parent_->OriginInHost();
  return PointI{parentOrigin.x + location_.x - pan_.x, parentOrigin.y + location_.y - pan_.y};
}

// Adding the pan back gives the frame itself, which scrolling its own content does not move.
RectI WindowPart::RectInHost() const {
  const PointI origin = OriginInHost();
  const int32_t left = origin.x + pan_.x;
  const int32_t top = origin.y + pan_.y;
  return RectI{left, top, left + size_.width, top + size_.height};
}

// Clipped by each ancestor's frame up to the root.
RectI WindowPart::VisibleRectInHost() const {
  RectI r = RectInHost();
  for (const WindowPart* p = parent_; p; p = p->parent_)
    r = Intersect(r, p->RectInHost());
  return r;
}

// Multiplies the 0..256 opacities up to the root with integer division: 128 under 128 gives 64.
int32_t WindowPart::EffectiveOpacity() const {
  int32_t opacity = 256;
  for (const WindowPart* p = this; p; p = p->parent_)
    opacity = opacity * p->opacity_ / 256;
  return opacity;
}

// Converts from this part's content coordinates to `to`'s, or to host coordinates when `to` is
// null. Parts on different hosts give kErrNotFound and leave the point unchanged.
int32_t WindowPart::MapPoint(PointI* point, MWindowElement* to) {
  if (!point) return kErrMissingArg;
  const PointI from = OriginInHost();
  PointI target{0, 0};
  if (to) {
    WindowPart* other = FromElement(to);
    if (!other || other->host_ != host_) return kErrNotFound;
    target = other->OriginInHost();
  }
  point->x += from.x - target.x;
  point->y += from.y - target.y;
  return 0;
}

// ---- Paint, hit, region --------------------------------------------------------------------

int32_t WindowPart::Paint(MCanvas* canvas, const PaintRecord* record) {
  if (!canvas || !record) return kErrMissingArg;
  // 1 means the part drew its own content; the base draws nothing and gives 0.
  return OnPaint(canvas, *record) ? 1 : 0;
}

bool WindowPart::OnPaint(MCanvas* canvas, const PaintRecord& record) {
  (void)canvas;
  (void)record;
  return false;
}

int32_t WindowPart::HitCode(const PointI* point) {
  if (!point) return kHitNone;
  return OnHitCode(*point);
}

// The hit is tested against the whole virtual extent, not only the visible size.
int32_t WindowPart::OnHitCode(PointI point) {
  const SizeI extent = VirtualSize();
  const bool inside =
      point.x >= 0 && point.y >= 0 && point.x < extent.width && point.y < extent.height;
  return inside ? kHitActive : kHitNone;
}

int32_t WindowPart::Invalidate(const RectI* rect) {
  // Off the loop thread, the rectangle is copied by value before posting because the task runs
  // after this call returns.
  if (OffLoopThread()) {
    const bool all = rect == nullptr;
    const RectI copy = rect ? *rect : RectI{};
    return HandToLoop([all, copy](WindowPart* part) { part->Invalidate(all ? nullptr : &copy); });
  }
  // While updates are held, damage is only noted; releasing the last hold calls Repaint.
  if (holdCount_ > 0) {
    holdDamage_ = true;
    return 0;
  }
  if (!host_ || !IsVisible()) return 0;
  RectI area = VisibleRectInHost();
  // A given rectangle is in content coordinates, so it is shifted by the origin and clipped to the
  // visible frame.
  if (rect) {
    const PointI origin = OriginInHost();
    area = Intersect(area, RectI{origin.x + rect->left, origin.y + rect->top,
                                 origin.x + rect->right, origin.y + rect->bottom});
  }
  if (!area.Empty()) host_->AddDamage(area);
  return 0;
}

int32_t WindowPart::Region(MMaskImage* target, int32_t width, int32_t height) {
  if (!target) return kErrMissingArg;
  return OnRegion(target, width, height) ? 1 : 0;
}

// The default shape is the full width × height rectangle.
bool WindowPart::OnRegion(MMaskImage* target, int32_t width, int32_t height) {
  return target->CombineRect(RectI{0, 0, width, height}, kClipUnion) == 0;
}

int32_t WindowPart::RegionChanged() {
  // Only a root's region change reaches the host.
  if (host_ && !parent_) host_->OnRegionChanged();
  return 0;
}

// ---- Focus and pointer ---------------------------------------------------------------------

int32_t WindowPart::SetFocus(int32_t take) {
  if (OffLoopThread()) return kErrWrongState;
  if (!host_) return kErrWrongState;
  // The host is told which part asks, so take 0 passes null as the new focus.
  host_->SetFocusPart(take ? this : nullptr, this);
  return 0;
}

int32_t WindowPart::CapturePointer(int32_t capture) {
  if (OffLoopThread()) return kErrWrongState;
  if (!host_) return kErrWrongState;
  host_->SetCapturePart(capture ? this : nullptr, this);
  return 0;
}

int32_t WindowPart::GetHost(MHostWindow** out) {
  if (!out) return kErrMissingArg;
  *out = nullptr;
  // Cleared first, so every failure after the argument check leaves null.
  if (!host_) return kErrNotFound;
  *out = host_->Face();
  (*out)->AddRef();
  return 0;
}

// ---- Values and properties -----------------------------------------------------------------

int32_t WindowPart::GetValue(uint32_t id, void* buffer, uint32_t size) {
  // Every read is refused off the loop thread. Each value checks the size on its own, so the
  // buffer must hold the whole type.
  if (OffLoopThread()) return kErrWrongState;
  switch (id) {
    case kValueOffset: {
      int32_t v[4];
      std::copy_n(offset_, 4, v);
      return ReadValue(v, buffer, size);
    }
    case kValueAlignment: {
      double v[4];
      std::copy_n(alignment_, 4, v);
      return ReadValue(v, buffer, size);
    }
    case kValueLocation:
      return ReadValue(location_, buffer, size);
    case kValueSize:
      return ReadValue(size_, buffer, size);
    case kValueVirtualSize:
      return ReadValue(VirtualSize(), buffer, size);
    case kValuePan:
      return ReadValue(pan_, buffer, size);
    case kValueStateFlags:
      return ReadValue(state_, buffer, size);
    case kValueRectangle:
      return ReadValue(RectInHost(), buffer, size);
    case kValueCapability:
      // 1 only when the part is both visible and hosted.
      return ReadValue(int32_t{IsVisible() && host_ ? 1 : 0}, buffer, size);
    case kValueParent:
      // The parent and the host are given as raw pointers, with no reference added.
      return ReadValue(parent_ ? parent_->Outer() : static_cast<MWindowElement*>(nullptr), buffer,
                       size);
    case kValueHost:
      return ReadValue(host_ ? host_->Face() : static_cast<MHostWindow*>(nullptr), buffer, size);
    case kValueName:
      // The name is lent as a pointer into the part's string, which a later name change replaces.
      return ReadValue(name_.c_str(), buffer, size);
    case kValueOpacity:
      return ReadValue(opacity_, buffer, size);
    case kValueDragLimits:
      return ReadValue(dragLimits_, buffer, size);
    default:
      return kErrNotFound;
  }
}

int32_t WindowPart::SetValue(uint32_t id, const void* buffer, uint32_t size) {
  // Off the loop thread, the raw bytes are copied and the set is posted. A name is copied as text
  // because its buffer holds only a pointer. The result then reports only whether posting worked.
  if (OffLoopThread()) {
    if (!buffer) return kErrMissingArg;
    if (id == kValueName) {
      const char16_t* text = nullptr;
      if (!WriteValue(&text, buffer, size)) return kErrOutOfRange;
      return HandToLoop([name = std::u16string(text ? text : u"")](WindowPart* part) {
        const char16_t* p = name.c_str();
        part->SetValue(kValueName, &p, sizeof p);
      });
    }
    std::vector<uint8_t> bytes(static_cast<const uint8_t*>(buffer),
                               static_cast<const uint8_t*>(buffer) + size);
    return HandToLoop([id, bytes = std::move(bytes)](WindowPart* part) {
      part->SetValue(id, bytes.data(), static_cast<uint32_t>(bytes.size()));
    });
  }
  switch (id) {
    case kValueOffset: {
      int32_t v[4];
      if (!WriteValue(&v, buffer, size)) return kErrOutOfRange;
      SetOffset(v);
      return 0;
    }
    case kValueAlignment: {
      double v[4];
      if (!WriteValue(&v, buffer, size)) return kErrOutOfRange;
      SetAlignment(v);
      return 0;
    }
    case kValueLocation: {
      PointI p;
      if (!WriteValue(&p, buffer, size)) return kErrOutOfRange;
      // Setting a location or size directly ends anchoring, so later parent resizes leave the part
      // where it was put.
      anchored_ = false;
      SetLocation(p);
      return 0;
    }
    case kValueSize: {
      SizeI s;
      if (!WriteValue(&s, buffer, size)) return kErrOutOfRange;
      anchored_ = false;
      SetSize(s);
      return 0;
    }
    case kValueVirtualSize: {
      SizeI s;
      if (!WriteValue(&s, buffer, size)) return kErrOutOfRange;
      SetVirtualSize(s);
      return 0;
    }
    case kValuePan: {
      PointI p;
      if (!WriteValue(&p, buffer, size)) return kErrOutOfRange;
      SetPan(p);
      return 0;
    }
    case kValueName: {
      const char16_t* text = nullptr;
      if (!WriteValue(&text, buffer, size)) return kErrOutOfRange;
      name_ = text ? text : u"";
      return 0;
    }
    case kValueOpacity: {
      int32_t v = 0;
      if (!WriteValue(&v, buffer, size)) return kErrOutOfRange;
      SetOpacity(v);
      return 0;
    }
    case kValueDragLimits: {
      DragLimits limits;
      if (!WriteValue(&limits, buffer, size)) return kErrOutOfRange;
      // Drag limits are stored as given, with no clamping.
      dragLimits_ = limits;
      return 0;
    }
    default:
      return kErrNotFound;
  }
}

int32_t WindowPart::GetProperty(const char16_t* name, PropertyValue* out) {
  if (OffLoopThread()) return kErrWrongState;
  return properties_.Get(name, out);
}

int32_t WindowPart::SetProperty(const char16_t* name, int32_t type, const PropertyValue* value) {
  if (OffLoopThread()) {
    if (!name || !value) return kErrMissingArg;
    // Copies that outlive the call: the text, and a reference on an interface.
    PropertyValue copy = *value;
    std::u16string text = value->text ? value->text : u"";
    // Keeps the interface alive in the queued task until the table takes its own reference.
    RefPtr<MUnknown> held(type == kPropertyInterface ? static_cast<MUnknown*>(value->object)
                                                     : nullptr);
    return HandToLoop([key = std::u16string(name), type, copy, text = std::move(text),
                       held = std::move(held)](WindowPart* part) mutable {
      // Re-aims the text at the task's own copy, because the caller's pointer may be gone by the
      // time the task runs.
      copy.text = text.c_str();
      part->SetProperty(key.c_str(), type, &copy);
    });
  }
  // A null or empty name is caught by PropertyTable::Set.
  if (!value) return kErrMissingArg;
  return properties_.Set(name, type, *value);
}

int32_t WindowPart::RemoveProperty(const char16_t* name) {
  if (OffLoopThread()) return kErrWrongState;
  return properties_.Remove(name);
}

// ---- Notifications and queries ---------------------------------------------------------------

int32_t WindowPart::Notify(uint32_t code, uintptr_t argument) {
  // Off the loop thread, notices are dropped with kErrWrongState.
  if (OffLoopThread()) return kErrWrongState;
  OnNotify(code, argument);
  return 0;
}

void WindowPart::OnNotify(uint32_t code, uintptr_t argument) {
  (void)code;
  (void)argument;
}

int32_t WindowPart::ChildNotify(uint32_t code, MWindowElement* child, uintptr_t argument) {
  (void)code;
  (void)child;
  (void)argument;
  return 0;
}

int32_t WindowPart::Query(uint32_t code, uintptr_t a, uintptr_t b, uintptr_t c) {
  if (OffLoopThread()) return kErrWrongState;
  return OnQuery(code, a, b, c);
}

int32_t WindowPart::OnQuery(uint32_t code, uintptr_t a, uintptr_t b, uintptr_t c) {
  (void)code;
  (void)a;
  (void)b;
  (void)c;
  return 0;
}

// ---- Holding, dock points, tasks, timers ---------------------------------------------------

int32_t WindowPart::HoldUpdates(int32_t hold) {
  if (OffLoopThread()) {
    return HandToLoop([hold](WindowPart* part) { part->HoldUpdates(hold); });
  }
  // Holds nest: two holds need two releases, and a release at zero does nothing. The current count
  // is returned, for example 1 after hold, hold, release.
  if (hold) {
    ++holdCount_;
  } else if (holdCount_ > 0 && --holdCount_ == 0) {
    if (holdDamage_) {
      holdDamage_ = false;
      Repaint();
    }
    // Frame registration is checked again once no hold remains.
    UpdateFrameRegistration();
  }
  return holdCount_;
}

int32_t WindowPart::AddDockPoint(MDockPoint* point, int32_t master) {
  if (OffLoopThread()) return kErrWrongState;
  if (!point) return kErrMissingArg;
  // The same point may be added more than once; each addition holds its own reference.
  docks_.emplace_back(RefPtr<MDockPoint>(point), master != 0);
  return 0;
}

int32_t WindowPart::ClearDockPoints() {
  docks_.clear();
  return 0;
}

// The context is passed through as is, and nothing ties the task to the part's lifetime.
int32_t WindowPart::PostTask(void (*callback)(void*), void* context) {
  if (!callback) return kErrMissingArg;
  GuiLoop* loop = Loop();
  if (!loop || !loop->Post([callback, context] { callback(context); })) return kErrFailed;
  return 0;
}

// Returns 0 without a loop. The id sits in a shared cell because the callback must exist before
// the loop hands back the id. The callback removes its id from timers_ before running the body.
uint64_t WindowPart::StartTimer(uint32_t delayMs, std::function<void()> callback) {
  GuiLoop* loop = Loop();
  if (!loop) return 0;
  auto id = std::make_shared<uint64_t>(0);
  *id = loop->StartTimer(loop->NowMs() + delayMs, [this, id, cb = std::move(callback)] {
    std::erase(timers_, *id);
    cb();
  });
  timers_.push_back(*id);
  return *id;
}

// Stopping an id that is not listed only erases nothing.
void WindowPart::StopTimer(uint64_t id) {
  if (Loop()) Loop()->StopTimer(id);
  std::erase(timers_, id);
}

// Cancels every pending timer of this part, since their callbacks capture this.
void WindowPart::ClearTimers() {
  if (GuiLoop* loop = Loop()) {
    for (uint64_t id : timers_)
      loop->StopTimer(id);
  }
  timers_.clear();
}

}  // namespace vk2::brint
