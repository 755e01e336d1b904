/*
 * Tests the conversions between UTF-8 and UTF-16 and the string helpers built on them. Bytes that
 * are not valid UTF-8 become lone low surrogates of 0xDC00 plus the byte, so converting back gives
 * the same bytes, while display text shows them as U+FFFD. Table cases check each direction on its
 * own, round trips cover code points and every nonzero byte value, and the TString and
 * NarrowString helpers are checked for measured sizes, appending, null input and shared buffers.
 */
#include "foundation/text/utf.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/text/display_text.h"
#include "foundation/text/tstring.h"

namespace vk2 {
namespace {

// Measures first and converts into a buffer of exactly that size, so a converter that writes a
// different count than its measure fails the EXPECT_EQ.
std::u16string Wide(std::string_view bytes) {
  std::u16string out(Utf16LengthOfUtf8(bytes.data(), bytes.size()), u'\0');
  EXPECT_EQ(Utf8ToUtf16(bytes.data(), bytes.size(), out.data()), out.size());
  return out;
}

// Same measure-then-convert check as Wide, in the other direction.
std::string Narrow(std::u16string_view units) {
  std::string out(Utf8LengthOfUtf16(units.data(), units.size()), '\0');
  EXPECT_EQ(Utf16ToUtf8(units.data(), units.size(), out.data()), out.size());
  return out;
}

TEST(Utf8ToUtf16, ValidAndInvalidBytes) {
  struct Case {
    const char* name;
    std::string_view bytes;
    std::u16string_view expected;
  };
  using namespace std::string_view_literals;
  // Each byte of a bad sequence is escaped on its own, and decoding picks up again at the next
  // byte: in the truncated-then-valid case the two leftover bytes become two escapes and the
  // following two-byte sequence still decodes normally.
  const Case cases[] = {
      {"ascii", "plain text", u"plain text"},
      {"embedded zero", "a\0b"sv, u"a\0b"sv},
      {"two-byte", "caf\xC3\xA9", u"caf\u00E9"},
      {"three-byte", "\xE2\x82\xAC", u"\u20AC"},
      {"four-byte becomes a pair", "\xF0\x9F\x8E\xB5", u"\U0001F3B5"},
      {"largest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"byte alone kept escaped", "caf\xE9", u"caf\xDCE9"},
      {"escaped byte before ascii", "\xE9t\xE9", u"\xDCE9t\xDCE9"},
      {"lone continuation", "\x80", u"\xDC80"},
      {"truncated sequence at end", "a\xE2\x82", u"a\xDCE2\xDC82"},
      {"truncated then valid", "\xE2\x82\xC3\xA9", u"\xDCE2\xDC82\u00E9"},
      {"overlong slash", "\xC0\xAF", u"\xDCC0\xDCAF"},
      {"overlong three-byte", "\xE0\x80\xAF", u"\xDCE0\xDC80\xDCAF"},
      {"encoded surrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
      {"F5 lead", "\xF5\x80", u"\xDCF5\xDC80"},
      {"ascii run longer than a word then a stray byte", "abcdefghijkl\xFF", u"abcdefghijkl\xDCFF"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Wide(c.bytes), c.expected) << c.name;
}

TEST(Utf16ToUtf8, PairsJoinedAndLoneSurrogatesReplaced) {
  struct Case {
    const char* name;
    std::u16string_view units;
    std::string_view expected;
  };
  // Lone surrogates become U+FFFD, except 0xDC80 to 0xDCFF, which are escapes and come back as the
  // single byte. 0xDC7F and 0xDD00 lie just outside that range. After a high surrogate an
  // escape-range unit forms a pair instead: 0xD800, 0xDC80 gives 0x10000 + 0x80 = U+10080.
  const Case cases[] = {
      {"ascii", u"abc", "abc"},
      {"two and three bytes", u"\u00E9\u20AC", "\xC3\xA9\xE2\x82\xAC"},
      {"pair", u"\U0001F3B5", "\xF0\x9F\x8E\xB5"},
      {"lone high", u"a\xD800z", "a\xEF\xBF\xBDz"},
      {"lone low below the escapes", u"\xDC7F", "\xEF\xBF\xBD"},
      {"lone low above the escapes", u"\xDD00", "\xEF\xBF\xBD"},
      {"escaped bytes", u"caf\xDCE9\xDC80\xDCFF", "caf\xE9\x80\xFF"},
      {"escape after a high surrogate joins it", u"\xD800\xDC80", "\xF0\x90\x82\x80"},
      {"reversed pair", u"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"high at the end", u"x\xDBFF", "x\xEF\xBF\xBD"},
      {"U+FFFF", u"\xFFFF", "\xEF\xBF\xBF"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Narrow(c.units), c.expected) << c.name;
}

TEST(Utf8RoundTrip, EveryScalarValueSurvives) {
  std::u16string all;
  std::string appended;  // the same code points, one at a time
  // Every code point below 0x800 is visited, then every 37th one, which keeps the loop short while
  // still reaching three- and four-byte forms. Starting at 1 leaves out the zero.
  for (char32_t cp = 1; cp <= 0x10FFFF; cp += (cp < 0x800 ? 1 : 37)) {
    // Surrogate code points are not scalar values and would come back as escapes or U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    AppendUtf8(cp, &appended);
    if (cp < 0x10000) {
      all.push_back(static_cast<char16_t>(cp));
    } else {
      // Example: 0x1F3B5 - 0x10000 = 0xF3B5; 0xF3B5 >> 10 = 0x3C gives 0xD83C, and 0xF3B5 & 0x3FF
      // = 0x3B5 gives 0xDFB5.
      all.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      all.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
  }
  EXPECT_EQ(Wide(Narrow(all)), all);
  // AppendUtf8 one code point at a time must agree byte for byte with the bulk conversion.
  EXPECT_EQ(appended, Narrow(all));
}

// Names from the OS are bytes: whatever they hold comes back byte for byte, and display text
// shows the bytes that are not UTF-8 as U+FFFD.
TEST(Utf8RoundTrip, AnyBytesSurviveAndDisplayAsReplacement) {
  // Every nonzero byte value, valid or not, in one string.
  std::string every;
  for (int b = 1; b < 256; ++b)
    every.push_back(static_cast<char>(b));
  const char* const names[] = {
      "caf\xE9.mp3",  "\xFF\xFE",           "\xC3",
      "\xE2\x82",     "a\xF0\x9F\x8E",      "\xC0\xAF/x",
      "\xED\xA0\x80", "mixed \xC3\xA9\xE9", "\x80\x80\x80",
  };
  for (std::string_view name : names)
    EXPECT_EQ(Narrow(Wide(name)), name);
  EXPECT_EQ(Narrow(Wide(every)), every);
  EXPECT_EQ(Utf8(Utf16("caf\xE9.mp3")), "caf\xE9.mp3");

  // Only the escape is replaced; the valid two-byte character that follows is shown as itself.
  const TString shown = DisplayText(Utf16("caf\xE9 \xC3\xA9"));
  EXPECT_EQ(std::u16string(shown.view()), u"caf\uFFFD \u00E9");
  EXPECT_EQ(DisplayUtf8(Utf16("caf\xE9 \xC3\xA9").view()), "caf\xEF\xBF\xBD \xC3\xA9");
  // A pair whose low half lies in the escapes' range is a character, not an escaped byte.
  const TString pair = Utf16("\xF0\x90\xA2\xA2 \xA2");
  EXPECT_EQ(std::u16string(DisplayText(pair).view()), u"\U000108A2 \uFFFD");
  EXPECT_EQ(DisplayUtf8(pair.view()), "\xF0\x90\xA2\xA2 \xEF\xBF\xBD");
  const TString plain(u"plain");
  EXPECT_EQ(DisplayText(plain).RawPointer(), plain.RawPointer());  // nothing to replace: shared
  // The original keeps its escapes: display text is a copy.
  const TString escaped = Utf16("\xE9");
  const TString copy(escaped);
  DisplayText(copy);
  EXPECT_EQ(escaped[0], u'\xDCE9');
}

TEST(StringConversions, MeasuredNotOneBytePerUnit) {
  // Three bytes per unit: a one-byte-per-unit reservation would overrun here.
  const TString wide(u"\u20AC\u20AC\u20AC\u20AC");
  const NarrowString narrow = FromWide(wide);
  EXPECT_EQ(narrow.Length(), 12u);
  EXPECT_EQ(std::string(narrow.view()), "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC");
  EXPECT_EQ(std::u16string(FromNarrowText(narrow.c_str()).view()), std::u16string(wide.view()));
}

TEST(StringConversions, AssignAppendAndPieces) {
  TString s;
  // The third argument is a length, where -1 reads up to the terminator, and false appends instead
  // of replacing, as the following checks show.
  EXPECT_TRUE(AssignNarrow(s, "abc"));
  EXPECT_TRUE(AssignNarrow(s, "d\xC3\xA9", -1, false));
  EXPECT_EQ(std::u16string(s.view()), u"abcd\u00E9");
  EXPECT_TRUE(AssignNarrow(s, "xyz", 2));
  EXPECT_EQ(std::u16string(s.view()), u"xy");
  // Appending null leaves the text unchanged, while assigning null in the next call leaves no
  // buffer at all.
  EXPECT_TRUE(AssignNarrow(s, nullptr, -1, false));
  EXPECT_EQ(s.Length(), 2u);
  EXPECT_TRUE(AssignNarrow(s, nullptr));
  EXPECT_EQ(s.RawPointer(), nullptr);

  // Null parts are skipped.
  EXPECT_EQ(std::u16string(FromNarrowParts("a", nullptr, "b", "\xC3\xA9").view()), u"ab\u00E9");
  EXPECT_EQ(std::u16string(FromNarrowString("abcdef", 3).view()), u"abc");
  // A length past the terminator still stops at the zero.
  EXPECT_EQ(std::u16string(FromNarrowString("ab", 10).view()), u"ab");  // stops at the zero
  EXPECT_EQ(std::u16string(Utf16("caf\xC3\xA9").view()), u"caf\u00E9");

  NarrowString n;
  EXPECT_TRUE(AssignWide(n, u"\u00E9t\u00E9"));
  EXPECT_EQ(std::string(n.view()), "\xC3\xA9t\xC3\xA9");
  EXPECT_TRUE(AssignWide(n, u"!", -1, false));
  EXPECT_EQ(std::string(n.view()), "\xC3\xA9t\xC3\xA9!");
  // A length of 1 cuts the pair after its high half, which then becomes U+FFFD.
  EXPECT_EQ(std::string(FromWideN(u"\U0001F3B5x", 1).view()), "\xEF\xBF\xBD");  // half a pair
}

// Every wide form gives the same UTF-8: strings, views (embedded zeros kept), raw text (null
// empty), lone surrogates as U+FFFD.
TEST(StringConversions, Utf8FromEveryWideForm) {
  const std::u16string text = u"caf\u00E9 \U0001F3B5";
  const std::string utf8 = "caf\xC3\xA9 \xF0\x9F\x8E\xB5";
  EXPECT_EQ(Utf8(TString(text.c_str())), utf8);
  EXPECT_EQ(Utf8(std::u16string_view(text)), utf8);
  EXPECT_EQ(Utf8(text.c_str()), utf8);
  // Null raw text converts to an empty string.
  EXPECT_EQ(Utf8(static_cast<const char16_t*>(nullptr)), "");
  EXPECT_EQ(Utf8(TString()), "");
  EXPECT_EQ(Utf8(std::u16string_view(u"a\0b", 3)), std::string("a\0b", 3));
  EXPECT_EQ(Utf8(u"\xD800x"), "\xEF\xBF\xBDx");
  EXPECT_EQ(std::u16string(Utf16(Utf8(text)).view()), text);
}

TEST(StringConversions, SharedTargetIsNotDisturbed) {
  TString a(u"keep");
  TString b(a);
  // b shares a's buffer after the copy, so the append must give b its own buffer and leave a
  // unchanged.
  AssignNarrow(b, "more", -1, false);
  EXPECT_EQ(std::u16string(a.view()), u"keep");
  EXPECT_EQ(std::u16string(b.view()), u"keepmore");
  NarrowString c("keep");
  NarrowString d(c);
  AssignWide(d, u"new");
  EXPECT_STREQ(c.c_str(), "keep");
  EXPECT_STREQ(d.c_str(), "new");
}

}  // namespace
}  // namespace vk2
