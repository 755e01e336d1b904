// Playlist files written through a loader replace the old file only once complete.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "component/object/com_object.h"
#include "foundation/util/result.h"
#include "gui/bridge/playlist_file.h"
#include "interfaces/ids.h"
#include "tests/support/temp_folder.h"

namespace vk2::gui {
namespace {

// Writes its text, then answers as told.
class TextLoader final : public ComObject<TextLoader, Face<MPlaylistLoader, kIID_MPlaylistLoader>> {
 public:
  std::string text;
  int32_t answer = kOk;
  int32_t Describe(std::vector<PlaylistLoaderDescription>*) override { return kOk; }
  bool CanRead(vk2::PlaylistStream*) override { return true; }
  int32_t ReadIntoPlaylist(vk2::PlaylistStream*, MPlaylist*) override { return kOk; }
  int32_t Read(vk2::PlaylistStream*, ItemInfoArray*) override { return kOk; }
  int32_t WritePlaylist(vk2::PlaylistStream* stream, MPlaylist*, int32_t, int32_t) override {
    uint64_t written = 0;
    stream->Write(text.data(), text.size(), &written);
    return answer;
  }
  int32_t Write(vk2::PlaylistStream*, const ItemInfoArray&, int32_t, int32_t) override {
    return kOk;
  }
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(PlaylistFileTest, AFailedWriteKeepsTheOldFileAndLeavesNothingBehind) {
  test::TempFolder folder;
  const std::string path = folder / "Velkora.xpl";
  std::ofstream(path) << "the last good list";
  RefPtr<TextLoader> loader(new TextLoader);
  loader->text = "half a li";
  loader->answer = kErrCannotWrite;
  EXPECT_FALSE(WritePlaylistFile(loader.Get(), nullptr, Utf16(path), 1, 0));
  EXPECT_EQ(Slurp(path), "the last good list");
  EXPECT_EQ(folder.List(), std::vector<std::string>{"Velkora.xpl"});

  loader->text = "a new list";
  loader->answer = kOk;
  EXPECT_TRUE(WritePlaylistFile(loader.Get(), nullptr, Utf16(path), 1, 0));
  EXPECT_EQ(Slurp(path), "a new list");
  EXPECT_EQ(folder.List(), std::vector<std::string>{"Velkora.xpl"});
}

// A list is not written larger than a playlist file may be to be read back: the old file stays,
// and the cause is told in words, as is the disk's refusal.
TEST(PlaylistFileTest, AListLargerThanCanBeReadBackIsNotWritten) {
  test::TempFolder folder;
  const std::string path = folder / "Velkora.xpl";
  std::ofstream(path) << "the last good list";
  RefPtr<TextLoader> loader(new TextLoader);
  loader->text = std::string(65, 'x');
  PlaylistWrite how;
  how.maxBytes = 64;
  std::string why;
  EXPECT_FALSE(WritePlaylistFile(loader.Get(), nullptr, Utf16(path), 1, 0, how, &why));
  EXPECT_EQ(why,
            "the list comes to more than the 64 bytes that a playlist file may hold to be "
            "read back");
  EXPECT_EQ(Slurp(path), "the last good list");
  EXPECT_EQ(folder.List(), std::vector<std::string>{"Velkora.xpl"});

  loader->text.pop_back();
  EXPECT_TRUE(WritePlaylistFile(loader.Get(), nullptr, Utf16(path), 1, 0, how, &why));
  EXPECT_EQ(Slurp(path), std::string(64, 'x'));

  // The default is what a file may hold to be read whole.
  EXPECT_EQ(PlaylistWrite().maxBytes, kMaxWholeFileBytes);
  EXPECT_FALSE(
      WritePlaylistFile(loader.Get(), nullptr, Utf16(folder / "no/such.xpl"), 1, 0, {}, &why));
  EXPECT_EQ(why, "No such file or directory");
}

// Writes many pieces, looking at the target half-way and at how the stream seeks.
class PieceLoader final
    : public ComObject<PieceLoader, Face<MPlaylistLoader, kIID_MPlaylistLoader>> {
 public:
  std::string path;
  std::string seenHalfWay;
  int64_t seekAtStart = -2;
  int64_t seekBackLater = -2;
  int32_t Describe(std::vector<PlaylistLoaderDescription>*) override { return kOk; }
  bool CanRead(vk2::PlaylistStream*) override { return true; }
  int32_t ReadIntoPlaylist(vk2::PlaylistStream*, MPlaylist*) override { return kOk; }
  int32_t Read(vk2::PlaylistStream*, ItemInfoArray*) override { return kOk; }
  int32_t WritePlaylist(vk2::PlaylistStream* stream, MPlaylist*, int32_t, int32_t) override {
    seekAtStart = stream->Seek(0, SeekOrigin::kBegin);
    for (int piece = 0; piece < 64; ++piece) {
      const std::string text(64 * 1024, static_cast<char>('a' + piece % 26));
      uint64_t written = 0;
      if (!stream->Write(text.data(), text.size(), &written) || written != text.size())
        return kErrCannotWrite;
      if (piece == 32) seenHalfWay = Slurp(path);
    }
    seekBackLater = stream->Seek(0, SeekOrigin::kBegin);
    return kOk;
  }
  int32_t Write(vk2::PlaylistStream*, const ItemInfoArray&, int32_t, int32_t) override {
    return kOk;
  }
};

TEST(PlaylistFileTest, ALargeListGoesToDiskAsItIsWrittenAndAppearsOnlyWhole) {
  test::TempFolder folder;
  const std::string path = folder / "Velkora.xpl";
  std::ofstream(path) << "the last good list";
  RefPtr<PieceLoader> loader(new PieceLoader);
  loader->path = path;
  EXPECT_TRUE(WritePlaylistFile(loader.Get(), nullptr, Utf16(path), 1, 0));
  EXPECT_EQ(loader->seenHalfWay, "the last good list");
  EXPECT_EQ(loader->seekAtStart, 0);
  EXPECT_EQ(loader->seekBackLater, -1);  // the stream only goes forward
  const std::string text = Slurp(path);
  ASSERT_EQ(text.size(), 64u * 64 * 1024);
  EXPECT_EQ(text.front(), 'a');
  EXPECT_EQ(text.back(), static_cast<char>('a' + 63 % 26));
  EXPECT_EQ(folder.List(), std::vector<std::string>{"Velkora.xpl"});
}

// What writers killed before their rename left: the atomic writer's temporaries and the
// "<name>.<process>.partial" files of earlier versions, whose process is gone. A running
// process's file, and other files, stay.
TEST(PlaylistFileTest, LeftoversOfKilledWritersAreRemovedAndOthersStay) {
  test::TempFolder folder;
  const std::string live = "Velkora.xpl." + std::to_string(::getpid()) + ".partial";
  for (const std::string& name :
       {std::string("Velkora.xpl"), std::string(".Velkora.xpl.tmp-a1B2c3"),
        std::string("Velkora.xpl.4999999.partial"), live, std::string("notes.partial"),
        std::string("x.12y.partial")}) {
    std::ofstream(folder / name) << "x";
  }
  EXPECT_EQ(RemoveLeftoverPlaylistTemporaries(folder.Path()), 2u);
  EXPECT_EQ(folder.List(),
            (std::vector<std::string>{"Velkora.xpl", live, "notes.partial", "x.12y.partial"}));
}

// A kept list that is not a regular file is refused at once, saying what it is, not waited on.
TEST(PlaylistFileTest, AKeptListThatIsNoRegularFileIsRefusedSayingWhy) {
  test::TempFolder folder;
  const std::string pipe = folder / "pipe.xpl";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_EQ(::mkdir((folder / "folder.xpl").c_str(), 0700), 0);
  RefPtr<TextLoader> loader(new TextLoader);
  struct Case {
    std::string path;
    const char* why;
  } cases[] = {
      {pipe, "not a regular file"},
      {folder / "folder.xpl", "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ItemInfoArray records;
    std::string why;
    EXPECT_EQ(ReadPlaylistRecords(loader.Get(), Utf16(c.path), &records, &why),
              KeptListRead::kRefused);
    EXPECT_EQ(why, c.why);
  }
}

TEST(PlaylistFileTest, AMissingFolderWritesNothing) {
  test::TempFolder folder;
  RefPtr<TextLoader> loader(new TextLoader);
  EXPECT_FALSE(WritePlaylistFile(loader.Get(), nullptr, Utf16(folder / "no/such.xpl"), 1, 0));
  EXPECT_FALSE(ReadPlaylistFile(loader.Get(), nullptr, Utf16(folder / "no/such.xpl")));
}

}  // namespace
}  // namespace vk2::gui
