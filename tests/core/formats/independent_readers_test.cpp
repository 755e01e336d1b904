// Playlists our writers produce, read by readers that are not ours: Python's configparser for
// PLS and xmllint for XPL. Text that needs care (non-ASCII, markup characters, '%', '=',
// quotes, line breaks, leading blanks) has to arrive as written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/formats/playlist_io.h"
#include "core/formats/pls.h"
#include "core/formats/xpl.h"
#include "documents.h"
#include "format_support.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tools.h"

namespace vk2::test {
namespace {

// Prints every entry of the PLS file at argv[1] as configparser reads it: file, title, author
// and length, one per line ("-" for a missing key), after the declared count.
constexpr char kConfigParserDump[] = R"(
import configparser, sys
parser = configparser.ConfigParser(interpolation=None)
parser.read(sys.argv[1], encoding='utf-8')
s = parser['playlist']
lines = [s['numberofentries'], s.get('cachedinfo', '-'), s.get('version', '-')]
for i in range(1, int(s['numberofentries']) + 1):
    for key in ('file', 'title', 'author', 'length'):
        lines.append(s.get('%s%d' % (key, i), '-'))
sys.stdout.buffer.write(('\n'.join(lines) + '\n').encode('utf-8'))
)";

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

ItemInfoArray AwkwardItems(const std::string& folder) {
  ItemInfoArray items;
  ItemInfo a = Item(("file://" + folder + "/Caf\xc3\xa9 & <Co>.mp3").c_str());
  a.SetTitle(u"100% \"pure\" = caf\u00e9 <b>&amp;</b>");
  a.SetAuthor(u"  ; not a comment");
  a.SetDuration(61.6f, kDurationEstimate);
  items.Append(a);
  ItemInfo b = Item("http://127.0.0.1:8000/stream?a=1&b=2");
  b.SetTitle(u"two\nlines");
  items.Append(b);
  ItemInfo c = Item(("file://" + folder + "/sub/#hash [x].ogg").c_str());
  c.SetAuthor(u"\u65e5\u672c\u8a9e");
  items.Append(c);
  return items;
}

TEST(IndependentReaders, ConfigParserReadsOurPls) {
  ASSERT_TRUE(HaveTool("python3"));
  TempFolder dir;
  const std::string list = dir / "list.pls";
  const ItemInfoArray items = AwkwardItems(dir.Path());
  struct Case {
    bool relative;
    std::string first, third;
  };
  const Case cases[] = {
      {false, dir.Path() + "/Caf\xc3\xa9 & <Co>.mp3", dir.Path() + "/sub/#hash [x].ogg"},
      {true, "Caf\xc3\xa9 & <Co>.mp3", "sub/#hash [x].ogg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    ASSERT_EQ(SavePlaylistFile(Utf16(list),
                               [&](FileStream* s) {
                                 return WritePls(s, items, true, c.relative, RuntimeDocuments());
                               }),
              3);
    const std::string dump = dir / "dump.txt";
    ASSERT_EQ(test::Run({"python3", "-c", kConfigParserDump, list}, dump), 0);
    // configparser trims the blanks around a value, as our reader does.
    EXPECT_EQ(ReadText(dump), "3\n1\n2\n" + c.first +
                                  "\n100% \"pure\" = caf\xc3\xa9 <b>&amp;</b>\n; not a "
                                  "comment\n62\n"
                                  "http://127.0.0.1:8000/stream?a=1&b=2\ntwo lines\n-\n-\n" +
                                  c.third + "\n-\n\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\n-\n");
  }
}

TEST(IndependentReaders, XmllintReadsOurXpl) {
  ASSERT_TRUE(HaveTool("xmllint"));
  TempFolder dir;
  const std::string list = dir / "list.xpl";
  const ItemInfoArray items = AwkwardItems(dir.Path());
  ASSERT_EQ(
      SavePlaylistFile(Utf16(list),
                       [&](FileStream* s) { return WriteXpl(s, items, true, RuntimeDocuments()); }),
      3);
  ASSERT_EQ(test::Run({"xmllint", "--noout", list}), 0) << ReadText(list);
  struct Case {
    const char* path;
    std::string value;
  };
  const Case cases[] = {
      {"string(/processing-instruction('xpl'))", "version=1.0"},
      {"count(/xpl/Entry)", "3"},
      {"string(/xpl/Entry[1]/URL)", "file://Caf\xc3\xa9 & <Co>.mp3"},
      {"string(/xpl/Entry[1]/Title)", "100% \"pure\" = caf\xc3\xa9 <b>&amp;</b>"},
      {"string(/xpl/Entry[1]/Author)", "  ; not a comment"},
      {"string(/xpl/Entry[1]/Duration_Type)", "Estimate"},
      {"string(/xpl/Entry[2]/URL)", "http://127.0.0.1:8000/stream?a=1&b=2"},
      {"string(/xpl/Entry[2]/Title)", "two\nlines"},
      {"string(/xpl/Entry[3]/URL)", "file://sub/#hash [x].ogg"},
      {"string(/xpl/Entry[3]/Author)", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"},
  };
  for (const Case& c : cases) {
    const std::string out = dir / "value.txt";
    ASSERT_EQ(test::Run({"xmllint", "--xpath", c.path, list}, out), 0) << c.path;
    EXPECT_EQ(ReadText(out), c.value + "\n")
        << c.path;  // xmllint ends its answer with a line break
  }
}

// Control characters (a tag's stray escape, a file named with one) are no XML 1.0 text, not
// even as character references: what we write holds their pictures instead, which xmllint
// accepts, and our reader turns them back, so a file's URL still names the same file.
TEST(IndependentReaders, XmllintReadsOurXplWhoseTextHeldControlCharacters) {
  ASSERT_TRUE(HaveTool("xmllint"));
  TempFolder dir;
  const std::string list = dir / "list.xpl";
  const std::string url = "file://" + dir.Path() + "/esc\x1b[0m and \x01.mp3";
  ItemInfoArray items;
  ItemInfo a = Item(url.c_str());
  a.SetTitle(u"bell\x07 tab\t end\x1f");
  a.SetAuthor(u"\uffff odd");
  items.Append(a);
  ASSERT_EQ(
      SavePlaylistFile(Utf16(list),
                       [&](FileStream* s) { return WriteXpl(s, items, true, RuntimeDocuments()); }),
      1);
  const std::string text = ReadText(list);
  EXPECT_EQ(text.find("&#"), std::string::npos) << text;
  ASSERT_EQ(test::Run({"xmllint", "--noout", list}), 0) << text;
  const std::string out = dir / "value.txt";
  ASSERT_EQ(test::Run({"xmllint", "--xpath", "string(/xpl/Entry[1]/Title)", list}, out), 0);
  EXPECT_EQ(ReadText(out), "bell\xe2\x90\x87 tab\t end\xe2\x90\x9f\n");

  FileStream in;
  ASSERT_TRUE(in.Open(Utf16(list), kOpenRead | kOpenShareRead | kOpenExisting));
  ItemInfoArray back;
  ASSERT_EQ(ReadXpl(&in, &back, RuntimeDocuments()), 1);
  EXPECT_EQ(Utf8(back[0].url), url) << "the URL names the same file";
  EXPECT_EQ(back[0].title, u"bell\x07 tab\t end\x1f") << "read back as written";
  EXPECT_EQ(back[0].author, u"\uffff odd");
}

// Checks the file at argv[1] with Python's own XML parser, as strict about UTF-8 as xmllint.
constexpr char kPythonParse[] = R"(
import sys, xml.etree.ElementTree as tree
root = tree.parse(sys.argv[1]).getroot()
sys.stdout.write('%d\n' % len(root.findall('Entry')))
)";

// A file name on Linux is any bytes but '/' and nul: not UTF-8, controls, a '%', or characters
// that the pictures of controls and the percent escape themselves use. Saved as XPL, every one
// is a well-formed UTF-8 document that other readers take, and ours reads back the same bytes,
// naming the same files.
TEST(IndependentReaders, XplOfNamesOfAnyBytesIsWellFormedAndReadsBackTheSameBytes) {
  ASSERT_TRUE(HaveTool("xmllint"));
  ASSERT_TRUE(HaveTool("python3"));
  TempFolder dir;
  std::string everyByte;
  for (int c = 1; c < 256; ++c) {
    if (c != '/') everyByte += static_cast<char>(c);
  }
  const std::vector<std::string> names = {
      everyByte,
      "caf\xE9 \xFF\xFE.wav",
      "picture \xE2\x90\x81 of a control.wav",
      "100%41 %% %zz.wav",
      "non-character \xEF\xBF\xBE\xEF\xBF\xBF.wav",
      "cut \xE2\x82.wav",
  };
  ItemInfoArray items;
  for (const std::string& name : names) {
    dir.Write(name, {1});
    ItemInfo item = Item(("file://" + dir / name).c_str());
    item.SetTitle(Utf16(name));
    item.tokens.Append({Utf16(name), Utf16(name)});
    item.Set(kTokensPresent);
    items.Append(item);
  }
  const std::string list = dir / "list.xpl";
  for (const bool relative : {false, true}) {
    SCOPED_TRACE(relative);
    ASSERT_EQ(SavePlaylistFile(
                  Utf16(list),
                  [&](FileStream* s) { return WriteXpl(s, items, relative, RuntimeDocuments()); }),
              static_cast<int32_t>(names.size()));
    ASSERT_EQ(test::Run({"xmllint", "--noout", list}), 0) << ReadText(list);
    const std::string out = dir / "count.txt";
    ASSERT_EQ(test::Run({"python3", "-c", kPythonParse, list}, out), 0);
    EXPECT_EQ(ReadText(out), std::to_string(names.size()) + "\n");

    FileStream in;
    ASSERT_TRUE(in.Open(Utf16(list), kOpenRead | kOpenShareRead | kOpenExisting));
    ItemInfoArray back;
    ASSERT_EQ(ReadXpl(&in, &back, RuntimeDocuments()), static_cast<int32_t>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(Utf8(back[i].url), "file://" + dir / names[i]);
      EXPECT_EQ(Utf8(back[i].title), names[i]);
      ASSERT_EQ(back[i].tokens.Count(), 1u);
      EXPECT_EQ(Utf8(back[i].tokens[0].name), names[i]);
      EXPECT_EQ(Utf8(back[i].tokens[0].value), names[i]);
      struct stat st {};
      EXPECT_EQ(::stat(Utf8(back[i].url.Mid(7)).c_str(), &st), 0);
    }
  }
}

// Files written before held the controls as character references; they still load, with the
// controls as they were.
TEST(IndependentReaders, AnOlderXplWithControlCharacterReferencesStillLoads) {
  TextStream s(
      "<?xml version=\"1.0\"?>\n<?xpl version=1.0?>\n<xpl><Entry>"
      "<URL>file:///m/a&#01;b.mp3</URL><Title>x&#27;[1m</Title><Token Name=\"t\">&#01;</Token>"
      "</Entry></xpl>\n",
      "/m/list.xpl");
  ItemInfoArray items;
  ASSERT_EQ(ReadXpl(s.get(), &items, RuntimeDocuments()), 1);
  EXPECT_EQ(Utf8(items[0].url),
            "file:///m/a\x01"
            "b.mp3");
  EXPECT_EQ(items[0].title, u"x\x1b[1m");
}

}  // namespace
}  // namespace vk2::test
