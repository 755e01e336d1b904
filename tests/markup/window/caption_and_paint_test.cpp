// Captions, the module's utility objects, and windows painting their definitions on a host.
#include <gtest/gtest.h>

#include <vector>

#include "component/object/query.h"
#include "interfaces/ids.h"
#include "interfaces/markup/text_font.h"
#include "markup/module/markup_factory.h"
#include "oru/graphics/canvas/canvas_object.h"
#include "oru/gui/host/host_window_object.h"
#include "tests/markup/window/window_fixture.h"

namespace vk2::test {
namespace {

constexpr uint32_t kPaintRed = 0xFFFF0000, kPaintBlue = 0xFF0000FF, kPaintGreen = 0xFF00FF00;

// A 16x16 pixel buffer with a canvas that draws straight into it, so a test can read pixels[y * 16
// + x] after drawing.
struct Surface {
  // Zero-filled, so a pixel still 0 after a draw shows that nothing reached it.
  std::vector<uint32_t> pixels = std::vector<uint32_t>(16 * 16, 0u);
  // Declared after pixels, so it is destroyed first and never outlives the storage it writes into.
  RefPtr<MCanvas> canvas;
  Surface() {
    SurfaceView view;
    view.bits = reinterpret_cast<uint8_t*>(pixels.data());
    view.width = view.height = 16;
    // 64 bytes per row is 16 pixels of 4 bytes with no padding, which keeps the y * 16 + x
    // indexing right.
    view.strideBytes = 64;
    // EXPECT rather than ASSERT because a constructor cannot return early; a failure is recorded
    // and construction goes on.
    EXPECT_EQ(gfx::CreateCanvasOnView(view, &canvas), 0);
  }
};

// Creates an object through the markup module's factory by interface id, checks both the call and
// its result code, then asks the object for the answer interface.
template <class T>
RefPtr<T> MakeFromModule(const Guid& iid, const Guid& answer) {
  void* p = nullptr;
  int32_t result = -1;
  // The factory reports success in its return value and an error code through result, and either
  // one can signal a failure.
  EXPECT_TRUE(markup::CreateMarkupInstance(iid, &p, &result));
  EXPECT_EQ(result, 0);
  // Adopt takes over the reference the factory handed out without adding another.
  auto object = RefPtr<MUnknown>::Adopt(static_cast<MUnknown*>(p));
  // Callers assert that this is non-null, which catches an object that lacks the answer interface.
  return RefPtr<T>(QueryBorrowed<T>(object, answer));
}

// Gives each test a window from markup, a caption object made through the module factory, and two
// solid fill styles to put in its looks.
class CaptionTest : public MarkupWindowTest {
 protected:
  void SetUp() override {
    // An ASSERT in SetUp stops the test before its body runs.
    ASSERT_NE(Load(R"(<window name="main" offset="0,0,16,16"/>)"), nullptr);
    window_ = Create(u"main");
    ASSERT_NE(window_, nullptr);
    // Made through the font-object id but used only through its MTextFont face.
    caption_ = MakeFromModule<MTextFont>(kIID_MFontObject, kIID_MTextFont);
    ASSERT_NE(caption_, nullptr);
  }
  RefPtr<MWindowElement> window_;
  RefPtr<MTextFont> caption_;
  // Member initialisers run before SetUp, so both styles exist even if SetUp stops early.
  RefPtr<MImageStyleDrawing> red_ = MakeFillStyle(kPaintRed, kStyleStateNormal);
  RefPtr<MImageStyleDrawing> blue_ = MakeFillStyle(kPaintBlue, kStyleStateNormal);
};

// With looks in slots 0 and 2 and no index selected, the state alone decides which look GetFlags
// reports on; the expected values are laid out in cases.
TEST_F(CaptionTest, FlagsTellWhetherTheSelectedLookHasABackground) {
  EXPECT_EQ(caption_->GetFlags(0x10), 0);  // no table: the flags unchanged
  // Slots 1 and 3 keep default looks with no style.
  TextFontLook looks[4];
  looks[0].style = red_.Get();
  looks[2].style = blue_.Get();
  looks[2].transparent = 1;
  // Every expected flags value below includes 3, the fourth argument passed here.
  caption_->SetAll(u"Text", looks, nullptr, 3, 0);
  // No look is selected by index after SetAll, so only the state picks the look.
  EXPECT_EQ(caption_->GetIndex(), -1);
  struct Case {
    uint32_t state;
    int32_t flags;
  };
  // States carrying 0x10 yield 3 alone, while states 2, 4 and 0 add 4 to it.
  const Case cases[] = {{0x10, 3}, {0x10 | 2, 3}, {2, 3 + 4}, {4, 3 + 4}, {0, 3 + 4}};
  // The state goes into the failure message, so a mismatch names its case.
  for (const Case& c : cases)
    EXPECT_EQ(caption_->GetFlags(c.state), c.flags) << c.state;
}

// Red is at look 0 and blue at look 1; state 0x10 | 2 must paint red, while a state that selects
// nothing, or an empty rect, must draw nothing.
TEST_F(CaptionTest, DrawUsesTheFirstLookTheStateSelects) {
  TextFontLook looks[4];
  looks[0].style = red_.Get();
  looks[1].style = blue_.Get();
  // Empty text, so only the looks' styles can paint anything.
  caption_->SetAll(u"", looks, nullptr, 0, 0);
  // Three weights per style with full weight on the first, the same layout the utility and
  // compositor tests use.
  const double weights[] = {1.0, 0, 0};
  Surface surface;
  EXPECT_EQ(caption_->Draw(RectI{0, 0, 16, 16}, surface.canvas.Get(), weights, 3, window_.Get(),
                           0x10 | 2),
            1);
  // Index 8 * 16 + 8 is pixel (8, 8), the centre of the surface.
  EXPECT_EQ(surface.pixels[8 * 16 + 8], kPaintRed);
  // Nothing selected, or nothing to draw with: false.
  EXPECT_EQ(caption_->Draw(RectI{0, 0, 16, 16}, surface.canvas.Get(), weights, 3, window_.Get(), 0),
            0);
  // A zero-width rect returns 0 even with a state that did draw above.
  EXPECT_EQ(
      caption_->Draw(RectI{0, 0, 0, 16}, surface.canvas.Get(), weights, 3, window_.Get(), 0x10), 0);
  SizeI size{5, 5};
  // Starting from 5x5 shows that Measure overwrites size, rather than leaving it alone, when it
  // returns 0.
  EXPECT_EQ(caption_->Measure(&size, window_.Get(), 0), 0);
  EXPECT_EQ(size, (SizeI{0, 0}));  // the window has no font
}

// The utility object draws the given state styles over a base style; blue at full weight must end
// up on top of the red base.
TEST_F(CaptionTest, TheUtilityObjectComposesStateStyles) {
  auto utility = MakeFromModule<MMarkupUtility>(kIID_MMarkupUtility, kIID_MMarkupUtility);
  ASSERT_NE(utility, nullptr);
  // One style, so the weights array holds three entries, all for it.
  MImageStyleDrawing* styles[] = {blue_.Get()};
  const double weights[] = {1.0, 0, 0};
  Surface surface;
  EXPECT_EQ(utility->DrawStateStyles(RectI{0, 0, 16, 16}, surface.canvas.Get(), red_.Get(), styles,
                                     1, weights, 3, 0, VisualParameters{}),
            1);
  // Pixel (3, 3), away from the centre, shows blue and not the red base.
  EXPECT_EQ(surface.pixels[3 * 16 + 3], kPaintBlue);
}

// Uses the plain fixture: a window with a green background is shown on the headless host and then
// disabled, and the disabled paint must carry about half alpha.
TEST_F(MarkupWindowTest, AWindowPaintsItsBackgroundAndHalfWhenDisabled) {
  ASSERT_NE(Load(R"(<window name="main" offset="0,0,20,20">
      <imagestyle name="background" fill="#00FF00"/>
    </window>)"),
            nullptr);
  auto window = Create(u"main");
  ASSERT_NE(window, nullptr);
  // Pixels are read only after Step, which lets the host present the window.
  Step(20);
  MHostWindow* host = nullptr;
  // The host pointer is written into host, with the size of a pointer given as the buffer size.
  window->GetValue(kValueHost, &host, sizeof host);
  ASSERT_NE(host, nullptr);
  // The cast reaches the concrete host object so that its backend window id can be read.
  auto* object = static_cast<brint::HostWindowObject*>(host);
  // Reads pixel (5, 5) of the presented frame again on each call, and gives 0 while nothing has
  // been presented.
  const auto pixel = [&] {
    const brint::HeadlessWindow w = backend_->Window(object->BackendWindow());
    return w.pixels.empty() ? 0u : w.pixels[static_cast<size_t>(5) * w.presentedWidth + 5];
  };
  EXPECT_EQ(pixel(), kPaintGreen);
  Run(window.Get(), "Disable();");
  Step(20);
  // Alpha is the top byte; 128 of 255 is half, with 1 of slack for rounding, and on failure the
  // whole pixel prints in hex.
  EXPECT_NEAR(static_cast<double>(pixel() >> 24), 128.0, 1.0) << std::hex << pixel();
}

}  // namespace
}  // namespace vk2::test
