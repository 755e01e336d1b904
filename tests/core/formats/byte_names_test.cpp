// File names that are not UTF-8 (old disks, archives): every playlist format writes them back
// as the bytes they were, reads them back to the same names, and the folder walk lists them so
// that each opens the file it came from.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "core/files/folder_walk.h"
#include "core/formats/m3u.h"
#include "core/formats/playlist_io.h"
#include "core/formats/pls.h"
#include "core/formats/xpl.h"
#include "documents.h"
#include "format_support.h"
#include "tests/support/temp_folder.h"

namespace vk2::test {
namespace {

// Names a file manager meets: stray Latin-1 bytes, bytes no encoding has, a cut sequence,
// UTF-8 beside a stray byte, and characters the formats themselves use.
const std::vector<std::string>& ByteNames() {
  static const std::vector<std::string> names = {
      "caf\xE9.wav",       "\xFF\xFE\x80.wav",        "cut \xE2\x82.wav",
      "\xC3\xA9t\xE9.wav", "sp ace = \"q\" &<x>.wav", "back\\slash.wav",
  };
  return names;
}

bool IsFileOnDisk(const TString& path) {
  struct stat st {};
  return ::stat(Utf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

TString PathOfUrl(const TString& url) {
  return url.Mid(7);  // after "file://"
}

struct Format {
  const char* name;
  const char* file;
  std::function<int32_t(FileStream*, const ItemInfoArray&, bool)> write;
  std::function<int32_t(FileStream*, ItemInfoArray*)> read;
};

TEST(ByteNames, EveryPlaylistFormatWritesAndReadsTheSameBytes) {
  TempFolder dir;
  ItemInfoArray items;
  for (const std::string& name : ByteNames()) {
    dir.Write(name, {1, 2, 3});
    ItemInfo item = Item(("file://" + dir.File(name)).c_str());
    item.SetTitle(Utf16(name));
    items.Append(item);
  }
  const Format formats[] = {
      {"M3U", "list.m3u",
       [](FileStream* s, const ItemInfoArray& i, bool relative) {
         return WriteM3u(s, i, true, relative);
       },
       [](FileStream* s, ItemInfoArray* i) { return ReadM3u(s, i); }},
      {"PLS", "list.pls",
       [](FileStream* s, const ItemInfoArray& i, bool relative) {
         return WritePls(s, i, true, relative, RuntimeDocuments());
       },
       [](FileStream* s, ItemInfoArray* i) { return ReadPls(s, i, RuntimeDocuments()); }},
      {"XPL", "list.xpl",
       [](FileStream* s, const ItemInfoArray& i, bool relative) {
         return WriteXpl(s, i, relative, RuntimeDocuments());
       },
       [](FileStream* s, ItemInfoArray* i) { return ReadXpl(s, i, RuntimeDocuments()); }},
  };
  for (const Format& format : formats) {
    for (const bool relative : {false, true}) {
      SCOPED_TRACE(std::string(format.name) + (relative ? " relative" : " absolute"));
      const TString path = Utf16(dir / format.file);
      ASSERT_EQ(
          SavePlaylistFile(path, [&](FileStream* s) { return format.write(s, items, relative); }),
          static_cast<int32_t>(items.Count()));
      FileStream in;
      ASSERT_TRUE(in.Open(path, kOpenRead | kOpenShareRead | kOpenExisting));
      ItemInfoArray back;
      ASSERT_EQ(format.read(&in, &back), static_cast<int32_t>(items.Count()));
      for (uint32_t i = 0; i < items.Count(); ++i) {
        EXPECT_EQ(Utf8(back[i].url), Utf8(items[i].url)) << i;
        EXPECT_TRUE(IsFileOnDisk(PathOfUrl(back[i].url))) << ByteNames()[i];
        // Titles where the format keeps them (M3U with its extended lines, PLS, XPL).
        EXPECT_EQ(Utf8(back[i].title), ByteNames()[i]);
      }
    }
  }
}

TEST(ByteNames, TheFolderWalkListsNamesThatOpenTheirFiles) {
  TempFolder dir;
  ::mkdir((dir / "sub \xE9").c_str(), 0700);
  std::vector<std::string> expected;
  for (const std::string& name : ByteNames()) {
    dir.Write(name, {1});
    dir.Write("sub \xE9/" + name, {1});
    expected.push_back(dir / name);
    expected.push_back(dir / ("sub \xE9/" + name));
  }
  TArray<TString> found;
  ASSERT_EQ(WalkFolder(&found, kWalkSubfolders, Utf16(dir / "*.wav")),
            static_cast<int32_t>(expected.size()));
  std::vector<std::string> names;
  for (const TString& path : found) {
    names.push_back(Utf8(path));
    EXPECT_EQ(PathKind(path), kPathFile) << names.back();
    EXPECT_TRUE(IsFileOnDisk(path)) << names.back();
  }
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  // A pattern whose folder is not UTF-8 finds what is inside.
  ASSERT_EQ(WalkFolder(&found, 0, Utf16(dir / "sub \xE9/caf*")), 1);
  EXPECT_EQ(Utf8(found[0]), dir / "sub \xE9/caf\xE9.wav");
}

}  // namespace
}  // namespace vk2::test
