/*
 * Tests the XPL sniffer, reader and writer through IsXplFile, ReadXpl and WriteXpl. Doc builds a
 * document around a given instruction body for the version and structure cases. The reading tests
 * check the answer codes, which entries are kept and which members become present. The writing
 * tests check the elements produced, relative and whole names, and the exact empty document. Round
 * trips through a real file and through a memory buffer check that every member comes back.
 */
#include "core/formats/xpl.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "core/formats/playlist_io.h"
#include "documents.h"
#include "format_support.h"
#include "tests/support/temp_folder.h"

namespace vk2::test {
namespace {

// version is pasted verbatim between <?xpl and ?>, so quoting, spacing and extra attributes can be
// tried.
std::string Doc(const std::string& version, const std::string& entries) {
  return "<?xml version=\"1.0\"?>\n<?xpl " + version + "?>\n<xpl>" + entries + "</xpl>\n";
}

TEST(XplSniff, FindsTheInstruction) {
  struct Case {
    const char* text;
    bool xpl;
  };
  // These are observed answers: the name is matched without regard to case, <?xpl x passes but
  // <?xpl with only a blank does not, <xplain> and <?xp fail, and damaged bytes around the name
  // still count as XPL.
  const Case cases[] = {
      {"<?xpl version=1.0?><xpl/>", true},
      {"<?XPL version=1.0?>", true},
      {"<?xpl x", true},
      {"<?xpl ", false},
      {"<xpl/>", false},
      // A damaged instruction still makes a damaged XPL, for its reader to refuse.
      {"<?xpl\xFFversion=1.0?><xpl/>", true},
      {"<?xml version=\"1.0\"?>\n<?xp\xFFl version=1.0?>\n<xpl>\n</xpl>\n", true},
      {"x\n<XPL \n\n\n\n", true},
      {"<xplain>text</xplain>", false},
      {"<?xp version=1.0?>", false},
  };
  for (const Case& c : cases) {
    TextStream s(c.text);
    EXPECT_EQ(IsXplFile(s.get()), c.xpl) << c.text;
  }
  // UTF-16 little-endian with its byte order mark; the explicit length of 22 keeps the embedded
  // NUL bytes, which a string built from a plain char pointer would stop at.
  TextStream utf16(
      std::string("\xFF\xFE<\0?\0x\0p\0l\0 \0v\0=\0"
                  "1\0?\0>\0",
                  22));
  EXPECT_TRUE(IsXplFile(utf16.get()));
}

TEST(XplRead, VersionAndStructureAreChecked) {
  struct Case {
    std::string text;
    int32_t result;
  };
  // 0.9 is refused as too old while 2.0 still reads; a quoted value and an uppercase VERSION are
  // accepted, but a value that is not a number or an extra attribute is malformed, as is a missing
  // instruction or another root element.
  const Case cases[] = {
      {Doc("version=0.9", ""), kErrPlaylistVersion},
      {Doc("version=2.0", "<Entry><URL>http://a</URL></Entry>"), 1},
      {Doc("version = \"1.0\"", ""), 0},
      {Doc("VERSION=1", ""), 0},
      {Doc("version=abc", ""), kErrPlaylistMalformed},
      {Doc("version=1.0 extra=2", ""), kErrPlaylistMalformed},
      {"<xpl><Entry><URL>x</URL></Entry></xpl>", kErrPlaylistMalformed},
      {"<?xpl version=1.0?><other/>", kErrPlaylistMalformed},
      {"<?xpl version=1.0?><xpl><Entry>", kErrPlaylistUnreadable},
  };
  for (const Case& c : cases) {
    TextStream s(c.text, "/m/x/list.xpl");
    ItemInfoArray items;
    // An item is already in the array, so a failed read must leave it empty rather than keep the
    // old item.
    items.Append(Item("file:///old"));
    const int32_t r = ReadXpl(s.get(), &items, RuntimeDocuments());
    EXPECT_EQ(r, c.result) << c.text;
    if (r < 0) {
      EXPECT_EQ(items.Count(), 0u);
    }
  }
}

// Four entries give three items because the entry without a URL is dropped. Unrecognised values
// ("Sometimes", "12 s", "Half") leave their members absent, so items[1] has only kUrlPresent.
TEST(XplRead, EntriesAndTheirMembers) {
  TextStream s(Doc("version=1.0",
                   "<Entry><Title>no url</Title></Entry>"
                   "<Entry><URL>file:///m/a.mp3</URL><Title>T</Title><Author>A</Author>"
                   "<Duration_Type>verified</Duration_Type><Duration>215.5</Duration>"
                   "<Token Name=\"genre\">rock</Token><Token Name=\"mood\">calm</Token>"
                   "<ScanCompletedness>completescan</ScanCompletedness></Entry>"
                   "<Entry><URL>http://s</URL><Duration_Type>Sometimes</Duration_Type>"
                   "<Duration>12 s</Duration><ScanCompletedness>Half</ScanCompletedness></Entry>"
                   "<Entry><URL>file://../rel.mp3</URL></Entry>"),
               "/m/x/list.xpl");
  ItemInfoArray items;
  ASSERT_EQ(ReadXpl(s.get(), &items, RuntimeDocuments()), 3);
  const ItemInfo& a = items[0];
  // Lowercase "verified" and "completescan" are still recognised.
  EXPECT_EQ(Utf8(a.url), "file:///m/a.mp3");
  EXPECT_EQ(a.title, u"T");
  EXPECT_EQ(a.author, u"A");
  EXPECT_EQ(a.GetDurationType(), kDurationVerified);
  EXPECT_EQ(a.duration, 215.5f);
  ASSERT_EQ(a.tokens.Count(), 2u);
  EXPECT_EQ(a.tokens[1].name, u"mood");
  EXPECT_EQ(a.tokens[1].value, u"calm");
  EXPECT_EQ(a.GetScan(), kScanComplete);
  EXPECT_EQ(a.Presence(), kUrlPresent | kTitlePresent | kAuthorPresent | kDurationPresent |
                              kDurationTypePresent | kTokensPresent | kScanPresent);
  EXPECT_EQ(items[1].Presence(), kUrlPresent);
  EXPECT_EQ(Utf8(items[2].url), "file:///m/rel.mp3");
}

// Four items, the last with no URL, so a writer counts three. a needs escaping in every member and
// has a control and a tab in its title; b has only a duration type; c has scan completeness 0
// marked present.
ItemInfoArray XplSample(const std::string& folder) {
  ItemInfoArray items;
  ItemInfo a;
  a.SetUrl(Utf16("file://" + folder + "/a <&> b.mp3"));
  a.SetTitle(u"Caf\u00e9 \"quoted\" \u0001 tab\there");
  a.SetAuthor(u"Band & Co");
  a.SetDuration(215.5f, kDurationInfinite);
  a.tokens.Append({u"genre", u"rock"});
  a.tokens.Append({u"na\"me", u"<v>"});
  a.Set(kTokensPresent | kScanPresent);
  a.SetScan(kScanUnreadable);
  items.Append(a);
  ItemInfo b = Item("http://radio/s?a=1&b=2");
  b.SetDurationType(kDurationUnknown);
  b.Set(kDurationTypePresent);
  items.Append(b);
  ItemInfo c = Item(("file://" + folder + "/sub/c.mp3").c_str());
  c.SetScan(0);
  c.Set(kScanPresent);
  items.Append(c);
  ItemInfo none;
  none.SetTitle(u"no url");
  items.Append(none);
  return items;
}

TEST(XplWrite, ElementsForEachPresentMember) {
  FileStream out;
  out.OpenBuffer(u"/m/x/list.xpl");
  EXPECT_EQ(WriteXpl(&out, XplSample("/m/x"), true, RuntimeDocuments()), 3);
  const std::string text = BufferText(out);
  EXPECT_NE(text.find("<?xpl version=1.0?>"), std::string::npos) << text;
  // The duration is written with six decimals.
  EXPECT_NE(text.find("<Duration>215.500000</Duration>"), std::string::npos) << text;
  EXPECT_NE(text.find("<Duration_Type>Infinite</Duration_Type>"), std::string::npos);
  EXPECT_NE(text.find("<Duration_Type>Unknown</Duration_Type>"), std::string::npos);
  EXPECT_NE(text.find("<ScanCompletedness>Unreadable</ScanCompletedness>"), std::string::npos);
  EXPECT_EQ(text.find("no url"), std::string::npos);
  EXPECT_NE(text.find("<URL>file://sub/c.mp3</URL>"), std::string::npos) << text;
  // Scan completeness 0 writes no element.
  EXPECT_EQ(text.find("<ScanCompletedness>", text.find("sub/c.mp3")), std::string::npos);
}

TEST(Xpl, RoundTripKeepsEveryMember) {
  TempFolder dir;
  const TString path = Utf16(dir / "list.xpl");
  const ItemInfoArray items = XplSample(dir.Path());
  // Each pass writes a real file through SavePlaylistFile, sniffs it, and reads it back, once with
  // whole names and once with relative ones.
  for (bool relative : {false, true}) {
    ASSERT_EQ(
        SavePlaylistFile(
            path, [&](FileStream* s) { return WriteXpl(s, items, relative, RuntimeDocuments()); }),
        3);
    FileStream in;
    ASSERT_TRUE(in.Open(path, kOpenRead | kOpenShareRead | kOpenExisting));
    EXPECT_TRUE(IsXplFile(&in));
    ItemInfoArray back;
    ASSERT_EQ(ReadXpl(&in, &back, RuntimeDocuments()), 3);
    EXPECT_TRUE(SameItemContent(back[0], items[0])) << Utf8(back[0].title);
    EXPECT_TRUE(SameItemContent(back[1], items[1]));
    // A scan completeness of 0 is not written, so it does not come back.
    EXPECT_EQ(back[2].url, items[2].url);
    EXPECT_FALSE(back[2].Has(kScanPresent));
  }
}

TEST(Xpl, ManyEntriesWithAwkwardTextRoundTripInOrder) {
  // Texts the writer must escape or keep: markup characters, blanks alone (which a reader that
  // trims blank text would drop), carriage returns, controls, tabs and line feeds in a token's
  // name (an attribute, where reading normalises blanks), non-ASCII and non-characters.
  const char16_t* const texts[] = {
      u"plain",          u"<&>\"'",           u" ",        u"\t\r\n ",        u"a\rb\r\nc",
      u"x\u0001y\u001f", u"caf\u00e9 \u4e2d", u"  both  ", u"tab\there\nline"};
  // Each member follows its own cycle, so present and absent members mix. For i = 2: title " ",
  // author "plain", duration 0.5 with type 3, no token, scan 3.
  constexpr uint32_t kEntries = 20'000;
  ItemInfoArray items;
  for (uint32_t i = 0; i < kEntries; ++i) {
    const TString text(texts[i % std::size(texts)]);
    ItemInfo item;
    item.SetUrl(Utf16("file:///m/" + std::to_string(i) + ".mp3").Concat(text));
    if (i % 3 != 0) item.SetTitle(text);
    if (i % 5 != 0) item.SetAuthor(TString(texts[(i / 7) % std::size(texts)]));
    if (i % 2 == 0) item.SetDuration(static_cast<float>(i) / 4, 1 + i % 4);
    if (i % 4 == 1) {
      item.tokens.Append({text, TString(texts[(i / 3) % std::size(texts)])});
      item.Set(kTokensPresent);
    }
    if (i % 6 == 2) {
      item.SetScan(1 + i % 4);
      item.Set(kScanPresent);
    }
    items.Append(item);
  }
  FileStream out;
  out.OpenBuffer(u"/m/x/list.xpl");
  // The whole list is written to memory and read back from the same text.
  ASSERT_EQ(WriteXpl(&out, items, false, RuntimeDocuments()), static_cast<int32_t>(kEntries));
  TextStream in(BufferText(out), "/m/x/list.xpl");
  ItemInfoArray back;
  ASSERT_EQ(ReadXpl(in.get(), &back, RuntimeDocuments()), static_cast<int32_t>(kEntries));
  for (uint32_t i = 0; i < kEntries; ++i) {
    // The controls that XML cannot hold come back as they were too.
    ASSERT_TRUE(SameItemContent(back[i], items[i])) << i << ": " << Utf8(items[i].url);
  }
}

// Written relative to the playlist's folder, these would read back as other names ("a.mp3",
// "../b.mp3" resolved): they are written whole, and every name comes back as it was.
TEST(XplWrite, NamesTheRelativeFormWouldChangeAreWrittenWhole) {
  ItemInfoArray items;
  for (const char* url : {"file:///m/x//a.mp3", "file:///m/other/./b.mp3", "file:///m/x/c.mp3"})
    items.Append(Item(url));
  FileStream out;
  out.OpenBuffer(u"/m/x/list.xpl");
  ASSERT_EQ(WriteXpl(&out, items, true, RuntimeDocuments()), 3);
  // Only c.mp3, which lies in the playlist's own folder, takes the relative form.
  EXPECT_NE(BufferText(out).find("<URL>file://c.mp3</URL>"), std::string::npos);
  TextStream in(BufferText(out), "/m/x/list.xpl");
  ItemInfoArray back;
  ASSERT_EQ(ReadXpl(in.get(), &back, RuntimeDocuments()), 3);
  for (uint32_t i = 0; i < 3; ++i)
    EXPECT_EQ(back[i].url, items[i].url) << BufferText(out);
}

// An empty list still produces the declaration, the instruction and an empty xpl element, and
// reads back as 0 items.
TEST(XplWrite, AnEmptyListIsAnEmptyDocumentThatReadsBack) {
  FileStream out;
  out.OpenBuffer(u"/m/x/list.xpl");
  ItemInfoArray none;
  none.Append(ItemInfo());  // no URL: not written
  ASSERT_EQ(WriteXpl(&out, none, false, RuntimeDocuments()), 0);
  EXPECT_EQ(BufferText(out), "<?xml version=\"1.0\"?>\n<?xpl version=1.0?>\n<xpl />\n");
  TextStream in(BufferText(out), "/m/x/list.xpl");
  ItemInfoArray back;
  EXPECT_EQ(ReadXpl(in.get(), &back, RuntimeDocuments()), 0);
  PlaylistDocuments without;
  // With a default PlaylistDocuments the writer cannot make a document and answers
  // kErrPlaylistNoDocument.
  EXPECT_EQ(WriteXpl(&out, none, false, without), kErrPlaylistNoDocument);
}

}  // namespace
}  // namespace vk2::test
