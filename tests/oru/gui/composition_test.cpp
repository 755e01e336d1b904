// Composition of a host: parts painted in tree order into one surface, clipped to their
// parents, faded parts blended, hidden parts left out, panned parts shifted; PNG dumps.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/oru/gui/support/gui_test_fixture.h"

namespace vk2::brint::test {
namespace {

constexpr uint32_t kGrey = 0xFF404040;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

class CompositionTest : public GuiTest {
 protected:
  void SetUp() override {
    root_ = RecordingPart::Make(kGrey);
    host_ = MakeHost(root_.Get(), RectI{0, 0, 64, 48});
  }
  RefPtr<RecordingPart> root_;
  RefPtr<HostWindowObject> host_;
};

TEST_F(CompositionTest, ChildrenPaintOverTheirParentAndAreClippedToIt) {
  RefPtr<RecordingPart> red = AddChild(root_.Get(), 10, 10, 20, 20, kRed);
  RefPtr<RecordingPart> blue = AddChild(red.Get(), 15, 15, 20, 20, kBlue);
  Turn();
  EXPECT_EQ(PixelAt(host_.Get(), 5, 5), kGrey);
  EXPECT_EQ(PixelAt(host_.Get(), 12, 12), kRed);
  EXPECT_EQ(PixelAt(host_.Get(), 27, 27), kBlue);
  EXPECT_EQ(PixelAt(host_.Get(), 32, 32), kGrey);  // blue beyond its parent is cut off
}

TEST_F(CompositionTest, HiddenPartsAreLeftOutAndTheirAreaRepainted) {
  RefPtr<RecordingPart> red = AddChild(root_.Get(), 10, 10, 20, 20, kRed);
  Turn();
  ASSERT_EQ(PixelAt(host_.Get(), 12, 12), kRed);
  red->SetVisible(false);
  Turn();
  EXPECT_EQ(PixelAt(host_.Get(), 12, 12), kGrey);
}

TEST_F(CompositionTest, FadedPartBlendsWithWhatLiesBelow) {
  RefPtr<RecordingPart> red = AddChild(root_.Get(), 10, 10, 20, 20, kRed);
  red->SetOpacity(128);
  Turn();
  const uint32_t p = PixelAt(host_.Get(), 12, 12);
  EXPECT_EQ(p >> 24, 0xFFu);
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), (0xFF + 0x40) / 2, 2);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 0x40 / 2, 2);
}

TEST_F(CompositionTest, PartsPartlyOffTheHostAndPannedPartsLandShifted) {
  RefPtr<RecordingPart> red = AddChild(root_.Get(), -10, -10, 20, 20, kRed);
  Turn();
  EXPECT_EQ(PixelAt(host_.Get(), 5, 5), kRed);
  EXPECT_EQ(PixelAt(host_.Get(), 12, 12), kGrey);
  // A panned part draws its virtual area shifted by the pan: a blue child at (30, 0) of a
  // 100-wide virtual area shows at 30 - pan.
  RefPtr<RecordingPart> viewport = AddChild(root_.Get(), 20, 20, 40, 20);
  viewport->SetVirtualSize(SizeI{100, 20});
  RefPtr<RecordingPart> blue = AddChild(viewport.Get(), 30, 0, 10, 20, kBlue);
  viewport->SetPan(PointI{25, 0});
  Turn();
  EXPECT_EQ(PixelAt(host_.Get(), 20 + 5, 25), kBlue);
  EXPECT_EQ(PixelAt(host_.Get(), 20 + 16, 25), kGrey);
}

TEST_F(CompositionTest, OnlyDamagedFramesArePresented) {
  const uint64_t before = backend_->Window(host_->BackendWindow()).presentCount;
  Step(100);
  EXPECT_EQ(backend_->Window(host_->BackendWindow()).presentCount, before);
  root_->Repaint();
  Turn();
  EXPECT_EQ(backend_->Window(host_->BackendWindow()).presentCount, before + 1);
}

// An iconified window presents nothing; once the window system shows it again (a person
// restores it from the desktop, not the program), it is drawn whole with what changed meanwhile.
TEST_F(CompositionTest, AWindowRestoredByTheWindowSystemIsDrawnAgainWhole) {
  const uint32_t window = host_->BackendWindow();
  host_->Minimize(1);
  Turn();
  EXPECT_TRUE(backend_->Window(window).minimized);
  const uint64_t hidden = backend_->Window(window).presentCount;
  root_->color = kRed;
  root_->Repaint();
  Turn();
  EXPECT_EQ(backend_->Window(window).presentCount, hidden) << "drawn while iconified";

  BackendEvent restored;
  restored.type = BackendEvent::Type::kRestored;
  restored.window = window;
  backend_->Inject(restored);
  Turn();
  const HeadlessWindow shown = backend_->Window(window);
  EXPECT_EQ(shown.presentCount, hidden + 1);
  EXPECT_EQ(shown.presentedAreas, (std::vector<RectI>{RectI{0, 0, 64, 48}}));
  EXPECT_EQ(PixelAt(host_.Get(), 5, 5), kRed);
  // Shown again, it draws what changes as before.
  root_->Repaint();
  Turn();
  EXPECT_EQ(backend_->Window(window).presentCount, hidden + 2);
}

constexpr uint32_t kGreen = 0xFF00FF00;

// What a part at half opacity over an opaque colour gives, channel by channel.
uint32_t Over(uint32_t top, uint32_t below) {
  uint32_t out = 0xFF000000;
  for (int shift = 0; shift < 24; shift += 8)
    out |= ((((top >> shift) & 0xFF) + ((below >> shift) & 0xFF)) / 2) << shift;
  return out;
}

void ExpectNear(uint32_t actual, uint32_t expected) {
  for (int shift = 0; shift < 32; shift += 8) {
    EXPECT_NEAR(static_cast<int>((actual >> shift) & 0xFF),
                static_cast<int>((expected >> shift) & 0xFF), 2)
        << std::hex << actual << " against " << expected;
  }
}

// A faded part that alone asks to be drawn again (a visual at its frame rate) is drawn
// over what lay beneath it, kept from the frame before: the windows beneath are not drawn
// again, what it drew before does not show through it, and what lies above it still does.
TEST_F(CompositionTest, APartRepaintingAloneIsDrawnOverItsKeptBackdrop) {
  RefPtr<RecordingPart> visual = AddChild(root_.Get(), 10, 10, 30, 20, kRed);
  visual->SetOpacity(128);
  RefPtr<RecordingPart> above = AddChild(root_.Get(), 30, 20, 20, 20, kBlue);
  Turn();
  ExpectNear(PixelAt(host_.Get(), 12, 12), Over(kRed, kGrey));
  // The first frame it asks for alone is drawn whole and keeps what lies beneath it.
  visual->Repaint();
  Turn();
  const int32_t rootPaints = root_->paints;
  for (const uint32_t colour : {kGreen, kRed, kGreen}) {
    visual->color = colour;
    visual->Repaint();
    Turn();
    ExpectNear(PixelAt(host_.Get(), 12, 12), Over(colour, kGrey));
    EXPECT_EQ(PixelAt(host_.Get(), 35, 25), kBlue);  // above it, drawn again over it
    EXPECT_EQ(PixelAt(host_.Get(), 5, 5), kGrey);
  }
  EXPECT_EQ(root_->paints, rootPaints);
}

// Wherever what lies beneath may have changed, the frame is drawn whole, and what is kept
// afterwards is the new backdrop.
TEST_F(CompositionTest, WhatLiesBeneathARepaintingPartIsDrawnAgainWhenItChanged) {
  struct Case {
    const char* name;
    void (*change)(RecordingPart* root, RecordingPart* visual);
    uint32_t beneath;  // the root's colour under the part afterwards
    PointI at;         // where the part's top left corner lies afterwards
  };
  const Case cases[] = {
      {"the window beneath changed in the same frame",
       [](RecordingPart* root, RecordingPart* visual) {
         root->color = kBlue;
         root->Repaint();
         visual->Repaint();
       },
       kBlue,
       {10, 10}},
      {"the window beneath changed in a frame of its own",
       [](RecordingPart* root, RecordingPart*) {
         root->color = kBlue;
         root->Repaint();
       },
       kBlue,
       {10, 10}},
      {"the part moved",
       [](RecordingPart*, RecordingPart* visual) {
         visual->SetLocation(PointI{20, 15});
       },
       kGrey,
       {20, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    root_->color = kGrey;
    RefPtr<RecordingPart> visual = AddChild(root_.Get(), 10, 10, 20, 20, kRed);
    visual->SetOpacity(128);
    Turn();
    visual->Repaint();  // kept from here on
    Turn();
    c.change(root_.Get(), visual.Get());
    Turn();
    for (const uint32_t colour : {kGreen, kRed}) {
      visual->color = colour;
      visual->Repaint();
      Turn();
      ExpectNear(PixelAt(host_.Get(), c.at.x + 2, c.at.y + 2), Over(colour, c.beneath));
      EXPECT_EQ(PixelAt(host_.Get(), c.at.x - 2, c.at.y - 2), c.beneath);
    }
    root_->DetachChild(visual.Get());
    Turn();
  }
}

// A part whose parent was hidden is not drawn, even when it asks alone: its area shows what
// lies beneath its parent, not what was kept.
TEST_F(CompositionTest, APartRepaintingUnderAHiddenParentIsNotDrawn) {
  RefPtr<RecordingPart> panel = AddChild(root_.Get(), 0, 0, 40, 40, kBlue);
  RefPtr<RecordingPart> visual = AddChild(panel.Get(), 10, 10, 20, 20, kRed);
  visual->SetOpacity(128);
  Turn();
  visual->Repaint();
  Turn();
  panel->SetVisible(false);
  Turn();
  visual->color = kGreen;
  visual->Repaint();
  Turn();
  EXPECT_EQ(PixelAt(host_.Get(), 12, 12), kGrey);
}

// Two small parts far apart that change in the same frame (a time and a position bar) are
// drawn as two areas: a part lying between them is not drawn again, and from the second such
// frame each is drawn over its kept backdrop, the windows beneath them not at all.
TEST_F(CompositionTest, PartsChangingTogetherApartAreDrawnWithoutWhatLiesBetweenThem) {
  RefPtr<RecordingPart> time = AddChild(root_.Get(), 2, 2, 10, 6, kRed);
  RefPtr<RecordingPart> between = AddChild(root_.Get(), 20, 20, 10, 10, kBlue);
  RefPtr<RecordingPart> bar = AddChild(root_.Get(), 40, 40, 20, 4, kRed);
  Turn();
  const int32_t betweenPaints = between->paints;
  int32_t rootPaints = -1;
  for (const uint32_t colour : {kGreen, kRed, kGreen}) {
    time->color = colour;
    bar->color = colour;
    time->Repaint();
    bar->Repaint();
    Turn();
    EXPECT_EQ(PixelAt(host_.Get(), 5, 5), colour);
    EXPECT_EQ(PixelAt(host_.Get(), 45, 41), colour);
    EXPECT_EQ(PixelAt(host_.Get(), 25, 25), kBlue);
    EXPECT_EQ(PixelAt(host_.Get(), 30, 5), kGrey);
    EXPECT_EQ(between->paints, betweenPaints);
    if (rootPaints < 0) {
      rootPaints = root_->paints;  // the first such frame keeps the backdrops
    } else {
      EXPECT_EQ(root_->paints, rootPaints);
    }
  }
}

// A frame whose areas lie apart is one present naming each of them: the window system is
// waited for once per frame, not once per area.
TEST_F(CompositionTest, AFrameOfAreasApartIsOnePresentOfThemAll) {
  RefPtr<RecordingPart> time = AddChild(root_.Get(), 2, 2, 10, 6, kRed);
  RefPtr<RecordingPart> bar = AddChild(root_.Get(), 40, 40, 20, 4, kRed);
  Turn();
  const uint64_t before = backend_->Window(host_->BackendWindow()).presentCount;
  time->color = kGreen;
  bar->color = kGreen;
  time->Repaint();
  bar->Repaint();
  Turn();
  const brint::HeadlessWindow presented = backend_->Window(host_->BackendWindow());
  EXPECT_EQ(presented.presentCount, before + 1);
  std::vector<RectI> areas = presented.presentedAreas;
  std::sort(areas.begin(), areas.end(),
            [](const RectI& a, const RectI& b) { return a.top < b.top; });
  EXPECT_EQ(areas, (std::vector<RectI>{RectI{2, 2, 12, 8}, RectI{40, 40, 60, 44}}));
  EXPECT_EQ(PixelAt(host_.Get(), 5, 5), kGreen);
  EXPECT_EQ(PixelAt(host_.Get(), 45, 41), kGreen);
}

// A part hidden and then taken away before the next frame (a page closed at the end of its
// slide) leaves behind the area it asked to have drawn again; the frame draws that area from
// what remains and never looks at the part, which is gone by then.
TEST_F(CompositionTest, APartHiddenAndTakenAwayBeforeTheFrameIsNotLookedAtWhenItIsDrawn) {
  for (const bool keptBackdrop : {false, true}) {
    SCOPED_TRACE(keptBackdrop ? "drawn over its kept backdrop before" : "drawn whole before");
    RefPtr<RecordingPart> page = AddChild(root_.Get(), 10, 10, 20, 20, kRed);
    Turn();
    if (keptBackdrop) {
      page->Repaint();
      Turn();
    }
    page->SetVisible(false);
    root_->DetachChild(page.Get());
    page = nullptr;  // the last reference: the part is freed
    Turn();
    EXPECT_EQ(PixelAt(host_.Get(), 12, 12), kGrey);
  }
}

TEST_F(CompositionTest, DumpWritesThePresentedPixels) {
  RefPtr<RecordingPart> red = AddChild(root_.Get(), 10, 10, 20, 20, kRed);
  Turn();
  const std::string path = ::testing::TempDir() + "/vk2_gui_dump.png";
  ASSERT_EQ(host_->DumpPng(path.c_str()), 0);
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  const unsigned char* px = data + (12 * w + 12) * 4;
  EXPECT_EQ(px[0], 0xFF);
  EXPECT_EQ(px[1], 0x00);
  EXPECT_EQ(px[2], 0x00);
  stbi_image_free(data);
  std::remove(path.c_str());
  EXPECT_LT(host_->DumpPng("/nonexistent-dir/x.png"), 0);
}

}  // namespace
}  // namespace vk2::brint::test
