/*
 * Tests the loader that MakeFormatLoader builds from a PlaylistFormat: how it describes itself,
 * which texts it claims, and how it reads into and writes from a playlist. FakePlaylist records
 * each call in a diary along with its lock depth. With that, the tests check that a read replaces
 * the items under one lock and gives the old items back when adding is refused. SnapshotPlaylist
 * must copy a large list in pieces yet return one state of it, and a last test uses a real
 * PlaylistControl.
 */
#include "core/loaders/format_loader.h"

#include <gtest/gtest.h>

#include "core/loaders/playlist_transfer.h"
#include "core/playlist/playlist_control.h"
#include "tests/core/formats/documents.h"
#include "tests/core/formats/format_support.h"
#include "tests/support/fake_playlist.h"
#include "tests/support/list_filled_in_batches.h"

namespace vk2::test {
namespace {

std::vector<ItemInfo> Records(std::initializer_list<const char*> urls) {
  std::vector<ItemInfo> records;
  for (const char* url : urls)
    records.push_back(Item(url));
  return records;
}

// The diary is cleared after filling, so that a test sees only its own calls.
RefPtr<FakePlaylist> PlaylistOf(std::initializer_list<const char*> urls) {
  RefPtr<FakePlaylist> playlist(new FakePlaylist);
  for (const ItemInfo& record : Records(urls))
    playlist->AddItems(&record, 1, kPlaylistBottom, nullptr);
  playlist->ClearDiary();
  return playlist;
}

// True when no diary entry ends in "unlocked".
bool AllLocked(const std::vector<std::string>& diary) {
  for (const std::string& entry : diary) {
    if (entry.ends_with("unlocked")) return false;
  }
  return true;
}

TEST(FormatLoaderTest, DescribesItselfAndSniffsItsFormat) {
  const std::string pls = "[playlist]\nFile1=/a.mp3\nNumberOfEntries=1\n";
  const std::string xpl = "<?xpl version=1.0?><xpl><Entry><URL>x</URL></Entry></xpl>";
  const std::string plain = "/music/a.mp3\n";
  struct Case {
    const PlaylistFormat* format;
    const char* filter;
    const char* description;
    int32_t priority;
    bool readsPls, readsXpl, readsPlain;
  } cases[] = {
      {&kM3uFormat, "*.m3u", "M3U Playlist Files", 0, true, true, true},
      {&kPlsFormat, "*.pls", "PLS Playlist Files", 512, true, false, false},
      {&kXplFormat, "*.xpl", "XPL Playlist Files", 768, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    RefPtr<MPlaylistLoader> loader = MakeFormatLoader(*c.format, RuntimeDocuments());
    // The vector starts with three elements and must end with one, so Describe replaces its
    // contents rather than adding to them.
    std::vector<PlaylistLoaderDescription> described(3);
    ASSERT_EQ(loader->Describe(&described), 0);
    ASSERT_EQ(described.size(), 1u);
    EXPECT_EQ(Utf8(described[0].filter), c.filter);
    EXPECT_STREQ(described[0].description.c_str(), c.description);
    EXPECT_EQ(described[0].priority, c.priority);
    TextStream p(pls), x(xpl), m(plain);
    EXPECT_EQ(loader->CanRead(p.get()), c.readsPls);
    EXPECT_EQ(loader->CanRead(x.get()), c.readsXpl);
    EXPECT_EQ(loader->CanRead(m.get()), c.readsPlain);
  }
}

TEST(FormatLoaderTest, ReadIntoPlaylistReplacesTheItemsUnderOneLock) {
  RefPtr<MPlaylistLoader> loader = MakeFormatLoader(kM3uFormat, RuntimeDocuments());
  RefPtr<FakePlaylist> playlist = PlaylistOf({"file:///old.mp3"});
  TextStream stream("a.mp3\nhttp://radio/x\n", "/m/list.m3u");
  // a.mp3 is resolved against the list's folder /m; afterwards the lock must be fully released.
  EXPECT_EQ(loader->ReadIntoPlaylist(stream.get(), playlist.Get()), 2);
  EXPECT_EQ(playlist->Urls(), (std::vector<std::string>{"file:///m/a.mp3", "http://radio/x"}));
  EXPECT_TRUE(AllLocked(playlist->Diary()));
  EXPECT_EQ(playlist->LockDepth(), 0);
}

TEST(FormatLoaderTest, ReadIntoPlaylistLosesNothingWhenItFails) {
  RefPtr<MPlaylistLoader> xpl = MakeFormatLoader(kXplFormat, RuntimeDocuments());
  RefPtr<MPlaylistLoader> m3u = MakeFormatLoader(kM3uFormat, RuntimeDocuments());
  const std::vector<std::string> old = {"file:///old1.mp3", "file:///old2.mp3"};

  // Unreadable: the playlist is not touched at all.
  RefPtr<FakePlaylist> playlist = PlaylistOf({"file:///old1.mp3", "file:///old2.mp3"});
  TextStream broken("<?xpl version=1.0?><xpl><Entry><URL>", "/m/list.xpl");
  // A text that does not read fails before any playlist call, so the diary stays empty.
  EXPECT_LT(xpl->ReadIntoPlaylist(broken.get(), playlist.Get()), 0);
  EXPECT_EQ(playlist->Urls(), old);
  EXPECT_EQ(playlist->Diary(), std::vector<std::string>{});

  // The addition refused after the removal: the old items come back.
  playlist->RefuseAdds(1);
  TextStream fine("/new.mp3\n", "/m/list.m3u");
  EXPECT_EQ(m3u->ReadIntoPlaylist(fine.get(), playlist.Get()), kErrRefused);
  EXPECT_EQ(playlist->Urls(), old);
  EXPECT_TRUE(AllLocked(playlist->Diary()));
  EXPECT_EQ(playlist->LockDepth(), 0);
}

TEST(FormatLoaderTest, WritePlaylistWritesWhatOneLockSaw) {
  RefPtr<MPlaylistLoader> loader = MakeFormatLoader(kM3uFormat, RuntimeDocuments());
  RefPtr<FakePlaylist> playlist = PlaylistOf({"file:///m/a.mp3", "http://radio/x"});
  FileStream out;
  out.OpenBuffer(u"/m/list.m3u");
  // The name under the list's own folder is written relative, as a.mp3.
  EXPECT_EQ(loader->WritePlaylist(&out, playlist.Get(), 0, 1), 2);
  EXPECT_EQ(BufferText(out), "a.mp3\nhttp://radio/x\n");
  EXPECT_EQ(playlist->Diary(), (std::vector<std::string>{"list", "info"}));
}

// A large list is copied a piece at a time, so that a load adding to it or a window drawing it
// waits for one piece rather than the whole copy; what is copied is still one state of it.
TEST(FormatLoaderTest, ASnapshotOfALargeListLetsOthersInBetweenItsPiecesAndKeepsOneState) {
  constexpr uint32_t kItems = 10'000;
  RefPtr<ListFilledInBatches> growing(new ListFilledInBatches);
  std::vector<ItemInfo> records;
  for (uint32_t i = 0; i < kItems; ++i)
    records.push_back(Item(("file:///m/" + std::to_string(i) + ".mp3").c_str()));
  growing->AddItems(records.data(), kItems, kPlaylistBottom, nullptr);
  const std::vector<std::string> before = growing->Urls();
  growing->armed = true;

  ItemInfoArray copy;
  // At least two other batches got in between the snapshot's pieces.
  ASSERT_EQ(SnapshotPlaylist(growing.Get(), &copy), kOk);
  EXPECT_GE(growing->batchesLetIn, 2);
  // The list as the first hold found it: one batch ahead of the items, none of the later ones.
  constexpr uint32_t kFirst = ListFilledInBatches::kBatch;
  // One batch was added before the first hold and sits ahead of the original items, which follow
  // in order.
  ASSERT_EQ(copy.Count(), kFirst + kItems);
  for (uint32_t i = 0; i < kItems; ++i)
    ASSERT_EQ(Utf8(copy[kFirst + i].url), before[i]) << i;

  // An item removed before its piece was read: the copy is made again under one hold.
  struct LosesItsLastItem final : FakePlaylist {
    int holds = 0;
    int32_t Lock(uint32_t* token) override {
      // On the second outermost hold the last item is removed, so a piece already planned refers
      // to an item that is gone; the snapshot must then copy again under one hold and end with
      // kItems - 1 items.
      if (LockDepth() == 0 && ++holds == 2) {
        const uint32_t last = static_cast<uint32_t>(FakePlaylist::GetCount());
        uint32_t id = 0;
        if (GetUIDAtIndex(static_cast<int32_t>(last) - 1, &id) >= 0) RemoveItems(&id, 1);
      }
      return FakePlaylist::Lock(token);
    }
  };
  RefPtr<LosesItsLastItem> shrinking(new LosesItsLastItem);
  shrinking->AddItems(records.data(), kItems, kPlaylistBottom, nullptr);
  ASSERT_EQ(SnapshotPlaylist(shrinking.Get(), &copy), kOk);
  ASSERT_EQ(copy.Count(), kItems - 1);
  EXPECT_EQ(Utf8(copy[kItems - 2].url), before[kItems - 2]);
}

TEST(FormatLoaderTest, ReadsIntoAndWritesFromARealPlaylist) {
  RefPtr<MPlaylistLoader> loader = MakeFormatLoader(kM3uFormat, RuntimeDocuments());
  RefPtr<PlaylistControl> playlist = PlaylistControl::Create();
  ASSERT_TRUE(playlist);
  TextStream first("a.mp3\nb.mp3\n", "/m/list.m3u");
  EXPECT_EQ(loader->ReadIntoPlaylist(first.get(), playlist.Get()), 2);
  TextStream second("c.mp3\n", "/m/list.m3u");
  // The second read replaces the two earlier items rather than adding to them, so only c.mp3 is
  // left to write.
  EXPECT_EQ(loader->ReadIntoPlaylist(second.get(), playlist.Get()), 1);
  EXPECT_EQ(playlist->GetCount(), 1);
  FileStream out;
  out.OpenBuffer(u"/m/list.m3u");
  EXPECT_EQ(loader->WritePlaylist(&out, playlist.Get(), 0, 1), 1);
  EXPECT_EQ(BufferText(out), "c.mp3\n");
}

}  // namespace
}  // namespace vk2::test
