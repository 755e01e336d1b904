/*
 * Implements the spin button's interface over a PositionModel. Every getter and setter, painting
 * and most input queries first call ReadProperties, so the range, wrap, knob mode, angles and drag
 * sensitivity follow the window's properties and the user's input settings at that moment.
 * Painting hands the model's fraction to ValuePaint through Face(), so an outer object exposing
 * MSpinButton can draw the knob and place its centre. A drag starts on left-down, offers a
 * position on each move and tells the final one on left-up or capture loss; wheel and keys offer
 * one target and tell it final only when the offer returns true.
 */
#include "oru/gui/controls/spin_button_part.h"

#include <algorithm>
#include <new>

#include "component/object/query.h"
#include "foundation/util/result.h"
#include "oru/gui/controls/position_changes.h"
#include "oru/gui/loop/input_settings_object.h"

namespace vk2::brint {

namespace {

// Upper end of the range when the window has no integer maximum property; the lower end defaults
// to 0.
constexpr int32_t kDefaultMaximum = 100;

// A missing property, or one that is not an integer, returns false and leaves *out as it was, so
// callers preset their defaults in it.
bool IntProperty(const PropertyTable& table, const char16_t* name, int32_t* out) {
  PropertyValue value;
  if (table.Get(name, &value) != 0 || value.type != kPropertyInteger) return false;
  *out = value.integer;
  return true;
}

}  // namespace

int32_t SpinButtonPart::Create(MUnknown* outer, const Guid& iid, void** out) {
  if (!out) return kErrMissingArg;
  *out = nullptr;
  auto* part = new (std::nothrow) SpinButtonPart(outer);
  if (!part) return kErrOutOfMemory;
  return part->HandOut(iid, out);
}

void SpinButtonPart::ReadProperties() {
  // Off the loop (a script on a timer's thread) the range the loop read last stands: the
  // properties are the loop's to change and drop.
  if (OffLoopThread()) return;
  const PropertyTable& table = Properties();
  int32_t low = 0;
  int32_t high = kDefaultMaximum;
  IntProperty(table, kPropPosMin, &low);
  IntProperty(table, kPropPosMax, &high);
  model_.SetRange(low, high);
  int32_t flag = 0;
  // Wrap is on only when the property exists as an integer and is nonzero; a missing property
  // turns wrap off.
  model_.SetWrap(IntProperty(table, kPropPosWrap, &flag) && flag != 0);

  int32_t radial = 0;
  IntProperty(table, kPropRadialKnob, &radial);
  InputSettingsObject& settings = InputSettingsObject::Instance();
  int32_t type = 0;
  // Angle control needs both the window's radial-knob property and a nonzero radial-knob control
  // setting from the user; otherwise the knob follows vertical drags like a spinner.
  angleControl_ = radial != 0 && settings.ReadInt(kSettingRadialKnobControl, &type) != 0;
  int32_t degrees = 0;
  // Angles are reset on each read, so a start or stop property that has gone since the last read
  // no longer applies.
  angles_ = KnobAngles{};
  if (IntProperty(table, kPropRadialStart, &degrees)) angles_.startDegrees = degrees;
  if (IntProperty(table, kPropRadialStop, &degrees)) angles_.endDegrees = degrees;
  // The window's own sensitivity, else the user's, else ours.
  int32_t sensitivity = 0;
  // A sensitivity of 0 or less counts as unset: the window's 0 falls to the user's setting, and if
  // that is not positive either, kDefaultKnobSensitivity (4) is used.
  if (!IntProperty(table, kPropKnobSensitivity, &sensitivity) || sensitivity <= 0) {
    sensitivity = settings.ReadInt(kSettingKnobSensitivity, &type);
  }
  sensitivity_ = sensitivity > 0 ? sensitivity : kDefaultKnobSensitivity;
}

RefPtr<MSpinButton> SpinButtonPart::Face() {
  // The outer object's MSpinButton wins when it has one, so its KnobCentre and ValuePaint replace
  // this part's; otherwise the part serves itself.
  if (RefPtr<MSpinButton> face = vk2::Query<MSpinButton>(Outer(), kIID_MSpinButton)) return face;
  return RefPtr<MSpinButton>(this);
}

int32_t SpinButtonPart::KnobCentre(PointI* out) {
  if (!out) return kErrMissingArg;
  // Integer halves of the virtual size: a 31 x 20 window gives a centre of (15, 10).
  const SizeI size = VirtualSize();
  *out = PointI{size.width / 2, size.height / 2};
  return 0;
}

int32_t SpinButtonPart::GetIntPos() {
  ReadProperties();
  return model_.IntPos();
}

double SpinButtonPart::GetRealPos() {
  ReadProperties();
  return model_.RealPos();
}

int32_t SpinButtonPart::SetIntPos(int32_t position) {
  ReadProperties();
  // Repaints only when the model reports that the position changed.
  if (model_.SetIntPos(position)) Repaint();
  return 0;
}

int32_t SpinButtonPart::SetRealPos(double position) {
  // Checked before reading properties; the negated form also rejects NaN, since every comparison
  // with NaN is false.
  if (!(position >= 0.0 && position <= 1.0)) return kErrOutOfRange;
  ReadProperties();
  if (model_.SetRealPos(position)) Repaint();
  return 0;
}

// Draws nothing and returns 0, so without an outer painter OnPaint returns false.
int32_t SpinButtonPart::ValuePaint(MCanvas* canvas, const KnobPaintRecord* record) {
  (void)canvas;
  (void)record;
  return 0;
}

bool SpinButtonPart::OnPaint(MCanvas* canvas, const PaintRecord& record) {
  ReadProperties();
  KnobPaintRecord knob;
  knob.paint = record;
  knob.position = model_.RealPos();
  return Face()->ValuePaint(canvas, &knob) != 0;
}

int32_t SpinButtonPart::PositionForDrag(PointI point) {
  if (angleControl_) {
    PointI centre;
    Face()->KnobCentre(&centre);
    // Under angle control the pointer's offset from the knob centre gives a fraction of the sweep
    // between the configured angles, turned into an integer position.
    return model_.IntFromReal(KnobFractionAt(point.x - centre.x, point.y - centre.y, angles_));
  }
  // A vertical drag is measured from the press point and press position, so the result depends on
  // the total offset, not on how many moves came in between.
  return model_.SteppedFrom(pressPosition_, LinearKnobSteps(point.y - pressPoint_.y, sensitivity_));
}

bool SpinButtonPart::Key(const KeyEvent& key) {
  int32_t target = 0;
  if (!PositionForKey(model_, key.key, &target)) return false;
  // The final position is told only when OfferPositionChange returns true.
  if (OfferPositionChange(*this, model_, target)) TellPositionFinal(*this, model_);
  return true;
}

int32_t SpinButtonPart::OnQuery(uint32_t code, uintptr_t a, uintptr_t b, uintptr_t c) {
  (void)c;
  // For the pointer queries `a` points at a PointI; key-down reads the same argument as a KeyEvent
  // instead.
  const auto* point = reinterpret_cast<const PointI*>(a);
  switch (code) {
    case kQueryLeftDown:
      if (!point) return 0;
      ReadProperties();
      // The press point and position saved here are what PositionForDrag measures a vertical drag
      // from.
      dragging_ = true;
      pressPoint_ = *point;
      pressPosition_ = model_.IntPos();
      // A knob under angle control jumps to the pointer; a spinner waits for movement.
      if (angleControl_) OfferPositionChange(*this, model_, PositionForDrag(*point));
      return 1;
    case kQueryPointerMove:
      // Moves without a preceding left-down return 0, so passing over the knob does not turn it.
      if (!dragging_) return 0;
      if (point) OfferPositionChange(*this, model_, PositionForDrag(*point));
      return 1;
    case kQueryLeftUp:
    case kQueryCaptureLost:
      // Losing capture ends a drag like a release: the last offered position is told as final,
      // once, and a release without a drag tells nothing.
      if (dragging_) TellPositionFinal(*this, model_);
      dragging_ = false;
      return 1;
    case kQueryPositionAtPoint: {
      // `b` must point to an int32_t that receives the position the point would give; the model
      // itself is not changed.
      if (!point || !b) return 0;
      ReadProperties();
      PointI centre;
      Face()->KnobCentre(&centre);
      *reinterpret_cast<int32_t*>(b) =
          model_.IntFromReal(KnobFractionAt(point->x - centre.x, point->y - centre.y, angles_));
      return 1;
    }
    case kQueryWheel: {
      ReadProperties();
      // `b` carries a signed step count in a pointer-sized integer; the intptr_t cast keeps the
      // sign, so -1 steps back one.
      const int32_t steps = static_cast<int32_t>(static_cast<intptr_t>(b));
      if (OfferPositionChange(*this, model_, model_.Stepped(steps))) {
        TellPositionFinal(*this, model_);
      }
      return 1;
    }
    case kQueryKeyDown: {
      const auto* key = reinterpret_cast<const KeyEvent*>(a);
      if (!key) return 0;
      ReadProperties();
      // Returns 0 for keys PositionForKey does not map to a target.
      return Key(*key) ? 1 : 0;
    }
    default:
      return 0;
  }
}

}  // namespace vk2::brint
