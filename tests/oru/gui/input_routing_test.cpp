// Input through the part tree: hit testing in z order, transparent parts, disabled parts,
// queries climbing to the parent, clicks, double clicks, hover, focus, keys and file drops.
#include <gtest/gtest.h>

#include "tests/oru/gui/support/gui_test_fixture.h"

namespace vk2::brint::test {
namespace {

class InputRoutingTest : public GuiTest {
 protected:
  void SetUp() override {
    root_ = RecordingPart::Make(0xFF000000);
    host_ = MakeHost(root_.Get(), RectI{100, 100, 300, 300});
    below_ = AddChild(root_.Get(), 10, 10, 100, 100);
    above_ = AddChild(root_.Get(), 50, 50, 100, 100);
    Turn();
    window_ = host_->BackendWindow();
  }
  void Click(int32_t x, int32_t y) {
    backend_->Click(window_, x, y);
    Turn();
  }

  RefPtr<RecordingPart> root_;
  RefPtr<HostWindowObject> host_;
  RefPtr<RecordingPart> below_;
  RefPtr<RecordingPart> above_;
  uint32_t window_ = 0;
};

TEST_F(InputRoutingTest, TopmostPartUnderThePointGetsTheClickInItsCoordinates) {
  above_->handles = {kQueryLeftDown, kQueryLeftUp};
  Click(60, 70);
  ASSERT_EQ(above_->CountQueries(kQueryLeftDown), 1);
  EXPECT_EQ(above_->queries.front().point, (PointI{10, 20}));
  EXPECT_EQ(above_->CountNotes(kNotifyClick), 1);
  EXPECT_EQ(below_->CountQueries(kQueryLeftDown), 0);
  EXPECT_EQ(below_->CountNotes(kNotifyClick), 0);
}

TEST_F(InputRoutingTest, TransparentPartLetsThePointThrough) {
  above_->hitCode = kHitNone;
  Click(60, 70);
  EXPECT_EQ(above_->CountQueries(kQueryLeftDown), 0);
  EXPECT_EQ(below_->CountNotes(kNotifyClick), 1);
}

TEST_F(InputRoutingTest, DisabledPartSwallowsThePointerAndDoesNothing) {
  above_->SetEnabled(false);
  Click(60, 70);
  EXPECT_EQ(above_->CountQueries(kQueryLeftDown), 0);
  EXPECT_EQ(above_->CountNotes(kNotifyClick), 0);
  EXPECT_EQ(below_->CountNotes(kNotifyClick), 0);
}

TEST_F(InputRoutingTest, UnhandledQueryClimbsToTheParentInItsCoordinates) {
  root_->handles = {kQueryRightDown};
  backend_->Press(window_, 60, 70, 2);
  Turn();
  ASSERT_EQ(above_->CountQueries(kQueryRightDown), 1);
  ASSERT_EQ(root_->CountQueries(kQueryRightDown), 1);
  EXPECT_EQ(root_->queries.back().point, (PointI{60, 70}));
  EXPECT_EQ(below_->CountQueries(kQueryRightDown), 0);
}

TEST_F(InputRoutingTest, ReleaseOutsideThePressedPartIsNoClick) {
  backend_->Press(window_, 60, 70);
  backend_->MoveTo(window_, 190, 190);
  backend_->ReleaseButton(window_, 190, 190);
  Turn();
  EXPECT_EQ(above_->CountQueries(kQueryLeftUp), 1);  // captured: the release still comes
  EXPECT_EQ(above_->CountNotes(kNotifyClick), 0);
}

TEST_F(InputRoutingTest, SecondClickWithinTheIntervalIsADoubleClick) {
  Click(60, 70);
  Step(300);
  Click(61, 71);
  EXPECT_EQ(above_->CountNotes(kNotifyDoubleClick), 1);
  Step(500);
  Click(60, 70);
  EXPECT_EQ(above_->CountNotes(kNotifyDoubleClick), 1);
}

TEST_F(InputRoutingTest, HoverEntersAndLeavesAlongTheTree) {
  backend_->MoveTo(window_, 60, 70);
  Turn();
  EXPECT_EQ(above_->CountNotes(kNotifyPointerTop), 1);
  EXPECT_EQ(above_->CountNotes(kNotifyPointer), 1);
  EXPECT_EQ(root_->CountNotes(kNotifyPointer), 1);
  EXPECT_TRUE(above_->State() & kStateHover);
  backend_->MoveTo(window_, 20, 20);
  Turn();
  EXPECT_EQ(above_->CountNotes(kNotifyPointer), 2);  // left
  EXPECT_FALSE(above_->State() & kStateHover);
  EXPECT_EQ(below_->CountNotes(kNotifyPointer), 1);
  EXPECT_EQ(root_->CountNotes(kNotifyPointer), 1);  // still inside the root
}

TEST_F(InputRoutingTest, FocusFollowsPressesOnFocusablePartsAndTakesKeysAndText) {
  above_->hitCode = kHitActive | kHitInputFocus;
  Click(60, 70);
  EXPECT_EQ(host_->GetFocus(), above_->Self());
  EXPECT_EQ(above_->CountNotes(kNotifyFocus), 1);
  backend_->Key(window_, 'a');
  backend_->Text(window_, u"a");
  Turn();
  EXPECT_EQ(above_->CountQueries(kQueryKeyDown), 1);
  EXPECT_EQ(above_->CountQueries(kQueryText), 1);
  below_->hitCode = kHitActive | kHitInputFocus;
  Click(20, 20);
  EXPECT_EQ(host_->GetFocus(), below_->Self());
  EXPECT_EQ(above_->CountNotes(kNotifyFocus), 2);  // lost
}

TEST_F(InputRoutingTest, DroppedFilesReachThePartUnderThePointAsOneList) {
  backend_->Drop(window_, 20, 20, {u"/tmp/a b.ogg", u"/tmp/\u00e9t\u00e9.wav"});
  Turn();
  ASSERT_EQ(below_->CountNotes(kNotifyFileDrop), 1);
  EXPECT_EQ(below_->dropped,
            (std::vector<std::u16string>{u"/tmp/a b.ogg", u"/tmp/\u00e9t\u00e9.wav"}));
}

TEST_F(InputRoutingTest, ShapedHostMissesOutsideItsRegion) {
  RefPtr<RecordingPart> shaped = RecordingPart::Make(0xFF00FF00);
  shaped->leftHalfRegion = true;
  RefPtr<HostWindowObject> host = MakeHost(shaped.Get(), RectI{0, 0, 40, 40});
  const HeadlessWindow w = backend_->Window(host->BackendWindow());
  ASSERT_TRUE(w.shaped);
  EXPECT_EQ(w.shape[10 * 40 + 10], 1);
  EXPECT_EQ(w.shape[10 * 40 + 30], 0);
  backend_->Click(host->BackendWindow(), 30, 10);
  Turn();
  EXPECT_EQ(shaped->CountNotes(kNotifyClick), 0);
  backend_->Click(host->BackendWindow(), 10, 10);
  Turn();
  EXPECT_EQ(shaped->CountNotes(kNotifyClick), 1);
}

// A part sliding into place is pressed where it is going: the press ends the moves under way that
// bring a part under the pointer on their targets (their ends told as usual), so it lands on the
// part the person sees coming, not on what it is still passing over. A move not yet begun waits
// its turn; a part moving elsewhere, inside the one coming or beside it, and the window's own
// move on the screen run on.
TEST_F(InputRoutingTest, APressEndsTheMovesUnderWayAndLandsWhereThePartIsGoing) {
  RefPtr<RecordingPart> coming = AddChild(root_.Get(), 190, 150, 40, 40);
  RefPtr<RecordingPart> inside = AddChild(coming.Get(), 20, 20, 10, 10);
  RefPtr<RecordingPart> passing = AddChild(root_.Get(), 0, 0, 20, 20);
  coming->handles = {kQueryLeftDown, kQueryLeftUp};
  const TweenRecord slide = PointTween(120, 150);
  const TweenRecord nudge = PointTween(25, 25);
  const TweenRecord away = PointTween(0, 100);
  const TweenRecord later = PointTween(0, 150);
  const TweenRecord window = PointTween(400, 100);
  ASSERT_EQ(coming->Self()->PostCommand(kCmdLocation, 0, 1000, reinterpret_cast<uintptr_t>(&slide),
                                        nullptr, kCmdOptNotifyEnd, 0),
            0);
  ASSERT_EQ(inside->Self()->PostCommand(kCmdLocation, 0, 1000, reinterpret_cast<uintptr_t>(&nudge),
                                        nullptr, 0, 0),
            0);
  ASSERT_EQ(passing->Self()->PostCommand(kCmdLocation, 0, 1000, reinterpret_cast<uintptr_t>(&away),
                                         nullptr, 0, 0),
            0);
  ASSERT_EQ(root_->Self()->PostCommand(kCmdLocation, 0, 3000, reinterpret_cast<uintptr_t>(&window),
                                       nullptr, 0, 0),
            0);
  Step(0);
  Step(300);
  ASSERT_EQ(coming->Location(), (PointI{169, 150}));
  ASSERT_EQ(coming->Self()->PostCommand(kCmdLocation, 5000, 1000,
                                        reinterpret_cast<uintptr_t>(&later), nullptr, 0, 0),
            0);
  const PointI insideBefore = inside->Location();
  const PointI passingBefore = passing->Location();
  const PointI windowBefore = root_->Location();
  ASSERT_NE(insideBefore, (PointI{25, 25}));
  ASSERT_NE(passingBefore, (PointI{0, 100}));
  ASSERT_NE(windowBefore, (PointI{400, 100}));
  Click(130, 160);
  EXPECT_EQ(coming->Location(), (PointI{120, 150}));
  ASSERT_EQ(coming->CountQueries(kQueryLeftDown), 1);
  EXPECT_EQ(coming->queries.front().point, (PointI{10, 10}));
  EXPECT_EQ(coming->CountNotes(kNotifyClick), 1);
  EXPECT_EQ(root_->CountNotes(kNotifyClick), 0);
  EXPECT_EQ(coming->CountNotes(kNotifyCommandEnd), 1);
  EXPECT_EQ(coming->PendingCommandCount(), 1u);
  // Those moving elsewhere are where they were, still on their way.
  EXPECT_EQ(inside->Location(), insideBefore);
  EXPECT_EQ(passing->Location(), passingBefore);
  EXPECT_EQ(root_->Location(), windowBefore);
  EXPECT_EQ(inside->PendingCommandCount(), 1u);
  EXPECT_EQ(passing->PendingCommandCount(), 1u);
  EXPECT_EQ(root_->PendingCommandCount(), 1u);
  Step(1000);
  EXPECT_EQ(inside->Location(), (PointI{25, 25}));
  EXPECT_EQ(passing->Location(), (PointI{0, 100}));
  Step(2000);
  EXPECT_EQ(root_->Location(), (PointI{400, 100}));
  Step(2500);
  EXPECT_EQ(coming->Location(), (PointI{60, 150}));
}

// A part fading out on its way to being destroyed is still drawn but takes no press: what is
// below it does.
TEST_F(InputRoutingTest, APartFadingOutLetsPressesThroughToWhatIsBelow) {
  ASSERT_EQ(above_->Self()->PostCommand(kCmdDestroy, 0, 1000, 0, nullptr, 0, 0), 0);
  Step(0);
  Step(100);
  ASSERT_FALSE(above_->IsDestroying());
  Click(60, 70);
  EXPECT_EQ(above_->CountQueries(kQueryLeftDown), 0);
  EXPECT_EQ(above_->CountNotes(kNotifyClick), 0);
  EXPECT_EQ(below_->CountNotes(kNotifyClick), 1);
}

}  // namespace
}  // namespace vk2::brint::test
