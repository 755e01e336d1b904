// Laying out a long text shapes only what it shows: a line cut short by its width or a wrapped
// text cut by its height shapes a bounded number of code points, however long the text; and the
// cut found by measured advances is the one that shaping the cut text would give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interfaces/graphics/font.h"
#include "oru/graphics/fonts/text_layout.h"

namespace vk2::test::long_text {
namespace {

// Every code point one glyph, 'i' 4 pixels and the rest 10; an "AV" pair kerns by 3 pixels.
// Counts the code points it was given to shape.
class MeasuringShaper final : public oru::TextShaper {
 public:
  size_t shapedCodePoints = 0;
  void Shape(std::u32string_view text, std::vector<oru::ShapedGlyph>* glyphs) override {
    shapedCodePoints += text.size();
    glyphs->clear();
    for (size_t i = 0; i < text.size(); ++i) {
      int32_t advance = (text[i] == U'i' ? 4 : 10) * 64;
      if (text[i] == U'A' && i + 1 < text.size() && text[i + 1] == U'V') advance -= 3 * 64;
      glyphs->push_back(oru::ShapedGlyph{text[i], static_cast<uint32_t>(i), advance, 0, 0});
    }
  }
  FontMetrics Metrics() override { return FontMetrics{8, 2, 10, 10, 10}; }
  std::u32string_view Ellipsis() override { return U"..."; }
};

std::string Describe(const std::vector<oru::LaidLine>& lines) {
  std::string out;
  for (const oru::LaidLine& line : lines) {
    for (char32_t c : line.text)
      out += static_cast<char>(c);
    out += "/" + std::to_string(line.width / 64) + ";";
  }
  return out;
}

std::u32string U32(const std::string& s) {
  return std::u32string(s.begin(), s.end());
}

TEST(LongTextLayout, CutsOrdinaryTextsWhereShapingEachCandidateWould) {
  struct Case {
    const char* text;
    int32_t width, height;
    uint32_t flags;
    const char* lines;
  };
  const Case cases[] = {
      {"Hello world", 60, 0, kTextSingleLine | kTextTrimEllipsis, "Hel.../60;"},
      {"Hello world", 200, 0, kTextSingleLine | kTextTrimEllipsis, "Hello world/110;"},
      {"Hello world", 95, 0, kTextSingleLine | kTextTrimEllipsis, "Hello.../80;"},
      {"Hello world", 65, 0, kTextSingleLine | kTextTrimChars, "Hello/50;"},
      {"iiiiiiiiii wide", 50, 0, kTextSingleLine | kTextTrimEllipsis, "iiiii.../50;"},
      // The kerned pair is measured as shaped: "AV" takes 17 pixels, not 20.
      {"AVAVAVAV", 57, 0, kTextSingleLine | kTextTrimChars, "AVAVAV/51;"},
      // By advances "AVAVAVA" fits in 59 (58), but shaped alone its last A is not kerned (61).
      {"AVAVAVAV", 59, 0, kTextSingleLine | kTextTrimChars, "AVAVAV/51;"},
      {"ab", 5, 0, kTextSingleLine | kTextTrimEllipsis, ".../30;"},
      {"one two three four", 80, 20, kTextTrimEllipsis, "one two/70;three.../80;"},
      {"one two three four", 80, 0, kTextTrimEllipsis, "one two/70;three/50;four/40;"},
      {"one two three four", 80, 10, kTextTrimChars, "one two/70;"},
      {"abcdefghijkl", 50, 0, kTextTrimEllipsis, "abcde/50;fghij/44;kl/20;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.width));
    MeasuringShaper shaper;
    EXPECT_EQ(Describe(oru::LayoutLines(shaper, U32(c.text), c.width, c.height, c.flags)), c.lines);
  }
}

TEST(LongTextLayout, ShapesOnlyWhatALineShows) {
  // A megabyte of words: single lines cut by their width, wrapped ones by their height.
  std::string words;
  while (words.size() < (1u << 20))
    words += "word iii AV ";
  const std::u32string text = U32(words);
  struct Case {
    int32_t width, height;
    uint32_t flags;
  };
  const Case cases[] = {
      {200, 0, kTextSingleLine | kTextTrimEllipsis},
      {200, 0, kTextSingleLine | kTextTrimChars},
      {200, 0, kTextSingleLine},  // left-aligned, clipped at the edge
      {200, 30, kTextTrimEllipsis},
      {200, 30, kTextTrimChars},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.flags) + " " + std::to_string(c.height));
    MeasuringShaper shaper;
    const auto lines = oru::LayoutLines(shaper, text, c.width, c.height, c.flags);
    ASSERT_FALSE(lines.empty());
    EXPECT_LE(lines.size(), 3u);
    // Untrimmed, the line reaches a few code points past the edge, where it is clipped.
    const int32_t overhang = (c.flags & (kTextTrimChars | kTextTrimEllipsis)) ? 0 : 60 * 64;
    for (const auto& line : lines)
      EXPECT_LE(line.width, c.width * 64 + 31 + overhang);
    // A few thousand code points at most, for a text of a million.
    EXPECT_LT(shaper.shapedCodePoints, 8000u);
  }
}

TEST(LongTextLayout, WrapsALongTextInLinearWork) {
  std::string words;
  while (words.size() < (1u << 18))
    words += "word iii AV ";
  MeasuringShaper shaper;
  const auto lines = oru::LayoutLines(shaper, U32(words), 100, 0, 0);
  size_t laid = 0;
  for (const auto& line : lines) {
    EXPECT_LE(line.width, 100 * 64 + 31);
    laid += line.text.size();
  }
  EXPECT_GT(laid, words.size() * 3 / 4);
  // Measured once in pieces, each line shaped once more.
  EXPECT_LE(shaper.shapedCodePoints, 2 * words.size());
}

}  // namespace
}  // namespace vk2::test::long_text
