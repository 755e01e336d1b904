// Timed commands on the fake clock: start times, tween curves, take-over, cancel, holds,
// fades and their end notifications.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/oru/gui/support/gui_test_fixture.h"

namespace vk2::brint::test {
namespace {

// Every command here targets one 20x20 child at the origin of a 200x200 root; SetUp runs a turn
// after adding it so its next-turn init notification is already delivered.
class WindowCommandsTest : public GuiTest {
 protected:
  void SetUp() override {
    root_ = RecordingPart::Make(0xFF202020);
    host_ = MakeHost(root_.Get(), RectI{0, 0, 200, 200});
    part_ = AddChild(root_.Get(), 0, 0, 20, 20);
    Turn();
  }
  // The record's address travels as the command value; start and duration are milliseconds on the
  // fake clock, and a negative result means the post was refused.
  int32_t Post(uint32_t code, int32_t start, int32_t duration, const void* record,
               uint32_t options = 0) {
    return part_->Self()->PostCommand(code, start, duration, reinterpret_cast<uintptr_t>(record),
                                      nullptr, options, 0);
  }
  // For commands whose argument is a plain number: for kCmdShow 0 hides and 1 shows, and for
  // kCmdEnable 1 disables, as the tests below use them.
  int32_t PostValue(uint32_t code, int32_t start, int32_t duration, uintptr_t value) {
    return part_->Self()->PostCommand(code, start, duration, value, nullptr, 0, 0);
  }

  RefPtr<RecordingPart> root_;
  RefPtr<HostWindowObject> host_;
  RefPtr<RecordingPart> part_;
};

struct CurveCase {
  int32_t curve;
  int32_t atHalf;  // x after 50 of 100 ms on the way from 0 to 100
};

TEST_F(WindowCommandsTest, LocationTweenFollowsItsCurveAndEndsExactly) {
  // Curve 99 is not one of the named curves and is expected to move like the linear one.
  for (const CurveCase& c :
       {CurveCase{kTweenLinear, 50}, CurveCase{kTweenAccelerate, 25},
        CurveCase{kTweenDecelerate, 75}, CurveCase{kTweenSmooth, 50}, CurveCase{99, 50}}) {
    SCOPED_TRACE(c.curve);
    part_->SetLocation(PointI{0, 0});
    const TweenRecord record = PointTween(100, 40, c.curve);
    ASSERT_EQ(Post(kCmdLocation, 0, 100, &record), 0);
    // Step(0) starts the command at time 0 with the part still where it was; at 90 ms it must
    // still be short, and only at 100 ms does it land exactly.
    Step(0);
    EXPECT_EQ(part_->Location(), (PointI{0, 0}));
    Step(50);
    EXPECT_EQ(part_->Location().x, c.atHalf);
    Step(40);
    EXPECT_LT(part_->Location().x, 100);
    Step(10);
    EXPECT_EQ(part_->Location(), (PointI{100, 40}));
    EXPECT_EQ(part_->PendingCommandCount(), 0u);
  }
}

TEST_F(WindowCommandsTest, BounceEndsOnTheTargetAndNeverLeavesTheRange) {
  const TweenRecord record = PointTween(100, 0, kTweenBounce);
  ASSERT_EQ(Post(kCmdLocation, 0, 100, &record), 0);
  Step(0);
  // Sampled every 10 ms the bounce never leaves 0..100 and ends on 100.
  for (int i = 0; i < 10; ++i) {
    Step(10);
    EXPECT_GE(part_->Location().x, 0);
    EXPECT_LE(part_->Location().x, 100);
  }
  EXPECT_EQ(part_->Location().x, 100);
}

TEST_F(WindowCommandsTest, AParentHearsOfItsChildsNewPlaceAndNewSize) {
  // Counts location-changed notes naming this child's outer element; a size change counts too, an
  // unchanged size does not.
  const auto heard = [&] {
    return std::count_if(root_->childNotes.begin(), root_->childNotes.end(),
                         [&](const Received& note) {
                           return note.code == kNotifyLocationChanged &&
                                  note.argument == reinterpret_cast<uintptr_t>(part_->Outer());
                         });
  };
  root_->childNotes.clear();
  part_->SetSize(SizeI{30, 20});
  EXPECT_EQ(heard(), 1);
  part_->SetSize(SizeI{30, 20});  // no change, no word
  EXPECT_EQ(heard(), 1);
  part_->SetLocation(PointI{5, 5});
  EXPECT_EQ(heard(), 2);
}

TEST_F(WindowCommandsTest, CommandWaitsForItsStartTime) {
  const TweenRecord record = PointTween(60, 60);
  // Starts at 100 ms with zero duration, so it jumps there on that tick and not at 99.
  ASSERT_EQ(Post(kCmdLocation, 100, 0, &record), 0);
  Step(99);
  EXPECT_EQ(part_->Location(), (PointI{0, 0}));
  Step(1);
  EXPECT_EQ(part_->Location(), (PointI{60, 60}));
}

TEST_F(WindowCommandsTest, LaterTweenTakesOverFromWhereTheFirstStands) {
  const TweenRecord first = PointTween(100, 0);
  const TweenRecord second = PointTween(0, 0);
  // The first goes 0 to 100 over 0..100 ms and stands at 50 when the second starts at 50 ms; the
  // second goes 50 to 0 over 100 ms, reading 25 at 100 ms and 0 at 150 ms, and the first still
  // sends its end note.
  ASSERT_EQ(Post(kCmdLocation, 0, 100, &first, kCmdOptNotifyEnd), 0);
  ASSERT_EQ(Post(kCmdLocation, 50, 100, &second), 0);
  Step(0);
  Step(50);  // the first stands at 50 when the second starts from there
  EXPECT_EQ(part_->Location().x, 50);
  Step(50);
  EXPECT_EQ(part_->Location().x, 25);
  ASSERT_EQ(part_->CountNotes(kNotifyCommandEnd), 1);
  Step(50);
  EXPECT_EQ(part_->Location().x, 0);
}

TEST_F(WindowCommandsTest, RelativeModeAddsToTheCurrentValue) {
  part_->SetLocation(PointI{10, 10});
  TweenRecord record = PointTween(5, -5);
  // The target is added to the current location: (10, 10) + (5, -5) = (15, 5).
  record.mode |= kTweenRelativeLocation;
  ASSERT_EQ(Post(kCmdLocation, 0, 0, &record), 0);
  Step(0);
  EXPECT_EQ(part_->Location(), (PointI{15, 5}));
}

TEST_F(WindowCommandsTest, CancelRemovesPendingCommandsAndReportsThem) {
  const TweenRecord record = PointTween(80, 80);
  ASSERT_EQ(Post(kCmdLocation, 100, 0, &record, kCmdOptNotifyEnd), 0);
  ASSERT_EQ(Post(kCmdSize, 100, 0, &record), 0);
  // A start range from 0 to -1 matches both starts, but only the location command matches the
  // code; it is counted, reports its end, and the size command still applies.
  EXPECT_EQ(part_->Self()->CancelCommands(kCmdLocation, 0, -1, 0, 10, nullptr, 0), 1);
  EXPECT_EQ(part_->CountNotes(kNotifyCommandEnd), 1);
  Step(200);
  EXPECT_EQ(part_->Location(), (PointI{0, 0}));
  EXPECT_EQ(part_->Size(), (SizeI{80, 80}));
}

TEST_F(WindowCommandsTest, CancelOnlyTouchesTheGivenStartRange) {
  const TweenRecord early = PointTween(10, 10);
  const TweenRecord late = PointTween(90, 90);
  ASSERT_EQ(Post(kCmdLocation, 10, 0, &early), 0);
  ASSERT_EQ(Post(kCmdLocation, 500, 0, &late), 0);
  // Only starts from 100 on are cancelled, so the 500 ms move goes and the 10 ms one stays.
  EXPECT_EQ(part_->Self()->CancelCommands(kCmdLocation, 100, -1, 0, 0, nullptr, 0), 1);
  Step(1000);
  EXPECT_EQ(part_->Location(), (PointI{10, 10}));
}

TEST_F(WindowCommandsTest, HeldWindowStartsNothingUntilReleased) {
  const TweenRecord record = PointTween(30, 30);
  part_->Self()->HoldUpdates(1);
  ASSERT_EQ(Post(kCmdLocation, 0, 0, &record), 0);
  Step(100);
  EXPECT_EQ(part_->Location(), (PointI{0, 0}));
  part_->Self()->HoldUpdates(0);
  Step(0);
  EXPECT_EQ(part_->Location(), (PointI{30, 30}));
}

// A linear tween from 1.0 to 0.0 over 100 ms reads 0.75 at 25 ms.
TEST_F(WindowCommandsTest, PropertyTweenMovesADoubleProperty) {
  PropertyValue one;
  one.number = 1.0;
  part_->Self()->SetProperty(u"mml_opacity", kPropertyDouble, &one);
  PropertyTweenRecord record;
  record.name = "mml_opacity";
  record.to = 0.0;
  ASSERT_EQ(Post(kCmdPropertyTween, 0, 100, &record), 0);
  Step(0);
  Step(25);
  PropertyValue value;
  ASSERT_EQ(part_->Self()->GetProperty(u"mml_opacity", &value), 0);
  EXPECT_EQ(value.type, kPropertyDouble);
  EXPECT_DOUBLE_EQ(value.number, 0.75);
  Step(75);
  part_->Self()->GetProperty(u"mml_opacity", &value);
  EXPECT_DOUBLE_EQ(value.number, 0.0);
}

TEST_F(WindowCommandsTest, HideFadesOutThenHidesAndRestoresOpacity) {
  // Opacity runs 0..256, so halfway through the fade-out it reads 128; after hiding, opacity is
  // back at 256 while the part stays hidden, and showing starts it visible at 0.
  ASSERT_EQ(PostValue(kCmdShow, 0, 100, 0), 0);
  Step(0);
  Step(50);
  EXPECT_TRUE(part_->IsVisible());
  EXPECT_EQ(part_->Opacity(), 128);
  Step(50);
  EXPECT_FALSE(part_->IsVisible());
  EXPECT_EQ(part_->Opacity(), 256);
  EXPECT_EQ(part_->CountNotes(kNotifyHidden), 1);
  ASSERT_EQ(PostValue(kCmdShow, 0, 100, 1), 0);
  Step(0);
  EXPECT_TRUE(part_->IsVisible());
  EXPECT_EQ(part_->Opacity(), 0);
  Step(100);
  EXPECT_EQ(part_->Opacity(), 256);
  EXPECT_EQ(part_->CountNotes(kNotifyShown), 1);
}

TEST_F(WindowCommandsTest, DestroyFadesAndNotifiesAtTheEnd) {
  // At 60 ms the part is fading but still attached; at 100 ms it is destroyed, removed from the
  // root and left with no host.
  ASSERT_EQ(PostValue(kCmdDestroy, 0, 100, 0), 0);
  Step(0);
  Step(60);
  EXPECT_EQ(part_->CountNotes(kNotifyDestroyed), 0);
  EXPECT_LT(part_->Opacity(), 256);
  Step(40);
  EXPECT_EQ(part_->CountNotes(kNotifyDestroyed), 1);
  EXPECT_EQ(root_->ChildCount(), 0);
  EXPECT_EQ(part_->Host(), nullptr);
}

TEST_F(WindowCommandsTest, EnableAndDisableNotifyAndSetTheDisabledLook) {
  ASSERT_EQ(PostValue(kCmdEnable, 0, 0, 1), 0);
  Step(0);
  EXPECT_FALSE(part_->IsEnabled());
  EXPECT_TRUE(part_->State() & kStateDisabledLook);
  EXPECT_EQ(part_->CountNotes(kNotifyDisabled), 1);
  ASSERT_EQ(PostValue(kCmdEnable, 0, 0, 0), 0);
  Step(0);
  EXPECT_TRUE(part_->IsEnabled());
  EXPECT_EQ(part_->CountNotes(kNotifyEnabled), 1);
}

TEST_F(WindowCommandsTest, PlacementAnchorsToTheParentAndFollowsItsSize) {
  // With a 200x200 parent: left 10, right 200*1.0-10 = 190, so width 180; top 200*0.5 = 100,
  // bottom 200, so height 100; after resizing to 300x100 this gives width 280, top 50, height 50,
  // with no turn run in between.
  RefPtr<RecordingPart> placed = RecordingPart::Make();
  PlacementRecord record;
  record.parent = root_->Self();
  record.rect.offset.left = 10;
  record.rect.offset.right = -10;
  record.rect.alignment.right = 1.0;
  record.rect.alignment.top = 0.5;
  record.rect.alignment.bottom = 1.0;
  record.flags = kPlaceVisible;
  record.mode = kPlaceModeChild;
  record.name = u"strip";
  ASSERT_EQ(placed->Self()->PostCommand(kCmdPlacement, 0, 0, reinterpret_cast<uintptr_t>(&record),
                                        nullptr, 0, 0),
            0);
  Step(0);
  EXPECT_EQ(placed->Parent(), root_.Get());
  EXPECT_EQ(placed->Location(), (PointI{10, 100}));
  EXPECT_EQ(placed->Size(), (SizeI{180, 100}));
  EXPECT_EQ(placed->Name(), u"strip");
  root_->SetSize(SizeI{300, 100});
  EXPECT_EQ(placed->Location(), (PointI{10, 50}));
  EXPECT_EQ(placed->Size(), (SizeI{280, 50}));
  EXPECT_EQ(placed->CountNotes(kNotifyCreated), 1);
}

TEST_F(WindowCommandsTest, RecordsAreRequiredWhereTheCodeTakesOne) {
  // Refused posts leave nothing queued.
  EXPECT_LT(Post(kCmdLocation, 0, 0, nullptr), 0);
  EXPECT_LT(Post(kCmdPlacement, 0, 0, nullptr), 0);
  EXPECT_EQ(part_->PendingCommandCount(), 0u);
}

TEST_F(WindowCommandsTest, PanIsClampedToTheVirtualArea) {
  // The 20x20 part over a 100x50 virtual area can pan x only up to 100-20 = 80, and a negative y
  // clamps to 0.
  part_->SetVirtualSize(SizeI{100, 50});
  const TweenRecord record = PointTween(500, -5);
  ASSERT_EQ(Post(kCmdPan, 0, 0, &record), 0);
  Step(0);
  EXPECT_EQ(part_->Pan(), (PointI{80, 0}));
  SizeI extent;
  ASSERT_EQ(part_->Self()->GetValue(kValueVirtualSize, &extent, sizeof extent), 0);
  EXPECT_EQ(extent, (SizeI{100, 50}));
}

TEST_F(WindowCommandsTest, InitFollowsCreatedOnTheNextTurn) {
  // Created and attached arrive during AddChild; init comes only on the following turn, after
  // both.
  RefPtr<RecordingPart> late = AddChild(root_.Get(), 0, 0, 5, 5);
  EXPECT_EQ(late->CountNotes(kNotifyCreated), 1);
  EXPECT_EQ(late->CountNotes(kNotifyInit), 0);
  Turn();
  EXPECT_EQ(late->CountNotes(kNotifyInit), 1);
  std::vector<uint32_t> order;
  for (const Received& r : late->notes) {
    if (r.code == kNotifyCreated || r.code == kNotifyAttached || r.code == kNotifyInit) {
      order.push_back(r.code);
    }
  }
  EXPECT_EQ(order, (std::vector<uint32_t>{kNotifyCreated, kNotifyAttached, kNotifyInit}));
}

}  // namespace
}  // namespace vk2::brint::test
