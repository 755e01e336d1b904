/*
 * Drives ButtonLogic, the pointer state machine behind a button, with no window: each call returns
 * an outcome telling whether the state changed, a click fired or a toggle flipped. State holds one
 * of four states, VisualState maps it to a look below the state count, and Tick with NextRepeatMs
 * times repeated clicks while a press is held.
 */
#include "oru/gui/controls/button_logic.h"

#include <gtest/gtest.h>

namespace vk2::brint::test {
namespace {

TEST(ButtonLogicTest, PressDragAndReleaseWalkTheFourStates) {
  ButtonLogic button;
  button.SetHover(true);
  EXPECT_TRUE(button.PointerEnter().stateChanged);
  EXPECT_EQ(button.State(), kButtonHover);
  button.Press(0);
  EXPECT_EQ(button.State(), kButtonPressed);
  // Dragging out while pressed keeps the press and shows it as pressed outside; dragging back in
  // restores pressed.
  EXPECT_TRUE(button.Drag(false).stateChanged);
  EXPECT_EQ(button.State(), kButtonPressedOutside);
  button.Drag(true);
  EXPECT_EQ(button.State(), kButtonPressed);
  const ButtonOutcome released = button.Release(true);
  EXPECT_TRUE(released.clicked);
  EXPECT_EQ(button.State(), kButtonHover);
  button.PointerLeave();
  EXPECT_EQ(button.State(), kButtonNormal);

  button.Press(0);
  button.Drag(false);
  EXPECT_FALSE(button.Release(false).clicked);  // let go outside: no click
  EXPECT_EQ(button.State(), kButtonNormal);
}

TEST(ButtonLogicTest, WithoutHoverThePointerLeavesTheStateAlone) {
  ButtonLogic button;
  EXPECT_FALSE(button.PointerEnter().stateChanged);
  EXPECT_EQ(button.State(), kButtonNormal);
  button.Press(0);
  button.Release(true);
  EXPECT_EQ(button.State(), kButtonNormal);
}

TEST(ButtonLogicTest, ToggleFlipsOnEachClickAndShowsPressedWhileChecked) {
  ButtonLogic button;
  button.SetToggle(true);
  button.SetStateCount(3);
  button.Press(0);
  EXPECT_TRUE(button.Release(true).toggled);
  EXPECT_TRUE(button.Checked());
  // A checked toggle shows the pressed look even after release, and a release outside flips
  // nothing.
  EXPECT_EQ(button.VisualState(), kButtonPressed);
  button.Press(0);
  button.Release(true);
  EXPECT_FALSE(button.Checked());
  EXPECT_EQ(button.VisualState(), kButtonNormal);
  button.Press(0);
  button.Release(false);
  EXPECT_FALSE(button.Checked());
}

TEST(ButtonLogicTest, TheLookShownStaysBelowTheStateCount) {
  struct Case {
    int32_t state, count, look;
  };
  // Not every case maps to the highest look: pressed outside with four looks still shows look 0,
  // and with no looks the look is 0.
  const Case cases[] = {{kButtonPressed, 3, 2},
                        {kButtonPressed, 2, 1},
                        {kButtonHover, 1, 0},
                        {kButtonPressedOutside, 4, 0},
                        {kButtonHover, 0, 0}};
  for (const Case& c : cases) {
    ButtonLogic button;
    button.SetStateCount(c.count);
    button.SetState(c.state);
    EXPECT_EQ(button.VisualState(), c.look) << c.state << " of " << c.count;
  }
  ButtonLogic button;
  // An out-of-range state is refused: no change is reported and the state stays normal.
  EXPECT_FALSE(button.SetState(4).stateChanged);
  EXPECT_EQ(button.State(), kButtonNormal);
}

TEST(ButtonLogicTest, AHeldButtonRepeatsAfterItsDelayThenEveryInterval) {
  ButtonLogic button;
  button.SetRepeatDelay(kDefaultRepeatDelayMs);
  button.Press(1000);
  // The first repeat falls 150 ms after the press at 1000, and later ones every 50 ms after the
  // last due time.
  EXPECT_FALSE(button.Tick(1149).clicked);
  EXPECT_EQ(button.NextRepeatMs(), 1150u);
  EXPECT_TRUE(button.Tick(1150).clicked);
  EXPECT_EQ(button.NextRepeatMs(), 1200u);
  EXPECT_FALSE(button.Tick(1199).clicked);
  EXPECT_TRUE(button.Tick(1200).clicked);
  button.Drag(false);  // outside: the repeat pauses
  EXPECT_FALSE(button.Tick(1250).clicked);
  button.Drag(true);
  // Repeats keep their schedule: 1250 came due while outside, so back inside at 1260 one click
  // fires and the next stays at 1300, not 1310.
  EXPECT_TRUE(button.Tick(1260).clicked);
  EXPECT_EQ(button.NextRepeatMs(), 1300u);
  // The release ends the press with its own click; the repeat stops.
  EXPECT_TRUE(button.Release(true).clicked);
  EXPECT_EQ(button.NextRepeatMs(), 0u);
  EXPECT_FALSE(button.Tick(5000).clicked);

  ButtonLogic plain;  // no delay: no repeat, one click on release
  plain.Press(0);
  EXPECT_FALSE(plain.Tick(10'000).clicked);
  EXPECT_TRUE(plain.Release(true).clicked);
}

TEST(ButtonLogicTest, ALostPressEndsWithoutAClick) {
  ButtonLogic button;
  button.SetRepeatDelay(100);
  button.Press(0);
  // Cancel reports a change back to normal and drops the pending repeat, so neither later ticks
  // nor the release produce a click.
  EXPECT_TRUE(button.Cancel().stateChanged);
  EXPECT_EQ(button.State(), kButtonNormal);
  EXPECT_FALSE(button.Tick(500).clicked);
  EXPECT_FALSE(button.Release(true).clicked);
}

}  // namespace
}  // namespace vk2::brint::test
