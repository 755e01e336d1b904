/*
 * Holds one integer position inside a range whose ends may come in either order, and converts it
 * to and from a fraction of that range. Each public method takes `mutex_` and then calls a Locked
 * helper, and `Clamp` relies on its caller already holding the lock. Setters report whether the
 * stored position really changed. Stepping moves in the direction from minimum to maximum and
 * either stops at the ends or wraps around.
 */
#include "oru/gui/controls/position_model.h"

#include <algorithm>
#include <cmath>

namespace vk2::brint {

// Orders the ends first so that a reversed range clamps too; the 64-bit input lets a sum that
// passes int32 still clamp.
int32_t PositionModel::Clamp(int64_t position) const {
  const int64_t low = std::min(minimum_, maximum_);
  const int64_t high = std::max(minimum_, maximum_);
  return static_cast<int32_t>(std::clamp(position, low, high));
}

int32_t PositionModel::Minimum() const {
  std::lock_guard lock(mutex_);
  return minimum_;
}

int32_t PositionModel::Maximum() const {
  std::lock_guard lock(mutex_);
  return maximum_;
}

void PositionModel::SetRange(int32_t minimum, int32_t maximum) {
  std::lock_guard lock(mutex_);
  minimum_ = minimum;
  maximum_ = maximum;
  position_ = Clamp(position_);
}

void PositionModel::SetWrap(bool wrap) {
  std::lock_guard lock(mutex_);
  wrap_ = wrap;
}

bool PositionModel::Wrap() const {
  std::lock_guard lock(mutex_);
  return wrap_;
}

int32_t PositionModel::IntPos() const {
  std::lock_guard lock(mutex_);
  return position_;
}

double PositionModel::RealPos() const {
  std::lock_guard lock(mutex_);
  if (maximum_ == minimum_) return 0.0;
  // Reversed ends also map to 0..1: with minimum 100, maximum 0 and position 25, (25-100)/(0-100)
  // gives 0.75.
  return (static_cast<double>(position_) - minimum_) / (static_cast<double>(maximum_) - minimum_);
}

int32_t PositionModel::IntFromRealLocked(double real) const {
  // NaN and infinities count as the start of the range.
  if (!std::isfinite(real)) real = 0.0;
  real = std::clamp(real, 0.0, 1.0);
  const double span = static_cast<double>(maximum_) - minimum_;
  // With minimum 100, maximum 0 and real 0.75, this is round(100 + -100*0.75), which is 25.
  return Clamp(static_cast<int64_t>(std::llround(minimum_ + span * real)));
}

int32_t PositionModel::IntFromReal(double real) const {
  std::lock_guard lock(mutex_);
  return IntFromRealLocked(real);
}

bool PositionModel::SetIntPosLocked(int32_t position) {
  const int32_t kept = Clamp(position);
  if (kept == position_) return false;
  position_ = kept;
  return true;
}

bool PositionModel::SetIntPos(int32_t position) {
  std::lock_guard lock(mutex_);
  return SetIntPosLocked(position);
}

bool PositionModel::SetRealPos(double real) {
  std::lock_guard lock(mutex_);
  return SetIntPosLocked(IntFromRealLocked(real));
}

int32_t PositionModel::Stepped(int32_t steps) const {
  std::lock_guard lock(mutex_);
  return SteppedFromLocked(position_, steps);
}

int32_t PositionModel::SteppedFrom(int32_t from, int32_t steps) const {
  std::lock_guard lock(mutex_);
  return SteppedFromLocked(from, steps);
}

int32_t PositionModel::SteppedFromLocked(int32_t from, int32_t steps) const {
  const int64_t low = std::min(minimum_, maximum_);
  const int64_t high = std::max(minimum_, maximum_);
  const int64_t direction = maximum_ >= minimum_ ? 1 : -1;
  // A reversed range counts a positive step down, toward maximum.
  const int64_t target = int64_t{from} + direction * steps;
  if (!wrap_) return Clamp(target);
  const int64_t span = high - low + 1;
  // With 0..9 wrapping, a target of 11 gives 1 and a target of -1 gives ((-1 % 10) + 10) % 10,
  // which is 9. The extra `+ span` keeps C++'s negative remainder in range.
  return static_cast<int32_t>(low + (((target - low) % span) + span) % span);
}

}  // namespace vk2::brint
