/*
 * Tests three pieces of control arithmetic. PositionModel keeps an integer position in a range and
 * its 0 to 1 fraction in step, including reversed, flat and wrapping ranges. The knob functions
 * map a pointer offset to a fraction and a fraction to an angle. ScrollGeometry sizes and places a
 * scroll thumb and hit-tests the track.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "oru/gui/controls/knob_geometry.h"
#include "oru/gui/controls/position_model.h"
#include "oru/gui/controls/scroll_geometry.h"

namespace vk2::brint::test {
namespace {

TEST(PositionModelTest, IntegerAndRelativePositionsAgree) {
  PositionModel model;
  model.SetRange(10, 20);
  // 10 + 0.5 x (20 - 10) = 15.
  EXPECT_TRUE(model.SetRealPos(0.5));
  EXPECT_EQ(model.IntPos(), 15);
  EXPECT_DOUBLE_EQ(model.RealPos(), 0.5);
  EXPECT_TRUE(model.SetRealPos(0.34));  // 13.4 rounds to 13
  EXPECT_EQ(model.IntPos(), 13);
  // The position is already 13, so setting it again reports no change.
  EXPECT_FALSE(model.SetIntPos(13));
  model.SetIntPos(99);
  EXPECT_EQ(model.IntPos(), 20);
  model.SetRealPos(std::nan(""));
  // A NaN fraction gives the minimum.
  EXPECT_EQ(model.IntPos(), 10);
  model.SetRange(12, 14);  // the position is brought into the new range
  EXPECT_EQ(model.IntPos(), 12);

  PositionModel reversed;  // maximum below minimum: 0.0 is the minimum still
  reversed.SetRange(100, 0);
  reversed.SetRealPos(0.25);
  // 100 + 0.25 x (0 - 100) = 75.
  EXPECT_EQ(reversed.IntPos(), 75);
  EXPECT_DOUBLE_EQ(reversed.RealPos(), 0.25);

  PositionModel flat;
  flat.SetRange(5, 5);
  flat.SetRealPos(0.7);
  EXPECT_EQ(flat.IntPos(), 5);
  EXPECT_EQ(flat.RealPos(), 0.0);
}

TEST(PositionModelTest, StepsStopAtTheEndsOrWrap) {
  PositionModel model;
  model.SetRange(0, 9);
  model.SetIntPos(8);
  // 8 + 3 stops at the maximum, 9.
  EXPECT_EQ(model.Stepped(3), 9);
  model.SetWrap(true);
  // With wrapping, the ten values 0 to 9 cycle: (8 + 3) mod 10 = 1, 8 - 9 gives 9, and 8 - 30 =
  // -22 gives 8.
  EXPECT_EQ(model.Stepped(3), 1);
  EXPECT_EQ(model.Stepped(-9), 9);
  EXPECT_EQ(model.Stepped(-30), 8);
}

TEST(KnobGeometryTest, ThePointerAngleGivesTheFraction) {
  const KnobAngles angles;  // -135 to 135 degrees, clockwise from up
  struct Case {
    double dx, dy, fraction;
  };
  // The fraction is (angle + 135) / 270: pointing right is 90 degrees, giving 225 / 270 = 0.8333.
  const Case cases[] = {
      {0, -10, 0.5},                     // straight up: the middle
      {10, 0, 0.8333},                   // right: 90 degrees
      {-10, 0, 0.1667}, {-10, 10, 0.0},  // -135: the start
      {1, 10, 1.0},                      // just right of straight down: in the gap, nearer the end
      {-1, 10, 0.0},                     // just left: nearer the start
      {0, 0, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(KnobFractionAt(c.dx, c.dy, angles), c.fraction, 1e-3) << c.dx << "," << c.dy;
  }
  EXPECT_DOUBLE_EQ(KnobAngleFor(0.5, angles), 0.0);
  EXPECT_DOUBLE_EQ(KnobAngleFor(2.0, angles), 135.0);
  // Equal start and end angles make a full turn, so straight down (180 degrees) is half way.
  const KnobAngles fullTurn{0, 0};
  EXPECT_NEAR(KnobFractionAt(0, 10, fullTurn), 0.5, 1e-9);
  // Dragging up is a negative offset that raises the value: -25 / 5 gives 5 steps, and 12 / 5
  // truncates to -2.
  EXPECT_EQ(LinearKnobSteps(-25, 5), 5);  // dragged up
  EXPECT_EQ(LinearKnobSteps(12, 5), -2);
  EXPECT_EQ(LinearKnobSteps(3, 0), -3);  // no sensitivity: a pixel a step
}

TEST(ScrollGeometryTest, ThumbSizeAndPlaceFollowThePageAndPosition) {
  // From the checks below, the values are the track start 16, track length 200, total 1000, page
  // 100 and minimum thumb 8. The maximum position is total minus page, and the thumb is 200 x 100
  // / 1000 = 20.
  ScrollGeometry bar{16, 200, 1000, 100, 8};
  EXPECT_EQ(bar.MaxPosition(), 900);
  EXPECT_EQ(bar.ThumbLength(), 20);
  EXPECT_EQ(bar.ThumbStart(0), 16);
  EXPECT_EQ(bar.ThumbStart(900), 196);
  // 16 + (200 - 20) x 450 / 900 = 106.
  EXPECT_EQ(bar.ThumbStart(450), 106);
  EXPECT_EQ(bar.PositionForThumbAt(106), 450);
  EXPECT_EQ(bar.PositionForThumbAt(-50), 0);
  EXPECT_EQ(bar.PositionForThumbAt(1000), 900);
  // The thumb spans 106 to 126, so 20 lies before it and 130 after it. Point 5 lies ahead of the
  // track start and hits nothing.
  EXPECT_EQ(bar.HitAt(20, 450), ScrollHit::kBefore);
  EXPECT_EQ(bar.HitAt(110, 450), ScrollHit::kThumb);
  EXPECT_EQ(bar.HitAt(130, 450), ScrollHit::kAfter);
  EXPECT_EQ(bar.HitAt(5, 450), ScrollHit::kNone);

  ScrollGeometry longList{0, 100, 100000, 10, 8};
  // 100 x 10 / 100000 would be under one pixel, so the thumb is raised to the minimum.
  EXPECT_EQ(longList.ThumbLength(), 8);  // never below the minimum
  ScrollGeometry allShown{0, 100, 5, 10, 8};
  // When the total is below the page, the thumb fills the track and the only position is 0.
  EXPECT_EQ(allShown.ThumbLength(), 100);
  EXPECT_EQ(allShown.PositionForThumbAt(50), 0);
}

}  // namespace
}  // namespace vk2::brint::test
