// The raster primitive: fill modes, film-strip frames and their cross-fade, 8-bit conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "markup/styles/raster_style.h"
#include "tests/markup/styles/style_fixture.h"

namespace vk2::test {
namespace {

using markup::AnimationParams;
using markup::ImageStyleGroup;
using markup::RasterStyle;

// Opaque ARGB colours used for frames, slices and checks below.
constexpr uint32_t kRasterRed = 0xFFFF0000, kRasterGreen = 0xFF00FF00, kRasterBlue = 0xFF0000FF,
                   kWhite = 0xFFFFFFFF;

// Builds w*h pixels of one colour in row order, the layout ImageFile takes.
std::vector<uint32_t> Solid(int32_t w, int32_t h, uint32_t color) {
  return std::vector<uint32_t>(static_cast<size_t>(w * h), color);
}

// A strip of `frames` frames, each `fw` x 1 in its own colour.
std::string Strip(const std::vector<uint32_t>& colors, int32_t fw) {
  // Frames are laid side by side, so four colours with fw 2 give an 8 x 1 image whose columns 0-1
  // hold the first colour, 2-3 the second, and so on.
  std::vector<uint32_t> pixels;
  for (uint32_t c : colors)
    pixels.insert(pixels.end(), static_cast<size_t>(fw), c);
  return ImageFile(static_cast<int32_t>(pixels.size()), 1, pixels);
}

// 6 x 6: corners red, edges green, centre blue, for inner_rect 2,2,4,4.
std::string NineSlice() {
  // midX and midY pick columns and rows 2-3: both gives the blue centre, one the green edges,
  // neither the red corners; e.g. (2,0) is green, (0,0) red, (3,3) blue.
  std::vector<uint32_t> p;
  for (int32_t y = 0; y < 6; ++y) {
    for (int32_t x = 0; x < 6; ++x) {
      bool midX = x >= 2 && x < 4, midY = y >= 2 && y < 4;
      p.push_back(midX && midY ? kRasterBlue : (midX || midY) ? kRasterGreen : kRasterRed);
    }
  }
  return ImageFile(6, 6, p);
}

class RasterStyleTest : public ::testing::Test {
 protected:
  // Wraps the primitive markup in an imagestyle named s with a newline after the opening tag, and
  // keeps the document in doc_ until the next Load replaces it.
  RefPtr<ImageStyleGroup> Load(const std::string& raster,
                               std::map<std::string, std::string> files) {
    doc_ = std::make_unique<StyleDocument>("<imagestyle name=\"s\">\n" + raster + "</imagestyle>",
                                           std::move(files));
    return doc_->Style(u"s");
  }
  // The static_cast takes the first primitive to be a raster; every caller here loads a raster
  // first.
  RasterStyle* First(const RefPtr<ImageStyleGroup>& style) {
    return style && !style->Primitives().empty()
               ? static_cast<RasterStyle*>(style->Primitives()[0].Get())
               : nullptr;
  }

  InProcessMarkup services_;
  // Owns the document from the last Load.
  std::unique_ptr<StyleDocument> doc_;
};

TEST_F(RasterStyleTest, FramesFollowTheAnimationTime) {
  auto style = Load("<raster source=\"strip.psd\" num_frames=\"4\"/>",
                    {{"strip.psd", ImageFile(400, 1, Solid(400, 1, kRasterRed))}});
  RasterStyle* raster = First(style);
  ASSERT_TRUE(raster);
  // 400 pixels split into 4 frames gives 100 each.
  EXPECT_EQ(raster->FrameWidth(), 100);
  struct Case {
    double t;
    int32_t frame;
  } cases[] = {{0.0, 0}, {0.3, 1}, {1.0, 3}, {2.0, 3}, {-0.25, 3}, {-1.0, 3}, {0.99, 3}};
  for (const auto& c : cases) {
    int32_t frame = -1;
    double r = 0;
    raster->ChooseFrame(c.t, &frame, &r);
    EXPECT_EQ(frame, c.frame) << c.t;
  }
}

TEST_F(RasterStyleTest, AStyleFollowsTimeWhenAQuantityItDrawsWithReadsTheAnimationTime) {
  const std::string strip = ImageFile(400, 1, Solid(400, 1, kRasterRed));
  struct Case {
    const char* primitive;
    bool follows;
  } cases[] = {
      {"<raster source=\"strip.psd\"/>", false},
      {"<raster source=\"strip.psd\" num_frames=\"4\"/>", true},
      {"<raster source=\"strip.psd\" num_frames=\"4\" animtime_source=\"zoom\"/>", false},
      {"<raster source=\"strip.psd\" fillmode=\"rotate\" angle_source=\"animtime\"/>", true},
      {"<raster source=\"strip.psd\" angle_source=\"animtime\"/>", false},
      {"<color_fill color=\"#FF0000\"/>", false},
      {"<color_fill color=\"#FF0000\" opacity_source=\"animtime\"/>", true},
      {"<gradient_radial angle_source=\"animtime\"/>", true},
      {"<gradient_linear angle_source=\"animtime\"/>", false},
  };
  // A framed raster follows time unless animtime_source points its frames at zoom; an angle read
  // from animtime counts only where the primitive draws with an angle (rotate fill, radial
  // gradient), not for a plain raster or a linear gradient.
  for (const Case& c : cases) {
    auto style = Load(c.primitive, {{"strip.psd", strip}});
    ASSERT_TRUE(style) << c.primitive;
    ASSERT_EQ(style->Primitives().size(), 1u) << c.primitive;
    EXPECT_EQ(style->FollowsTime(), c.follows) << c.primitive;
  }
  // A group follows time when any of its primitives does.
  auto mixed =
      Load("<color_fill color=\"#FF0000\"/><raster source=\"strip.psd\" num_frames=\"2\"/>",
           {{"strip.psd", strip}});
  ASSERT_TRUE(mixed);
  EXPECT_TRUE(mixed->FollowsTime());
}

TEST_F(RasterStyleTest, TheChosenFrameIsDrawnAndBlendedFramesCrossFade) {
  const std::string strip = Strip({kRasterRed, kRasterGreen, kRasterBlue, kWhite}, 2);
  auto plain = Load("<raster source=\"strip.psd\" num_frames=\"4\" fillmode=\"stretch\"/>",
                    {{"strip.psd", strip}});
  ASSERT_TRUE(plain);
  AnimationParams params;
  // 0.3 x 4 = 1.2 picks frame 1, green, stretched over the whole canvas.
  params.time = 0.3f;
  TestCanvas canvas(4, 4);
  plain->Draw({0, 0, 4, 4}, canvas.get(), 1, params, 1.0);
  EXPECT_EQ(canvas.At(0, 0), kRasterGreen);
  EXPECT_EQ(canvas.At(3, 3), kRasterGreen);

  auto blended = Load(
      "<raster source=\"strip.psd\" num_frames=\"4\" blend_frames=\"1\" fillmode=\"stretch\"/>",
      {{"strip.psd", strip}});
  ASSERT_TRUE(blended);
  int32_t frame = 0;
  double r = 0;
  // 0.375 x 4 = 1.5: frame 1 with a remainder r of 0.5, the weight toward frame 2.
  First(blended)->ChooseFrame(0.375, &frame, &r);
  EXPECT_EQ(frame, 1);
  EXPECT_DOUBLE_EQ(r, 0.5);
  params.time = 0.375f;
  blended->Draw({0, 0, 4, 4}, canvas.get(), 1, params, 1.0);
  // Green and blue half and half.
  EXPECT_TRUE(Near(canvas.At(1, 1), 0xFF008080u, 2)) << std::hex << canvas.At(1, 1);
  // Past the last frame the next one is the first: white toward red.
  params.time = 0.875f;
  blended->Draw({0, 0, 4, 4}, canvas.get(), 1, params, 1.0);
  // 0.875 x 4 = 3.5: frame 3 white mixed half and half with frame 0 red gives FF, 80, 80.
  EXPECT_TRUE(Near(canvas.At(1, 1), 0xFFFF8080u, 2)) << std::hex << canvas.At(1, 1);
}

// The drawing thread's scratch surface (as big as any earlier user made it) is where the two
// frames are mixed: no surface of their own per draw, and another thread mixes in its own.
TEST_F(RasterStyleTest, CrossFadesAreMixedInTheDrawingThreadsOwnScratchSurface) {
  // Two rows, so that the mix is laid out by the scratch's row stride, not the frame's width.
  std::vector<uint32_t> pixels;
  for (int32_t row = 0; row < 2; ++row) {
    for (uint32_t c : {kRasterRed, kRasterGreen, kRasterBlue, kWhite})
      pixels.insert(pixels.end(), 2, c);
  }
  auto style = Load(
      "<raster source=\"strip.psd\" num_frames=\"4\" blend_frames=\"1\" fillmode=\"stretch\"/>",
      {{"strip.psd", ImageFile(8, 2, pixels)}});
  ASSERT_TRUE(style);
  RefPtr<MThreadImageService> service = markup::ImageService();
  ASSERT_TRUE(service);
  RefPtr<MSurface> before;
  // A 9 x 7 scratch is requested first, larger than the 2 x 2 frame, and filled with grey so any
  // pixel the mix doesn't write stays recognisable.
  ASSERT_EQ(service->GetScratch(9, 7, before.Put()), kOk);
  SurfaceView stale;
  ASSERT_EQ(before->GetView(&stale), kOk);
  for (int32_t y = 0; y < stale.height; ++y)
    std::fill(stale.Argb(y), stale.Argb(y) + stale.width, 0xFF777777u);

  struct Case {
    float time;
    uint32_t mixed;  // green toward blue; past the last frame, white toward red
  };
  const Case cases[] = {{0.375f, 0xFF008080u}, {0.875f, 0xFFFF8080u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    AnimationParams params;
    params.time = c.time;
    TestCanvas canvas(4, 4);
    style->Draw({0, 0, 4, 4}, canvas.get(), 1, params, 1.0);
    for (int32_t y = 0; y < 4; ++y) {
      for (int32_t x = 0; x < 4; ++x)
        EXPECT_TRUE(Near(canvas.At(x, y), c.mixed, 2))
            << x << "," << y << std::hex << " " << canvas.At(x, y);
    }
    RefPtr<MSurface> after;
    // Asking for 0 x 0 returns the same surface at its earlier size, as the identity and size
    // checks show.
    ASSERT_EQ(service->GetScratch(0, 0, after.Put()), kOk);
    EXPECT_EQ(after.Get(), before.Get()) << "the thread's one scratch surface";
    SurfaceView view;
    ASSERT_EQ(after->GetView(&view), kOk);
    EXPECT_EQ(view.width, 9) << "never shrunk";
    EXPECT_EQ(view.height, 7);
    // (1,1) is inside the 2 x 2 frame area at the scratch's top-left, while (2,2) lies outside it
    // and keeps the grey.
    EXPECT_TRUE(Near(view.Argb(1)[1], c.mixed, 2)) << "the mix is in the scratch";
    EXPECT_EQ(view.Argb(2)[2], 0xFF777777u) << "and only where the frame lies";
  }

  // Another thread draws into its own scratch: this thread's keeps its last mix.
  uint32_t drawnThere = 0;
  void* scratchThere = nullptr;
  // The lambda captures by reference; joining before the checks makes its writes to drawnThere and
  // scratchThere visible here.
  std::thread other([&] {
    AnimationParams params;
    params.time = 0.375f;
    TestCanvas canvas(4, 4);
    style->Draw({0, 0, 4, 4}, canvas.get(), 1, params, 1.0);
    drawnThere = canvas.At(2, 2);
    RefPtr<MSurface> own;
    if (markup::ImageService()->GetScratch(0, 0, own.Put()) == kOk) scratchThere = own.Get();
  });
  other.join();
  EXPECT_TRUE(Near(drawnThere, 0xFF008080u, 2)) << std::hex << drawnThere;
  EXPECT_NE(scratchThere, nullptr);
  // The other thread's scratch is a different surface from this thread's.
  EXPECT_NE(scratchThere, static_cast<void*>(before.Get()));
  SurfaceView mine;
  ASSERT_EQ(before->GetView(&mine), kOk);
  // This thread's scratch still holds the 0.875 mix from its last case, so the other thread's
  // 0.375 draw left it alone.
  EXPECT_TRUE(Near(mine.Argb(0)[0], 0xFFFF8080u, 2)) << std::hex << mine.Argb(0)[0];
}

TEST_F(RasterStyleTest, OnceTileAndStretchPlaceTheImage) {
  std::vector<uint32_t> checker = {kRasterRed, kRasterGreen, kRasterBlue, kWhite};
  std::map<std::string, std::string> files = {
      {"c.psd", ImageFile(2, 2, checker)},
      {"r.psd", ImageFile(4, 4, Solid(4, 4, kRasterRed))},
      {"h.psd", ImageFile(2, 1, {kRasterRed, kRasterBlue})}};
  TestCanvas once(8, 8), tile(8, 8), stretch(8, 4);
  auto style = Load(
      "<raster source=\"r.psd\" source_offset=\"2,2\" offset=\"0,0,-2,-2\" alignment=\"0,0,1,1\"/>",
      files);
  ASSERT_TRUE(style);
  style->Draw({0, 0, 8, 8}, once.get(), 1, {}, 1.0);
  EXPECT_EQ(once.At(1, 1), 0u);
  EXPECT_EQ(once.At(2, 2), kRasterRed);
  EXPECT_EQ(once.At(5, 5), kRasterRed);
  EXPECT_EQ(once.At(6, 6), 0u);  // outside the placed rectangle

  style = Load("<raster source=\"c.psd\" fillmode=\"tile\"/>", files);
  ASSERT_TRUE(style);
  style->Draw({0, 0, 8, 8}, tile.get(), 1, {}, 1.0);
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 8; ++x)
      ASSERT_EQ(tile.At(x, y), checker[static_cast<size_t>((y % 2) * 2 + x % 2)]) << x << "," << y;
  }

  style = Load("<raster source=\"h.psd\" fillmode=\"stretch\"/>", files);
  ASSERT_TRUE(style);
  // The 2 x 1 image stretched to 8 x 4 gives each source pixel a 4 x 4 block: columns 0-3 red, 4-7
  // blue.
  style->Draw({0, 0, 8, 4}, stretch.get(), 1, {}, 1.0);
  EXPECT_EQ(stretch.At(0, 0), kRasterRed);
  EXPECT_EQ(stretch.At(3, 3), kRasterRed);
  EXPECT_EQ(stretch.At(4, 0), kRasterBlue);
  EXPECT_EQ(stretch.At(7, 3), kRasterBlue);
}

TEST_F(RasterStyleTest, TileSizeStepsThePattern) {
  auto style = Load("<raster source=\"r.psd\" fillmode=\"tile\" tile_size=\"4,4\"/>",
                    {{"r.psd", ImageFile(2, 2, Solid(2, 2, kRasterRed))}});
  ASSERT_TRUE(style);
  TestCanvas canvas(8, 8);
  // tile_size 4,4 steps each 2 x 2 copy 4 pixels apart, leaving 2-pixel gaps: (0,0) and (4,4)
  // painted, (2,2) and (6,0) clear.
  style->Draw({0, 0, 8, 8}, canvas.get(), 1, {}, 1.0);
  EXPECT_EQ(canvas.At(0, 0), kRasterRed);
  EXPECT_EQ(canvas.At(2, 2), 0u);
  EXPECT_EQ(canvas.At(4, 4), kRasterRed);
  EXPECT_EQ(canvas.At(6, 0), 0u);
}

TEST_F(RasterStyleTest, NineSliceModesDrawCornersAndEdgesButNoCentre) {
  struct Case {
    const char* mode;
    uint32_t corner, edge;
  } cases[] = {{"resize", kRasterRed, kRasterGreen},
               {"resize_corneronly", kRasterRed, 0},
               {"resize_nocorner", 0, kRasterGreen}};
  // inner_rect 2,2,4,4 leaves 2-pixel corners that stay 2 x 2 on the 16 x 16 target, so (1,1) is a
  // corner and (2,1) and (13,1) are edge pixels.
  for (const auto& c : cases) {
    auto style = Load(std::string("<raster source=\"n.psd\" fillmode=\"") + c.mode +
                          "\" inner_rect=\"2,2,4,4\" outer_rect=\"0,0,6,6\"/>",
                      {{"n.psd", NineSlice()}});
    ASSERT_TRUE(style) << c.mode;
    TestCanvas canvas(16, 16);
    style->Draw({0, 0, 16, 16}, canvas.get(), 1, {}, 1.0);
    for (auto [x, y] : {std::pair{0, 0}, {15, 0}, {0, 15}, {15, 15}, {1, 1}})
      EXPECT_EQ(canvas.At(x, y), c.corner) << c.mode << " corner " << x << "," << y;
    for (auto [x, y] : {std::pair{8, 0}, {8, 15}, {0, 8}, {15, 8}, {2, 1}, {13, 1}})
      EXPECT_EQ(canvas.At(x, y), c.edge) << c.mode << " edge " << x << "," << y;
    // The centre (8,8) is empty in every one of these modes.
    EXPECT_EQ(canvas.At(8, 8), 0u) << c.mode;
  }
}

// Rectangles and tile sizes far beyond a 32-bit integer load and draw: held at the markup's
// limit, no cast or sum overflows on the way (the sanitizers judge), and the drawing ends.
TEST_F(RasterStyleTest, FillValuesBeyondTheIntegerRangeLoadAndDraw) {
  const char* const rasters[] = {
      "fillmode=\"resize\" inner_rect=\"-3000000000,0,2147483648,1\" "
      "outer_rect=\"3000000000,-4294967296,-3000000000,9000000000000\"",
      "fillmode=\"resize_corneronly\" inner_rect=\"1,1,2,1\" "
      "outer_rect=\"-2147483649,-2147483649,2147483648,2147483648\"",
      "fillmode=\"resize_nocorner\" inner_rect=\"2147483647,2147483647,-2147483648,-2147483648\" "
      "outer_rect=\"-2147483648,-2147483648,2147483647,2147483647\"",
      "fillmode=\"tile\" tile_size=\"5000000000,-5000000000\"",
      "fillmode=\"tile\" tile_size=\"-99999999999.5,2.9\"",
  };
  for (const char* raster : rasters) {
    SCOPED_TRACE(raster);
    // Each raster draws twice, once inside the canvas and once with a rect that hangs off its
    // edges, so clipping meets the huge values too.
    auto style =
        Load(std::string("<raster source=\"n.psd\" ") + raster + "/>", {{"n.psd", NineSlice()}});
    ASSERT_TRUE(style);
    TestCanvas canvas(16, 16);
    style->Draw({2, 2, 14, 14}, canvas.get(), 1, {}, 1.0);
    style->Draw({-5, 3, 20, 60}, canvas.get(), 1, {}, 1.0);
  }
}

TEST_F(RasterStyleTest, EdgesRepeatAndTheLastRepeatIsCut) {
  // 14 x 3: corners 2 wide, a 10-pixel top edge whose columns count up in blue.
  std::vector<uint32_t> p;
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 14; ++x) {
      bool edge = x >= 2 && x < 12;
      // Edge column x gets blue 10*(x-2) + 10, so the ten edge columns read 10, 20, ..., 100.
      p.push_back(edge ? 0xFF000000u | static_cast<uint32_t>(10 * (x - 2) + 10) : kRasterRed);
    }
  }
  auto style = Load(
      "<raster source=\"e.psd\" fillmode=\"resize\" inner_rect=\"2,1,12,2\" "
      "outer_rect=\"0,0,14,3\"/>",
      {{"e.psd", ImageFile(14, 3, p)}});
  ASSERT_TRUE(style);
  // 2 + 35 + 2 wide: the band holds three whole pieces and half of a fourth.
  TestCanvas canvas(39, 3);
  style->Draw({0, 0, 39, 3}, canvas.get(), 1, {}, 1.0);
  for (int32_t k = 0; k < 4; ++k) {
    for (int32_t j = 0; j < 10; ++j) {
      int32_t x = 2 + 10 * k + j;
      // Pieces start at 2, 12, 22 and 32; the fourth is cut at x=37 after 5 of its 10 columns.
      if (x >= 37) break;
      ASSERT_EQ(Blue(canvas.At(x, 0)), 10 * j + 10) << x;
    }
  }
  // The right corner keeps its 2 columns at 37 and 38 rather than being overdrawn by the last
  // repeat.
  EXPECT_EQ(canvas.At(37, 0), kRasterRed);
  EXPECT_EQ(canvas.At(38, 0), kRasterRed);
}

TEST_F(RasterStyleTest, RotateCentresTheTurnedImage) {
  auto style = Load(
      "<raster source=\"r.psd\" fillmode=\"rotate\" zoom=\"1.41421356\" angle=\"90\" "
      "center_alignment=\"0.5,0.5\" source_center_alignment=\"0.5,0.5\"/>",
      {{"r.psd", ImageFile(4, 2, Solid(8, 1, kRasterRed))}});
  ASSERT_TRUE(style);
  TestCanvas canvas(16, 16);
  // Both 0.5,0.5 alignments put the rect's centre and the image's centre together at (8,8).
  style->Draw({0, 0, 16, 16}, canvas.get(), 1, {}, 1.0);
  // 4 x 2 turned a quarter: 2 wide and 4 high about (8, 8).
  EXPECT_EQ(canvas.InkBounds(), (RectI{7, 6, 9, 10}));
}

TEST_F(RasterStyleTest, EightBitConversionWordsAndFailedImages) {
  std::map<std::string, std::string> files = {{"a.psd", ImageFile(2, 2, Solid(2, 2, 0x80FF0000))}};
  InProcessMarkup::TakeConsole();
  // Alpha is an accepted word: loading writes nothing to the console.
  auto style = Load("<raster source=\"a.psd\" force8bit=\"Alpha\"/>", files);
  ASSERT_TRUE(style);
  EXPECT_EQ(InProcessMarkup::TakeConsole(), "");
  TestCanvas canvas(2, 2);
  style->Draw({0, 0, 2, 2}, canvas.get(), 1, {}, 1.0);
  // Alpha 0x80 through the default black-to-white ramp.
  EXPECT_TRUE(Near(canvas.At(0, 0), 0xFF808080u, 2)) << std::hex << canvas.At(0, 0);

  // An unknown word is reported with tag, line and attribute, yet the raster is still kept, so the
  // group has one primitive.
  style = Load("<raster source=\"a.psd\" force8bit=\"purple\"/>", files);
  ASSERT_TRUE(style);
  EXPECT_EQ(style->Primitives().size(), 1u);
  std::string console = InProcessMarkup::TakeConsole();
  EXPECT_NE(console.find("Error in tag <raster> on line (5)"), std::string::npos) << console;
  EXPECT_NE(console.find("force8bit=\"purple\"\nNot a valid 8bit conversion type.\n"),
            std::string::npos)
      << console;

  // A source that can't be loaded drops the raster, leaving only color_fill, and the report names
  // the raster tag.
  style = Load("<raster source=\"missing.png\"/><color_fill/>", files);
  ASSERT_TRUE(style);
  EXPECT_EQ(style->Primitives().size(), 1u);
  EXPECT_NE(InProcessMarkup::TakeConsole().find("<raster>"), std::string::npos);
}

}  // namespace
}  // namespace vk2::test
