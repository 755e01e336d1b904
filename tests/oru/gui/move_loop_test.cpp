// The drag, pan and size loops driven by presses on parts whose hit codes carry an action.
#include <gtest/gtest.h>

#include "tests/oru/gui/support/gui_test_fixture.h"

namespace vk2::brint::test {
namespace {

class MoveLoopTest : public GuiTest {
 protected:
  void SetUp() override {
    root_ = RecordingPart::Make(0xFF000000);
    host_ = MakeHost(root_.Get(), RectI{100, 100, 300, 250});
    window_ = host_->BackendWindow();
  }
  // Press at (x, y), move by (dx, dy) in two steps, release; one loop turn per event so the
  // window-relative coordinates follow the moving host as a window system's would.
  void Drag(int32_t x, int32_t y, int32_t dx, int32_t dy) {
    RectI start;
    host_->GetScreenRect(&start);
    const PointI screen{start.left + x, start.top + y};
    backend_->Press(window_, x, y);
    Turn();
    for (int step = 1; step <= 2; ++step) {
      RectI now;
      host_->GetScreenRect(&now);
      backend_->MoveTo(window_, screen.x + dx * step / 2 - now.left,
                       screen.y + dy * step / 2 - now.top);
      Turn();
    }
    RectI now;
    host_->GetScreenRect(&now);
    backend_->ReleaseButton(window_, screen.x + dx - now.left, screen.y + dy - now.top);
    Turn();
  }
  RectI ScreenRect() {
    RectI r;
    host_->GetScreenRect(&r);
    return r;
  }

  RefPtr<RecordingPart> root_;
  RefPtr<HostWindowObject> host_;
  uint32_t window_ = 0;
};

struct DragCase {
  int32_t code;
  PointI expectedTopLeft;
};

TEST_F(MoveLoopTest, DragCodesMoveTheHostAlongTheirAxes) {
  for (const DragCase& c : {DragCase{kHitDrag, {130, 120}}, DragCase{kHitDragX, {130, 100}},
                            DragCase{kHitDragY, {100, 120}}}) {
    SCOPED_TRACE(c.code);
    const RectI start{100, 100, 300, 250};
    host_->SetScreenRect(&start);
    root_->hitCode = kHitActive | c.code;
    Drag(20, 20, 30, 20);
    EXPECT_EQ(ScreenRect(), (RectI{c.expectedTopLeft.x, c.expectedTopLeft.y,
                                   c.expectedTopLeft.x + 200, c.expectedTopLeft.y + 150}));
    EXPECT_EQ(backend_->Window(window_).rect, ScreenRect());
    EXPECT_FALSE(host_->InMoveLoop());
  }
}

TEST_F(MoveLoopTest, ChildDragMovesThePartInsideItsParent) {
  RefPtr<RecordingPart> child = AddChild(root_.Get(), 10, 10, 50, 50);
  child->hitCode = kHitActive | kHitDrag;
  Turn();
  Drag(20, 20, 15, 5);
  EXPECT_EQ(child->Location(), (PointI{25, 15}));
  EXPECT_EQ(ScreenRect().left, 100);
}

TEST_F(MoveLoopTest, ADraggedChildKeepsWithinItsDragLimitsOnTheAxesItMoves) {
  RefPtr<RecordingPart> child = AddChild(root_.Get(), 10, 10, 50, 50);
  // At least (0, 20); at most 50 pixels short of the parent's right and bottom edges.
  DragLimits limits;
  limits.minimum = DragLimit{1, PointI{0, 20}, {0.0, 0.0}};
  limits.maximum = DragLimit{1, PointI{-50, -50}, {1.0, 1.0}};
  ASSERT_EQ(child->SetValue(kValueDragLimits, &limits, sizeof limits), 0);
  DragLimits read;
  ASSERT_EQ(child->GetValue(kValueDragLimits, &read, sizeof read), 0);
  EXPECT_EQ(read.maximum.offset, (PointI{-50, -50}));
  struct Case {
    int32_t code;
    PointI by;
    PointI expected;
  } cases[] = {
      {kHitDrag, {5, 30}, {15, 40}},       // within: moved as dragged
      {kHitDrag, {-8, -8}, {2, 20}},       // held at the minimum's top
      {kHitDrag, {180, 120}, {150, 100}},  // held at the maximum, from the parent's size
      {kHitDragX, {-8, 30}, {2, 10}},      // only x moves: y stays above the minimum
      {kHitDragY, {180, 100}, {10, 100}},  // only y moves, and stops at the maximum
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    child->SetLocation(PointI{10, 10});
    child->hitCode = kHitActive | c.code;
    Turn();
    Drag(20, 20, c.by.x, c.by.y);
    EXPECT_EQ(child->Location(), c.expected);
  }
}

struct SizeCase {
  int32_t code;
  RectI expected;  // from (100, 100, 300, 250) after dragging by (+20, +10)
};

TEST_F(MoveLoopTest, SizeCodesMoveTheirEdgesAndPinTheOthers) {
  for (const SizeCase& c :
       {SizeCase{kHitSizeBottomRight, {100, 100, 320, 260}},
        SizeCase{kHitSizeRight, {100, 100, 320, 250}}, SizeCase{kHitSizeLeft, {120, 100, 300, 250}},
        SizeCase{kHitSizeTopLeft, {120, 110, 300, 250}},
        SizeCase{kHitSizeBottom, {100, 100, 300, 260}}}) {
    SCOPED_TRACE(c.code);
    RectI start{100, 100, 300, 250};
    host_->SetScreenRect(&start);
    root_->hitCode = kHitActive | c.code;
    Drag(100, 75, 20, 10);
    EXPECT_EQ(ScreenRect(), c.expected);
  }
}

TEST_F(MoveLoopTest, SizeRespectsTheMinimumAndKeepsTheOppositeEdge) {
  root_->minSize = SizeI{190, 140};
  root_->hitCode = kHitActive | kHitSizeTopLeft;
  Drag(5, 5, 50, 50);
  EXPECT_EQ(ScreenRect(), (RectI{110, 110, 300, 250}));
}

TEST_F(MoveLoopTest, PanCodeScrollsTheVirtualArea) {
  root_->SetVirtualSize(SizeI{400, 150});
  root_->hitCode = kHitActive | kHitPanX;
  Drag(150, 50, -50, -40);
  EXPECT_EQ(root_->Pan(), (PointI{50, 0}));
}

TEST_F(MoveLoopTest, StartDragCommandRunsTheLoopUntilRelease) {
  DragStartRecord record{kHitDrag, 10, 10, 1};
  ASSERT_EQ(root_->Self()->PostCommand(kCmdStartDrag, 0, 0, reinterpret_cast<uintptr_t>(&record),
                                       nullptr, 0, 0),
            0);
  Turn();
  EXPECT_TRUE(host_->InMoveLoop());
  backend_->MoveTo(window_, 20, 30);
  Turn();
  EXPECT_EQ(ScreenRect().left, 110);
  EXPECT_EQ(ScreenRect().top, 120);
  backend_->ReleaseButton(window_, 10, 10);
  Turn();
  EXPECT_FALSE(host_->InMoveLoop());
}

// A script's drag asked for from a press (as a title bar's StartDrag does) whose button is let go
// before the loop takes it up never starts: it would follow the pointer with no button held
// and swallow the next click as its end.
TEST_F(MoveLoopTest, ADragAskedForFromAPressLetGoAtOnceDoesNotStart) {
  root_->hitCode = kHitActive;
  backend_->Press(window_, 10, 10);
  Turn();
  DragStartRecord record{kHitDrag, 10, 10, 1};
  ASSERT_EQ(root_->Self()->PostCommand(kCmdStartDrag, 0, 0, reinterpret_cast<uintptr_t>(&record),
                                       nullptr, 0, 0),
            0);
  backend_->ReleaseButton(window_, 10, 10);
  Turn();
  Turn();
  EXPECT_FALSE(host_->InMoveLoop());
  backend_->MoveTo(window_, 40, 50);
  Turn();
  EXPECT_EQ(ScreenRect().left, 100) << "the window followed a pointer with no button held";
  const int32_t clicks = root_->CountNotes(kNotifyClick);
  backend_->Click(window_, 40, 50);
  Turn();
  EXPECT_EQ(root_->CountNotes(kNotifyClick), clicks + 1) << "the next click was swallowed";

  // Held while the loop takes it up, the same drag runs until the release.
  backend_->Press(window_, 10, 10);
  Turn();
  ASSERT_EQ(root_->Self()->PostCommand(kCmdStartDrag, 0, 0, reinterpret_cast<uintptr_t>(&record),
                                       nullptr, 0, 0),
            0);
  Turn();
  EXPECT_TRUE(host_->InMoveLoop());
  backend_->MoveTo(window_, 25, 15);
  Turn();
  EXPECT_EQ(ScreenRect().left, 115);
  EXPECT_EQ(ScreenRect().top, 105);
  backend_->ReleaseButton(window_, 10, 10);
  Turn();
  EXPECT_FALSE(host_->InMoveLoop());
  EXPECT_EQ(ScreenRect().left, 115);
}

}  // namespace
}  // namespace vk2::brint::test
