// Characters the chosen face lacks are drawn by a face fontconfig finds has them: Chinese and
// Japanese beside a Latin face come out as their own glyphs, not as the same empty box.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/util/result.h"
#include "interfaces/graphics/font.h"
#include "oru/graphics/canvas/canvas_object.h"
#include "oru/graphics/canvas/surface_object.h"
#include "oru/graphics/fonts/font_library.h"

namespace vk2::test::font_fallback {
namespace {

constexpr const char16_t* kSans = u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr uint64_t kNormal = 0x1000001000Full;

RefPtr<MFont> SansFont(oru::FontLibrary& library, int32_t points) {
  FontDescription d;
  d.face = kSans;
  d.size = points;
  d.style = 1;
  RefPtr<MFont> font;
  EXPECT_EQ(library.GetFont(d, font.Put()), kOk);
  return font;
}

// The pixels of `text` drawn alone at the top left of a 200 x 40 surface.
std::vector<uint32_t> Drawn(MFont* font, const char16_t* text) {
  RefPtr<MSurface> surface;
  EXPECT_EQ(gfx::CreateSurface(200, 40, PixelFormat::kArgb32, &surface), kOk);
  RefPtr<MCanvas> canvas;
  EXPECT_EQ(gfx::CreateCanvas(surface.Get(), &canvas), kOk);
  EXPECT_EQ(font->DrawText(canvas.Get(), text, -1, RectI{0, 0, 200, 40}, kTextSingleLine, kNormal,
                           0xFF000000u, 255),
            kOk);
  SurfaceView view;
  surface->GetView(&view);
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < view.height; ++y)
    out.insert(out.end(), view.Argb(y), view.Argb(y) + view.width);
  return out;
}

size_t InkCount(const std::vector<uint32_t>& pixels) {
  size_t n = 0;
  for (uint32_t p : pixels)
    n += (p >> 24) != 0;
  return n;
}

TEST(FontFallback, ACjkFontIsInstalledForTheseTests) {
  // Without one the tests below would pass on boxes: they must not run blind.
  oru::FontMatcher matcher;
  oru::FontFile file;
  ASSERT_TRUE(matcher.MatchCovering("", 1, U'\u4E2D', &file));
  EXPECT_FALSE(file.path.empty());
  oru::FontFile kana;
  ASSERT_TRUE(matcher.MatchCovering("", 1, U'\u3042', &kana));
  // No font has a code point outside Unicode's planes in use.
  EXPECT_FALSE(matcher.MatchCovering("", 1, U'\U0010FFFD', &file));
}

TEST(FontFallback, CharactersTheFaceLacksAreDrawnAsTheirOwnGlyphs) {
  oru::FontLibrary library;
  auto font = SansFont(library, 16);
  // Chinese, Japanese kana and kanji: each drawn differently, none the empty box the face has
  // for what it lacks (the same for every such character).
  const char16_t* texts[] = {u"\u4E2D", u"\u6587", u"\u3042", u"\u65E5", u"\uFFFF"};
  std::vector<std::vector<uint32_t>> drawn;
  for (const char16_t* t : texts)
    drawn.push_back(Drawn(font.Get(), t));
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(InkCount(drawn[i]), 20u);
    EXPECT_NE(drawn[i], drawn[4]);
    for (size_t j = i + 1; j < 4; ++j)
      EXPECT_NE(drawn[i], drawn[j]);
  }
  // A fallback glyph is as wide as a full-width character: about its em, 16 points at 96 dpi.
  EXPECT_NEAR(font->TextWidth(u"\u4E2D", -1), 21, 3);
}

TEST(FontFallback, RunsOfEachFaceJoinInOneLine) {
  oru::FontLibrary library;
  auto font = SansFont(library, 16);
  const int32_t latin = font->TextWidth(u"Title ", -1);
  const int32_t cjk = font->TextWidth(u"\u4E2D\u6587\u306E\u66F2", -1);
  EXPECT_NEAR(font->TextWidth(u"Title \u4E2D\u6587\u306E\u66F2", -1), latin + cjk, 1);
  // The Latin letters keep the chosen face: drawn alone or before the fallback run, the same.
  const auto mixed = Drawn(font.Get(), u"Ti\u4E2D");
  const auto alone = Drawn(font.Get(), u"Ti");
  const int32_t tiWidth = font->TextWidth(u"Ti", -1);
  for (int32_t y = 0; y < 40; ++y) {
    for (int32_t x = 0; x < tiWidth - 1; ++x)
      ASSERT_EQ(mixed[y * 200 + x], alone[y * 200 + x]) << x << "," << y;
  }
  // A long text of both shapes in linear time: a thousand runs laid out at once.
  std::u16string many;
  for (int i = 0; i < 1000; ++i)
    many += u"ab\u4E2D\u6587 ";
  EXPECT_GT(font->TextWidth(many.c_str(), -1), 1000 * cjk / 2);
}

// Rows of `pixels` (a 200-wide surface) whose strong ink spans most of the ink's width: the
// long horizontal strokes of a glyph.
int32_t LongStrokeRows(const std::vector<uint32_t>& pixels) {
  const auto strong = [&](size_t i) { return (pixels[i] >> 24) > 160; };
  int32_t left = 200, right = -1;
  for (size_t i = 0; i < pixels.size(); ++i) {
    if (!strong(i)) continue;
    left = std::min(left, static_cast<int32_t>(i % 200));
    right = std::max(right, static_cast<int32_t>(i % 200));
  }
  int32_t rows = 0;
  for (size_t y = 0; y < pixels.size() / 200; ++y) {
    int32_t run = 0;
    for (int32_t x = left; x <= right; ++x)
      run += strong(y * 200 + x) ? 1 : 0;
    rows += run * 10 >= (right - left + 1) * 7 ? 1 : 0;
  }
  return rows;
}

// At the interface's small sizes an ideograph keeps every stroke, drawn smoothed or in one
// bit: 中's box has its top and its bottom (with the face's own hints the top fell between
// two pixel rows and faded or vanished, so that it read as 十), and 曲 its three rows.
TEST(FontFallback, SmallIdeographsKeepEveryStroke) {
  constexpr const char16_t* kZenHei = u"/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
  oru::FontLibrary library;
  for (bool smoothed : {true, false}) {
    for (int32_t points : {7, 8, 9, 10}) {
      SCOPED_TRACE(std::to_string(points) + (smoothed ? " points smoothed" : " points, one bit"));
      FontDescription d;
      d.face = kZenHei;
      d.size = points;
      d.smoothed = smoothed;
      RefPtr<MFont> font;
      ASSERT_EQ(library.GetFont(d, font.Put()), kOk) << "the WenQuanYi Zen Hei face is missing";
      EXPECT_GE(LongStrokeRows(Drawn(font.Get(), u"\u4E2D")), 2);
      EXPECT_GE(LongStrokeRows(Drawn(font.Get(), u"\u66F2")), 3);
    }
  }
}

}  // namespace
}  // namespace vk2::test::font_fallback
