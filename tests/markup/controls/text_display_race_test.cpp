// A long text that scrolls sideways, drawn a slice at a time: a text set from another thread
// during a paint never meets the slices of the text before it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "component/object/com_object.h"
#include "markup/controls/text_display_control.h"
#include "markup/definition/style_readers.h"
#include "tests/markup/controls/control_fixture.h"

namespace vk2::test::text_display_race {
namespace {

using markup::TextDisplayControl;

constexpr uint32_t kTextGreen = 0xFF00FF00;

// A look that runs a hook while the display paints: after the paint has measured the text and
// before it draws it.
std::function<void()> gPaintHook;

class HookStyle final : public ComObject<HookStyle, SilentFace<MImageStyleDrawing>> {
 public:
  int32_t Draw(const RectI&, MCanvas*, uint32_t, double, const VisualParameters&) override {
    if (gPaintHook) std::exchange(gPaintHook, nullptr)();
    return 0;
  }
  int32_t CountStyles(uint32_t) override { return 1; }
  int32_t IsAnimated() override { return 0; }

 private:
  ~HookStyle() override = default;
};

markup::StyleReaders gFillReaders;

RefPtr<MImageStyleDrawing> ReadHookOrFill(const markup::Element& element,
                                          markup::InterfaceDefinition* owner) {
  if (element.HasAttribute(u"hook")) return RefPtr<MImageStyleDrawing>(new HookStyle);
  return gFillReaders.imageStyle ? gFillReaders.imageStyle(element, owner) : nullptr;
}

// "long" scrolls sideways at a millisecond a pixel, without a pause; its look runs the hook.
const char* const kLongDisplay = R"(
  <window name="main" offset="0,0,220,40">
    <window name="long" type="TextDisplay" offset="0,0,200,20">
      <property text="AB" font_style="glyphs" font_color="#00FF00" scroll_mode="horizontal"
                scroll_speed="1"/>
      <imagestyle name="state0" hook="1"/>
    </window>
  </window>)";

class TextDisplayRaceTest : public ControlTest {
 protected:
  void SetUp() override {
    gFillReaders = markup::InstallStyleReaders({});
    markup::InstallStyleReaders({&ReadHookOrFill, gFillReaders.shape});
    Open(kLongDisplay);
    display_ = markup::ControlOf<TextDisplayControl>(Find(u"long"));
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    gPaintHook = nullptr;
    markup::InstallStyleReaders(gFillReaders);
  }
  std::string Row(int32_t y) {
    std::string row;
    for (int32_t x = 0; x < 6; ++x)
      row += PresentedPixel(x, y) == kTextGreen ? '#' : '.';
    return row;
  }

  TextDisplayControl* display_ = nullptr;
};

// The script's timer sets the title on its own thread while the loop paints a long one far into
// its scroll: the paint under way drew the new, short text at the old one's slice offsets, far
// past its end.
TEST_F(TextDisplayRaceTest, ATextSetDuringAPaintIsDrawnByTheNextPaintFromItsStart) {
  display_->SetText(TString(std::u16string_view(std::u16string(10'000, u'A'))));
  Step(20);
  ASSERT_TRUE(display_->State().needsScroll);
  // 2000 pixels on: the paint draws from the fourth slice, units 768 on.
  const uint64_t at = display_->State().runStartMs + 2000;
  Step(at - clock_.NowMs());
  bool set = false;
  gPaintHook = [&] {
    std::thread timer([&] { display_->SetText(TString(u"AB")); });
    timer.join();
    set = true;
  };
  Step(20);
  ASSERT_TRUE(set);
  EXPECT_GT(display_->State().drawnUnits, 0);  // the paint under way drew the long text still
  Step(20);
  const TextDisplayControl::Snapshot state = display_->State();
  EXPECT_EQ(state.extent, 5u);
  EXPECT_FALSE(state.needsScroll);
  EXPECT_EQ(state.drawnUnits, 2);
  EXPECT_EQ(Row(1), "##.#..");
}

// The same on real threads, as the shipped interface's timer does it: a long title set on the
// loop, then a short one from another thread at any moment of the frames that follow.
TEST_F(TextDisplayRaceTest, TextsSetFromATimerThreadWhileTheLoopPaints) {
  const TString longText(std::u16string_view(std::u16string(10'000, u'A')));
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    display_->SetText(longText);
    Step(20);
    std::thread timer([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(round * 37 % 400));
      display_->SetText(TString(u"AB"));
    });
    Step(20);
    Step(20);
    timer.join();
    Step(20);
    ASSERT_FALSE(display_->State().needsScroll);
  }
  EXPECT_EQ(Row(1), "##.#..");
}

}  // namespace
}  // namespace vk2::test::text_display_race
