// The position of a fill bar or a spin button: an integer between a minimum and a maximum, and
// the same as a fraction from 0.0 to 1.0. Either end may be the larger one (a reversed range).
// Any thread: a script on a timer's thread moves a bar while the loop paints and drags it.
#pragma once

#include <cstdint>
#include <mutex>

namespace vk2::brint {

class PositionModel {
 public:
  int32_t Minimum() const;
  int32_t Maximum() const;
  // Keeps the position inside the new range.
  void SetRange(int32_t minimum, int32_t maximum);
  // Past either end the position wraps around instead of stopping (spin buttons).
  void SetWrap(bool wrap);
  bool Wrap() const;

  int32_t IntPos() const;
  double RealPos() const;
  // Both answer whether the position changed.
  bool SetIntPos(int32_t position);
  bool SetRealPos(double real);
  // The integer position a fraction stands for, rounded to nearest and kept in range.
  int32_t IntFromReal(double real) const;
  // The position `steps` steps on (wrapping or stopping at the ends).
  int32_t Stepped(int32_t steps) const;
  // The position `steps` steps on from `from` (a drag measured from where it began).
  int32_t SteppedFrom(int32_t from, int32_t steps) const;

 private:
  // The callers hold `mutex_`.
  int32_t Clamp(int64_t position) const;
  int32_t IntFromRealLocked(double real) const;
  bool SetIntPosLocked(int32_t position);
  int32_t SteppedFromLocked(int32_t from, int32_t steps) const;

  mutable std::mutex mutex_;
  int32_t minimum_ = 0;
  int32_t maximum_ = 100;
  int32_t position_ = 0;
  bool wrap_ = false;
};

}  // namespace vk2::brint
