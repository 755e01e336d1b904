// The drag, pan and size loops: from a press (or command 0x2C0 / 0x340) until the button is
// released, the part follows the pointer.
#include <algorithm>
#include <cstdint>

#include "oru/gui/host/docking.h"
#include "oru/gui/host/host_window_object.h"
#include "oru/gui/window/window_part.h"

namespace vk2::brint {

namespace {

// Which sides of the part a size action moves. A moving left or top edge shrinks the part as the
// pointer goes right or down. A moving right or bottom edge grows it.
struct Edges {
  bool left = false;
  bool top = false;
  bool right = false;
  bool bottom = false;
};

// Maps each of the eight sizing hit actions to its moving edges. Any other action gets no edges,
// so a size update leaves the width and height at their start values.
Edges EdgesOf(int32_t action) {
  switch (action) {
    case kHitSizeLeft:
      return {true, false, false, false};
    case kHitSizeTopLeft:
      return {true, true, false, false};
    case kHitSizeTop:
      return {false, true, false, false};
    case kHitSizeTopRight:
      return {false, true, true, false};
    case kHitSizeRight:
      return {false, false, true, false};
    case kHitSizeBottomRight:
      return {false, false, true, true};
    case kHitSizeBottom:
      return {false, false, false, true};
    case kHitSizeBottomLeft:
      return {true, false, false, true};
    default:
      return {};
  }
}

// Whole pixels of a fraction of a length; a value past the int32 range (a document may give
// any fraction) is held at its edge.
int32_t PixelsOf(double fraction, int32_t length) {
  const double v = fraction * length;
  // v == v is false only for NaN, which gives 0 pixels instead of an undefined conversion.
  if (!(v == v)) return 0;
  // The clamp must come before the cast, because converting a double outside the int32 range to an
  // integer is undefined behaviour.
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// A limit is an offset plus a fraction of the parent's size on each axis. For example, offset.x 10
// with fraction 0.5 of a 200-wide parent gives x = 110. The sum is formed in 64 bits so that two
// large int32 parts cannot overflow, and is then held to the int32 range.
PointI Resolve(const DragLimit& limit, SizeI parent) {
  const int64_t x = int64_t{limit.offset.x} + PixelsOf(limit.fraction[0], parent.width);
  const int64_t y = int64_t{limit.offset.y} + PixelsOf(limit.fraction[1], parent.height);
  auto fit = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  return PointI{fit(x), fit(y)};
}

// Holds a dragged location within the part's drag limits, on the axes the drag moves.
PointI KeepWithinDragLimits(const WindowPart& part, PointI location, bool moveX, bool moveY) {
  const DragLimits& limits = part.GetDragLimits();
  // With no parent the fractions resolve against a zero size, so only the offsets count.
  const SizeI parent = part.Parent() ? part.Parent()->Size() : SizeI{};
  if (limits.minimum.given) {
    const PointI least = Resolve(limits.minimum, parent);
    if (moveX) location.x = std::max(location.x, least.x);
    if (moveY) location.y = std::max(location.y, least.y);
  }
  // The maximum is applied after the minimum, so when the two limits cross, the maximum wins.
  if (limits.maximum.given) {
    const PointI most = Resolve(limits.maximum, parent);
    if (moveX) location.x = std::min(location.x, most.x);
    if (moveY) location.y = std::min(location.y, most.y);
  }
  return location;
}

}  // namespace

// Only a part hosted by this window starts a loop. Each later update measures from the pointer,
// location, size and pan recorded here, not from the previous update.
void HostWindowObject::StartMoveLoop(WindowPart* part, const DragStartRecord& start, bool size) {
  if (!part || part->Host() != this) return;
  int32_t action = start.code & kHitActionMask;
  // Codes below kHitSizeLeft are not sizing actions, so a size loop started with one of them sizes
  // from the bottom-right corner.
  if (size && action < kHitSizeLeft) action = kHitSizeBottomRight;
  if (!size && action == 0) action = kHitDrag;
  const PointI origin = part->OriginInHost();
  move_.active = true;
  move_.part = part;
  move_.code = action;
  // A button number of 0 or less is taken as button 1.
  move_.button = start.button > 0 ? start.button : 1;
  // start.x and start.y are relative to the part; adding its origin in the host gives host
  // coordinates before the conversion to the screen.
  move_.startPointer = ToScreen(origin.x + start.x, origin.y + start.y);
  move_.startLocation = part->Location();
  move_.startSize = part->Size();
  move_.startPan = part->Pan();
  capture_ = nullptr;
}

void HostWindowObject::UpdateMoveLoop(PointI screenPoint) {
  if (!move_.active || !move_.part) return;
  WindowPart* part = move_.part;
  // Keeps the part's outer element referenced while the notifications and setters below run.
  RefPtr<MWindowElement> keep(part->Outer());
  int32_t dx = screenPoint.x - move_.startPointer.x;
  int32_t dy = screenPoint.y - move_.startPointer.y;
  const int32_t action = move_.code;
  // Axis-bound drags and pans drop the pointer's travel on the other axis.
  if (action == kHitDragX || action == kHitPanX) dy = 0;
  if (action == kHitDragY || action == kHitPanY) dx = 0;
  // Codes up to kHitDrag are handled as moves, codes up to kHitPan as pans, and everything after
  // them as sizes.
  if (action <= kHitDrag) {
    PointI location{move_.startLocation.x + dx, move_.startLocation.y + dy};
    // Only the root part snaps. Snapping happens before the drag limits, so the limits have the
    // last word.
    if (part == rootCore_) Docking::Snap(this, &location);
    location = KeepWithinDragLimits(*part, location, action != kHitDragY, action != kHitDragX);
    part->SetLocation(location);
    return;
  }
  if (action <= kHitPan) {
    // Panning runs against the pointer: moving it 10 pixels right lowers pan x by 10.
    part->SetPan(PointI{move_.startPan.x - dx, move_.startPan.y - dy});
    return;
  }
  const Edges edges = EdgesOf(action);
  // The right and bottom edges at the start; they stay fixed while the left or top edge moves.
  const int32_t startRight = move_.startLocation.x + move_.startSize.width;
  const int32_t startBottom = move_.startLocation.y + move_.startSize.height;
  // For example, dragging the left edge 30 pixels right from width 100 gives width 70, and the
  // part's left then becomes startRight − 70.
  SizeI wanted{move_.startSize.width + (edges.right ? dx : 0) - (edges.left ? dx : 0),
               move_.startSize.height + (edges.bottom ? dy : 0) - (edges.top ? dy : 0)};
  wanted.width = std::max(0, wanted.width);
  wanted.height = std::max(0, wanted.height);
  // The size passes the window's limits before the opposite edge is pinned.
  keep->Notify(kNotifySizeRequest, reinterpret_cast<uintptr_t>(&wanted));
  PointI location = move_.startLocation;
  // Using the width after the size request keeps the right edge still even when the request
  // changed the width.
  if (edges.left) location.x = startRight - wanted.width;
  if (edges.top) location.y = startBottom - wanted.height;
  part->SetLocation(location);
  part->SetSize(wanted);
}

// Replaces the loop record with a fresh MoveLoop, dropping the part pointer and every start value.
void HostWindowObject::EndMoveLoop() {
  move_ = MoveLoop{};
}

}  // namespace vk2::brint
