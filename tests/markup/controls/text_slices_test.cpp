// Where a long sideways text is cut into slices that are shaped apart: where shaping cannot
// join a character to the next, so that each slice stands where the text shaped whole puts it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/util/result.h"
#include "interfaces/graphics/font.h"
#include "markup/controls/text_slices.h"
#include "oru/graphics/fonts/font_library.h"

namespace vk2::test::text_slices {
namespace {

std::u16string Repeated(std::u16string_view piece, size_t times) {
  std::u16string text;
  text.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i)
    text += piece;
  return text;
}

// Where the first slices of `text` end.
std::vector<int32_t> SliceEnds(const std::u16string& text, size_t count) {
  std::vector<int32_t> ends;
  int32_t at = 0;
  const auto length = static_cast<int32_t>(text.size());
  while (ends.size() < count && at < length) {
    at = markup::SliceEnd(text.data(), at, length);
    ends.push_back(at);
  }
  return ends;
}

TEST(SliceEndTest, CutsWhereShapingCannotJoin) {
  const std::u16string arabicWord = u"\u0633\u0644\u0645\u0646";  // four letters, joined
  struct Case {
    const char* what;
    std::u16string text;
    std::vector<int32_t> ends;
  };
  const Case cases[] = {
      {"letters that never join: every 256 units", Repeated(u"AB", 1000), {256, 512, 768}},
      {"a short text: one slice", u"AB", {2}},
      // "abcdefg " repeated: the last space of the slice's second half.
      {"after a space", Repeated(u"abcdefg ", 100), {256, 512}},
      {"after a space, the last one in the second half",
       Repeated(u"abcdefghijklmnopqrstuvwxyz ", 40),
       {243, 486}},
      // 255 units, then "e" and two combining marks on it, then more letters.
      {"a combining mark where the slice would end",
       Repeated(u"x", 255) + u"e\u0301\u0323" + Repeated(u"y", 600),
       {258, 514}},
      {"a mark that takes a space as its base",
       Repeated(u"x", 255) + u" \u0301" + Repeated(u"y", 600),
       {257, 513}},
      // Words of a joined script cut after a space, or where the script gives way.
      {"a joined script with spaces", Repeated(arabicWord + u" ", 200), {255, 510}},
      {"a joined script without spaces, followed by letters",
       Repeated(arabicWord, 70) + Repeated(u"z", 600),
       {280, 536}},
      {"a joined script that never gives way: the longest slice",
       Repeated(arabicWord, 1000),
       {markup::kLongestSlice, 2 * markup::kLongestSlice}},
      {"a surrogate pair", Repeated(u"x", 255) + u"\U0001F600" + Repeated(u"y", 600), {257, 513}},
      {"surrogate pairs throughout: the longest slice and the rest of the pair at its end",
       u"x" + Repeated(u"\U0001F600", 1200),
       {markup::kLongestSlice + 1, 2 * markup::kLongestSlice + 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SliceEnds(c.text, c.ends.size()), c.ends);
  }
}

// Each slice stands where the text shaped whole puts its first unit: at the width of the text
// before it shaped in one piece. A slice cut inside a word of a joined script was measured with
// its last letter in its final form, not the form it takes joined to the next, and the slices
// after it stood off by the difference.
TEST(MeasureSlicesTest, EachSliceStandsWhereTheWholeTextPutsIt) {
  oru::FontLibrary library;
  FontDescription description;
  description.face = u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  description.size = 20;
  RefPtr<MFont> font;
  ASSERT_EQ(library.GetFont(description, font.Put()), kOk);
  // Words of six letters that join, between spaces: the 256th unit falls inside a word.
  const std::u16string word = u"\u0633\u0644\u0645\u0633\u0644\u0645";
  const std::u16string text = Repeated(word + u" ", 120);
  const auto slices =
      markup::MeasureSlices(font.Get(), TString(std::u16string_view(text)), int64_t{1} << 40);
  ASSERT_GE(slices.size(), 3u);
  for (size_t k = 1; k < 3; ++k) {
    SCOPED_TRACE(k);
    const auto [unit, x] = slices[k];
    EXPECT_EQ(text[static_cast<size_t>(unit) - 1], u' ');
    EXPECT_NEAR(x, font->TextWidth(text.c_str(), unit), static_cast<double>(k));
  }
}

}  // namespace
}  // namespace vk2::test::text_slices
