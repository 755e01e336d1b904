/*
 * Drives a PositionModel from pointer, wheel and key queries and from the MFillBar calls, reading
 * the range and orientation from the window's properties before most uses. Track geometry and the
 * value's painting come through Face, so an aggregating wrapper can supply its own TrackRect and
 * ValuePaint. User moves go through OfferPositionChange. The end of a drag, a wheel step or a key
 * move goes through TellPositionFinal.
 */
#include "oru/gui/controls/fill_bar_part.h"
#include "component/object/query.h"
#include "oru/gui/controls/position_changes.h"

#include <algorithm>
#include <new>

#include "foundation/text/tstring.h"
#include "foundation/util/result.h"

namespace vk2::brint {

namespace {

// The maximum used when kPropPosMax is missing or not an integer.
constexpr int32_t kDefaultMaximum = 100;

bool IsVerticalName(const char16_t* text) {
  for (const char16_t* name : {u"vertical", u"top_to_bottom", u"bottom_to_top"}) {
    // Any of these three names makes the bar vertical; any other name leaves it horizontal.
    if (WideCompare(text, name, false) == 0) return true;
  }
  return false;
}

}  // namespace

int32_t FillBarPart::Create(MUnknown* outer, const Guid& iid, void** out) {
  if (!out) return kErrMissingArg;
  *out = nullptr;
  auto* part = new (std::nothrow) FillBarPart(outer);
  if (!part) return kErrOutOfMemory;
  return part->HandOut(iid, out);
}

void FillBarPart::ReadProperties() {
  // A script on another thread (a timer's) moves the bar while the loop may change or drop the
  // properties: it keeps the range the loop read last.
  if (OffLoopThread()) return;
  PropertyValue low;
  PropertyValue high;
  const bool hasLow = Properties().Get(kPropPosMin, &low) == 0 && low.type == kPropertyInteger;
  const bool hasHigh = Properties().Get(kPropPosMax, &high) == 0 && high.type == kPropertyInteger;
  // A missing or non-integer bound falls back to 0 or kDefaultMaximum.
  model_.SetRange(hasLow ? low.integer : 0, hasHigh ? high.integer : kDefaultMaximum);
  PropertyValue orientation;
  // Once SetVertical has been called, the property no longer changes the orientation.
  if (!verticalSet_ && Properties().Get(kPropOrientation, &orientation) == 0 &&
      orientation.type == kPropertyString && orientation.text) {
    vertical_ = IsVerticalName(orientation.text);
  }
}

RefPtr<MFillBar> FillBarPart::Face() {
  if (RefPtr<MFillBar> face = vk2::Query<MFillBar>(Outer(), kIID_MFillBar)) return face;
  return RefPtr<MFillBar>(this);
}

int32_t FillBarPart::GetIntPos() {
  ReadProperties();
  return model_.IntPos();
}

double FillBarPart::GetRealPos() {
  ReadProperties();
  return model_.RealPos();
}

int32_t FillBarPart::SetIntPos(int32_t position) {
  ReadProperties();
  if (model_.SetIntPos(position)) Repaint();
  return 0;
}

int32_t FillBarPart::SetRealPos(double position) {
  // The negated test also refuses NaN, since every comparison with NaN is false.
  if (!(position >= 0.0 && position <= 1.0)) return kErrOutOfRange;
  ReadProperties();
  if (model_.SetRealPos(position)) Repaint();
  return 0;
}

int32_t FillBarPart::ValuePaint(MCanvas* canvas, const PaintRecord* record) {
  (void)canvas;
  (void)record;
  // Returns 0, so OnPaint reports nothing painted unless a wrapper's ValuePaint answers otherwise.
  return 0;
}

int32_t FillBarPart::TrackRect(RectI* out) {
  if (!out) return kErrMissingArg;
  const SizeI size = VirtualSize();
  *out = RectI{0, 0, size.width, size.height};
  return 0;
}

int32_t FillBarPart::HandleCentre(PointI* out, uint32_t, double position, uint32_t, uint32_t,
                                  uint32_t) {
  if (!out) return kErrMissingArg;
  RectI track;
  Face()->TrackRect(&track);
  // Example: a horizontal track from 0 to 200 at 0.25 gives x = 50 at the track's vertical middle.
  position = std::clamp(position, 0.0, 1.0);
  if (vertical_) {
    *out = PointI{(track.left + track.right) / 2,
                  track.top + static_cast<int32_t>(track.Height() * position)};
  } else {
    *out = PointI{track.left + static_cast<int32_t>(track.Width() * position),
                  (track.top + track.bottom) / 2};
  }
  return 0;
}

int32_t FillBarPart::SetVertical(int32_t vertical) {
  vertical_ = vertical != 0;
  verticalSet_ = true;
  Repaint();
  return 0;
}

double FillBarPart::RealPosAtPoint(const PointI* point) {
  if (!point) return 0.0;
  ReadProperties();
  RectI track;
  Face()->TrackRect(&track);
  if (vertical_) {
    // An empty track maps every point to 0.
    if (track.Height() <= 0) return 0.0;
    // Example: top 10, height 100 and y 60 give 0.5; points past either end clamp to 0 or 1.
    return std::clamp((point->y - track.top) / double(track.Height()), 0.0, 1.0);
  }
  if (track.Width() <= 0) return 0.0;
  return std::clamp((point->x - track.left) / double(track.Width()), 0.0, 1.0);
}

int32_t FillBarPart::IntPosAtPoint(const PointI* point) {
  return model_.IntFromReal(RealPosAtPoint(point));
}

bool FillBarPart::MoveByUser(int32_t position) {
  ReadProperties();
  return OfferPositionChange(*this, model_, position);
}

void FillBarPart::Finalize() {
  TellPositionFinal(*this, model_);
}

bool FillBarPart::OnPaint(MCanvas* canvas, const PaintRecord& record) {
  // The value's look is the wrapper's.
  return Face()->ValuePaint(canvas, &record) != 0;
}

int32_t FillBarPart::OnQuery(uint32_t code, uintptr_t a, uintptr_t b, uintptr_t c) {
  (void)c;
  const auto* point = reinterpret_cast<const PointI*>(a);
  switch (code) {
    case kQueryLeftDown:
      dragging_ = true;
      // A press moves the position to the pointer at once.
      if (point) MoveByUser(IntPosAtPoint(point));
      return 1;
    case kQueryPointerMove:
      if (dragging_ && point) MoveByUser(IntPosAtPoint(point));
      // Moves without an earlier press are not claimed.
      return dragging_ ? 1 : 0;
    case kQueryLeftUp:
    case kQueryCaptureLost:
      // Only a drag tells a final position, so a release without a press tells nothing.
      if (dragging_) Finalize();
      dragging_ = false;
      return 1;
    case kQueryPositionAtPoint:
      // `b` points to the int32_t that receives the position.
      if (!point || !b) return 0;
      *reinterpret_cast<int32_t*>(b) = IntPosAtPoint(point);
      return 1;
    case kQueryWheel: {
      ReadProperties();
      // `b` carries a signed step count in a pointer-sized argument.
      const int32_t steps = static_cast<int32_t>(static_cast<intptr_t>(b));
      // A wheel step has no release to wait for, so it is final at once; a refused or unchanged
      // move is not finalized.
      if (MoveByUser(model_.Stepped(steps))) Finalize();
      return 1;
    }
    case kQueryKeyDown: {
      const auto* key = reinterpret_cast<const KeyEvent*>(a);
      if (!key) return 0;
      ReadProperties();
      int32_t target = 0;
      // Keys that PositionForKey doesn't map are left unclaimed.
      if (!PositionForKey(model_, key->key, &target)) return 0;
      if (MoveByUser(target)) Finalize();
      return 1;
    }
    default:
      return 0;
  }
}

}  // namespace vk2::brint
