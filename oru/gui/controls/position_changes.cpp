/*
 * Runs a user's position change past the wrapper, into the model and out as notices, and maps keys
 * to target positions. OfferPositionChange passes 0x102 a pointer to the requested position, so
 * the wrapper may rewrite it before the model takes it. It then repaints and sends 0x103 with the
 * position the model actually holds. TellPositionFinal sends 0x104 with the current position at
 * the end of a gesture.
 */
#include "oru/gui/controls/position_changes.h"

#include <algorithm>
#include <cstdlib>

namespace vk2::brint {

bool OfferPositionChange(WindowPart& part, PositionModel& model, int32_t position) {
  if (position == model.IntPos()) return false;
  RefPtr<MWindowElement> outer(part.Outer());
  // Standing alone nobody can refuse; a wrapper answers 0x102 with nonzero to allow.
  if (outer.Get() != part.Self() &&
      !outer->Notify(kNotifyQueryPosChange, reinterpret_cast<uintptr_t>(&position))) {
    return false;
  }
  // A model that declines the value stops here, with no repaint or notice.
  if (!model.SetIntPos(position)) return false;
  part.Repaint();
  // Sends the model's value, which may differ from the one requested.
  outer->Notify(kNotifyPosChange, static_cast<uintptr_t>(model.IntPos()));
  return true;
}

void TellPositionFinal(WindowPart& part, const PositionModel& model) {
  RefPtr<MWindowElement>(part.Outer())
      ->Notify(kNotifyPosFinalized, static_cast<uintptr_t>(model.IntPos()));
}

bool PositionForKey(const PositionModel& model, int32_t key, int32_t* target) {
  constexpr int32_t kPageDivisions = 10;
  // abs allows a reversed range. For example, a range of 0..255 gives a page of 25 and any range
  // under 20 gives 1.
  const int32_t page = std::max(1, std::abs(model.Maximum() - model.Minimum()) / kPageDivisions);
  switch (key) {
    case kKeyRight:
    case kKeyUp:
      *target = model.Stepped(1);
      return true;
    case kKeyLeft:
    case kKeyDown:
      *target = model.Stepped(-1);
      return true;
    case kKeyPageUp:
      *target = model.Stepped(page);
      return true;
    case kKeyPageDown:
      *target = model.Stepped(-page);
      return true;
    // Home and End go straight to the range ends, without stepping.
    case kKeyHome:
      *target = model.Minimum();
      return true;
    case kKeyEnd:
      *target = model.Maximum();
      return true;
    default:
      return false;
  }
}

}  // namespace vk2::brint
