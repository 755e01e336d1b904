// The lines a font keeps from its last layouts: the same text in the same room is not shaped
// again, and any change of text, width, height or flags lays it out afresh, exactly as an
// uncached layout would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interfaces/graphics/font.h"
#include "oru/graphics/fonts/line_layout_cache.h"

namespace vk2::test {
namespace {

// Every code point one glyph 10 pixels wide; counts its shaping calls.
class CountingShaper final : public oru::TextShaper {
 public:
  int shaped = 0;
  void Shape(std::u32string_view text, std::vector<oru::ShapedGlyph>* glyphs) override {
    ++shaped;
    glyphs->clear();
    for (size_t i = 0; i < text.size(); ++i)
      glyphs->push_back(oru::ShapedGlyph{text[i], static_cast<uint32_t>(i), 10 * 64, 0, 0});
  }
  FontMetrics Metrics() override { return FontMetrics{8, 2, 10, 10, 10}; }
  std::u32string_view Ellipsis() override { return U"..."; }
};

// The lines as text: each line's code points and width in pixels.
std::string Describe(const std::vector<oru::LaidLine>& lines) {
  std::string out;
  for (const oru::LaidLine& line : lines) {
    for (char32_t c : line.text)
      out += static_cast<char>(c);
    out += "/" + std::to_string(line.width / 64) + "/" + std::to_string(line.glyphs.size()) + ";";
  }
  return out;
}

TEST(LineLayoutCache, KeepsLinesUntilTheTextOrItsRoomChanges) {
  struct Step {
    std::u32string text;
    int32_t width, height;
    uint32_t flags;
    bool shapes;  // laid out afresh
  };
  const Step steps[] = {
      {U"ab cd", 100, 0, 0, true},
      {U"ab cd", 100, 0, 0, false},
      {U"ab ce", 100, 0, 0, true},                  // the text
      {U"ab ce", 30, 0, 0, true},                   // the width: now two lines
      {U"ab ce", 30, 10, 0, true},                  // the height: one line left
      {U"ab ce", 30, 10, kTextTrimEllipsis, true},  // the flags
      {U"ab cd", 100, 0, 0, false},                 // still kept
  };
  CountingShaper shaper;
  oru::LineLayoutCache cache;
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.text.begin(), s.text.end()) + " " + std::to_string(s.width) + " " +
                 std::to_string(s.height) + " " + std::to_string(s.flags));
    const int before = shaper.shaped;
    const std::string cached = Describe(cache.Lines(shaper, s.text, s.width, s.height, s.flags));
    EXPECT_EQ(shaper.shaped > before, s.shapes);
    CountingShaper fresh;
    EXPECT_EQ(cached, Describe(oru::LayoutLines(fresh, s.text, s.width, s.height, s.flags)));
  }
}

TEST(LineLayoutCache, ATextLeftOutByLaterOnesIsLaidOutAgain) {
  CountingShaper shaper;
  oru::LineLayoutCache cache;
  cache.Lines(shaper, U"first", 100, 0, 0);
  // More texts than the cache keeps.
  for (char32_t c = U'a'; c <= U'z'; ++c)
    cache.Lines(shaper, std::u32string(1, c), 100, 0, 0);
  const int before = shaper.shaped;
  EXPECT_EQ(Describe(cache.Lines(shaper, U"first", 100, 0, 0)), "first/50/5;");
  EXPECT_GT(shaper.shaped, before);
}

}  // namespace
}  // namespace vk2::test
