// A long list put at the top of a playlist in batches ends as one addition would leave it, and
// what the playlist held stays after it.
#include "gui/bridge/playlist_refill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/playlist/playlist_control.h"
#include "foundation/util/result.h"
#include "tests/support/fake_playlist.h"
#include "tests/support/slow_batches.h"

namespace vk2::gui {
namespace {

// The sizes of the additions it hears, on the playlist's worker thread.
class AdditionEar final : public MPlaylistListener {
 public:
  int32_t OnChange(const PlaylistChangeList* changes) override {
    std::lock_guard lock(mutex_);
    for (const PlaylistChange& change : changes->records) {
      if (change.type == PlaylistChangeType::kItemsAdded) sizes_.push_back(change.ids.Count());
    }
    return 0;
  }
  // Waits (at most a minute) until `total` ids were heard added; the sizes heard.
  std::vector<uint32_t> AwaitAdded(uint32_t total) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < end) {
      {
        std::lock_guard lock(mutex_);
        uint32_t heard = 0;
        for (uint32_t n : sizes_)
          heard += n;
        if (heard >= total) return sizes_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::lock_guard lock(mutex_);
    return sizes_;
  }

 private:
  std::mutex mutex_;
  std::vector<uint32_t> sizes_;
};

ItemInfo Record(const TString& url, uint32_t id = 0) {
  ItemInfo record;
  record.SetUrl(url);
  record.SetTitle(url.Concat(u" title"));
  if (id) {
    record.id = id;
    record.Set(kIdPresent);
  }
  return record;
}

std::vector<TString> Urls(MPlaylist* playlist) {
  ItemInfoArray items;
  uint32_t revision = 0;
  playlist->GetCurrentItems(&items, &revision);
  playlist->GetItemsInfo(items.Data(), items.Count());
  std::vector<TString> urls;
  for (const ItemInfo& item : items)
    urls.push_back(item.url);
  return urls;
}

TEST(PlaylistRefill, PutsTheRecordsInOrderBeforeTheItemsInBoundedAdditions) {
  RefPtr<PlaylistControl> playlist = PlaylistControl::Create();
  AdditionEar ear;
  playlist->AddRemoveListener(&ear, 1, 1);
  ItemInfoArray old;
  old.Append(Record(u"file:///old/1.mp3"));
  old.Append(Record(u"file:///old/2.mp3"));
  ASSERT_EQ(playlist->AddItems(old.Data(), old.Count(), kPlaylistBottom, nullptr), kOk);

  const uint32_t n = kRefillBatch * 2 + 17;
  ItemInfoArray records;
  std::vector<TString> expected;
  for (uint32_t i = 0; i < n; ++i) {
    // Ids from elsewhere are not kept: the playlist gives its own.
    records.Append(Record(TString::Format(u"file:///m/%u.mp3", i), 900000 + i));
    expected.push_back(records[i].url);
  }
  // What was there (files added while the kept list was read) stays, after the records.
  expected.push_back(u"file:///old/1.mp3");
  expected.push_back(u"file:///old/2.mp3");
  ASSERT_EQ(RefillPlaylist(playlist.Get(), std::move(records)), static_cast<int32_t>(n));
  EXPECT_EQ(Urls(playlist.Get()), expected);
  // The old items' addition, then one per batch.
  const std::vector<uint32_t> sizes = ear.AwaitAdded(2 + n);
  EXPECT_EQ(sizes, (std::vector<uint32_t>{2, kRefillBatch, kRefillBatch, 17}));

  ItemInfo first;
  uint32_t id = 0;
  playlist->GetFirstUID(&id, 0);
  first.id = id;
  ASSERT_EQ(playlist->GetItemsInfo(&first, 1), kOk);
  EXPECT_EQ(first.title, u"file:///m/0.mp3 title");
  EXPECT_LT(first.id, 900000u);
  playlist->AddRemoveListener(&ear, 0, 1);
  playlist->Shutdown();
}

TEST(PlaylistRefill, AWindowsFrameOfReadsWaitsForOneBatchAtMost) {
  RefPtr<test::SlowBatches> playlist(new test::SlowBatches);
  const uint32_t n = kRefillBatch * 6;
  ItemInfoArray records;
  for (uint32_t i = 0; i < n; ++i)
    records.Append(Record(TString::Format(u"file:///m/%u.mp3", i)));
  // The window: frame after frame of six reads, one hold after another with a little work
  // between them (a script asking the player's state). The counts a frame sees tell how many
  // batches it waited for.
  std::atomic<bool> refilling{true};
  std::vector<int> batchesPerFrame;
  std::thread window([&] {
    while (refilling.load()) {
      std::vector<int32_t> counts;
      for (int i = 0; i < 6; ++i) {
        counts.push_back(playlist->GetCount());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      // A frame that ran past the refill's end is not judged.
      const auto distinct = std::unique(counts.begin(), counts.end()) - counts.begin();
      if (refilling.load()) batchesPerFrame.push_back(static_cast<int>(distinct) - 1);
    }
  });
  const int32_t added = RefillPlaylist(playlist.Get(), std::move(records));
  refilling = false;
  window.join();
  ASSERT_EQ(added, static_cast<int32_t>(n));
  ASSERT_FALSE(batchesPerFrame.empty());
  // The list stays free after a batch for half as long as the batch held it: a frame's reads
  // fit in between. A busy machine may stretch a frame past that now and then, not mostly.
  std::string seen;
  for (int batches : batchesPerFrame)
    seen += std::to_string(batches) + " ";
  std::sort(batchesPerFrame.begin(), batchesPerFrame.end());
  EXPECT_LE(batchesPerFrame[batchesPerFrame.size() / 2], 1)
      << "batches waited for, frame by frame: " << seen;
}

TEST(PlaylistRefill, RefusesRecordsWithoutUrlsBeforeAnythingChanges) {
  RefPtr<PlaylistControl> playlist = PlaylistControl::Create();
  ItemInfoArray old;
  old.Append(Record(u"file:///old/1.mp3"));
  ASSERT_EQ(playlist->AddItems(old.Data(), old.Count(), kPlaylistBottom, nullptr), kOk);
  ItemInfoArray records;
  records.Append(Record(u"file:///m/a.mp3"));
  records.Append(ItemInfo());
  EXPECT_EQ(RefillPlaylist(playlist.Get(), std::move(records)), kErrBadData);
  EXPECT_EQ(Urls(playlist.Get()), std::vector<TString>{u"file:///old/1.mp3"});

  EXPECT_EQ(RefillPlaylist(playlist.Get(), ItemInfoArray()), 0);
  EXPECT_EQ(Urls(playlist.Get()), std::vector<TString>{u"file:///old/1.mp3"});
  playlist->Shutdown();
}

// Stops its refill while its `stopAt`th addition is under way, as a replacing addition on
// another thread does.
class StopDuringAddition final : public test::FakePlaylist {
 public:
  StopDuringAddition(std::atomic<bool>* stop, int stopAt) : stop_(stop), stopAt_(stopAt) {}
  int32_t AddItems(const ItemInfo* records, uint32_t count, uint32_t afterId,
                   TArray<uint32_t>* outIds) override {
    if (++additions_ == stopAt_) *stop_ = true;
    return FakePlaylist::AddItems(records, count, afterId, outIds);
  }

 private:
  std::atomic<bool>* const stop_;
  const int stopAt_;
  int additions_ = 0;
};

// A stop, before or during any batch, takes back what went in and leaves what was there.
TEST(PlaylistRefill, AStopTakesBackWhatWentInAndLeavesTheRest) {
  // Before the first batch, during it, during the last (after which no batch looks again).
  for (int stopAt : {0, 1, 2}) {
    SCOPED_TRACE(stopAt);
    std::atomic<bool> stop{stopAt == 0};
    RefPtr<StopDuringAddition> playlist(new StopDuringAddition(&stop, stopAt));
    ItemInfo given = Record(u"file:///given.mp3");
    ASSERT_EQ(playlist->FakePlaylist::AddItems(&given, 1, kPlaylistBottom, nullptr), kOk);
    ItemInfoArray records;
    for (uint32_t i = 0; i < kRefillBatch + 1; ++i)
      records.Append(Record(TString::Format(u"file:///m/%u.mp3", i)));
    EXPECT_EQ(RefillPlaylist(playlist.Get(), std::move(records), &stop), kErrCancelled);
    EXPECT_EQ(Urls(playlist.Get()), std::vector<TString>{u"file:///given.mp3"});
  }
}

}  // namespace
}  // namespace vk2::gui
