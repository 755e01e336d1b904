// Following a temporary playlist while a job loads into it: each batch that arrives there goes
// on into the target at once, so the target's count grows while the load goes on; the target
// is touched only once something arrived; Finish adds what was not heard yet.
#include "gui/main/batch_forwarder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/playlist/playlist_control.h"
#include "foundation/util/result.h"
#include "tests/support/slow_batches.h"

namespace vk2::gui {
namespace {

template <class F>
bool ForwardedEventually(F condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void FillFrom(MPlaylist* playlist, uint32_t from, uint32_t n, const char* prefix) {
  std::vector<ItemInfo> items(n);
  for (uint32_t i = 0; i < n; ++i) {
    items[i].SetUrl(
        Utf16("file:///music/" + std::string(prefix) + std::to_string(from + i) + ".ogg"));
    items[i].SetTitle(Utf16("title " + std::to_string(from + i)));
  }
  ASSERT_EQ(playlist->AddItems(items.data(), n, kPlaylistBottom, nullptr), 0);
}

std::vector<std::string> ForwardedUrls(MPlaylist* playlist) {
  TArray<ItemInfo> items;
  playlist->GetCurrentItems(&items, nullptr);
  playlist->GetItemsInfo(items.Data(), items.Count());
  std::vector<std::string> urls;
  for (const ItemInfo& item : items)
    urls.push_back(Utf8(item.url).c_str());
  return urls;
}

struct ForwardedLists {
  RefPtr<PlaylistControl> source = PlaylistControl::Create();
  RefPtr<PlaylistControl> target = PlaylistControl::Create();
  ~ForwardedLists() {
    source->Shutdown();
    target->Shutdown();
  }
};

TEST(BatchForwarderTest, TheTargetGrowsWhileTheLoadGoesOnAndEndsWithEveryItemInOrder) {
  for (bool append : {false, true}) {
    SCOPED_TRACE(append ? "appending" : "replacing");
    ForwardedLists lists;
    FillFrom(lists.target.Get(), 0, 3, "old");
    std::atomic<int> waits{0};
    // The count of the target when the first addition is in.
    std::atomic<int32_t> firstIn{-1};
    std::atomic<int> afterFirst{0};
    BatchForwarder forwarder(
        lists.source.Get(), lists.target.Get(), append, [&] { ++waits; },
        [&] {
          if (afterFirst++ == 0) firstIn = lists.target->GetCount();
        });
    ASSERT_TRUE(forwarder.Start());
    const int32_t before = append ? 3 : 0;
    // The load's batches: each is in the target before the next one is loaded.
    constexpr uint32_t kBatch = 500;
    for (uint32_t batch = 0; batch < 4; ++batch) {
      FillFrom(lists.source.Get(), batch * kBatch, kBatch, "new");
      const int32_t expected = before + static_cast<int32_t>((batch + 1) * kBatch);
      EXPECT_TRUE(ForwardedEventually([&] { return lists.target->GetCount() == expected; }))
          << "batch " << batch << ": " << lists.target->GetCount();
    }
    // The last batch may not have been heard before the load ends: Finish adds it.
    FillFrom(lists.source.Get(), 4 * kBatch, 7, "new");
    EXPECT_EQ(forwarder.Finish(), static_cast<int32_t>(4 * kBatch + 7));
    EXPECT_EQ(waits.load(), 1);
    EXPECT_EQ(afterFirst.load(), 1);
    EXPECT_GT(firstIn.load(), before);
    EXPECT_LE(firstIn.load(), before + static_cast<int32_t>(kBatch));
    std::vector<std::string> expected;
    if (append)
      expected = {"file:///music/old0.ogg", "file:///music/old1.ogg", "file:///music/old2.ogg"};
    for (uint32_t i = 0; i < 4 * kBatch + 7; ++i)
      expected.push_back("file:///music/new" + std::to_string(i) + ".ogg");
    EXPECT_EQ(ForwardedUrls(lists.target.Get()), expected);
    // The copies keep the members they had.
    uint32_t firstNew = 0;
    ASSERT_GE(lists.target->GetUIDAtIndex(before, &firstNew), 0);
    ItemInfo copy;
    ASSERT_GE(lists.target->GetUIDInfo(firstNew, &copy), 0);
    EXPECT_EQ(copy.title, u"title 0");
    EXPECT_EQ(lists.source->GetCount(), static_cast<int32_t>(4 * kBatch + 7));
  }
}

TEST(BatchForwarderTest, TheTargetStaysFreeBetweenAdditionsForHalfAsLongAsEachHeldIt) {
  // The load's batches arrive back to back, faster than the target takes them: as they are
  // heard while the load goes on, and as Finish adds those not heard yet (in additions of a
  // bounded size however much is left).
  for (bool heard : {true, false}) {
    SCOPED_TRACE(heard ? "heard while loading" : "added by Finish");
    RefPtr<PlaylistControl> source = PlaylistControl::Create();
    RefPtr<test::SlowBatches> target(new test::SlowBatches);
    BatchForwarder forwarder(source.Get(), target.Get(), true, {});
    if (heard) {
      ASSERT_TRUE(forwarder.Start());
    }
    const uint32_t batch = heard ? 50 : 3 * kPacedBatch;
    const uint32_t batches = heard ? 6 : 2;
    const int32_t total = static_cast<int32_t>(batches * batch);
    for (uint32_t done = 0; done < batches * batch; done += batch)
      FillFrom(source.Get(), done, batch, "new");
    if (heard) {
      EXPECT_TRUE(ForwardedEventually([&] { return target->GetCount() == total; }));
    } else {
      // Listening only now: everything is still to go.
      ASSERT_TRUE(forwarder.Start());
    }
    EXPECT_EQ(forwarder.Finish(), total);
    source->Shutdown();
    EXPECT_EQ(target->GetCount(), total);
    // Each addition held the target for kHold at least; the reads of a window's frame fit in
    // the pause after it.
    const auto additions = target->AdditionTimes();
    EXPECT_EQ(additions.size(), heard ? batches : 6u);
    for (const auto& gap : target->Gaps())
      EXPECT_GE(gap, test::SlowBatches::kHold / 2);
  }
}

TEST(BatchForwarderTest, NothingArrivedLeavesTheTargetAsItWas) {
  ForwardedLists lists;
  FillFrom(lists.target.Get(), 0, 3, "old");
  std::atomic<int> waits{0};
  {
    BatchForwarder forwarder(lists.source.Get(), lists.target.Get(), false, [&] { ++waits; });
    ASSERT_TRUE(forwarder.Start());
    EXPECT_EQ(forwarder.Finish(), 0);
  }
  {
    // A job that stops without finishing leaves the target alone too.
    BatchForwarder forwarder(lists.source.Get(), lists.target.Get(), false, [&] { ++waits; });
    ASSERT_TRUE(forwarder.Start());
    forwarder.Stop();
  }
  EXPECT_EQ(waits.load(), 0);
  EXPECT_EQ(lists.target->GetCount(), 3);
  // A playlist does not follow itself.
  BatchForwarder self(lists.target.Get(), lists.target.Get(), true, {});
  EXPECT_FALSE(self.Start());
}

}  // namespace
}  // namespace vk2::gui
