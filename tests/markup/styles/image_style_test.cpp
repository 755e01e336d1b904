// Image styles: the colour and gradient primitives on small canvases, the opacity rule, state
// masks, the language filter, includes and the reports bad markup gets.
#include <gtest/gtest.h>

#include "markup/styles/text_style.h"
#include "tests/markup/styles/style_fixture.h"

namespace vk2::test {
namespace {

using markup::AnimationParams;
using markup::Element;
using markup::ImageStyleGroup;

// Each test gets its own InProcessMarkup member, constructed before the test body runs and
// destroyed after it; DrawNamed is the shortcut most tests use to parse, look up and draw in one
// call.
class ImageStyleTest : public ::testing::Test {
 protected:
  // Draws the style `name` of a document holding `body` on a fresh 32 x 32 canvas.
  bool DrawNamed(const std::string& body, const char16_t* name, TestCanvas* canvas,
                 uint32_t states = markup::kStateNormal, double blend = 1.0,
                 AnimationParams params = {}) {
    // A new StyleDocument per call means two draws in one test never share parsed styles.
    StyleDocument doc(body);
    RefPtr<ImageStyleGroup> style = doc.Style(name);
    // The style name is streamed on failure so a failing check shows which lookup came back empty.
    EXPECT_TRUE(style) << Utf8(TString(name));
    if (!style) return false;
    // The target rect always covers the whole canvas, so offsets and alignments in the markup are
    // judged against 0,0 to width,height; Draw's boolean is passed straight back.
    return style->Draw(RectI{0, 0, canvas->width(), canvas->height()}, canvas->get(), states,
                       params, blend);
  }

  InProcessMarkup services_;
};

TEST_F(ImageStyleTest, ColorFillCoversTheRectExactly) {
  TestCanvas canvas(32, 32);
  ASSERT_TRUE(
      DrawNamed("<imagestyle name=\"s\"><color_fill color=\"#FF0000\" offset=\"4,4,-4,-4\" "
                "alignment=\"0,0,1,1\"/></imagestyle>",
                u"s", &canvas));
  // Offset 4,4,-4,-4 with alignment 0,0,1,1 places the rect at (0+4, 0+4) to (32-4, 32-4); right
  // and bottom are exclusive, so 27 is the last painted pixel and 3 and 28 stay clear.
  EXPECT_EQ(canvas.At(4, 4), 0xFFFF0000u);
  EXPECT_EQ(canvas.At(27, 27), 0xFFFF0000u);
  EXPECT_EQ(canvas.At(3, 4), 0u);
  EXPECT_EQ(canvas.At(28, 28), 0u);
}

TEST_F(ImageStyleTest, OutlinedRectDrawsOnlyItsBorder) {
  TestCanvas canvas(32, 32);
  ASSERT_TRUE(DrawNamed(
      "<imagestyle name=\"s\"><color_rect color=\"#00FF00\" thickness=\"2\"/></imagestyle>", u"s",
      &canvas));
  // With thickness 2 on the 32-wide rect the border covers rows and columns 0-1 and 30-31; (30,16)
  // and (16,1) sample the right and top sides midway, while (2,2) and (29,29) are the first pixels
  // inside.
  for (auto [x, y] : {std::pair{0, 0}, {1, 1}, {31, 31}, {30, 16}, {16, 1}})
    EXPECT_EQ(canvas.At(x, y), 0xFF00FF00u) << x << "," << y;
  for (auto [x, y] : {std::pair{2, 2}, {16, 16}, {29, 29}})
    EXPECT_EQ(canvas.At(x, y), 0u) << x << "," << y;
}

TEST_F(ImageStyleTest, RoundedRectLeavesItsCornersAndZeroRadiusIsAPlainRect) {
  TestCanvas rounded(32, 32), plain(32, 32), fill(32, 32);
  ASSERT_TRUE(
      DrawNamed("<imagestyle name=\"s\"><color_rect color=\"#0000FF\" filled=\"1\" "
                "cornerradius=\"8\"/></imagestyle>",
                u"s", &rounded));
  // The corner pixel lies outside the 8-pixel curve, while the centre is fully painted.
  EXPECT_EQ(rounded.At(0, 0), 0u);
  EXPECT_EQ(rounded.At(16, 16), 0xFF0000FFu);
  // Antialiasing is on by default with a radius: the curve has partly covered pixels.
  bool partial = false;
  // Row 2 crosses the top-left curve within its first 8 columns, where some pixel must have alpha
  // strictly between 0 and 255.
  for (int32_t x = 0; x < 8; ++x)
    partial |= Alpha(rounded.At(x, 2)) > 0 && Alpha(rounded.At(x, 2)) < 255;
  EXPECT_TRUE(partial);
  TestCanvas hard(32, 32);
  ASSERT_TRUE(
      DrawNamed("<imagestyle name=\"s\"><color_rect color=\"#0000FF\" filled=\"1\" "
                "cornerradius=\"8\" antialiased=\"0\"/></imagestyle>",
                u"s", &hard));
  // With antialiased=0 every pixel must be either fully clear or fully opaque.
  for (int32_t y = 0; y < 32; ++y) {
    for (int32_t x = 0; x < 32; ++x)
      ASSERT_TRUE(Alpha(hard.At(x, y)) == 0 || Alpha(hard.At(x, y)) == 255) << x << "," << y;
  }
  EXPECT_EQ(hard.At(0, 0), 0u);

  ASSERT_TRUE(
      DrawNamed("<imagestyle name=\"s\"><color_rect color=\"#0000FF\" filled=\"1\" "
                "cornerradius=\"0\"/></imagestyle>",
                u"s", &plain));
  ASSERT_TRUE(DrawNamed("<imagestyle name=\"s\"><color_fill color=\"#0000FF\"/></imagestyle>", u"s",
                        &fill));
  // A zero radius must match a plain colour fill pixel for pixel over the whole canvas.
  for (int32_t y = 0; y < 32; ++y) {
    for (int32_t x = 0; x < 32; ++x)
      ASSERT_EQ(plain.At(x, y), fill.At(x, y)) << x << "," << y;
  }
}

TEST_F(ImageStyleTest, EllipsePointAndLineLandWhereTheRectSays) {
  TestCanvas ellipse(32, 32), point(32, 32), line(32, 32);
  // Radii are half the size less twice the thickness: 16 - 2 = 14.
  ASSERT_TRUE(
      DrawNamed("<imagestyle name=\"s\"><color_ellipse color=\"#FFFFFF\" filled=\"1\"/>"
                "</imagestyle>",
                u"s", &ellipse));
  EXPECT_EQ(ellipse.At(16, 16), 0xFFFFFFFFu);
  // (1,16) and (16,1) are 15 from the centre (16,16), outside the 14-pixel radius; (3,16) at 13 is
  // inside and must carry some alpha.
  EXPECT_EQ(Alpha(ellipse.At(1, 16)), 0);
  EXPECT_EQ(Alpha(ellipse.At(16, 1)), 0);
  EXPECT_GT(Alpha(ellipse.At(3, 16)), 0);

  ASSERT_TRUE(DrawNamed("<imagestyle name=\"s\"><color_point color=\"#FFFFFF\"/></imagestyle>",
                        u"s", &point));
  // With no offset the point lands on the rect's centre, (32/2, 32/2) = (16,16), and the ink
  // bounds hold exactly that one pixel.
  EXPECT_EQ(point.InkBounds(), (RectI{16, 16, 17, 17}));

  ASSERT_TRUE(
      DrawNamed("<imagestyle name=\"s\"><color_line color=\"#FFFFFF\" "
                "offset=\"0,0,-16,-16\" alignment=\"0,0,1,1\"/></imagestyle>",
                u"s", &line));
  // Offset 0,0,-16,-16 shrinks the rect to (0,0)-(16,16), so the line follows its diagonal: (8,8)
  // is on it, (24,24) lies past its end and (8,2) is off the diagonal.
  EXPECT_GT(Alpha(line.At(8, 8)), 0);
  EXPECT_EQ(Alpha(line.At(24, 24)), 0);
  EXPECT_EQ(Alpha(line.At(8, 2)), 0);
}

TEST_F(ImageStyleTest, StateMaskAndEmptyRectDrawNothing) {
  StyleDocument doc(
      "<imagestyle name=\"s\"><color_fill color=\"#FF0000\" state=\"hover\"/></imagestyle>");
  RefPtr<ImageStyleGroup> style = doc.Style(u"s");
  ASSERT_TRUE(style);
  // state="hover" makes the group report the hover bit as its state mask.
  EXPECT_EQ(style->States(), markup::kStateHover);
  TestCanvas canvas(8, 8);
  // The normal state doesn't match the hover mask, so Draw answers false and paints nothing.
  EXPECT_FALSE(style->Draw({0, 0, 8, 8}, canvas.get(), markup::kStateNormal, {}, 1.0));
  EXPECT_EQ(canvas.At(4, 4), 0u);
  // The rect {4,4,4,8} has left equal to right, zero width, so even the matching state draws
  // nothing.
  EXPECT_FALSE(style->Draw({4, 4, 4, 8}, canvas.get(), markup::kStateHover, {}, 1.0));
  EXPECT_EQ(canvas.At(4, 4), 0u);
  // Extra bits besides hover still let the fill draw.
  EXPECT_TRUE(style->Draw({0, 0, 8, 8}, canvas.get(), markup::kStateHover | 1, {}, 1.0));
  EXPECT_EQ(canvas.At(4, 4), 0xFFFF0000u);
}

TEST_F(ImageStyleTest, OpacityIsClampedAndFollowsTheBlendValueAndSources) {
  StyleDocument doc(
      "<imagestyle name=\"over\"><color_fill opacity=\"1.5\"/></imagestyle>"
      "<imagestyle name=\"under\"><color_fill opacity=\"-1\"/></imagestyle>"
      "<imagestyle name=\"half\"><color_fill opacity=\"0.5\"/></imagestyle>"
      "<imagestyle name=\"flat\"><color_fill blend_curve=\"c\"/></imagestyle>"
      "<imagestyle name=\"inverted\"><color_fill blend_curve=\"c\" invert_blend=\"1\"/>"
      "</imagestyle>"
      "<imagestyle name=\"byzoom\"><color_fill opacity_source=\"zoom\"/></imagestyle>"
      "<blend_curve name=\"c\"><cp x=\"0\" value=\"255\"/></blend_curve>");
  // params.opacity supplies P[0] for every case; zoom is read only by byzoom, whose 0.25 gives
  // 0.25 x 255 = 63.75, rounded to 64.
  AnimationParams params;
  params.opacity = 0.5f;
  params.zoom = 0.25f;
  struct Case {
    const char16_t* style;
    double blend;
    int32_t opacity;
  } cases[] = {
      // P[0] is 0.5: the identity curve gives P[0] x opacity, 255 steps deep.
      {u"over", 1.0, 128}, {u"under", 1.0, 0},    {u"half", 2.0, 64},   {u"half", 0.0, 0},
      {u"half", -1.0, 0},  {u"half", 0.5, 63},    {u"over", 0.5, 127},  {u"flat", 2.0, 128},
      {u"flat", 0.5, 256}, {u"inverted", 0.5, 0}, {u"byzoom", 1.0, 64},
  };
  // Each case calls DrawOpacity directly, without a canvas, so only the computed alpha step is
  // under test.
  for (const auto& c : cases) {
    RefPtr<ImageStyleGroup> style = doc.Style(c.style);
    ASSERT_TRUE(style && style->Primitives().size() == 1) << Utf8(TString(c.style));
    EXPECT_EQ(style->Primitives()[0]->DrawOpacity(c.blend, params), c.opacity)
        << Utf8(TString(c.style)) << " at " << c.blend;
  }
  // The opacity attribute is stored clamped: 1.5 reads back as 1.0 and -1 as 0.0.
  EXPECT_EQ(doc.Style(u"over")->Primitives()[0]->Opacity(), 1.0);
  EXPECT_EQ(doc.Style(u"under")->Primitives()[0]->Opacity(), 0.0);
  // Opacity 0 leaves the canvas untouched.
  TestCanvas canvas(4, 4);
  // Blend 0.0 is where the table pins this style's DrawOpacity at 0.
  doc.Style(u"half")->Draw({0, 0, 4, 4}, canvas.get(), 1, {}, 0.0);
  EXPECT_EQ(canvas.At(1, 1), 0u);
}

TEST_F(ImageStyleTest, FourPointCornersHoldTheirColoursAndOpacityScalesAlpha) {
  const std::string corners =
      "color_ul=\"#FF0000\" color_ur=\"#00FF00\" color_ll=\"#0000FF\" color_lr=\"#FFFFFF\"";
  TestCanvas full(32, 32), half(32, 32);
  ASSERT_TRUE(DrawNamed("<imagestyle name=\"s\"><gradient_fourpoint " + corners + "/></imagestyle>",
                        u"s", &full));
  // Exact equality at the four corner pixels means the interpolation reaches each corner colour at
  // the outermost pixel.
  EXPECT_EQ(full.At(0, 0), 0xFFFF0000u);
  EXPECT_EQ(full.At(31, 0), 0xFF00FF00u);
  EXPECT_EQ(full.At(0, 31), 0xFF0000FFu);
  EXPECT_EQ(full.At(31, 31), 0xFFFFFFFFu);
  AnimationParams params;
  params.opacity = 0.5f;
  ASSERT_TRUE(DrawNamed("<imagestyle name=\"s\"><gradient_fourpoint " + corners + "/></imagestyle>",
                        u"s", &half, 1, 0.5, params));
  // An opacity-1 primitive with P[0] 0.5 at blend 0.5 comes to about half of 255, matching the 127
  // the opacity table gives for the same inputs.
  EXPECT_NEAR(Alpha(half.At(0, 0)), 128, 2);
  EXPECT_NEAR(Alpha(half.At(31, 31)), 128, 2);
  TestCanvas none(8, 8);
  // opacity="0" still counts as a successful draw, unlike an empty rect, yet paints no pixel, so
  // the ink bounds are the empty rect.
  EXPECT_TRUE(DrawNamed(
      "<imagestyle name=\"s\"><gradient_fourpoint " + corners + " opacity=\"0\"/></imagestyle>",
      u"s", &none));
  EXPECT_EQ(none.InkBounds(), RectI{});
}

TEST_F(ImageStyleTest, PaletteGradientsStartAtTheirFirstEntry) {
  const std::string palette =
      "<palette name=\"p\"><cp x=\"0\" value=\"#FF0000\"/><cp x=\"1\" value=\"#0000FF\"/>"
      "</palette>";
  TestCanvas linear(32, 32), circular(32, 32), radial(32, 32);
  ASSERT_TRUE(DrawNamed(palette + "<imagestyle name=\"s\"><gradient_linear palette=\"p\"/>"
                                  "</imagestyle>",
                        u"s", &linear));
  // The linear gradient runs left to right across the 32 columns; tolerance 12 allows the edge
  // columns to sit a little in from the palette's ends.
  EXPECT_TRUE(Near(linear.At(0, 16), 0xFFFF0000u, 12)) << std::hex << linear.At(0, 16);
  EXPECT_TRUE(Near(linear.At(31, 16), 0xFF0000FFu, 12)) << std::hex << linear.At(31, 16);
  ASSERT_TRUE(DrawNamed(palette + "<imagestyle name=\"s\"><gradient_circular palette=\"p\" "
                                  "radius=\"16\" center_alignment=\"0.5,0.5\"/></imagestyle>",
                        u"s", &circular));
  EXPECT_TRUE(Near(circular.At(16, 16), 0xFFFF0000u, 12)) << std::hex << circular.At(16, 16);
  // The corner (0,0) is sqrt(16^2 + 16^2), about 22.6, from the centre, beyond radius 16, so it
  // gets the last entry almost exactly.
  EXPECT_TRUE(Near(circular.At(0, 0), 0xFF0000FFu, 2)) << std::hex << circular.At(0, 0);
  ASSERT_TRUE(DrawNamed(palette + "<imagestyle name=\"s\"><gradient_radial palette=\"p\" "
                                  "angle_start=\"0\" angle_end=\"180\" "
                                  "center_alignment=\"0.5,0.5\"/></imagestyle>",
                        u"s", &radial));
  // Just counter-clockwise of the start (right of the centre, above it) is the first entry.
  EXPECT_TRUE(Near(radial.At(30, 15), 0xFFFF0000u, 24)) << std::hex << radial.At(30, 15);
  // An empty placed rectangle draws nothing and answers false.
  TestCanvas empty(8, 8);
  // The right edge 8 - 8 = 0 equals the left edge, so the placed width is zero.
  EXPECT_FALSE(DrawNamed(palette + "<imagestyle name=\"s\"><gradient_linear palette=\"p\" "
                                   "offset=\"0,0,-8,0\" alignment=\"0,0,1,1\"/></imagestyle>",
                         u"s", &empty));
}

TEST_F(ImageStyleTest, LanguageListsChooseChildren) {
  const std::string body =
      "<imagestyle name=\"s\"><color_fill language=\"german, english\"/>"
      "<color_fill language=\"French\"/><color_fill/></imagestyle>";
  // The unlabelled third fill always loads; a labelled one joins it when the document language is
  // in its comma list, matched regardless of case, so each listed language gives 2 and dutch gives
  // 1.
  struct Case {
    const char16_t* language;
    size_t primitives;
  } cases[] = {{u"english", 2}, {u"GERMAN", 2}, {u"french", 2}, {u"dutch", 1}};
  for (const auto& c : cases) {
    // The language is the document's third argument, so each case parses a document of its own.
    StyleDocument doc(body, {}, c.language);
    RefPtr<ImageStyleGroup> style = doc.Style(u"s");
    ASSERT_TRUE(style);
    EXPECT_EQ(style->Primitives().size(), c.primitives) << Utf8(TString(c.language));
  }
}

TEST_F(ImageStyleTest, IncludesSharePrimitivesAndMissingOnesAreReportedWithTheirLine) {
  StyleDocument doc(
      "<imagestyle name=\"base\"><color_fill/><color_rect/></imagestyle>\n"
      "<imagestyle name=\"s\"><include source=\"base\"/>\n"
      "<include source=\"nowhere\"/><color_point/></imagestyle>\n");
  // The console is emptied first so the later read holds only what resolving the style wrote.
  InProcessMarkup::TakeConsole();
  RefPtr<ImageStyleGroup> style = doc.Style(u"s");
  ASSERT_TRUE(style);
  // base contributes two primitives and color_point one; the missing include adds none: 2 + 1 = 3.
  ASSERT_EQ(style->Primitives().size(), 3u);
  std::string console = InProcessMarkup::TakeConsole();
  // Both parts of one report are checked: the tag heading with its line, then the attribute text
  // followed by Not found.
  EXPECT_NE(console.find("Error in tag <include> on line (6)"), std::string::npos) << console;
  EXPECT_NE(console.find("source=\"nowhere\"\nNot found."), std::string::npos) << console;
}

TEST_F(ImageStyleTest, IncludesInACircleStopWithOneReport) {
  StyleDocument doc(
      "<imagestyle name=\"a\"><include source=\"b\"/><color_fill/></imagestyle>\n"
      "<imagestyle name=\"b\"><include source=\"a\"/></imagestyle>\n");
  InProcessMarkup::TakeConsole();
  RefPtr<ImageStyleGroup> style = doc.Style(u"a");
  ASSERT_TRUE(style);
  // a includes b, which includes a again; resolving stops the loop, and at least a's own
  // color_fill survives.
  EXPECT_GE(style->Primitives().size(), 1u);
  std::string console = InProcessMarkup::TakeConsole();
  EXPECT_NE(console.find("circular reference"), std::string::npos) << console;
  // The loop is reported as a circular reference only, never also as a missing source.
  EXPECT_EQ(console.find("Not found"), std::string::npos) << console;
}

TEST_F(ImageStyleTest, InvalidColoursWarnAndFallBackToBlack) {
  struct Case {
    const char* tag;
    const char* warning;
  } cases[] = {
      {"color_fill", "Warning: color_fill ImageStyle had invalid colour\n"},
      {"color_rect", "Warning: color_rect ImageStyle had invalid colour\n"},
      {"color_ellipse", "Warning: colorellipse ImageStyle had invalid colour\n"},
      {"color_point", "Warning: colorpoint ImageStyle had invalid colour\n"},
      {"color_line", "Warning: colorline ImageStyle had invalid colour\n"},
  };
  for (const auto& c : cases) {
    // Every tag gets the same filled and thickness attributes so one centre check at (16,16)
    // serves all five primitives.
    StyleDocument doc(std::string("<imagestyle name=\"s\"><") + c.tag +
                      " color=\"nonsense\" filled=\"1\" thickness=\"2\"/></imagestyle>");
    InProcessMarkup::TakeConsole();
    RefPtr<ImageStyleGroup> style = doc.Style(u"s");
    ASSERT_TRUE(style);
    // The expected warning text is matched verbatim for each tag.
    EXPECT_NE(InProcessMarkup::TakeConsole().find(c.warning), std::string::npos) << c.tag;
    TestCanvas canvas(32, 32);
    style->Draw({0, 0, 32, 32}, canvas.get(), 1, {}, 1.0);
    // A colour that fails to parse falls back to opaque black.
    EXPECT_EQ(canvas.At(16, 16), 0xFF000000u) << c.tag;
  }
}

TEST_F(ImageStyleTest, MissingShapeIsReportedAndTheStyleStillDraws) {
  StyleDocument doc("<imagestyle name=\"s\">\n<color_fill shape=\"ghost\"/></imagestyle>");
  InProcessMarkup::TakeConsole();
  RefPtr<ImageStyleGroup> style = doc.Style(u"s");
  ASSERT_TRUE(style);
  std::string console = InProcessMarkup::TakeConsole();
  EXPECT_NE(console.find("Error in tag <color_fill> on line (5)"), std::string::npos) << console;
  EXPECT_NE(console.find("Couldn't find shape: \"ghost\""), std::string::npos) << console;
  TestCanvas canvas(4, 4);
  // The unresolved shape is reported, yet the fill still draws; with no colour attribute it comes
  // out opaque black.
  EXPECT_TRUE(style->Draw({0, 0, 4, 4}, canvas.get(), 1, {}, 1.0));
  EXPECT_EQ(canvas.At(0, 0), 0xFF000000u);
}

TEST_F(ImageStyleTest, UnnamedTransparentAndUnknownChildren) {
  Element element = LoadElement(
      "<imagestyle transparent=\"true\"><color_fill/><sparkle/><color_rect/></imagestyle>");
  markup::StyleScope scope;
  scope.language = u"english";
  // LoadImageStyle is called directly with a scope whose language is english, without a
  // StyleDocument around it.
  RefPtr<ImageStyleGroup> style = markup::LoadImageStyle(scope, element);
  ASSERT_TRUE(style);
  EXPECT_EQ(Utf8(style->GetName()), "_unnamed_");
  EXPECT_TRUE(style->IsTransparent());
  // sparkle is not a known primitive, so only color_fill and color_rect are kept.
  EXPECT_EQ(style->Primitives().size(), 2u);
  // An empty Element yields a null group.
  EXPECT_FALSE(markup::LoadImageStyle(scope, Element()));
}

TEST_F(ImageStyleTest, TextKeepsOneLineAndDropsIndentationLines) {
  struct Case {
    std::u16string in, out;
  } cases[] = {
      {u" Play ", u" Play "},
      {u"\n    Play\n  ", u"Play"},
      {u"\r\n\tTwo\n\tlines\r\n", u"Two\n\tlines"},
      {u"", u""},
      {u"\n\n", u""},
  };
  // Text with no line break keeps its spaces; otherwise the whitespace-only lines at the ends and
  // the indentation before the first text go, while later lines keep their own tabs, and CRLF
  // counts as a line break.
  for (const auto& c : cases)
    EXPECT_EQ(markup::TrimIndentedText(TString(c.in)).view(), c.out);
}

TEST_F(ImageStyleTest, TextDrawsInsideItsRectWithAFaceFont) {
  // WithFonts stays in scope for the whole test so the served image-style service can reach system
  // fonts while the text draws.
  WithFonts fonts;
  TestCanvas canvas(64, 32);
  ASSERT_TRUE(
      DrawNamed("<fontstyle name=\"f\" face=\"DejaVu Sans\" size=\"10\"/>"
                "<imagestyle name=\"s\"><text font_style=\"f\" color=\"#FFFFFF\" "
                "offset=\"8,4,-8,-4\" alignment=\"0,0,1,1\">\n  Hi\n</text></imagestyle>",
                u"s", &canvas));
  // Offset 8,4,-8,-4 on the 64 x 32 canvas gives the rect (8,4)-(56,28); all ink must fall inside
  // it.
  RectI ink = canvas.InkBounds();
  EXPECT_FALSE(ink.Empty());
  EXPECT_GE(ink.left, 8);
  EXPECT_GE(ink.top, 4);
  EXPECT_LE(ink.right, 56);
  EXPECT_LE(ink.bottom, 28);
}

TEST_F(ImageStyleTest, TextDrawsExactPixelsWithARasterFont) {
  WithFonts fonts;
  StyleDocument doc(
      "<fontstyle name=\"r\" type=\"raster\" source=\"glyphs.psd\"><glyphlist>AB</glyphlist>"
      "</fontstyle>"
      "<imagestyle name=\"s\"><text font_style=\"r\" color=\"#00FF00\" offset=\"2,1,0,0\" "
      "alignment=\"0,0,1,1\">AB</text></imagestyle>",
      {{"glyphs.psd", GlyphStrip()}});
  RefPtr<ImageStyleGroup> style = doc.Style(u"s");
  ASSERT_TRUE(style);
  TestCanvas canvas(16, 8);
  ASSERT_TRUE(style->Draw({0, 0, 16, 8}, canvas.get(), 1, {}, 1.0));
  // Builds a text picture of the top-left 8 x 5 pixels: # for exact green, . for untouched, ? for
  // anything else, so a partial or off-colour pixel fails the comparison.
  std::string rows;
  for (int32_t y = 0; y < 5; ++y) {
    for (int32_t x = 0; x < 8; ++x)
      rows += canvas.At(x, y) == 0xFF00FF00u ? '#' : canvas.At(x, y) == 0 ? '.' : '?';
    rows += '\n';
  }
  // Offset 2,1 moves the text two columns right and one row down, so column 2 is the first inked
  // one and row 0 stays clear.
  EXPECT_EQ(rows,
            "........\n"
            "..##.#..\n"
            "..##.#..\n"
            "..##.#..\n"
            "........\n");
}

}  // namespace
}  // namespace vk2::test
