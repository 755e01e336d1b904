/*
 * Tests the PLS sniffer, reader and writer. ReadPls and WritePls take a PlaylistDocuments, whose
 * INI factory the reader uses to parse the section. The reader-equivalence test builds its own INI
 * document from the same factory as a reference. Reads resolve relative entries against /m/x/, the
 * TextStream default, and writes are compared as exact text or read back.
 */
#include "core/formats/pls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/formats/playlist_io.h"
#include "documents.h"
#include "format_support.h"
#include "tests/support/temp_folder.h"

namespace vk2::test {
namespace {

TEST(PlsSniff, FindsTheSectionMarkerInAnyCase) {
  struct Case {
    const char* text;
    bool pls;
  };
  // The marker must be followed by a line break, and only blank lines may come before it. Text
  // with no section and an empty stream both give false.
  const Case cases[] = {
      {"[playlist]\nFile1=a.mp3\n", true},
      {"\n\n[PLAYLIST]\n", true},
      {"[playlist]", false},
      {"x[playlist]", false},
      {"[playlist]\n", true},
      {"#EXTM3U\na.mp3\n", false},
      {"", false},
  };
  for (const Case& c : cases) {
    TextStream s(c.text);
    EXPECT_EQ(IsPlsFile(s.get()), c.pls) << c.text;
  }
  EXPECT_FALSE(IsPlsFile(nullptr));
}

TEST(PlsRead, Utf16WithAByteOrderMarkIsReadAsText) {
  const std::u16string text = u"[playlist]\r\nNumberOfEntries=1\r\nFile1=\u00e9.mp3\r\n";
  for (const bool little : {true, false}) {
    SCOPED_TRACE(little);
    const std::string bytes = Utf16Bytes(text, little);
    TextStream s(bytes);
    EXPECT_TRUE(IsPlsFile(s.get()));
    ItemInfoArray items;
    ASSERT_EQ(ReadPls(s.get(), &items, RuntimeDocuments()), 1);
    EXPECT_EQ(Utf8(items[0].url), "file:///m/x/\xC3\xA9.mp3");
  }
}

// File2 is absent, so two entries are returned. Title1 and Length1 are ignored because no
// CachedInfo or Version key asks for information.
TEST(PlsRead, MissingNumbersAreSkipped) {
  TextStream s(
      "[playlist]\nNumberOfEntries=3\nFile1=a.mp3\nFile3=http://h/s\nTitle1=A\nLength1=20\n");
  ItemInfoArray items;
  ASSERT_EQ(ReadPls(s.get(), &items, RuntimeDocuments()), 2);
  EXPECT_EQ(Utf8(items[0].url), "file:///m/x/a.mp3");
  EXPECT_EQ(Utf8(items[1].url), "http://h/s");
  // Neither CachedInfo nor Version: the information keys are not read.
  EXPECT_FALSE(items[0].Has(kTitlePresent));
  EXPECT_FALSE(items[0].Has(kDurationPresent));
}

TEST(PlsRead, InformationFollowsCachedInfoOrVersion) {
  struct Case {
    const char* header;
    bool info;
  };
  // CachedInfo decides whenever it is present, even against Version. Only without it does Version
  // 2 or above turn information on.
  const Case cases[] = {
      {"CachedInfo=0\nVersion=2\n", false},
      {"Version=2\n", true},
      {"Version=1\n", false},
      {"CachedInfo=1\n", true},
      {"CachedInfo=1\nVersion=1\n", true},
  };
  for (const Case& c : cases) {
    TextStream s(std::string("[playlist]\nNumberOfEntries=2\n") + c.header +
                 "File1=a.mp3\nTitle1=Song\nAuthor1=Band\nLength1=215\n"
                 "File2=http://radio\nLength2=-1\n");
    ItemInfoArray items;
    ASSERT_EQ(ReadPls(s.get(), &items, RuntimeDocuments()), 2) << c.header;
    EXPECT_EQ(items[0].Has(kTitlePresent), c.info) << c.header;
    if (!c.info) continue;
    EXPECT_EQ(items[0].title, u"Song");
    EXPECT_EQ(items[0].author, u"Band");
    EXPECT_EQ(items[0].duration, 215.f);
    EXPECT_EQ(items[0].GetDurationType(), kDurationEstimate);
    // Length2=-1 gives no duration but sets the unknown duration type.
    EXPECT_FALSE(items[1].Has(kDurationPresent));
    EXPECT_EQ(items[1].GetDurationType(), kDurationUnknown);
  }
}

// The declared count is the largest int32. Reading must still stop at the end of the text with the
// single entry found.
TEST(PlsRead, HugeDeclaredCountEndsWithTheFile) {
  TextStream s("[playlist]\nNumberOfEntries=2147483647\nFile1=a.mp3\n");
  ItemInfoArray items;
  EXPECT_EQ(ReadPls(s.get(), &items, RuntimeDocuments()), 1);
}

// The reader reads the section as the runtime's INI reader does: the same texts read through an
// INI document, key by key as the format names them, give the same entries.
TEST(PlsRead, ReadsTheSectionAsTheIniReaderDoes) {
  const char* texts[] = {
      "[playlist]\r\nNumberOfEntries=2\r\nFile1=a.mp3\r\nFile2=b.mp3\r\n",
      "\xEF\xBB\xBF\xEF\xBB\xBF[ PlayList ]\nnumberofentries = 3\n  FILE1 =  a b.mp3  \n"
      "; File2=no.mp3\n# File2=no.mp3\nFile3=c.mp3\nFile3=later.mp3\n",
      "File1=outside.mp3\n[playlist]\nNumberOfEntries=3\n[other]\nFile1=other.mp3\n"
      "[playlist]\nFile2=again.mp3\nFile01=zero.mp3\nFile 3=space.mp3\nFile3\n",
      "[playlist]\nNumberOfEntries=0x2\nVersion=2\nFile1=a\nTitle1= T \nLength1=0x10\n"
      "Author1=\nFile2=b\nLength2=-1\nLength2=5\nTitle2=x=y\n",
      "[playlist]\nNumberOfEntries=9\nCachedInfo=yes\nVersion=3\nFile9=last\nLength9=12s\n",
      "[playlist]\nNumberOfEntries=-4\nFile1=a\n",
      "[playlist]\nNumberOfEntries=5\nFile4294967297=a\nFile5=b\n=c\n[playlist\nFile4=d\n",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    TextStream s(text);
    ItemInfoArray items;
    ASSERT_GE(ReadPls(s.get(), &items, RuntimeDocuments()), 0);

    // The reference: an INI document of the text, asked for each numbered key in turn.
    RefPtr<MIniFile> ini = RuntimeDocuments().newIni();
    // The second text begins with two byte order marks, so they are stripped until none remain.
    std::string_view body = SkipByteOrderMark(text);
    while (body != SkipByteOrderMark(body))
      body = SkipByteOrderMark(body);
    ASSERT_GE(ini->LoadMemory(body.data(), body.size()), 0);
    int32_t declared = 0;
    // A missing or negative count means no entries, as with "NumberOfEntries=-4".
    if (ini->ReadInt("playlist", "NumberOfEntries", &declared) < 0 || declared < 0) declared = 0;
    int32_t cached = 0, version = 0;
    // CachedInfo, when readable, decides the information; otherwise Version must be at least 2.
    const bool withInfo = ini->ReadInt("playlist", "CachedInfo", &cached) >= 0
                              ? cached != 0
                              : ini->ReadInt("playlist", "Version", &version) >= 0 && version >= 2;
    std::vector<std::string> expected;
    // No file holds more entries than lines.
    const auto lines = static_cast<int32_t>(std::count(body.begin(), body.end(), '\n')) + 1;
    for (int32_t n = 1; n <= std::min(declared, lines); ++n) {
      NarrowString file;
      if (ini->ReadString("playlist", ("file" + std::to_string(n)).c_str(), &file) < 0) continue;
      std::string entry = file.c_str();
      if (withInfo) {
        NarrowString title;
        int32_t length = 0;
        if (ini->ReadString("playlist", ("title" + std::to_string(n)).c_str(), &title) >= 0)
          entry += std::string(" title=") + title.c_str();
        if (ini->ReadInt("playlist", ("length" + std::to_string(n)).c_str(), &length) >= 0)
          entry += " length=" + std::to_string(length);
      }
      expected.push_back(entry);
    }
    std::vector<std::string> got;
    for (const ItemInfo& item : items) {
      std::string url = Utf8(item.url).c_str();
      // The folder prefix is removed and %20 turned back into spaces, so the reader's URL compares
      // with the raw INI value.
      std::string entry = url.rfind("file:///m/x/", 0) == 0 ? url.substr(12) : url;
      // The reference keeps the file's text; the reader makes it a URL, spaces escaped or not.
      for (size_t at = entry.find("%20"); at != std::string::npos; at = entry.find("%20"))
        entry.replace(at, 3, " ");
      if (item.Has(kTitlePresent)) entry += " title=" + std::string(Utf8(item.title).c_str());
      // A length of -1 is stored as the unknown type rather than as a duration, so it is rebuilt
      // here as " length=-1".
      if (item.Has(kDurationTypePresent) && item.GetDurationType() == kDurationUnknown)
        entry += " length=-1";
      else if (item.Has(kDurationPresent))
        entry += " length=" + std::to_string(static_cast<int32_t>(item.duration));
      got.push_back(entry);
    }
    EXPECT_EQ(got, expected);
  }
}

TEST(PlsRead, FailuresLeaveNoItems) {
  ItemInfoArray items;
  items.Append(Item("file:///old"));
  TextStream s("[playlist]\nNumberOfEntries=1\nFile1=a\n");
  // Default PlaylistDocuments have no INI factory, so reading fails with kErrPlaylistNoDocument
  // and still clears the old item.
  EXPECT_EQ(ReadPls(s.get(), &items, PlaylistDocuments{}), kErrPlaylistNoDocument);
  EXPECT_EQ(items.Count(), 0u);
  EXPECT_EQ(ReadPls(nullptr, &items, RuntimeDocuments()), kErrPlaylistNoStream);
}

// The third item has no URL and is not written, so the fourth is numbered 3 in the output.
ItemInfoArray Sample(const std::string& folder) {
  ItemInfoArray items;
  ItemInfo a = Item(("file://" + folder + "/a.mp3").c_str());
  a.SetTitle(u"Caf\u00e9 = \"x\"");
  a.SetAuthor(u"Band");
  a.SetDuration(215.4f, kDurationVerified);
  items.Append(a);
  ItemInfo b = Item("http://radio/s");
  b.SetDuration(0.f, kDurationInfinite);
  items.Append(b);
  ItemInfo none;
  none.SetTitle(u"no url");
  items.Append(none);
  items.Append(Item(("file://" + folder + "/sub/c.mp3").c_str()));
  return items;
}

// The header keys come first. 215.4 is written as 215, and the title's '=' and quotes are written
// as they are. The infinite stream gets no length, and the entry numbers skip the item with no
// URL.
TEST(PlsWrite, KeysForEachItem) {
  FileStream out;
  out.OpenBuffer(u"/m/x/list.pls");
  EXPECT_EQ(WritePls(&out, Sample("/m/x"), true, true, RuntimeDocuments()), 3);
  EXPECT_EQ(BufferText(out),
            "[playlist]\nNumberOfEntries=3\nCachedInfo=1\nVersion=2\n"
            "file1=a.mp3\nlength1=215\ntitle1=Caf\xc3\xa9 = \"x\"\nauthor1=Band\n"
            "file2=http://radio/s\nfile3=sub/c.mp3\n");
}

TEST(Pls, RoundTripsThroughAFile) {
  TempFolder dir;
  const TString path = Utf16(dir / "list.pls");
  const ItemInfoArray items = Sample(dir.Path());
  for (bool relative : {false, true}) {
    ASSERT_EQ(SavePlaylistFile(path,
                               [&](FileStream* s) {
                                 return WritePls(s, items, true, relative, RuntimeDocuments());
                               }),
              3);
    FileStream in;
    ASSERT_TRUE(in.Open(path, kOpenRead | kOpenShareRead | kOpenExisting));
    EXPECT_TRUE(IsPlsFile(&in));
    ItemInfoArray back;
    ASSERT_EQ(ReadPls(&in, &back, RuntimeDocuments()), 3);
    EXPECT_EQ(back[0].url, items[0].url);
    EXPECT_EQ(back[0].title, items[0].title);
    EXPECT_EQ(back[0].author, items[0].author);
    EXPECT_EQ(back[0].duration, 215.f);
    EXPECT_EQ(back[1].url, items[1].url);
    EXPECT_FALSE(back[1].Has(kDurationPresent));
    EXPECT_EQ(back[2].url, items[3].url);
  }
}

// Names contain '=' and brackets. Titles are set on two items in three and durations on even items
// only, so each entry's keys must stay with its own number across 20,000 entries.
TEST(Pls, ManyEntriesRoundTripInOrder) {
  constexpr uint32_t kEntries = 20'000;
  ItemInfoArray items;
  for (uint32_t i = 0; i < kEntries; ++i) {
    ItemInfo item;
    item.SetUrl(Utf16("file:///m/x/" + std::to_string(i) + " = a [b].mp3"));
    if (i % 3 != 0) item.SetTitle(Utf16("Song " + std::to_string(i) + " \xc3\xa9"));
    if (i % 2 == 0) item.SetDuration(static_cast<float>(i % 500), kDurationEstimate);
    items.Append(item);
  }
  FileStream out;
  out.OpenBuffer(u"/m/x/list.pls");
  ASSERT_EQ(WritePls(&out, items, true, false, RuntimeDocuments()), static_cast<int32_t>(kEntries));
  TextStream in(BufferText(out), "/m/x/list.pls");
  ItemInfoArray back;
  ASSERT_EQ(ReadPls(in.get(), &back, RuntimeDocuments()), static_cast<int32_t>(kEntries));
  for (uint32_t i = 0; i < kEntries; ++i) {
    ASSERT_EQ(back[i].url, items[i].url) << i;
    ASSERT_EQ(back[i].title, items[i].title) << i;
    ASSERT_EQ(back[i].Has(kDurationPresent), i % 2 == 0) << i;
    if (i % 2 == 0) {
      ASSERT_EQ(back[i].duration, items[i].duration) << i;
    }
  }
}

}  // namespace
}  // namespace vk2::test
