// Font definitions and records, palettes and blend curves, and script includes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "interfaces/ids.h"
#include "markup/keywords/keyword_tables.h"
#include "markup/parse/identifiers.h"
#include "markup/report/error_sink.h"
#include "markup/resources/font_definition.h"
#include "markup/resources/palette.h"
#include "markup/resources/script_includes.h"
#include "tests/markup/support/counting_node.h"
#include "tests/markup/support/duv_loading.h"
#include "tests/markup/support/markup_fixture.h"

namespace vk2::markup {
namespace {

using test::LoadElement;

// Each test gets in-process markup services and an error sink, and reads at its end every report
// made during the test through sink_.Text().
class ResourcesTest : public ::testing::Test {
 protected:
  test::InProcessMarkup services_;
  // Reports from the parsers collect here, and tests compare the text or search it for a message.
  ErrorSinkScope sink_;
};

// Each case starts from style and mask zero and applies its words left to right. "wobbly" shows
// that an unknown word changes neither value. "serifs noserifs" shows that the later word clears
// the bit again while the mask keeps it: style 0, mask 0x8.
TEST_F(ResourcesTest, FontStyleWordsSetAndClearTheirBits) {
  struct Case {
    const char16_t* words;
    uint32_t style, mask;
  } cases[] = {
      {u"bold italic", 0x12, 0x13},   {u"light underline", 0x20, 0x23},
      {u"serifs noserifs", 0x0, 0x8}, {u"nonproportional nonitalic", 0x4, 0x14},
      {u"wobbly", 0x0, 0x0},          {u"bold default", 0x1, 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    uint32_t style = 0, mask = 0;
    TArray<TString> words;
    // SplitMarkupTokens fills words and returns the count, which bounds the loop; the index is
    // cast to uint32_t for the array's subscript.
    int32_t n = SplitMarkupTokens(c.words, &words);
    for (int32_t i = 0; i < n; ++i)
      ApplyFontStyleWord(words[static_cast<uint32_t>(i)].view(), &style, &mask);
    // The streamed words name the failing case, since this loop has no SCOPED_TRACE.
    EXPECT_EQ(style, c.style) << Utf8(TString(c.words));
    EXPECT_EQ(mask, c.mask) << Utf8(TString(c.words));
  }
}

// BuildFontRecord lays a parsed fontstyle over a face base. Face, size and smoothing come from the
// base unless given, and a signed size is relative: +2 over 10 is 12, -3 is 7. Style words replace
// the base's masked bits: for bold italic, 0x21 with mask 0x13 cleared is 0x20, and with 0x12 set
// it is 0x32.
TEST_F(ResourcesTest, FaceFontsApplyOverTheBase) {
  FontRecord base;
  base.kind = FontRecordKind::kFace;
  base.face = u"Sans";
  base.size = 10;
  base.style = 0x21;  // normal, underlined
  base.smoothed = true;
  struct Case {
    const char* element;
    const char* face;
    int32_t size;
    uint32_t style;
    bool smoothed;
  } cases[] = {
      {"<fontstyle name=\"a\" size=\"+2\" style=\"bold italic\"/>", "Sans", 12, 0x32, true},
      {"<fontstyle name=\"a\" face=\"Serif\" size=\"14\" smoothed=\"false\"/>", "Serif", 14, 0x21,
       false},
      {"<fontstyle name=\"a\" size=\"-3\" style=\"nonunderline\"/>", "Sans", 7, 0x01, true},
      {"<fontstyle name=\"a\"/>", "Sans", 10, 0x21, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    FontDefinition definition;
    ASSERT_TRUE(ParseFontDefinition(&definition, LoadElement(c.element), nullptr, nullptr));
    FontRecord out;
    // A face record gives 0, while the raster definition further down gives 1.
    EXPECT_EQ(BuildFontRecord(definition, base, &out), 0);
    EXPECT_EQ(out.kind, FontRecordKind::kFace);
    EXPECT_EQ(Utf8(out.face), c.face);
    EXPECT_EQ(out.size, c.size);
    EXPECT_EQ(out.style, c.style);
    EXPECT_EQ(out.smoothed, c.smoothed);
  }
  // Over a base that is no face font the definition stands alone.
  FontDefinition definition;
  ASSERT_TRUE(ParseFontDefinition(&definition, LoadElement("<fontstyle name=\"a\" size=\"+2\"/>"),
                                  nullptr, nullptr));
  FontRecord out;
  // Over a default FontRecord the relative size +2 is taken as plain 2.
  BuildFontRecord(definition, FontRecord(), &out);
  EXPECT_EQ(out.size, 2);
  // A null output record gives -1.
  EXPECT_EQ(BuildFontRecord(definition, base, nullptr), -1);
}

// A raster fontstyle is refused when it has no glyphlist and also when its glyphlist is empty. The
// type word is matched regardless of case, since RASTER reaches the glyph-list check as raster
// does.
TEST_F(ResourcesTest, RasterFontsNeedAGlyphList) {
  FontDefinition definition;
  EXPECT_FALSE(ParseFontDefinition(
      &definition, LoadElement("<fontstyle name=\"r\" type=\"RASTER\"/>"), nullptr, nullptr));
  EXPECT_FALSE(ParseFontDefinition(
      &definition, LoadElement("<fontstyle name=\"r\" type=\"raster\"><glyphlist/></fontstyle>"),
      nullptr, nullptr));
  // startpixel splits into startX and startY, tracking may be negative, and monochrome can be
  // turned off.
  ASSERT_TRUE(ParseFontDefinition(
      &definition,
      LoadElement("<fontstyle name=\"r\" type=\"raster\" startpixel=\"2,3\" tracking=\"-1\" "
                  "monochrome=\"false\"><glyphlist>ABC</glyphlist></fontstyle>"),
      nullptr, nullptr));
  FontRecord out;
  EXPECT_EQ(BuildFontRecord(definition, FontRecord(), &out), 1);
  EXPECT_EQ(out.kind, FontRecordKind::kRaster);
  EXPECT_EQ(Utf8(out.glyphs), "ABC");
  EXPECT_EQ(out.startX, 2);
  EXPECT_EQ(out.startY, 3);
  EXPECT_EQ(out.tracking, -1);
  EXPECT_FALSE(out.monochrome);
  // Both refusals above left a report in the sink. The doubled space is part of each message, so
  // the searches must match it exactly.
  std::string reports = Utf8(sink_.Text());
  EXPECT_NE(reports.find("<glyphlist>  is required for monochrome raster fonts."),
            std::string::npos);
  EXPECT_NE(reports.find("<glyphlist>  requires a list of glyphs"), std::string::npos);
}

// BuildPalette spreads control points over 256 entries between fixed ends. A point placed at an x
// already taken replaces the earlier one.
TEST_F(ResourcesTest, PalettesFromControlPoints) {
  Element doc = LoadElement(
      "<interface>"
      "<palette name=\"ramp\"><cp x=\"0.5\" value=\"#FF0000\"/><cp x=\"0.5\" value=\"#0000FF\"/>"
      "</palette>"
      "<palette name=\"smooth\" spline=\"true\"><cp x=\"0.5\" value=\"#202020\"/></palette>"
      "<palette name=\"straight\"><cp x=\"0.5\" value=\"#202020\"/></palette>"
      "<x palette=\"ramp\"/><y palette=\"absent\"/></interface>");
  Element ramp = doc.Child(u"palette", 0);
  RefPtr<Palette> palette = BuildPalette(&ramp, nullptr);
  ASSERT_TRUE(palette);
  // The second point at 0.5 replaced the first: blue in the middle.
  uint32_t middle = palette->Entries()[127];
  // Index 127 sits at the 0.5 point, so the low byte (blue in #0000FF) is near full and the byte
  // at shift 16 is zero.
  EXPECT_GE(middle & 0xFFu, 0xF0u);
  EXPECT_EQ((middle >> 16) & 0xFFu, 0u);
  // The ends do not come from the points: 0xFF000000 at index 0 and 0xFFFFFFFF at 255.
  EXPECT_EQ(palette->Entries()[0], 0xFF000000u);
  EXPECT_EQ(palette->Entries()[255], 0xFFFFFFFFu);
  Element smooth = doc.Child(u"palette", 1), straight = doc.Child(u"palette", 2);
  uint32_t s = BuildPalette(&smooth, nullptr)->Entries()[64] & 0xFF;
  uint32_t l = BuildPalette(&straight, nullptr)->Entries()[64] & 0xFF;
  // With one mid-grey point, spline="true" gives a different value at index 64 than the straight
  // blend; only the difference is checked.
  EXPECT_NE(s, l);
  // ParsePalette resolves the element's palette attribute by name. An unknown name yields null
  // unless the last argument is true, in which case a palette ending in white comes back.
  EXPECT_TRUE(ParsePalette(doc.Child(u"x", 0), nullptr, false));
  EXPECT_FALSE(ParsePalette(doc.Child(u"y", 0), nullptr, false));
  RefPtr<Palette> required = ParsePalette(doc.Child(u"y", 0), nullptr, true);
  ASSERT_TRUE(required);
  EXPECT_EQ(required->Entries()[255], 0xFFFFFFFFu);
}

TEST_F(ResourcesTest, BlendCurvesAndTheMissingServiceFill) {
  Element doc = LoadElement(
      "<interface><blend_curve name=\"half\"><cp x=\"1\" value=\"127.9\"/></blend_curve>"
      "<imagestyle blend_curve=\"half\"/></interface>");
  // ParseBlendCurve resolves the blend_curve attribute into 256 bytes. The single point at x=1
  // with value 127.9 truncates to 127 at the top, and index 0 stays 0.
  std::array<uint8_t, 256> curve = ParseBlendCurve(doc.Child(u"imagestyle", 0));
  EXPECT_EQ(curve[0], 0);
  EXPECT_EQ(curve[255], 127);
  // Serving a null image style service makes that service unavailable. Both the curve and a
  // palette built from a null element then fall back to 0x88 in every byte checked at index 10.
  test::ServedRuntime none;
  none.Serve(kImageServiceClass, kIID_MImageStyleService, nullptr);
  EXPECT_EQ(ParseBlendCurve(doc.Child(u"imagestyle", 0))[10], 0x88);
  EXPECT_EQ(BuildPalette(nullptr, nullptr)->Entries()[10], 0x88888888u);
}

// ParseIncludeOrScript returns a script's text with each include replaced in place by its source's
// text. Unknown sources, includes without a source and self-includes add nothing, and a cycle
// stops at the repeat: ping gives "pq". Comments drop, while CDATA text stays.
TEST_F(ResourcesTest, IncludesAreExpandedAtTheirPositions) {
  Element doc = LoadElement(
      "<interface>"
      "<script name=\"lib\">L</script>"
      "<script name=\"front\"><include source=\"lib\"/>abc</script>"
      "<script name=\"middle\">ab<include source=\"lib\"/>cd</script>"
      "<script name=\"end\">abc<include source=\"lib\"/></script>"
      "<script name=\"two\">a<include source=\"middle\"/>b<include source=\"lib\"/>c</script>"
      "<script name=\"unknown\">a<include source=\"none\"/><include/>b</script>"
      "<script name=\"self\">s<include source=\"self\"/></script>"
      "<script name=\"ping\">p<include source=\"pong\"/></script>"
      "<script name=\"pong\">q<include source=\"ping\"/></script>"
      "<script name=\"order\"><include source=\"lib\"/><include source=\"digit\"/>x<!-- c -->"
      "<![CDATA[&]]><include source=\"digit\"/><include source=\"lib\"/></script>"
      "<script name=\"digit\">2</script>"
      "</interface>");
  // The index counts script elements in document order from 0, so 0 is lib and 9 is order. Index
  // 8, pong, mirrors 7 and is not checked.
  struct Case {
    int32_t index;
    const char* text;
  } cases[] = {{1, "Labc"}, {2, "abLcd"}, {3, "abcL"}, {4, "aabLcdbLc"},
               {5, "ab"},   {6, "s"},     {7, "pq"},   {9, "L2x&2L"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8(ParseIncludeOrScript(doc.Child(u"script", c.index))), c.text);
  }
  // Within one read each script is expanded once, with the same texts.
  {
    // Inside one ScriptIncludeScope, expansions are kept across calls, and each call must return
    // the same text as without the scope.
    ScriptIncludeScope read;
    for (const auto& c : cases) {
      EXPECT_EQ(Utf8(ParseIncludeOrScript(doc.Child(u"script", c.index))), c.text);
    }
  }
  // Self-inclusion is reported by the script's name.
  EXPECT_NE(Utf8(sink_.Text()).find("Script \"self\" includes itself."), std::string::npos);
}

// Script si includes s(i-1) twice, so its full text would be 64 × 2^i characters: s3 is 512.
TEST_F(ResourcesTest, IncludesThatFanOutStopAtTheCharacterLimitWithOneReport) {
  // Each script includes the one before twice: the last would be 64 << 17 characters, and was
  // built in full (2^18 expansions) before.
  std::string body = "<interface><script name=\"s0\">" + std::string(64, 'x') + "</script>";
  constexpr int kScripts = 18;
  for (int i = 1; i < kScripts; ++i) {
    const std::string previous = "<include source=\"s" + std::to_string(i - 1) + "\"/>";
    body += "<script name=\"s" + std::to_string(i) + "\">" + previous + previous + "</script>";
  }
  Element doc = LoadElement(body + "</interface>");
  // The message names kMaxIncludedScriptChars, so the search follows the constant's value.
  const std::string report = "more than " + std::to_string(kMaxIncludedScriptChars) + " characters";
  {
    ScriptIncludeScope read;
    size_t longest = 0;
    for (int i = 0; i < kScripts; ++i) {
      const TString text = ParseIncludeOrScript(doc.Child(u"script", i));
      longest = std::max<size_t>(longest, text.Length());
    }
    // A script past the limit comes back empty rather than cut short. The longest kept text
    // therefore stays within the limit, and s17 is empty.
    EXPECT_LE(longest, kMaxIncludedScriptChars);
    EXPECT_EQ(ParseIncludeOrScript(doc.Child(u"script", kScripts - 1)).Length(), 0u);
    // Within the same read, scripts under the limit still expand in full: s3 is 64 × 8 = 512.
    EXPECT_EQ(Utf8(ParseIncludeOrScript(doc.Child(u"script", 3))), std::string(512, 'x'));
  }
  const std::string reports = Utf8(sink_.Text());
  EXPECT_NE(reports.find(report), std::string::npos) << reports.substr(0, 400);
  // find and rfind agree only if the message occurs once, however many scripts crossed the limit
  // in the read.
  EXPECT_EQ(reports.find(report), reports.rfind(report)) << "one report for the read";
}

TEST_F(ResourcesTest, TheTextIncludesSitInCountsTowardsTheCharacterLimit) {
  // Many includes of an empty script ahead of a long text: each insertion copied the whole text
  // (60,000 of them ahead of 4,000,000 characters took 38.9 s), and that text was not counted.
  // The text is now written out once with what the includes bring, and counted.
  constexpr int kIncludes = 60000;
  // Builds one script, big, that includes one, then 60,000 includes of the empty e, then
  // textLength x characters, then one again. Its expansion is therefore "1", the text, "1".
  const auto document = [&](size_t textLength) {
    std::string body =
        "<interface><script name=\"e\"></script><script name=\"one\">1</script>"
        "<script name=\"big\"><include source=\"one\"/>";
    for (int i = 0; i < kIncludes; ++i)
      body += "<include source=\"e\"/>";
    return body + std::string(textLength, 'x') + "<include source=\"one\"/></script></interface>";
  };
  const std::string report = "more than " + std::to_string(kMaxIncludedScriptChars) + " characters";
  // The texts kept come first: the sink collects the reports of every case.
  struct Case {
    size_t textLength;
    bool kept;
  } cases[] = {
      {100000, true},
      {kMaxIncludedScriptChars - 2, true},  // with the two "1": the limit itself
      {kMaxIncludedScriptChars - 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.textLength);
    // The counting wrapper tallies child fetches on every element reached from doc, which bounds
    // the work the expansion may do.
    auto fetches = std::make_shared<test::FetchCount>();
    const Element doc = test::CountingElement(LoadElement(document(c.textLength)), fetches);
    // Script index 2 is big, after e and one.
    const TString text = ParseIncludeOrScript(doc.Child(u"script", 2));
    const std::string reports = Utf8(sink_.Text());
    if (c.kept) {
      // The two inserted "1"s frame textLength x's, so the first character not 'x' after index 1
      // is at textLength + 1.
      ASSERT_EQ(text.Length(), c.textLength + 2);
      EXPECT_EQ(text.view().front(), u'1');
      EXPECT_EQ(text.view().back(), u'1');
      EXPECT_EQ(text.view().find_first_not_of(u'x', 1), c.textLength + 1);
      EXPECT_EQ(reports, "");
    } else {
      // One character past the limit, the whole text is dropped, not truncated.
      EXPECT_EQ(text.Length(), 0u) << "left out";
      EXPECT_NE(reports.find(report), std::string::npos) << reports.substr(0, 400);
    }
    // The script's children once, and once more as the document's scripts are indexed.
    EXPECT_LE(fetches->children, 4u * kIncludes);
  }
}

TEST_F(ResourcesTest, IncludesOfUnknownOrSingleNamesCostOneWalkOfTheDocument) {
  // Each include of a name no script carries searched the whole document: 20,000 of them took
  // 94.7 s. Now the document's scripts are indexed by name once per read, and a script looks
  // each of its sources up once.
  std::string body = "<interface>";
  for (int i = 0; i < 300; ++i)
    body += "<rect name=\"r" + std::to_string(i) + "\"/>";
  body += "<script name=\"lib\">L</script><script name=\"many\">";
  for (int i = 0; i < 1000; ++i)
    body += "<include source=\"missing\"/>";
  for (int i = 0; i < 3; ++i)
    body += "<include source=\"LIB\"/>";
  body += "</script>";
  constexpr int kScripts = 200;
  for (int i = 0; i < kScripts; ++i)
    body += "<script name=\"s" + std::to_string(i) + "\">x<include source=\"gone" +
            std::to_string(i) + "\"/><include source=\"lib\"/></script>";
  // Counts 300 rects, lib and many, the 1003 includes inside many, and each trailing script with
  // its two includes.
  const uint64_t elements = 300 + 2 + 1003 + kScripts * 3;
  auto fetches = std::make_shared<test::FetchCount>();
  const Element doc = test::CountingElement(LoadElement(body + "</interface>"), fetches);
  {
    // With one read, the name index is built once and shared by all 201 expansions.
    ScriptIncludeScope read;
    // LIB finds lib because names match regardless of case. The 1000 includes of an absent name
    // add nothing, and the sink check below shows they make no report.
    EXPECT_EQ(Utf8(ParseIncludeOrScript(doc.Child(u"script", 1))), "LLL");
    for (int i = 0; i < kScripts; ++i)
      EXPECT_EQ(Utf8(ParseIncludeOrScript(doc.Child(u"script", 2 + i))), "xL") << i;
  }
  // Fetches stay within four per element for the whole read, so work follows the document's size,
  // not includes times scripts.
  EXPECT_LE(fetches->children, 4 * elements);
  EXPECT_EQ(sink_.Text().Length(), 0u);
}

TEST_F(ResourcesTest, AnIncludeOfANameSeveralScriptsCarryMeansTheNearest) {
  // What FindNamedElement finds from the including script: the first below the nearest
  // ancestor holding one, the script itself among them.
  const Element doc = LoadElement(
      "<interface>"
      "<script name=\"top\"><include source=\"h\"/></script>"
      "<window><script name=\"h\">W1</script>"
      "<script name=\"a\"><include source=\"h\"/></script></window>"
      "<window><window><script name=\"b\"><include source=\"h\"/></script></window>"
      "<script name=\"H\">W2</script></window>"
      "<script name=\"h\">I</script>"
      "<window><script name=\"c\"><include source=\"h\"/></script>"
      "<script name=\"h\">h<include source=\"h\"/></script></window>"
      "<window><script name=\"d\"><script name=\"h\">D</script><include source=\"h\"/>"
      "</script></window>"
      "</interface>");
  struct Case {
    const char* script;
    const char* text;
  } cases[] = {
      {"top", "W1"},  // below the interface, the first in document order
      {"a", "W1"},    // its own window's
      {"b", "W2"},    // the enclosing window's, in whatever case
      {"c", "h"},     // its window's (which includes itself: left out)
      {"d", "D"},     // one inside the script itself
  };
  // Collects every script in document order, nested ones included, so cases can be looked up by
  // name anywhere in the tree.
  std::vector<Element> scripts;
  doc.WalkDescendants([&](const Element& child, size_t) {
    if (child.Tag() == u"script") scripts.push_back(child);
    return Element::Walk::kDescend;
  });
  // Returns the first script carrying the name, or an empty Element, which the ASSERT below
  // rejects.
  const auto script = [&](const char* name) {
    for (const Element& e : scripts) {
      if (Utf8(e.Attribute(u"name")) == name) return e;
    }
    return Element();
  };
  // Each call a read of its own, then all in one read.
  for (bool oneRead : {false, true}) {
    // The scope exists only when oneRead is true and ends with that pass of the loop, closing the
    // read.
    std::unique_ptr<ScriptIncludeScope> read;
    if (oneRead) read = std::make_unique<ScriptIncludeScope>();
    for (const Case& c : cases) {
      const Element from = script(c.script);
      ASSERT_TRUE(from) << c.script;
      EXPECT_EQ(Utf8(ParseIncludeOrScript(from)), c.text) << c.script << oneRead;
      // The script the search up the tree finds.
      EXPECT_EQ(Utf8(FindNamedElement(from, u"script", u"name", u"h").Text()), c.text) << c.script;
    }
  }
}

TEST_F(ResourcesTest, IncludesOfSharedNamesStopAtTheComparisonLimitWithOneReport) {
  // 1,100 scripts share the name "h"; each of 1,000 scripts including it compares its ancestors
  // with all of theirs. Past the read's limit those includes are left out, with one report.
  std::string body = "<interface>";
  for (int i = 0; i < 1100; ++i)
    body += "<script name=\"h\">H</script>";
  constexpr int kIncluding = 1000;
  for (int i = 0; i < kIncluding; ++i)
    body += "<script name=\"s" + std::to_string(i) + "\">x<include source=\"h\"/></script>";
  const Element doc = LoadElement(body + "</interface>");
  {
    ScriptIncludeScope read;
    // Index 1100 is s0, the first including script, which is still under the limit and gets H.
    EXPECT_EQ(Utf8(ParseIncludeOrScript(doc.Child(u"script", 1100))), "xH");
    for (int i = 1; i < kIncluding; ++i)
      ParseIncludeOrScript(doc.Child(u"script", 1100 + i));
    // By the last including script the read's comparison budget is spent, so its include is left
    // out and only x remains.
    EXPECT_EQ(Utf8(ParseIncludeOrScript(doc.Child(u"script", 1100 + kIncluding - 1))), "x");
  }
  const std::string reports = Utf8(sink_.Text());
  const std::string report =
      "more than " + std::to_string(kMaxScriptNameComparisons) + " comparisons";
  EXPECT_NE(reports.find(report), std::string::npos) << reports.substr(0, 400);
  // As with the character limit, the comparison limit is reported once per read.
  EXPECT_EQ(reports.find(report), reports.rfind(report)) << "one report for the read";
}

}  // namespace
}  // namespace vk2::markup
