/*
 * Tests the M3U reader and writer. Reads go through a TextStream, which by default is named
 * /m/x/list.m3u, so relative entries resolve against /m/x/. Writes go into a buffer stream opened
 * under the same name, and the test compares the exact text. The round-trip tests save through
 * SavePlaylistFile into a temporary folder and read the file back with ReadM3u.
 */
#include "core/formats/m3u.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/formats/playlist_io.h"
#include "format_support.h"
#include "foundation/text/display_text.h"
#include "tests/support/temp_folder.h"

namespace vk2::test {
namespace {

// One expected record: which members are present and what they hold ("-" for absent).
struct Expected {
  const char* url;
  // nullptr means the item must not have kTitlePresent at all, which is not the same as an empty
  // title.
  const char* title;
  int duration;   // -1: no duration member
  uint32_t type;  // 0: no type member
};

// Compares the records in order. Each member's presence flag is checked against its expected
// value, and kIdPresent must never be set by the reader.
void ExpectItems(const ItemInfoArray& items, std::initializer_list<Expected> expected) {
  ASSERT_EQ(items.Count(), expected.size());
  uint32_t i = 0;
  for (const Expected& e : expected) {
    const ItemInfo& item = items[i++];
    SCOPED_TRACE(e.url);
    EXPECT_TRUE(item.Has(kUrlPresent));
    EXPECT_EQ(Utf8(item.url), e.url);
    if (e.title) {
      EXPECT_TRUE(item.Has(kTitlePresent));
      EXPECT_EQ(Utf8(item.title), e.title);
    } else {
      EXPECT_FALSE(item.Has(kTitlePresent));
    }
    EXPECT_EQ(item.Has(kDurationPresent), e.duration >= 0);
    if (e.duration >= 0) {
      EXPECT_EQ(item.duration, static_cast<float>(e.duration));
    }
    EXPECT_EQ(item.Has(kDurationTypePresent), e.type != 0);
    if (e.type) {
      EXPECT_EQ(item.GetDurationType(), e.type);
    }
    EXPECT_FALSE(item.Has(kIdPresent));
  }
}

// Without the #EXTM3U header, the #EXTINF line and the #comment are both skipped. "  a.mp3  " is
// trimmed and resolved against the stream's folder, and the blank line yields no entry.
TEST(M3uRead, PlainFileIgnoresInformationLines) {
  TextStream s("#EXTINF:12,Song\r\n  a.mp3  \r\n\r\n#comment\nhttp://h/s\n");
  ItemInfoArray items;
  EXPECT_EQ(ReadM3u(s.get(), &items), 2);
  ExpectItems(items, {{"file:///m/x/a.mp3", nullptr, -1, 0}, {"http://h/s", nullptr, -1, 0}});
}

// The header is matched in lower case after a UTF-8 byte order mark. "abc" gives duration 0 as an
// estimate, and " 215" with no comma gives a duration but no title. The title is trimmed but keeps
// its inner comma, and a comment between #EXTINF and its entry does not detach them. "..\\third"
// resolves with the backslash as a separator, and -1 gives the unknown type with no duration.
TEST(M3uRead, ExtendedInformationLines) {
  TextStream s(
      "\xEF\xBB\xBF#extm3u\n"
      "#EXTINF:abc,Song\nfirst.mp3\n"
      "#EXTINF: 215\nsecond.mp3\n"
      "#EXTINF:30, Title, with comma \n# a comment between\n..\\third.mp3\n"
      "#EXTINF:-1,Radio\nhttp://radio/stream\n"
      "plain.mp3\n");
  ItemInfoArray items;
  EXPECT_EQ(ReadM3u(s.get(), &items), 5);
  ExpectItems(items, {
                         {"file:///m/x/first.mp3", "Song", 0, kDurationEstimate},
                         {"file:///m/x/second.mp3", nullptr, 215, kDurationEstimate},
                         {"file:///m/third.mp3", "Title, with comma", 30, kDurationEstimate},
                         {"http://radio/stream", "Radio", -1, kDurationUnknown},
                         {"file:///m/x/plain.mp3", nullptr, -1, 0},
                     });
}

// Bytes that are not UTF-8 are kept: the name opens the file it named on disk, and the title
// shows them as U+FFFD.
TEST(M3uRead, InvalidUtf8IsKeptByteForByte) {
  // The lone \xe9 is not UTF-8, but \xc3\xa9 is. DisplayText replaces only the bad byte, while
  // Utf8 returns the bytes unchanged.
  TextStream s("#EXTM3U\n#EXTINF:1,Caf\xe9 \xc3\xa9t\xc3\xa9\nm\xfcsic.mp3\n");
  ItemInfoArray items;
  ASSERT_EQ(ReadM3u(s.get(), &items), 1);
  EXPECT_EQ(DisplayText(items[0].title), u"Caf\ufffd \u00e9t\u00e9");
  EXPECT_EQ(Utf8(items[0].title), "Caf\xe9 \xc3\xa9t\xc3\xa9");
  EXPECT_EQ(Utf8(items[0].url), "file:///m/x/m\xfcsic.mp3");
}

// UTF-16 with its byte order mark, in either byte order, is text like any other: the same
// entries as the UTF-8 file, characters beyond the first plane and a unit that is no character
// included.
TEST(M3uRead, Utf16WithAByteOrderMarkIsReadAsText) {
  // \xDC80 is a lone UTF-16 unit. The expectation below has it come back as the single byte 0x80
  // in the URL.
  const std::u16string text =
      u"#EXTM3U\r\n#EXTINF:12,Caf\u00e9 \U0001F3B5\r\n\u00e9t\u00e9.mp3\r\nhttp://h/s\n"
      u"odd \xDC80.mp3";
  for (const bool little : {true, false}) {
    SCOPED_TRACE(little);
    const std::string bytes = Utf16Bytes(text, little);
    // The extra "x" makes the byte count odd, and the reader must drop it rather than fail.
    TextStream s(bytes + "x");  // an odd last byte is dropped
    ItemInfoArray items;
    ASSERT_EQ(ReadM3u(s.get(), &items), 3);
    ExpectItems(items, {{"file:///m/x/\xC3\xA9t\xC3\xA9.mp3", "Caf\xC3\xA9 \xF0\x9F\x8E\xB5", 12,
                         kDurationEstimate},
                        {"http://h/s", nullptr, -1, 0},
                        {"file:///m/x/odd \x80.mp3", nullptr, -1, 0}});
  }
}

// A null stream is an error, and the array is emptied even though nothing was read.
TEST(M3uRead, MissingStreamIsAnError) {
  ItemInfoArray items;
  items.Append(Item("file:///old"));
  EXPECT_EQ(ReadM3u(nullptr, &items), kErrPlaylistNoStream);
  EXPECT_EQ(items.Count(), 0u);
}

// Four items: an estimated fraction, a verified duration with no title, a stream with a title and
// no duration, and an infinite duration.
ItemInfoArray Sample() {
  ItemInfoArray items;
  ItemInfo a = Item("file:///m/x/a.mp3");
  a.SetTitle(u"Caf\u00e9");
  a.SetDuration(215.5f, kDurationEstimate);
  items.Append(a);
  ItemInfo b = Item("file:///m/other/b.mp3");
  b.SetDuration(100.f, kDurationVerified);
  items.Append(b);
  ItemInfo c = Item("http://radio/stream");
  c.SetTitle(u"Radio");
  items.Append(c);
  ItemInfo d = Item("file:///m/x/d.mp3");
  d.SetDuration(0.f, kDurationInfinite);
  items.Append(d);
  return items;
}

// 215.5 is written as 216. b, which has no title, gets "#EXTINF:100" with no comma. The untimed
// stream gets -1, and d's infinite duration gets no #EXTINF line at all. b, which lies outside
// /m/x/, becomes "../other/b.mp3".
TEST(M3uWrite, ExtendedRelativeLines) {
  FileStream out;
  out.OpenBuffer(u"/m/x/list.m3u");
  EXPECT_EQ(WriteM3u(&out, Sample(), true, true), 4);
  EXPECT_EQ(BufferText(out),
            "#EXTM3U\n"
            "#EXTINF:216,Caf\xc3\xa9\na.mp3\n"
            "#EXTINF:100\n../other/b.mp3\n"
            "#EXTINF:-1,Radio\nhttp://radio/stream\n"
            "d.mp3\n");
}

TEST(M3uWrite, PlainAbsoluteLines) {
  FileStream out;
  out.OpenBuffer(u"/m/x/list.m3u");
  EXPECT_EQ(WriteM3u(&out, Sample(), false, false), 4);
  EXPECT_EQ(BufferText(out), "/m/x/a.mp3\n/m/other/b.mp3\nhttp://radio/stream\n/m/x/d.mp3\n");
}

// CR and LF in a title become spaces. The item with no URL is skipped and not counted, so the
// result is 1.
TEST(M3uWrite, ValuesCannotBreakTheLineStructure) {
  ItemInfoArray items;
  ItemInfo a = Item("file:///m/x/a.mp3");
  a.SetTitle(u"two\nlines\rhere");
  items.Append(a);
  ItemInfo nourl;
  nourl.SetTitle(u"lost");
  items.Append(nourl);
  FileStream out;
  out.OpenBuffer(u"/m/x/list.m3u");
  EXPECT_EQ(WriteM3u(&out, items, true, false), 1);
  EXPECT_EQ(BufferText(out), "#EXTM3U\n#EXTINF:-1,two lines here\n/m/x/a.mp3\n");
}

// A fixed 20-byte memory block cannot hold the output, so the short write must surface as
// kErrPlaylistWrite.
TEST(M3uWrite, ShortWriteIsAnError) {
  uint8_t block[20];
  FileStream out;
  out.OpenMemory(block, sizeof block, false, nullptr, nullptr, u"/m/x/l.m3u");
  EXPECT_EQ(WriteM3u(&out, Sample(), true, true), kErrPlaylistWrite);
}

// "c d.mp3" has a space and "#hash.mp3" begins like a comment line. Both must read back as
// entries, whether written absolute or relative.
TEST(M3u, RoundTripsThroughAFile) {
  TempFolder dir;
  const TString path = Utf16(dir / "list.m3u");
  ItemInfoArray items;
  for (const char* name : {"a.mp3", "sub/b.mp3", "c d.mp3"}) {
    ItemInfo item = Item(("file://" + dir / name).c_str());
    item.SetTitle(Utf16(std::string("T ") + name));
    item.SetDuration(42.f, kDurationEstimate);
    items.Append(item);
  }
  items.Append(Item("http://h/x?y=1"));
  items.Append(Item(("file://" + dir / "#hash.mp3").c_str()));
  for (bool relative : {false, true}) {
    ASSERT_EQ(
        SavePlaylistFile(path, [&](FileStream* s) { return WriteM3u(s, items, true, relative); }),
        5);
    FileStream in;
    ASSERT_TRUE(in.Open(path, kOpenRead | kOpenShareRead | kOpenExisting));
    ItemInfoArray back;
    ASSERT_EQ(ReadM3u(&in, &back), 5);
    for (uint32_t i = 0; i < 5; ++i)
      EXPECT_TRUE(SameItemContent(back[i], items[i])) << i << " " << Utf8(back[i].url);
  }
}

// When the writer fails, the existing file keeps its text, and the folder listing shows that no
// other file is left behind.
TEST(M3u, FailedWriterLeavesTheOldFile) {
  TempFolder dir;
  const TString path = Utf16(dir / "list.m3u");
  std::ofstream(dir / "list.m3u") << "old\n";
  EXPECT_EQ(SavePlaylistFile(path, [](FileStream*) { return kErrPlaylistWrite; }),
            kErrPlaylistWrite);
  std::ifstream in(dir / "list.m3u");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "old\n");
  EXPECT_EQ(dir.List(), std::vector<std::string>{"list.m3u"});
}

}  // namespace
}  // namespace vk2::test
