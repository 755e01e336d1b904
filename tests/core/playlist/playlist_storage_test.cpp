// Removed-but-held items, holds and releases, the maps and the pool.
#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "foundation/util/result.h"

#include "storage_fixture.h"

namespace vk2::test {
namespace {

using Storage = StorageFixture;

TEST_F(Storage, RemovedHeldItemStaysFindableUntilReleased) {
  Add(5);
  const uint32_t held = 3;
  ASSERT_EQ(storage_.HoldItems(&held, 1), 0);
  RemoveRun(2, 1);
  PlaylistItem* item = storage_.Find(held);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->IsRemoved());
  EXPECT_EQ(storage_.FindLive(held), nullptr);
  EXPECT_EQ(item->listPrev, 2u);
  EXPECT_EQ(item->listNext, 4u);
  uint32_t next = 0;
  EXPECT_EQ(order_.GetNext(held, &next, false), 0);
  EXPECT_EQ(next, 4u);
  EXPECT_EQ(order_.GetPrev(held, &next, false), 0);
  EXPECT_EQ(next, 2u);

  ASSERT_EQ(storage_.ReleaseItems(&held, 1), 0);
  EXPECT_EQ(storage_.Find(held), nullptr);
  EXPECT_EQ(order_.GetNext(held, &next, false), codes_(PlaylistError::kIdNotFound));
  EXPECT_EQ(storage_.RecordsInUse(), 4u);
}

TEST_F(Storage, NavigationFromARemovedItemSkipsOtherRemovedOnes) {
  Add(6);
  const uint32_t ids[] = {2, 3, 4};
  ASSERT_EQ(storage_.HoldItems(ids, 3), 0);
  RemoveRun(2, 1);  // 3, neighbours 2 and 4
  RemoveRun(2, 1);  // 4, neighbours 2 and 5
  RemoveRun(1, 1);  // 2, neighbours 1 and 5
  uint32_t id = 0;
  EXPECT_EQ(order_.GetNext(3, &id, false), 0);
  EXPECT_EQ(id, 5u);
  EXPECT_EQ(order_.GetPrev(4, &id, false), 0);
  EXPECT_EQ(id, 1u);
  RemoveRun(0, storage_.Count());
  EXPECT_EQ(order_.GetNext(3, &id, false), 0);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(order_.GetNext(3, &id, true), 0);
  EXPECT_EQ(id, 0u);
}

TEST_F(Storage, UnknownIdsChangeNoHolds) {
  Add(3);
  const uint32_t ids[] = {1, 99};
  EXPECT_EQ(storage_.HoldItems(ids, 2), codes_(PlaylistError::kIdNotFound));
  EXPECT_EQ(storage_.FindLive(1)->holds.load(), 1);
  EXPECT_EQ(storage_.ReleaseItems(ids, 2), codes_(PlaylistError::kIdNotFound));
  EXPECT_EQ(storage_.FindLive(1)->holds.load(), 1);
}

TEST_F(Storage, ReleaseCannotTakeTheListsOwnHoldOrFreeTwice) {
  Add(3);
  const uint32_t one = 1;
  EXPECT_EQ(storage_.ReleaseItems(&one, 1), codes_(PlaylistError::kIdNotFound));
  EXPECT_NE(storage_.FindLive(1), nullptr);
  ASSERT_EQ(storage_.HoldItems(&one, 1), 0);
  RemoveRun(0, 1);
  const uint32_t twice[] = {1, 1};
  EXPECT_EQ(storage_.ReleaseItems(twice, 2), codes_(PlaylistError::kIdNotFound));
  EXPECT_NE(storage_.Find(1), nullptr);
  EXPECT_EQ(storage_.ReleaseItems(&one, 1), 0);
  EXPECT_EQ(storage_.Find(1), nullptr);
}

TEST_F(Storage, UrlMapFindsTheFirstStoredOfSharedUrls) {
  Add(2);
  PlaylistItem* twin = storage_.TakeRecord();
  twin->info.id = 50;
  twin->info.SetUrl(u"file:///m/1.mp3");
  ASSERT_EQ(storage_.Insert(0, &twin, 1), 0);
  EXPECT_EQ(storage_.FirstForUrl(u"file:///m/1.mp3")->Id(), 1u);
  RemoveRun(1, 1);
  EXPECT_EQ(storage_.FirstForUrl(u"file:///m/1.mp3")->Id(), 50u);
  EXPECT_EQ(storage_.FirstForUrl(u"file:///M/1.mp3"), nullptr);
}

// Items sharing URLs, put in, moved to other URLs and taken out in every way (runs at either
// end and inside, all at once): the URL map always answers the earliest stored live item, as a
// plain model of the same steps does.
TEST_F(Storage, SharedUrlsAnswerTheEarliestStoredLiveItemThroughEveryChange) {
  const char16_t* const urls[] = {u"file:///m/a.mp3", u"file:///m/b.mp3", u"http://h/s"};
  std::mt19937 random(7);
  std::map<uint32_t, std::pair<uint32_t, uint64_t>> model;  // id -> (url, when stored)
  uint64_t clock = 0;
  auto expectModel = [&](int step) {
    for (uint32_t u = 0; u < 3; ++u) {
      uint32_t first = 0;
      uint64_t when = UINT64_MAX;
      for (const auto& [id, stored] : model) {
        if (stored.first == u && stored.second < when) first = id, when = stored.second;
      }
      const PlaylistItem* found = storage_.FirstForUrl(urls[u]);
      ASSERT_EQ(found ? found->Id() : 0u, first) << "step " << step << " url " << u;
    }
  };
  for (int step = 0; step < 400; ++step) {
    const uint32_t count = storage_.Count();
    const uint32_t action = random() % 7;
    if (step == 150 || step == 300) {
      storage_.RemoveAll();
      model.clear();
    } else if (action < 3 || count == 0) {
      const uint32_t n = 1 + random() % 4;
      std::vector<PlaylistItem*> items;
      for (uint32_t i = 0; i < n; ++i) {
        PlaylistItem* item = storage_.TakeRecord();
        item->info.id = ++nextId_;
        const uint32_t u = random() % 3;
        item->info.SetUrl(urls[u]);
        model[item->info.id] = {u, ++clock};
        items.push_back(item);
      }
      ASSERT_EQ(storage_.Insert(random() % (count + 1), items.data(), n), 0);
    } else if (action < 6) {
      const uint32_t at = random() % count;
      const uint32_t n = 1 + random() % std::min<uint32_t>(3, count - at);
      for (uint32_t i = 0; i < n; ++i)
        model.erase(storage_.List().At(at + i)->Id());
      ASSERT_TRUE(storage_.RemoveRun(at, n));
    } else {
      PlaylistItem* item = storage_.List().At(random() % count);
      const uint32_t u = random() % 3;
      storage_.ChangeUrl(item, urls[u]);
      model[item->Id()] = {u, ++clock};
    }
    expectModel(step);
  }
}

// The processor time the calling thread has used.
std::chrono::nanoseconds ThreadProcessorTime() {
  timespec used{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
  return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

// Taking out many items that share a URL costs the same per item as taking out items of
// distinct URLs: each leaves its URL's chain in constant time, and the records go back to their
// pool without a pass over its free list per emptied block. At the old cost (every removal
// walking every item of its URL) this took about forty seconds here under the sanitizers; now
// about a second. The cost is the processor time of this thread, which a busy machine leaves as
// it is (the time on the clock grew thirtyfold beside other work).
TEST_F(Storage, ManyItemsSharingAUrlLeaveInLinearTime) {
  constexpr uint32_t kItems = 100'000;
  const std::chrono::nanoseconds start = ThreadProcessorTime();
  auto fill = [&] {
    std::vector<PlaylistItem*> items;
    items.reserve(kItems);
    for (uint32_t i = 0; i < kItems; ++i) {
      PlaylistItem* item = storage_.TakeRecord();
      item->info.id = ++nextId_;
      // Eight files, repeated, as a long list made of few songs is.
      item->info.SetUrl(TString::Format(u"file:///m/%u.mp3", i % 8));
      items.push_back(item);
    }
    ASSERT_EQ(storage_.Insert(storage_.Count(), items.data(), kItems), 0);
  };
  fill();
  // One at a time from the front (each the first of its URL), then half of the rest from
  // inside, then all that is left at once.
  for (uint32_t i = 0; i < kItems / 4; ++i)
    ASSERT_TRUE(storage_.RemoveRun(0, 1));
  for (int64_t at = storage_.Count() - 1; at > 0; at -= 2)
    ASSERT_TRUE(storage_.RemoveRun(static_cast<uint32_t>(at), 1));
  EXPECT_EQ(storage_.FirstForUrl(u"file:///m/0.mp3")->Id(), kItems / 4 + 1);
  storage_.RemoveAll();
  EXPECT_EQ(storage_.FirstForUrl(u"file:///m/0.mp3"), nullptr);
  fill();
  for (uint32_t at = 0; at < storage_.Count(); ++at)
    storage_.ChangeUrl(storage_.List().At(at), u"file:///m/one.mp3");
  EXPECT_EQ(storage_.FirstForUrl(u"file:///m/one.mp3")->Id(), kItems + 1);
  storage_.RemoveAll();
  EXPECT_EQ(storage_.RecordsInUse(), 0u);
  // A generous bound under the sanitizers; the old cost is far beyond it.
  EXPECT_LT(ThreadProcessorTime() - start, std::chrono::seconds(20));
}

TEST_F(Storage, TokenNamesAreCountedPerItem) {
  for (int i = 0; i < 3; ++i) {
    PlaylistItem* item = storage_.TakeRecord();
    item->info.id = 100 + i;
    item->info.SetUrl(u"u");
    item->info.tokens.Append({u"genre", u"x"});
    if (i == 0) item->info.tokens.Append({u"genre", u"y"});
    if (i == 1) item->info.tokens.Append({u"mood", u"z"});
    item->info.Set(kTokensPresent);
    ASSERT_EQ(storage_.Insert(storage_.Count(), &item, 1), 0);
  }
  auto counts = [&] {
    std::map<std::u16string, uint32_t> m;
    for (const TokenCount& t : storage_.TokenCounts())
      m[std::u16string(t.name.view())] = t.count;
    return m;
  };
  EXPECT_EQ(counts(), (std::map<std::u16string, uint32_t>{{u"genre", 3}, {u"mood", 1}}));
  storage_.RemoveRun(1, 1);
  EXPECT_EQ(counts(), (std::map<std::u16string, uint32_t>{{u"genre", 2}}));
}

TEST_F(Storage, RemoveAllReturnsUnheldRecordsAndKeepsHeldOnes) {
  Add(300);
  const uint32_t held = 7;
  ASSERT_EQ(storage_.HoldItems(&held, 1), 0);
  storage_.RemoveAll();
  order_.ClearShuffle();
  EXPECT_EQ(storage_.Count(), 0u);
  EXPECT_EQ(storage_.RecordsInUse(), 1u);
  EXPECT_TRUE(storage_.Find(held)->IsRemoved());
  EXPECT_EQ(Walk(false), std::vector<uint32_t>{});
  EXPECT_EQ(Walk(true), std::vector<uint32_t>{});
}

TEST_F(Storage, IdsInUseAreRefusedAndNothingIsAdded) {
  Add(3);
  const uint32_t held = 2;
  ASSERT_EQ(storage_.HoldItems(&held, 1), 0);
  RemoveRun(1, 1);
  const uint32_t cases[][2] = {{10, 1}, {10, 2}, {10, 10}, {10, 0}};
  for (const auto& ids : cases) {
    PlaylistItem* items[2] = {storage_.TakeRecord(), storage_.TakeRecord()};
    items[0]->info.id = ids[0];
    items[1]->info.id = ids[1];
    EXPECT_EQ(storage_.Insert(0, items, 2), codes_(PlaylistError::kIdTaken)) << ids[1];
    EXPECT_EQ(storage_.FindLive(10), nullptr);
    EXPECT_EQ(ListIds(), (std::vector<uint32_t>{1, 3}));
    storage_.ReturnRecord(items[0]);
    storage_.ReturnRecord(items[1]);
  }
}

TEST_F(Storage, InsertOutsideTheListIsRefused) {
  Add(2);
  PlaylistItem* item = storage_.TakeRecord();
  item->info.id = 77;
  EXPECT_EQ(storage_.Insert(3, &item, 1), kErrNotFound);
  EXPECT_EQ(storage_.FindLive(77), nullptr);
  storage_.ReturnRecord(item);
}

}  // namespace
}  // namespace vk2::test
