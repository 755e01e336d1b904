// The markup text display: it measures its text with the raster font, scrolls when the text
// does not fit (wrapping or back and forth, after a pause) and draws half-faded when disabled.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/ids.h"
#include "markup/controls/text_display_control.h"
#include "markup/window/window_factory.h"
#include "tests/markup/controls/control_fixture.h"

namespace vk2::test {
namespace {

using markup::TextDisplayControl;

constexpr uint32_t kTextGreen = 0xFF00FF00;

// "AB" is 5 pixels wide ("A" columns 0-1, "B" its middle column 3), 3 high from row 0.
const char* const kDisplays = R"(
  <window name="main" offset="0,0,100,100">
    <window name="fit" type="TextDisplay" offset="0,0,10,3">
      <property text="AB" font_style="glyphs" font_color="#00FF00" scroll_mode="horizontal"/>
    </window>
    <window name="wrap" type="TextDisplay" offset="0,10,4,13">
      <property text="AB" font_style="glyphs" font_color="#00FF00" scroll_mode="horizontal"
                whitespace="3"/>
    </window>
    <window name="back" type="TextDisplay" offset="0,20,4,23">
      <property text="AB" font_style="glyphs" scroll_mode="horizontal pingpong reverse"
                scroll_speed="0" pause_delay="100"/>
    </window>
    <window name="still" type="TextDisplay" offset="0,30,4,33">
      <property text="AB" font_style="glyphs" font_color="#00FF00"/>
    </window>
  </window>)";

class TextDisplayControlTest : public ControlTest {
 protected:
  void SetUp() override { Open(kDisplays); }
  TextDisplayControl* Display(const char16_t* name) {
    return markup::ControlOf<TextDisplayControl>(Find(name));
  }
  // Steps the clock in frames of 20 ms to `ms` after the current run of `name` started.
  void StepToRunTime(const char16_t* name, uint64_t ms) {
    const uint64_t at = Display(name)->State().runStartMs + ms;
    ASSERT_GE(at, clock_.NowMs());
    while (clock_.NowMs() + 20 <= at)
      Step(20);
    if (clock_.NowMs() < at) Step(at - clock_.NowMs());
  }
  // Row 11 of the wrap display, as '#' for green and '.' for anything else.
  std::string WrapRow() {
    std::string row;
    for (int32_t x = 0; x < 4; ++x)
      row += PresentedPixel(x, 11) == kTextGreen ? '#' : '.';
    return row;
  }
};

TEST(ScrollOffsetTest, FollowsTheRunKindAndTheSpeed) {
  struct Case {
    int32_t kind;
    int64_t elapsed, total;
    int32_t speed;
    uint32_t extent;
    int32_t offset;
  };
  const Case cases[] = {
      {markup::kRunForward, 55, 100, 10, 0, 5},   {markup::kRunBackward, 30, 100, 10, 0, 7},
      {markup::kRunWrap, 95, 100, 10, 8, 1},      {markup::kRunWrap, 95, 100, 10, 0, 9},
      {markup::kRunForward, 50, 100, -10, 0, -5}, {markup::kRunNone, 50, 100, 10, 0, 0},
      {markup::kRunForward, 50, 100, 0, 0, 50},
  };
  for (const Case& c : cases)
    EXPECT_EQ(markup::ScrollOffset(c.kind, c.elapsed, c.total, c.speed, c.extent), c.offset)
        << c.kind << " " << c.elapsed << " " << c.speed;
}

TEST_F(TextDisplayControlTest, AFittingTextNeverScrolls) {
  const TextDisplayControl::Snapshot state = Display(u"fit")->State();
  EXPECT_EQ(state.extent, 5u);
  EXPECT_FALSE(state.needsScroll);
  EXPECT_EQ(state.runKind, markup::kRunNone);
  EXPECT_EQ(state.restarts, 0);
  EXPECT_EQ(PresentedPixel(0, 1), kTextGreen);
}

TEST_F(TextDisplayControlTest, WrapDrawsASecondCopyOneExtentFurther) {
  const TextDisplayControl::Snapshot state = Display(u"wrap")->State();
  EXPECT_TRUE(state.needsScroll);
  EXPECT_EQ(state.extent, 8u);  // 5 of text and 3 of white space
  EXPECT_EQ(state.runKind, markup::kRunWrap);
  EXPECT_EQ(state.runTotalMs, 80);  // 8 pixels at 10 ms each
  StepToRunTime(u"wrap", 20);
  EXPECT_EQ(WrapRow(), ".#..");  // "AB" moved 2 to the left: only B's column shows
  StepToRunTime(u"wrap", 40);
  EXPECT_EQ(WrapRow(), "....");  // the white space
  StepToRunTime(u"wrap", 60);
  EXPECT_EQ(WrapRow(), "..##");  // the second copy's "A" follows the white space
  // The run's end starts the next wrap run.
  const int32_t restarts = Display(u"wrap")->State().restarts;
  StepToRunTime(u"wrap", 100);
  EXPECT_EQ(Display(u"wrap")->State().restarts, restarts + 1);
  EXPECT_EQ(Display(u"wrap")->State().runKind, markup::kRunWrap);
}

TEST_F(TextDisplayControlTest, PingPongReverseStartsBackwardsAndSpeedZeroIsOneMillisecond) {
  TextDisplayControl::Snapshot state = Display(u"back")->State();
  EXPECT_EQ(state.runKind, markup::kRunBackward);
  EXPECT_EQ(state.speed, 1);
  EXPECT_EQ(state.runTotalMs, 1);  // the 1 pixel that does not fit, at 1 ms
  StepToRunTime(u"back", 10);
  state = Display(u"back")->State();
  EXPECT_EQ(state.runKind, markup::kRunForward);
}

TEST_F(TextDisplayControlTest, SettingTheSameTextAgainDoesNotRestart) {
  const int32_t restarts = Display(u"wrap")->State().restarts;
  RunOn(u"wrap", "SetText(\"AB\");");
  EXPECT_EQ(Display(u"wrap")->State().restarts, restarts);
  RunOn(u"wrap", "SetText(\"BA\");");
  EXPECT_EQ(Display(u"wrap")->State().restarts, restarts + 1);
  RunOn(u"fit", "SetText(\"A\");");
  EXPECT_EQ(Display(u"fit")->State().restarts, 0);
  int32_t status = 0;
  RunOn(u"fit", "SetText();", &status);
  EXPECT_NE(status, 0);
}

TEST_F(TextDisplayControlTest, ShrinkingStartsTheFirstRunHalfASecondAndThePauseLater) {
  MWindowElement* fit = Find(u"fit");
  const SizeI smaller{4, 3};
  fit->SetValue(kValueSize, &smaller, sizeof smaller);
  Step(20);
  const TextDisplayControl::Snapshot state = Display(u"fit")->State();
  EXPECT_TRUE(state.needsScroll);
  EXPECT_EQ(state.runKind, markup::kRunWrap);
  // Painted at the step's time; the wrap run waits 500 ms (no pause given).
  EXPECT_GE(state.runStartMs, clock_.NowMs() + 480);
  EXPECT_LE(state.runStartMs, clock_.NowMs() + 500);
}

TEST_F(TextDisplayControlTest, ADisabledDisplayDrawsItsTextAtHalfOpacity) {
  EXPECT_EQ(Pixel(0, 31), kTextGreen);
  RunOn(u"still", "Disable();");
  const uint32_t pixel = Pixel(0, 31);
  EXPECT_NEAR(static_cast<double>(pixel >> 24), 128.0, 1.0) << std::hex << pixel;
}

// A display whose text a script timer sets from its own thread, where the window's size cannot
// be read: "plain" never scrolls, "scroller" scrolls after a second's pause when its text does
// not fit its 10 pixels.
const char* const kTimerDisplays = R"(
  <window name="main" offset="0,0,100,100">
    <window name="plain" type="TextDisplay" offset="0,0,6,3">
      <property text="AB" font_style="glyphs" font_color="#00FF00"/>
    </window>
    <window name="scroller" type="TextDisplay" offset="0,10,10,13">
      <property text="AB" font_style="glyphs" font_color="#00FF00" scroll_mode="horizontal"
                pause_delay="1000"/>
    </window>
  </window>)";

class TextDisplayOffLoopTest : public ControlTest {
 protected:
  void SetUp() override { Open(kTimerDisplays); }
};

// The text is measured on the loop, in the window's real size, and the change is drawn once: a
// paint that found the text unmeasured used to measure it and ask for a second paint.
TEST_F(TextDisplayOffLoopTest, ATextSetFromAnotherThreadIsMeasuredAndDrawnOnce) {
  struct Case {
    const char16_t* display;
    const char16_t* text;
    int32_t row;         // through the text, in main's coordinates
    const char* pixels;  // the row's first four pixels after the change, '#' green
    uint32_t extent;     // measured only where the display scrolls
    bool needsScroll;
  };
  const Case cases[] = {
      {u"plain", u"BA", 1, ".#.#", 0, false},
      {u"scroller", u"A", 11, "##..", 2, false},
      {u"scroller", u"ABABA", 11, "##.#", 12, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(TString(c.text)));
    TextDisplayControl* display = markup::ControlOf<TextDisplayControl>(Find(c.display));
    ASSERT_NE(display, nullptr);
    const uint64_t before = BackendWindowOf(main_.Get()).presentCount;
    std::thread timer([&] { display->SetText(TString(c.text)); });
    timer.join();
    for (int i = 0; i < 3; ++i)
      Step(20);
    EXPECT_EQ(BackendWindowOf(main_.Get()).presentCount, before + 1);
    std::string row;
    for (int32_t x = 0; x < 4; ++x)
      row += PresentedPixel(x, c.row) == kTextGreen ? '#' : '.';
    EXPECT_EQ(row, c.pixels);
    const TextDisplayControl::Snapshot state = display->State();
    EXPECT_EQ(state.extent, c.extent);
    EXPECT_EQ(state.needsScroll, c.needsScroll);
    if (c.needsScroll) {
      // From its start, after the pause, as a text set on the loop.
      EXPECT_EQ(state.runKind, markup::kRunWrap);
      EXPECT_GE(state.runStartMs, clock_.NowMs() + 1000 - 60);
    }
  }
}

// Displays 4 pixels wide of "ABAB" (10 pixels), scrolling sideways after a long pause, in each
// horizontal justification. A text that scrolls sideways stays on one line and starts at the
// left edge, whatever its justification, so that the scroll shows it from its start to its end;
// wrapped to the display's width it used to show only its first letter (and the rest in lines
// cut off below), or its middle when centred. "still" is wider than its text and keeps its
// justification.
const char* const kSidewaysDisplays = R"(
  <window name="main" offset="0,0,100,100">
    <window name="left" type="TextDisplay" offset="0,0,4,3">
      <property text="ABAB" font_style="glyphs" font_color="#00FF00"
                font_justification="left v_center" scroll_mode="horizontal pingpong"
                pause_delay="100000"/>
    </window>
    <window name="centred" type="TextDisplay" offset="0,10,4,13">
      <property text="ABAB" font_style="glyphs" font_color="#00FF00"
                font_justification="h_center v_center" scroll_mode="horizontal pingpong"
                pause_delay="100000"/>
    </window>
    <window name="right" type="TextDisplay" offset="0,20,4,23">
      <property text="ABAB" font_style="glyphs" font_color="#00FF00" font_justification="right"
                scroll_mode="horizontal" pause_delay="100000"/>
    </window>
    <window name="still" type="TextDisplay" offset="0,30,9,33">
      <property text="AB" font_style="glyphs" font_color="#00FF00" font_justification="h_center"
                scroll_mode="horizontal"/>
    </window>
  </window>)";

class TextDisplaySidewaysTest : public ControlTest {
 protected:
  void SetUp() override { Open(kSidewaysDisplays); }
  std::string Row(int32_t y, int32_t width) {
    std::string row;
    for (int32_t x = 0; x < width; ++x)
      row += Pixel(x, y) == kTextGreen ? '#' : '.';
    return row;
  }
};

TEST_F(TextDisplaySidewaysTest, AScrollingTextIsOneLineFromItsStart) {
  struct Case {
    const char16_t* display;
    int32_t top;         // the display's first row, in main's coordinates
    int32_t width;       // pixels read from the left
    const char* pixels;  // each of the display's rows
  };
  const Case cases[] = {
      {u"left", 0, 4, "##.#"},
      {u"centred", 10, 4, "##.#"},
      {u"right", 20, 4, "##.#"},
      // Fits: centred in 9 pixels, "AB" is 5 wide.
      {u"still", 30, 9, "..##.#..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(TString(c.display)));
    for (int32_t y = c.top; y < c.top + 3; ++y)
      EXPECT_EQ(Row(y, c.width), c.pixels) << "row " << y - c.top;
  }
}

// A text far wider than the scroll's bound (two million "A"s, 4,000,000 pixels) is measured
// only as far as the bound, and scrolls over it from its start.
TEST_F(TextDisplaySidewaysTest, AHugeTextScrollsOverTheBoundFromItsStart) {
  TextDisplayControl* display = markup::ControlOf<TextDisplayControl>(Find(u"left"));
  ASSERT_NE(display, nullptr);
  display->SetText(TString(std::u16string_view(std::u16string(2'000'000, u'A'))));
  Step(20);
  const TextDisplayControl::Snapshot state = display->State();
  EXPECT_EQ(state.extent, static_cast<uint32_t>(markup::kLongestScroll));
  EXPECT_TRUE(state.needsScroll);
  EXPECT_EQ(Row(1, 4), "####");
}

// A long text scrolls by laying out only the slices in view: each frame hands the font a few
// hundred units, not all million (which kept the loop thread busy for as long as the title
// showed), and what shows at each offset is what a short text of the same letters shows.
TEST_F(TextDisplaySidewaysTest, ALongTextIsDrawnASliceAtATime) {
  TextDisplayControl* display = markup::ControlOf<TextDisplayControl>(Find(u"left"));
  ASSERT_NE(display, nullptr);
  // The display's rows at these offsets of a run of "AB" repeated (10 ms a pixel, after the
  // pause), and the most units one paint handed to the font.
  const auto rowsAt = [&](int pairs, int32_t* mostDrawn) {
    std::u16string text;
    for (int i = 0; i < pairs; ++i)
      text += u"AB";
    display->SetText(TString(std::u16string_view(text)));
    Step(20);
    EXPECT_TRUE(display->State().needsScroll);
    *mostDrawn = display->State().drawnUnits;
    const uint64_t start = display->State().runStartMs;
    std::vector<std::string> rows;
    for (const int32_t offset : {0, 502, 903}) {
      const uint64_t at = start + static_cast<uint64_t>(offset) * 10;
      if (at > clock_.NowMs()) Step(at - clock_.NowMs());
      rows.push_back(Row(0, 4) + "|" + Row(1, 4) + "|" + Row(2, 4));
      *mostDrawn = std::max(*mostDrawn, display->State().drawnUnits);
    }
    return rows;
  };
  int32_t shortDrawn = 0, longDrawn = 0;
  const std::vector<std::string> whole = rowsAt(200, &shortDrawn);
  const std::vector<std::string> sliced = rowsAt(500'000, &longDrawn);
  EXPECT_EQ(sliced, whole);
  EXPECT_EQ(shortDrawn, 400);
  EXPECT_GT(longDrawn, 0);
  EXPECT_LE(longDrawn, 1024);
}

// Two displays of "AB": one in the glyph font, one in a font of the same strip whose glyphs
// stand for the letters the other way round.
const char* const kFontDisplays = R"(
  <fontstyle name="swapped" type="raster" source="glyphs.psd"><glyphlist>BA</glyphlist></fontstyle>
  <window name="main" offset="0,0,100,100">
    <window name="plain" type="TextDisplay" offset="0,0,6,3">
      <property text="AB" font_style="glyphs" font_color="#00FF00"/>
    </window>
    <window name="swapped" type="TextDisplay" offset="0,10,6,13">
      <property text="AB" font_style="swapped" font_color="#00FF00"/>
    </window>
  </window>)";

class TextDisplayFontTest : public ControlTest {
 protected:
  void SetUp() override { Open(kFontDisplays); }
  std::string Row(int32_t y) {
    std::string row;
    for (int32_t x = 0; x < 5; ++x)
      row += Pixel(x, y) == kTextGreen ? '#' : '.';
    return row;
  }
};

// The display keeps the font it drew with until its properties are loaded again.
TEST_F(TextDisplayFontTest, PropertiesLoadedAgainWithAnotherFontDrawWithIt) {
  EXPECT_EQ(Row(1), "##.#.");
  EXPECT_EQ(Row(11), ".#.##");
  MWindowElement* plain = Find(u"plain");
  TextDisplayControl* display = markup::ControlOf<TextDisplayControl>(plain);
  ASSERT_NE(display, nullptr);
  display->SetDefinition(markup::ControlOf<TextDisplayControl>(Find(u"swapped"))->GetDefinition());
  display->LoadProperties(markup::InterfaceOfWindow(plain));
  plain->Invalidate(nullptr);
  EXPECT_EQ(Row(1), ".#.##");
}

}  // namespace
}  // namespace vk2::test
