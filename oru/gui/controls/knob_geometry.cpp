/*
 * Converts between a pointer's offset from a knob centre and a fraction along a clockwise arc, and
 * between a fraction and its drawing angle. Also turns vertical drag distances into whole steps.
 */
#include "oru/gui/controls/knob_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vk2::brint {

namespace {

double Sweep(const KnobAngles& angles) {
  double sweep = angles.endDegrees - angles.startDegrees;
  // For example, start 135 and end -135 give 90 degrees. Equal angles give a full turn.
  if (sweep <= 0) sweep += 360.0;
  return sweep;
}

}  // namespace

double KnobFractionAt(double dx, double dy, const KnobAngles& angles) {
  if (dx == 0 && dy == 0) return 0.0;
  // With atan2(dx, -dy), straight up gives 0 and right gives 90.
  const double pointer = std::atan2(dx, -dy) * 180.0 / std::numbers::pi;  // clockwise from up
  const double sweep = Sweep(angles);
  double along = std::fmod(pointer - angles.startDegrees, 360.0);
  if (along < 0) along += 360.0;
  if (along <= sweep) return along / sweep;
  // In the gap between the end and the start: the nearer end.
  const double pastEnd = along - sweep;
  const double beforeStart = 360.0 - along;
  // A tie goes to the start. With the default angles, straight down (180) is 315 along: 45 past
  // the end and 45 before the start, so it gives 0.0.
  return pastEnd < beforeStart ? 1.0 : 0.0;
}

double KnobAngleFor(double fraction, const KnobAngles& angles) {
  return angles.startDegrees + std::clamp(fraction, 0.0, 1.0) * Sweep(angles);
}

int32_t LinearKnobSteps(int32_t dy, int32_t sensitivity) {
  if (sensitivity <= 0) sensitivity = 1;
  // Integer division truncates toward zero. Dragging up 25 pixels (dy -25) at sensitivity 10 gives
  // 2 steps.
  return -dy / sensitivity;
}

}  // namespace vk2::brint
