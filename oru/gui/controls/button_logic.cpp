/*
 * Steps a button's logic state through pointer events, each returning a ButtonOutcome for the
 * window to act on. Become is where every state change happens, and it reports whether the state
 * differed. Press arms the repeat when the delay is positive. Tick then reports a click each time
 * nextRepeatMs_ is reached while the button is pressed inside, and Release or Cancel stop the
 * repeat.
 */
#include "oru/gui/controls/button_logic.h"

#include <algorithm>

namespace vk2::brint {

ButtonOutcome ButtonLogic::Become(int32_t state) {
  ButtonOutcome outcome;
  outcome.stateChanged = state != state_;
  state_ = state;
  return outcome;
}

ButtonOutcome ButtonLogic::SetState(int32_t state) {
  // Values outside 0..3 return an empty outcome and leave the state as it was.
  if (state < kButtonNormal || state > kButtonPressedOutside) return {};
  return Become(state);
}

int32_t ButtonLogic::VisualState() const {
  // A toggle with one look per checked state shows its checked state, whatever the pointer does.
  if (toggle_ && stateCount_ == 2) return checked_ ? 1 : 0;
  int32_t look = state_;
  if (look == kButtonPressedOutside) look = kButtonNormal;
  if (toggle_ && checked_ && look == kButtonNormal) look = kButtonPressed;
  // Example: state count 2 and state pressed (2) shows look 1; a count of 0 gives max(0, −1) = 0,
  // so look 0.
  return std::clamp(look, 0, std::max(0, stateCount_ - 1));
}

ButtonOutcome ButtonLogic::PointerEnter() {
  inside_ = true;
  if (state_ == kButtonNormal && hover_) return Become(kButtonHover);
  return {};
}

ButtonOutcome ButtonLogic::PointerLeave() {
  inside_ = false;
  if (state_ == kButtonHover) return Become(kButtonNormal);
  return {};
}

ButtonOutcome ButtonLogic::Press(uint64_t nowMs) {
  inside_ = true;
  repeating_ = repeatDelayMs_ > 0;
  // A negative delay is held at 0 here; repeating_ is already off for it.
  nextRepeatMs_ = nowMs + static_cast<uint64_t>(std::max(repeatDelayMs_, 0));
  return Become(kButtonPressed);
}

ButtonOutcome ButtonLogic::Drag(bool inside) {
  inside_ = inside;
  if (state_ == kButtonPressed && !inside) return Become(kButtonPressedOutside);
  if (state_ == kButtonPressedOutside && inside) return Become(kButtonPressed);
  return {};
}

ButtonOutcome ButtonLogic::Release(bool inside) {
  // A release with no press first is ignored, so it neither clicks nor toggles.
  if (state_ != kButtonPressed && state_ != kButtonPressedOutside) return {};
  inside_ = inside;
  repeating_ = false;
  ButtonOutcome outcome = Become(inside && hover_ ? kButtonHover : kButtonNormal);
  // Every press let go inside ends in a click, after any repeats (the host sends that one).
  if (inside) {
    outcome.clicked = true;
    if (toggle_) {
      checked_ = !checked_;
      outcome.toggled = true;
      // Forced even when the state is unchanged, because the look drawn depends on the checked
      // flag.
      outcome.stateChanged = true;
    }
  }
  return outcome;
}

ButtonOutcome ButtonLogic::Cancel() {
  repeating_ = false;
  // The repeat is cleared even when no press is in progress.
  if (state_ != kButtonPressed && state_ != kButtonPressedOutside) return {};
  return Become(kButtonNormal);
}

ButtonOutcome ButtonLogic::Tick(uint64_t nowMs) {
  ButtonOutcome outcome;
  if (!repeating_ || state_ != kButtonPressed || nowMs < nextRepeatMs_) return outcome;
  outcome.clicked = true;
  nextRepeatMs_ += kRepeatIntervalMs;
  // Example: due at 1000 and called at 1120, adding 50 gives 1050, which is still past, so the
  // next is 1170; missed repeats are dropped, not caught up.
  if (nextRepeatMs_ <= nowMs) nextRepeatMs_ = nowMs + kRepeatIntervalMs;  // a late timer
  return outcome;
}

}  // namespace vk2::brint
