/*
 * Runs a scroll bar as a window part. A press, drag or wheel turns into `ScrollTo`, which moves
 * either the window named by the destination property or the bar's own `own_` range, then repaints
 * and notifies the wrapper. `Info` reads the current range on every call, and `Geometry` turns
 * that range into pixels for painting and hit tests. Painting and arrow creation go through
 * `Face()`, so a wrapper that exposes MScrollBar can replace them. `moved_` collects the moves of
 * one gesture, and `EndGesture` sends a single final notice for them. The arrow buttons are child
 * parts that step their parent bar through a repeating timer.
 */
#include "oru/gui/controls/scroll_bar_part.h"

#include <algorithm>
#include <new>

#include "component/object/query.h"
#include "foundation/util/result.h"
#include "oru/gui/controls/flat_paint.h"

namespace vk2::brint {

namespace {

// The flat look when the wrapper gives no style.
constexpr uint32_t kTrackColor = 0xFF555555;
constexpr uint32_t kThumbColor = 0xFFA0A0A0;
constexpr uint32_t kLightColor = 0xFFFFFFFF;
constexpr uint32_t kDarkColor = 0xFF000000;
constexpr uint32_t kPressedColor = 0xFF888888;
constexpr int32_t kDefaultMinThumb = 8;
constexpr uint32_t kScrollVertical = 1;
constexpr uint32_t kScrollHorizontal = 2;

// Falls back when the property is missing or is not an integer.
int32_t IntProperty(const PropertyTable& table, const char16_t* name, int32_t fallback) {
  PropertyValue value;
  if (table.Get(name, &value) != 0 || value.type != kPropertyInteger) return fallback;
  return value.integer;
}

void ForEachPart(WindowPart* part, const std::function<void(WindowPart*)>& visit) {
  visit(part);
  // Walks a copy of the children list, so a visit that changes the tree does not disturb this
  // loop.
  for (WindowPart* child : std::vector<WindowPart*>(part->Children()))
    ForEachPart(child, visit);
}

}  // namespace

int32_t ScrollBarPart::Create(MUnknown* outer, const Guid& iid, void** out) {
  if (!out) return kErrMissingArg;
  *out = nullptr;
  auto* part = new (std::nothrow) ScrollBarPart(outer);
  if (!part) return kErrOutOfMemory;
  return part->HandOut(iid, out);
}

RefPtr<MScrollBar> ScrollBarPart::Face() {
  // A wrapper that answers MScrollBar provides the paint and arrow hooks. Otherwise the bar uses
  // its own.
  if (RefPtr<MScrollBar> face = vk2::Query<MScrollBar>(Outer(), kIID_MScrollBar)) return face;
  return RefPtr<MScrollBar>(this);
}

bool ScrollBarPart::Vertical() const {
  const int32_t type = IntProperty(Properties(), kPropScrollType, 0);
  if (type == static_cast<int32_t>(kScrollVertical)) return true;
  if (type == static_cast<int32_t>(kScrollHorizontal)) return false;
  const SizeI size = Size();
  // For example, a bar 16 wide and 200 high counts as vertical.
  return size.height >= size.width;  // no type given: the longer side runs along
}

MWindowElement* ScrollBarPart::Destination() const {
  PropertyValue value;
  if (Properties().Get(kPropScrollDest, &value) != 0) return nullptr;
  if (value.type != kPropertyObject && value.type != kPropertyInterface) return nullptr;
  // Both object and interface values are read as the same pointer field.
  return static_cast<MWindowElement*>(value.object);
}

ScrollInfo ScrollBarPart::Info() {
  MWindowElement* dest = Destination();
  // Without a destination the bar shows and moves only its own range, as set by `SetRange`.
  if (!dest) return own_;
  ScrollInfo info;
  // Axis 0 is vertical and axis 1 is horizontal. `ScrollTo` uses the same convention.
  const uintptr_t axis = Vertical() ? 0 : 1;
  if (dest->Query(kQueryScrollInfo, reinterpret_cast<uintptr_t>(&info), axis, 0)) return info;
  // A plain window scrolls its pan over its virtual size.
  SizeI size;
  SizeI extent;
  PointI pan;
  dest->GetValue(kValueSize, &size, sizeof size);
  dest->GetValue(kValueVirtualSize, &extent, sizeof extent);
  dest->GetValue(kValuePan, &pan, sizeof pan);
  info.total = Vertical() ? extent.height : extent.width;
  info.page = Vertical() ? size.height : size.width;
  info.position = Vertical() ? pan.y : pan.x;
  info.step = kPixelScrollStep;
  return info;
}

int32_t ScrollBarPart::ArrowLength() const {
  const SizeI size = Size();
  const int32_t cross = Vertical() ? size.width : size.height;
  const int32_t along = Vertical() ? size.height : size.width;
  // An arrow is as long as the bar is thick, but never more than half the bar. On a vertical bar
  // of 16x200 that is 16; on one of 16x20 it is 10.
  return std::clamp(cross, 0, along / 2);
}

RectI ScrollBarPart::TrackRect() const {
  const SizeI size = Size();
  // The track covers the whole bar until `MakeArrows` has run.
  const int32_t arrow = arrowsMade_ ? ArrowLength() : 0;
  if (Vertical()) return RectI{0, arrow, size.width, size.height - arrow};
  return RectI{arrow, 0, size.width - arrow, size.height};
}

ScrollGeometry ScrollBarPart::Geometry(const ScrollInfo& info) const {
  const RectI track = TrackRect();
  ScrollGeometry g;
  g.trackStart = Vertical() ? track.top : track.left;
  g.trackLength = std::max(0, Vertical() ? track.Height() : track.Width());
  g.total = info.total;
  g.page = info.page;
  // A property of 0 or below still gives a thumb at least 1 pixel long.
  g.minThumb = std::max(1, IntProperty(Properties(), kPropMinBarSize, kDefaultMinThumb));
  return g;
}

RectI ScrollBarPart::ThumbRect() {
  const ScrollInfo info = Info();
  const ScrollGeometry g = Geometry(info);
  const int32_t start = g.ThumbStart(info.position);
  const int32_t length = g.ThumbLength();
  const SizeI size = Size();
  if (Vertical()) return RectI{0, start, size.width, start + length};
  return RectI{start, 0, start + length, size.height};
}

void ScrollBarPart::ScrollTo(int32_t position, bool byUser) {
  const ScrollInfo info = Info();
  // Positions are kept within 0..total-page, so with total 100 and page 30 a request for 90
  // becomes 70. A page larger than the total pins the position to 0.
  position = std::clamp(position, 0, std::max(0, info.total - info.page));
  // An unchanged position sends no repaint, no notice and no `moved_`.
  if (position == info.position) return;
  if (MWindowElement* dest = Destination()) {
    const uintptr_t axis = Vertical() ? 0 : 1;
    // A destination that does not handle scroll-to is moved by rewriting its pan on this bar's
    // axis only.
    if (!dest->Query(kQueryScrollTo, static_cast<uintptr_t>(position), axis, 0)) {
      PointI pan;
      dest->GetValue(kValuePan, &pan, sizeof pan);
      (Vertical() ? pan.y : pan.x) = position;
      dest->SetValue(kValuePan, &pan, sizeof pan);
    }
  } else {
    own_.position = position;
  }
  // Marks the gesture so that `EndGesture` reports a final position.
  moved_ = true;
  Repaint();
  if (byUser) {
    RefPtr<MWindowElement>(Outer())->Notify(kNotifyPosChange, static_cast<uintptr_t>(position));
  }
}

void ScrollBarPart::StepBy(int32_t direction) {
  const ScrollInfo info = Info();
  // A step of 0 or less still moves by one unit.
  ScrollTo(info.position + direction * std::max(1, info.step), true);
}

void ScrollBarPart::EndGesture() {
  // Only a gesture that actually moved sends kNotifyPosFinalized, and only once, because the flag
  // is cleared first.
  if (!moved_) return;
  moved_ = false;
  RefPtr<MWindowElement>(Outer())->Notify(kNotifyPosFinalized,
                                          static_cast<uintptr_t>(Info().position));
}

int32_t ScrollBarPart::SetRange(int32_t total, int32_t page) {
  // Changes only `own_`. A bar with a destination keeps reading its range from that window.
  if (total < 0 || page < 0) return kErrOutOfRange;
  own_.total = total;
  own_.page = page;
  own_.position = std::clamp(own_.position, 0, std::max(0, total - page));
  Repaint();
  return 0;
}

int32_t ScrollBarPart::SetScrollPos(int32_t position, int32_t notify, uint32_t) {
  ScrollTo(position, notify != 0);
  if (notify) EndGesture();
  // Cleared even without notify, so a move made by code is not reported later by the end of a
  // user's gesture.
  moved_ = false;
  return 0;
}

int32_t ScrollBarPart::GetScrollPos() {
  return Info().position;
}

int32_t ScrollBarPart::TrackPaint(MCanvas* canvas, uint32_t, const RectI* rect, uint32_t,
                                  uint32_t) {
  if (!canvas || !rect) return kErrMissingArg;
  FillFlat(canvas, *rect, ColorProperty(Properties(), kPropScrollBg, kTrackColor));
  return 1;
}

int32_t ScrollBarPart::ThumbPaint(MCanvas* canvas, uint32_t, uint32_t, const RectI* rect,
                                  const double* weights) {
  if (!canvas || !rect) return kErrMissingArg;
  // The third weight stands for the pressed state; `OnPaint` sets it to 1 while the thumb is
  // dragged.
  const bool pressed = weights && weights[2] > 0.5;
  FillFlat(canvas, *rect,
           pressed ? ColorProperty(Properties(), kPropScrollIn, kPressedColor)
                   : ColorProperty(Properties(), kPropScrollFg, kThumbColor));
  FrameFlat(canvas, *rect, ColorProperty(Properties(), kPropScrollHl, kLightColor),
            ColorProperty(Properties(), kPropScrollLl, kDarkColor));
  return 1;
}

MWindowElement* ScrollBarPart::ArrowButton(int32_t which) {
  (void)which;  // both arrows look alike in the flat look; the bar tells each its direction
  void* out = nullptr;
  if (ScrollArrowPart::Create(nullptr, kIID_MWindowElement, &out) != 0) return nullptr;
  // The caller receives the reference that Create handed out; `MakeArrows` adopts it.
  return static_cast<MWindowElement*>(out);
}

int32_t ScrollBarPart::ApplyStyle(MUnknown*, MUnknown*) {
  return 0;
}

void ScrollBarPart::MakeArrows() {
  if (arrowsMade_) return;
  // Set before the arrows are built, so a second created notice does not make a second pair.
  arrowsMade_ = true;
  RefPtr<MScrollBar> face = Face();
  for (int32_t which = 0; which < 2; ++which) {
    RefPtr<MWindowElement> arrow = RefPtr<MWindowElement>::Adopt(face->ArrowButton(which));
    if (!arrow) continue;
    PropertyValue direction;
    direction.type = kPropertyInteger;
    // Arrow 0 steps back and arrow 1 steps on. The property is how each arrow learns its
    // direction.
    direction.integer = which == 0 ? -1 : 1;
    arrow->SetProperty(kPropScrollArrow, kPropertyInteger, &direction);
    // Only an arrow that was attached is remembered; the tree owns it, so `arrows_` holds plain
    // pointers.
    if (AttachChild(arrow.Get(), kPlaceModeTop) == 0) arrows_[which] = arrow.Get();
  }
  PlaceArrows();
}

void ScrollBarPart::PlaceArrows() {
  const int32_t length = ArrowLength();
  const bool vertical = Vertical();
  for (int32_t which = 0; which < 2; ++which) {
    WindowPart* core = arrows_[which] ? WindowPart::FromElement(arrows_[which]) : nullptr;
    if (!core) continue;
    // Anchored at its end of the bar, `length` long: it follows every resize of the bar.
    const double align[4] = {vertical ? 0.0 : double(which), vertical ? double(which) : 0.0,
                             vertical ? 1.0 : double(which), vertical ? double(which) : 1.0};
    int32_t offset[4] = {0, 0, 0, 0};
    if (vertical) {
      // For the lower arrow of a vertical bar, the second and fourth alignment entries are both
      // 1.0, with offsets -length and 0. The arrow's edges sit `length` above the bar's end and at
      // the end itself. The upper arrow sits between 0 and +length from the start.
      offset[1] = which == 0 ? 0 : -length;
      offset[3] = which == 0 ? length : 0;
    } else {
      offset[0] = which == 0 ? 0 : -length;
      offset[2] = which == 0 ? length : 0;
    }
    core->SetAlignment(align);
    core->SetOffset(offset);
  }
}

bool ScrollBarPart::OnPaint(MCanvas* canvas, const PaintRecord& record) {
  (void)record;
  RefPtr<MScrollBar> face = Face();
  const RectI track = TrackRect();
  face->TrackPaint(canvas, 0, &track, 0, 0);
  const RectI thumb = ThumbRect();
  double weights[4] = {1, 0, 0, 0};
  // A disabled look takes precedence over dragging: weight moves from the first entry to the
  // fourth.
  if (!IsEnabled()) {
    weights[0] = 0;
    weights[3] = 1;
  } else if (dragging_) {
    weights[0] = 0;
    weights[2] = 1;
  }
  face->ThumbPaint(canvas, 0, 0, &thumb, weights);
  return true;
}

void ScrollBarPart::OnNotify(uint32_t code, uintptr_t argument) {
  (void)argument;
  if (code == kNotifyCreated) MakeArrows();
  if (code == kNotifyScrollChanged) Repaint();
  // Arrow lengths follow the bar's thickness, so they are placed again on each size request and
  // attach.
  if (code == kNotifySizeRequest || code == kNotifyAttached) PlaceArrows();
}

int32_t ScrollBarPart::OnQuery(uint32_t code, uintptr_t a, uintptr_t b, uintptr_t c) {
  (void)c;
  const auto* point = reinterpret_cast<const PointI*>(a);
  switch (code) {
    case kQueryLeftDown: {
      if (!point) return 0;
      const ScrollInfo info = Info();
      const ScrollGeometry g = Geometry(info);
      switch (g.HitAt(Along(*point), info.position)) {
        case ScrollHit::kBefore:
          // A press before or after the thumb pages by at least one unit and counts as a whole
          // gesture, so the gesture is ended at once.
          ScrollTo(info.position - std::max(1, info.page), true);
          EndGesture();
          break;
        case ScrollHit::kAfter:
          ScrollTo(info.position + std::max(1, info.page), true);
          EndGesture();
          break;
        case ScrollHit::kThumb:
          dragging_ = true;
          // Remembers where on the thumb the press landed, so that dragging keeps that point under
          // the pointer.
          grab_ = Along(*point) - g.ThumbStart(info.position);
          Repaint();
          break;
        case ScrollHit::kNone:
          break;
      }
      return 1;
    }
    case kQueryPointerMove:
      // A move without a point is still claimed while dragging.
      if (!dragging_ || !point) return dragging_ ? 1 : 0;
      // The thumb's leading edge goes where the pointer is minus the grab offset, and that pixel
      // is turned back into a position.
      ScrollTo(Geometry(Info()).PositionForThumbAt(Along(*point) - grab_), true);
      return 1;
    case kQueryLeftUp:
    case kQueryCaptureLost:
      if (dragging_) {
        dragging_ = false;
        Repaint();
        // Both a release and a lost capture end the drag and report the final position.
        EndGesture();
      }
      return 1;
    case kQueryWheel: {
      const auto steps = static_cast<int32_t>(static_cast<intptr_t>(b));
      const ScrollInfo info = Info();
      // Away from the user scrolls back towards the start.
      ScrollTo(info.position - steps * kWheelScrollSteps * std::max(1, info.step), true);
      EndGesture();
      return 1;
    }
    default:
      return 0;
  }
}

void TellScrollBars(WindowPart& target) {
  WindowPart* top = &target;
  while (top->Parent())
    top = top->Parent();
  // The destination property may name either the window's own element or its outer object, so both
  // are compared.
  MWindowElement* names[2] = {target.Self(), target.Outer()};
  // Starts from the root so that bars anywhere in the tree are found, not just descendants of
  // `target`.
  ForEachPart(top, [&](WindowPart* part) {
    PropertyValue value;
    if (part->Properties().Get(kPropScrollDest, &value) != 0) return;
    if (value.object != names[0] && value.object != names[1]) return;
    RefPtr<MWindowElement>(part->Outer())->Notify(kNotifyScrollChanged, 0);
  });
  // The window holding the scrolled one may show or hide its bars by what now fits.
  if (WindowPart* parent = target.Parent()) {
    RefPtr<MWindowElement>(parent->Outer())->ChildNotify(kNotifyScrollChanged, target.Outer(), 0);
  }
}

// ---- Arrow buttons ----

int32_t ScrollArrowPart::Create(MUnknown* outer, const Guid& iid, void** out) {
  if (!out) return kErrMissingArg;
  *out = nullptr;
  auto* part = new (std::nothrow) ScrollArrowPart(outer);
  if (!part) return kErrOutOfMemory;
  return part->HandOut(iid, out);
}

ScrollBarPart* ScrollArrowPart::Bar() const {
  // Null when the arrow is not a child of a scroll bar; then the arrow paints but does not step.
  return dynamic_cast<ScrollBarPart*>(Parent());
}

int32_t ScrollArrowPart::Direction() const {
  // A missing property counts as +1, and any negative value counts as -1.
  return IntProperty(Properties(), kPropScrollArrow, 1) < 0 ? -1 : 1;
}

bool ScrollArrowPart::OnPaint(MCanvas* canvas, const PaintRecord& record) {
  (void)record;
  const ScrollBarPart* bar = Bar();
  // Takes colours from the bar when there is one, so the arrows match its track and thumb.
  const PropertyTable* colors = bar ? &bar->Properties() : &Properties();
  const SizeI size = Size();
  const RectI all{0, 0, size.width, size.height};
  FillFlat(canvas, all,
           held_ ? ColorProperty(*colors, kPropScrollIn, kPressedColor)
                 : ColorProperty(*colors, kPropScrollFg, kThumbColor));
  FrameFlat(canvas, all, ColorProperty(*colors, kPropScrollHl, kLightColor),
            ColorProperty(*colors, kPropScrollLl, kDarkColor));
  return true;
}

void ScrollArrowPart::Repeat() {
  // Schedules the next step. Each firing clears `timer_`, steps, and schedules again until the
  // button is released.
  timer_ = StartTimer(kArrowRepeatMs, [this] {
    timer_ = 0;
    if (!held_) return;
    if (ScrollBarPart* bar = Bar()) bar->StepBy(Direction());
    Repeat();
  });
}

int32_t ScrollArrowPart::OnQuery(uint32_t code, uintptr_t a, uintptr_t b, uintptr_t c) {
  (void)a;
  (void)b;
  (void)c;
  switch (code) {
    case kQueryLeftDown:
      held_ = true;
      Repaint();
      // One step happens at once on the press. Repeats begin only after kArrowRepeatDelayMs and
      // then follow every kArrowRepeatMs.
      if (ScrollBarPart* bar = Bar()) bar->StepBy(Direction());
      timer_ = StartTimer(kArrowRepeatDelayMs, [this] {
        timer_ = 0;
        if (!held_) return;
        if (ScrollBarPart* bar = Bar()) bar->StepBy(Direction());
        Repeat();
      });
      return 1;
    case kQueryLeftUp:
    case kQueryCaptureLost:
      // A release without a press is claimed but ignored.
      if (!held_) return 1;
      held_ = false;
      // Stops a pending repeat. A callback that fires anyway finds `held_` false and does nothing.
      if (timer_) StopTimer(timer_);
      timer_ = 0;
      Repaint();
      // Sends one final position for the whole hold, however many steps it took.
      if (ScrollBarPart* bar = Bar()) bar->EndGesture();
      return 1;
    default:
      return 0;
  }
}

}  // namespace vk2::brint
