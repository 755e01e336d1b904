/*
 * Checks TokenizeWide, which splits char16_t text into TString tokens by a TokenizerSpec, against
 * rows of text, length limit and expected tokens for the list and key-value specs. Each row is
 * copied into a buffer that ends just past its terminator, tokenized, and compared by returned
 * count and by token text. Separate tests cover null input, output growth and a spec built by
 * hand.
 */
#include "foundation/parse/tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vk2 {
namespace {

enum class SpecKind { kList, kKeyValue };

struct TokenRow {
  SpecKind kind;
  std::u16string text;
  int32_t length;  // -1: to the terminator
  std::vector<std::u16string> expected;
  // Shown by PrintTo as the row's label in failure output.
  const char* note;
};

// gtest finds this PrintTo by argument-dependent lookup and prints it for a failing parameter, so
// a failure shows the note rather than a byte dump.
void PrintTo(const TokenRow& row, std::ostream* os) {
  *os << row.note;
}

std::vector<std::u16string> Tokens(const TArray<TString>& array) {
  std::vector<std::u16string> out;
  for (const TString& s : array)
    out.emplace_back(s.view());
  return out;
}

// The Init function fills the spec in place, and the filled spec is returned by value.
TokenizerSpec MakeSpec(SpecKind kind) {
  TokenizerSpec spec;
  if (kind == SpecKind::kList) {
    InitListSpec(&spec);
  } else {
    InitKeyValueSpec(&spec);
  }
  return spec;
}

class TokenizerTable : public ::testing::TestWithParam<TokenRow> {};

TEST_P(TokenizerTable, Splits) {
  const TokenRow& row = GetParam();
  // The terminator is not part of the text, so a walk past the end shows under ASan.
  std::vector<char16_t> text(row.text.begin(), row.text.end());
  text.push_back(0);
  TArray<TString> out;
  // A length of -1 means read up to the terminator; the returned count must equal the number of
  // tokens in the output.
  const int32_t n = TokenizeWide(text.data(), row.length, MakeSpec(row.kind), &out);
  EXPECT_EQ(n, static_cast<int32_t>(out.Count()));
  EXPECT_EQ(Tokens(out), row.expected);
}

constexpr auto kList = SpecKind::kList;
constexpr auto kKeyValue = SpecKind::kKeyValue;

// Commas and blanks both separate, and adjacent separators yield no empty token. Quotes group
// text, including separators, line ends and NUL within the length, and are stripped. Outside
// quotes a line end or NUL ends the text. A quoted token is kept even when it is empty, and blanks
// inside quotes are trimmed.
INSTANTIATE_TEST_SUITE_P(
    Lists, TokenizerTable,
    ::testing::Values(
        TokenRow{kList, u"a, b,c", -1, {u"a", u"b", u"c"}, "blank after comma is a separator"},
        TokenRow{kList, u"a,,b", -1, {u"a", u"b"}, "no empty token between separators"},
        TokenRow{kList, u"abc", -1, {u"abc"}, "one token"}, TokenRow{kList, u"", -1, {}, "empty"},
        TokenRow{kList, u"  \t ", -1, {}, "separators only"},
        TokenRow{kList, u"\"a,b c\",d", -1, {u"a,b c", u"d"}, "separators inside quotes"},
        TokenRow{kList, u"\"a\nb\",c", -1, {u"a\nb", u"c"}, "line end inside quotes"},
        TokenRow{kList, u"a,b\nc", -1, {u"a", u"b"}, "line end stops"},
        TokenRow{kList, u"abc,def", 5, {u"abc", u"d"}, "length limit"},
        TokenRow{kList, u"abc", 0, {}, "length 0"},
        TokenRow{kList, std::u16string(u"a\0b", 3), 3, {u"a"}, "NUL is a line end"},
        TokenRow{kList,
                 std::u16string(u"\"a\0b\"", 5),
                 5,
                 {std::u16string(u"a\0b", 3)},
                 "NUL inside quotes within the length"},
        TokenRow{kList, u"\"abc", -1, {u"abc"}, "unclosed quote ends at the terminator"},
        TokenRow{kList, u"\"\",x", -1, {u"", u"x"}, "empty quoted token is kept"},
        TokenRow{kList, u"\" \"", -1, {u""}, "quoted blank trims to empty"}));

// Inside a token, a backslash and the character after it stay in the token and lose their meaning
// as separator, quote or comment start; a backslash at the end of the text or of the length limit
// is kept as is.
INSTANTIATE_TEST_SUITE_P(
    Escapes, TokenizerTable,
    ::testing::Values(
        TokenRow{kList, u"a\\,b,c", -1, {u"a\\,b", u"c"}, "escape stays in the token"},
        TokenRow{kList, u"\\,a", -1, {u"a"}, "escape does not start a token"},
        TokenRow{kList, u"\\\"a,b\"", -1, {u"a", u"b\""}, "escaped quote opens no run"},
        TokenRow{kList, u"\"a\\\"b\"", -1, {u"a\\\"b"}, "escaped quote inside a run"},
        TokenRow{kList, u"ab\\", -1, {u"ab\\"}, "trailing escape before the terminator"},
        TokenRow{kList, u"ab\\,c", 3, {u"ab\\"}, "trailing escape at the length limit"},
        TokenRow{kList, u"\\", -1, {u"\\"}, "escape alone"},
        TokenRow{kKeyValue, u"k=a\\#b", -1, {u"k", u"a\\#b"}, "escaped comment start"}));

// When a separator or the end of the text follows a closing quote, the token is the bare quoted
// text; when other characters follow, the closing quote stays in the token.
INSTANTIATE_TEST_SUITE_P(
    QuoteCut, TokenizerTable,
    ::testing::Values(
        TokenRow{kList, u"\"ab\"", -1, {u"ab"}, "closing quote at the end"},
        TokenRow{kList, u"\"ab\" ,c", -1, {u"ab", u"c"}, "separator right after the quote"},
        // Two characters after the closing quote the cut has run out.
        TokenRow{kList, u"\"ab\"c,d", -1, {u"ab\"c", u"d"}, "one character after the quote"},
        TokenRow{kList, u"ab\"c d\"e", -1, {u"ab\"c d\""}, "quote inside a token"},
        // An escape pair does not count down the cut.
        TokenRow{kList, u"\"ab\"\\x,", -1, {u"ab\"\\"}, "escape after the quote"}));

// Every equals sign separates, and a hash outside quotes starts a comment that runs to the end of
// the line. Trailing CR and LF are trimmed. "key =" yields no value token, while "key = " yields
// an empty one.
INSTANTIATE_TEST_SUITE_P(
    KeyValue, TokenizerTable,
    ::testing::Values(
        TokenRow{kKeyValue,
                 u"key = \"two words\" # comment",
                 -1,
                 {u"key", u"two words"},
                 "quoted value and comment"},
        TokenRow{kKeyValue,
                 u"key=\"two words\"#c",
                 -1,
                 {u"key", u"two words"},
                 "comment right after the quote"},
        TokenRow{kKeyValue, u"key = value\r\n", -1, {u"key", u"value"}, "CR trimmed"},
        TokenRow{kKeyValue, u"\"a=b\" = c", -1, {u"a=b", u"c"}, "separator inside quotes"},
        TokenRow{kKeyValue, u"a=b=c", -1, {u"a", u"b", u"c"}, "every equals separates"},
        TokenRow{kKeyValue, u"# only a comment", -1, {}, "comment line"},
        TokenRow{kKeyValue, u"key =", -1, {u"key"}, "no value"},
        TokenRow{kKeyValue, u"key = ", -1, {u"key", u""}, "blank value trims to empty"}));

TEST(Tokenizer, NullTextEmptiesTheOutput) {
  TokenizerSpec spec;
  InitListSpec(&spec);
  TArray<TString> out;
  out.Append(TString(u"old"));
  // Null text returns 0 and still empties the output, dropping the token that was there.
  EXPECT_EQ(TokenizeWide(nullptr, -1, spec, &out), 0);
  EXPECT_EQ(out.Count(), 0u);
  out.Append(TString(u"old"));
  // The old entry is replaced, not kept in front of the new tokens.
  EXPECT_EQ(TokenizeWide(u"x y", -1, spec, &out), 2);
  EXPECT_EQ(Tokens(out), (std::vector<std::u16string>{u"x", u"y"}));
}

TEST(Tokenizer, OutputGrowsTenAtATime) {
  TokenizerSpec spec;
  InitListSpec(&spec);
  // The output is built with a step of 1, yet 11 tokens leave capacity 20, so the tokenizer's
  // growth does not follow the array's own step.
  TArray<TString> out(1);
  EXPECT_EQ(TokenizeWide(u"a b c d e f g h i j k", -1, spec, &out), 11);
  EXPECT_EQ(out.Capacity(), 20u);
}

TEST(Tokenizer, SpecWithoutNulStopsAtTheTerminator) {
  // A spec of the caller's own with no line ends: the terminator still ends the text.
  static const char16_t kSeparators[] = {u';'};
  TokenizerSpec spec;
  // Only separators are set, so the blank before "b" stays in the token, since a blank is not a
  // separator in this spec.
  spec.separators = TokenizerChars{kSeparators, 1};
  TArray<TString> out;
  EXPECT_EQ(TokenizeWide(u"a; b", -1, spec, &out), 2);
  EXPECT_EQ(Tokens(out), (std::vector<std::u16string>{u"a", u" b"}));
}

}  // namespace
}  // namespace vk2
