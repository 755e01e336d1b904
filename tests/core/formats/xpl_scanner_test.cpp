/*
 * Checks that the quick XPL text scanner and the full XML document reader read the same text the
 * same way, and that ReadXpl gives the document's answer. Scan and Load run the two paths over one
 * text and fill the same Read, which Describe turns into one comparable string. The first test
 * expects the scanner to finish only where a case says so. When it finishes, its reading must
 * match the document's line for line. The later tests check percent-encoded and older texts on
 * both paths, and check that entities, CDATA, line ends and nested elements come out decoded.
 */
#include "core/formats/xpl_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/formats/playlist_io.h"
#include "core/formats/xpl.h"
#include "core/formats/xpl_document.h"
#include "documents.h"
#include "format_support.h"

namespace vk2::test {
namespace {

// Result of either reading path, with the same members so that Describe can compare a scanned text
// with a loaded one.
struct Read {
  bool done = false;  // the scanner: read to the end; the document: loaded
  // Only Load sets this: the negative code from ReadXplDocument, or, once the text has loaded, the
  // answer of CheckXplOutline; Scan leaves it at 0.
  int32_t result = 0;
  XplOutline outline;
  std::vector<XplEntry> entries;
};

// The callback copies each entry and returns true so that reading goes on to the end; done is the
// scanner's own answer, false when it left the text to the document.
Read Scan(const std::string& text) {
  Read read;
  read.done = ScanXplText(text, &read.outline, [&](XplEntry& entry) {
    read.entries.push_back(entry);
    return true;
  });
  return read;
}

// Parses into a fresh XML document; a negative answer means the text did not load, and only then
// is the outline check skipped.
Read Load(const std::string& text) {
  Read read;
  RefPtr<MXmlDocument> doc = NewXml();
  read.result = ReadXplDocument(doc.Get(), text, &read.outline, [&](XplEntry& entry) {
    read.entries.push_back(entry);
    return true;
  });
  read.done = read.result >= 0;
  // After a load, result is overwritten with the outline check's answer, so it reports on version
  // and structure rather than on the parse.
  if (read.done) read.result = CheckXplOutline(read.outline);
  return read;
}

// An absent member prints as - and a present one in quotes, so an empty text and a missing one
// differ in Describe's output.
std::string Show(const std::optional<TString>& text) {
  return text ? "\"" + Utf8(*text) + "\"" : "-";
}

// Every member of every entry, one line each, so that a difference shows where it is.
std::string Describe(const Read& read) {
  std::string out = "instruction " + Show(read.outline.instruction) +
                    (read.outline.hasList ? " list\n" : " no list\n");
  for (const XplEntry& e : read.entries) {
    out += "url " + Show(e.url) + " title " + Show(e.title) + " author " + Show(e.author) +
           " type " + Show(e.durationType) + " duration " + Show(e.duration) + " scan " +
           Show(e.scan);
    for (const ItemToken& t : e.tokens)
      out += " token \"" + Utf8(t.name) + "\"=\"" + Utf8(t.value) + "\"";
    out += "\n";
  }
  return out;
}

constexpr char kHead[] = "<?xml version=\"1.0\"?><?xpl version=1.0?>";

// Awkward documents read by the scanner (`scanned`) or left to the document: either way ReadXpl
// gives what the document gives.
TEST(XplScanner, AwkwardDocumentsReadAsTheDocumentReadsThem) {
  // scanned is whether ScanXplText is expected to read the case to the end itself; where it is
  // false, the scanner gives up and the case is read by the document alone.
  struct Case {
    const char* name;
    std::string text;
    bool scanned;
  };
  const std::string h = kHead;
  // The two entity cases differ only in how their references are spelled (&#x263a;&#X41; against
  // &#x263A;&#65;), and only the second is read by the scanner; likewise blanks inside the
  // instruction are read but a blank just before ?> is not.
  const Case cases[] = {
      {"entities",
       h + "<xpl><Entry><URL>a&amp;b</URL><Title>&lt;&gt;&apos;&quot;&#233;&#x263a;"
           "&#X41;</Title></Entry></xpl>",
       false},
      {"known entities only",
       h + "<xpl><Entry><URL>a&amp;b</URL><Title>&lt;&gt;&apos;&quot;&#233;&#x263A;&#65;</Title>"
           "</Entry></xpl>",
       true},
      {"unknown entity", h + "<xpl><Entry><URL>&nbsp;x</URL></Entry></xpl>", false},
      {"bare ampersand", h + "<xpl><Entry><URL>a & b</URL></Entry></xpl>", false},
      {"nul reference", h + "<xpl><Entry><URL>a&#0;b</URL></Entry></xpl>", false},
      {"surrogate reference", h + "<xpl><Entry><URL>a&#xD800;</URL></Entry></xpl>", false},
      {"cdata", h + "<xpl><Entry><URL><![CDATA[a<b>&amp;]]> c <![CDATA[]]></URL></Entry></xpl>",
       true},
      {"line ends",
       h + "<xpl>\r\n<Entry>\r<URL>a\r\nb\rc</URL><Title><![CDATA[x\r\ny]]></Title>"
           "<Token Name=\"a\r\nb\tc\nd\rx\">v</Token></Entry></xpl>",
       true},
      {"blank text",
       h + "<xpl><Entry><URL>u</URL><Title> \t </Title><Author> <![CDATA[ ]]> "
           "a </Author><Duration>&#32;</Duration></Entry></xpl>",
       true},
      {"nested unknown elements",
       h + "<xpl><Other><Entry><URL>deep</URL></Entry></Other><Entry><URL>a<b>x<URL>y</URL></b>"
           "c</URL><Title>1</Title><Title>2</Title><Box><Title>3</Title></Box><Entry><URL>n"
           "</URL></Entry></Entry></xpl>",
       true},
      {"attributes in any order",
       h + "<xpl a='1'><Entry><URL>u</URL><Token\n x = \"1\"  Name='n1' Name=\"n2\">v</Token>"
           "<Token Name=\"&amp;&#9;\" y=''/><Token>w</Token></Entry></xpl>",
       true},
      {"comments and instructions",
       h + "<!--a--><xpl><!--b--><Entry><?pi x?><URL>a<!-- c -->b</URL></Entry></xpl><!--d-->"
           "<?tail?>",
       true},
      {"instruction after the list", "<xpl><Entry><URL>u</URL></Entry></xpl><?xpl version=2?>",
       true},
      {"instruction with blanks",
       "<?xpl   version = \"1.5\"?><xpl><Entry><URL>u</URL></Entry></xpl>", true},
      {"instruction ending in a blank", "<?xpl version=1 ?><xpl/>", false},
      {"instruction in the list", "<xpl><?xpl version=1?><Entry><URL>u</URL></Entry></xpl>", true},
      {"instruction named otherwise", "<?XPL version=1.0?><xpl/>", true},
      {"old version", "<?xpl version=0.5?><xpl><Entry><URL>u</URL></Entry></xpl>", true},
      {"no list", "<?xpl version=1.0?><list/>", true},
      {"byte order mark", "\xEF\xBB\xBF" + h + "<xpl><Entry><URL>\xC3\xA9</URL></Entry></xpl>",
       true},
      {"not UTF-8", h + "<xpl><Entry><URL>\xE9\xFF</URL></Entry></xpl>", true},
      {"UTF-16", std::string("\xFF\xFE<\0x\0p\0l\0/\0>\0", 14), false},
      {"document type", h + "<!DOCTYPE xpl><xpl><Entry><URL>u</URL></Entry></xpl>", false},
      {"two lists", h + "<xpl><Entry><URL>a</URL></Entry></xpl><xpl/>", false},
      {"text outside the root", h + "<xpl/>x", false},
      {"mismatched end", h + "<xpl><Entry><URL>a</URL></Entry></xpL>", false},
      {"unclosed", h + "<xpl><Entry><URL>a</URL></Entry>", false},
      {"unquoted attribute", h + "<xpl><Entry a=1><URL>a</URL></Entry></xpl>", false},
      {"attributes run together", h + "<xpl><Entry a='1'b='2'><URL>a</URL></Entry></xpl>", false},
      {"unterminated comment", h + "<xpl/><!-- x", false},
      {"nul byte", std::string(kHead) + std::string("<xpl>\0</xpl>", 12), false},
      {"empty", "", false},
      {"blanks", " \n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read scanned = Scan(c.text);
    const Read loaded = Load(c.text);
    EXPECT_EQ(scanned.done, c.scanned);
    // Where the scanner gave up, whatever it had gathered is not compared; where it finished, the
    // document must also have loaded and must agree on every member.
    if (scanned.done) {
      ASSERT_TRUE(loaded.done);
      EXPECT_EQ(Describe(scanned), Describe(loaded));
    }
    // What ReadXpl answers is the document's answer.
    int32_t expected = loaded.done ? loaded.result : kErrPlaylistUnreadable;
    // A non-negative outline answer is replaced by the count of entries with a non-empty URL:
    // three entries, one of them with an empty URL, expect 2.
    if (expected >= 0) {
      expected = 0;
      for (const XplEntry& e : loaded.entries)
        expected += e.url && !e.url->IsEmpty();
    }
    TextStream stream(c.text, "/m/x/list.xpl");
    ItemInfoArray items;
    // Together with the comparison above, this ties ReadXpl to the document's answer whichever
    // path it takes.
    EXPECT_EQ(ReadXpl(stream.get(), &items, RuntimeDocuments()), expected);
  }
}

// Texts written in the percent form (Encoding="percent"), and files written before it with
// bytes that are not UTF-8 as they were or controls as pictures: the scanner and the document
// read each to the same texts, the bytes of the names included. An empty text (the kept list
// of an empty playlist cut short) is no document for either.
TEST(XplScanner, EscapedAndOlderTextsReadTheSameEitherWay) {
  // url and title are the UTF-8 bytes expected after ReadXpl. In the percent case, %E9 and %01
  // become raw bytes, %25 becomes a single %, and the ill-formed %zz stays as written, giving
  // caf\xE9\x01%%zz.
  struct Case {
    const char* name;
    std::string entry;
    std::string url;
    std::string title;
  };
  // The title shows that a lowercase encoding attribute does not get in the way, and that '
  // Percent ', with its blanks and capital, still selects the percent form. Unmarked text turns
  // the same three trailing bytes into \x01, while percent text keeps them.
  const Case cases[] = {
      {"percent",
       "<URL Encoding=\"percent\">file:///m/caf%E9%01%25%zz.wav</URL>"
       "<Title encoding='x' Encoding=' Percent '>%FF\xE2\x90\x81</Title>",
       "file:///m/caf\xE9\x01%%zz.wav", "\xFF\xE2\x90\x81"},
      {"not marked", "<URL>file:///m/a%E9.wav</URL><Title Encoding=\"other\">x\xE2\x90\x81</Title>",
       "file:///m/a%E9.wav", "x\x01"},
      {"older raw bytes", "<URL>file:///m/caf\xE9\xFF.wav</URL><Title>\xC3\xA9\xE9</Title>",
       "file:///m/caf\xE9\xFF.wav", "\xC3\xA9\xE9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second head adds a DOCTYPE, which the first test shows makes the scanner give up, so
    // every case is also read by the document path.
    for (const std::string& head : {std::string(kHead), std::string(kHead) + "<!DOCTYPE xpl>"}) {
      const std::string text = head + "<xpl><Entry>" + c.entry +
                               "<Token Encoding='percent' Name='%41'>%42</Token>" +
                               "</Entry></xpl>";
      TextStream stream(text, "/m/x/list.xpl");
      ItemInfoArray items;
      ASSERT_EQ(ReadXpl(stream.get(), &items, RuntimeDocuments()), 1) << head;
      EXPECT_EQ(Utf8(items[0].url), c.url);
      EXPECT_EQ(Utf8(items[0].title), c.title);
      ASSERT_EQ(items[0].tokens.Count(), 1u);
      // The token's Name attribute and its text are both percent-decoded, %41 to A and %42 to B,
      // on both paths.
      EXPECT_EQ(items[0].tokens[0].name, u"A");
      EXPECT_EQ(items[0].tokens[0].value, u"B");
    }
  }
  // Both a null view and a zero-length one must be refused; the memory stream with no bytes must
  // give kErrPlaylistUnreadable from ReadXpl.
  for (const std::string_view empty : {std::string_view(), std::string_view("", 0)}) {
    XplOutline outline;
    EXPECT_FALSE(ScanXplText(empty, &outline, [](XplEntry&) { return true; }));
    FileStream stream;
    stream.OpenMemory(nullptr, 0, true, nullptr, nullptr, u"/m/x/list.xpl");
    ItemInfoArray items;
    EXPECT_EQ(ReadXpl(&stream, &items, RuntimeDocuments()), kErrPlaylistUnreadable);
  }
}

// Attributes may be separated by tabs and have blanks around =, and entities in them are decoded;
// CR LF in text becomes LF. A Token without Name gets an empty name, and text inside a nested
// element of ScanCompletedness is dropped, so a<b>skipped</b>b reads as ab.
TEST(XplScanner, MembersComeOutDecoded) {
  const Read read = Scan(std::string(kHead) +
                         "<xpl><Entry><URL>file:///m/a&amp;b.mp3</URL>"
                         "<Title>A &lt;&amp;&gt; &#233;&#x263A;</Title>"
                         "<Author><![CDATA[x <y> & z]]> tail</Author>"
                         "<Token x=\"1\"\tName = 'genre&amp;'>rock\r\nroll</Token><Token>w</Token>"
                         "<ScanCompletedness>a<b>skipped</b>b</ScanCompletedness></Entry></xpl>");
  ASSERT_TRUE(read.done);
  ASSERT_EQ(read.entries.size(), 1u);
  const XplEntry& e = read.entries[0];
  EXPECT_EQ(*e.url, u"file:///m/a&b.mp3");
  EXPECT_EQ(*e.title, u"A <&> \u00e9\u263a");
  EXPECT_EQ(*e.author, u"x <y> & z tail");
  EXPECT_FALSE(e.duration.has_value());
  ASSERT_EQ(e.tokens.size(), 2u);
  EXPECT_EQ(e.tokens[0].name, u"genre&");
  EXPECT_EQ(e.tokens[0].value, u"rock\nroll");
  EXPECT_EQ(e.tokens[1].name, u"");
  EXPECT_EQ(*e.scan, u"ab");
}

}  // namespace
}  // namespace vk2::test
