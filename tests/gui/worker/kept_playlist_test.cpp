// The kept playlist saved as it changes and at exit: the exit save is made only when the list
// changed since the last save that wrote it.
#include "gui/bridge/kept_playlist.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/playlist/playlist_control.h"
#include "platform/fake_clock.h"

namespace vk2::gui {
namespace {

template <class F>
bool Eventually(F condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void AddOne(MPlaylist* playlist) {
  ItemInfo item;
  item.SetUrl(u"file:///music/a.ogg");
  ASSERT_EQ(playlist->AddItems(&item, 1, kPlaylistBottom, nullptr), 0);
}

class KeptPlaylistTest : public ::testing::Test {
 protected:
  ~KeptPlaylistTest() override { playlist_->Shutdown(); }

  RefPtr<PlaylistControl> playlist_ = PlaylistControl::Create();
  std::atomic<int> saves_{0};
  std::atomic<bool> writes_{true};
  std::function<bool()> save_ = [this] {
    ++saves_;
    return writes_.load();
  };
};

TEST_F(KeptPlaylistTest, AListSavedAsItStandsIsNotWrittenAgainAtExit) {
  KeptPlaylist kept(save_, 5);
  kept.Watch(playlist_.Get());
  AddOne(playlist_.Get());
  ASSERT_TRUE(Eventually([&] { return saves_.load() == 1; }));
  kept.Finish();
  EXPECT_EQ(saves_.load(), 1);
}

TEST_F(KeptPlaylistTest, TheExitSaveWritesWhatNoSaveHasWritten) {
  struct Case {
    const char* name;
    bool asSaved;  // the list was just read from the file
    bool change;   // a change before exit, too recent for the delayed save
    int expectedSaves;
  } cases[] = {
      {"changed since the start", false, true, 1},
      {"read from the file, unchanged", true, false, 0},
      {"read from the file, changed", true, true, 1},
      {"never read, unchanged", false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    saves_ = 0;
    KeptPlaylist kept(save_, 60'000);
    kept.Watch(playlist_.Get(), c.asSaved);
    if (c.change) AddOne(playlist_.Get());
    kept.Finish();
    EXPECT_EQ(saves_.load(), c.expectedSaves);
  }
}

TEST_F(KeptPlaylistTest, ASaveThatWroteNothingLeavesTheExitSaveToDo) {
  writes_ = false;
  KeptPlaylist kept(save_, 5);
  kept.Watch(playlist_.Get());
  AddOne(playlist_.Get());
  ASSERT_TRUE(Eventually([&] { return saves_.load() == 1; }));
  writes_ = true;
  kept.Finish();
  EXPECT_EQ(saves_.load(), 2);
}

// Keeping turned on saves the list as it stands, with no change of it: at once when it is
// watched, once it is watched when the turn came first (the kept list still being read), even
// when the file held the list (it was not written while keeping was off); never after the end.
TEST_F(KeptPlaylistTest, KeepNowSavesTheListAsItStandsWithoutAChange) {
  struct Case {
    const char* name;
    bool beforeWatch;
    bool asSaved;
  } cases[] = {
      {"watched, never saved", false, false},
      {"watched, as the file held it", false, true},
      {"turned on before the list was watched", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    saves_ = 0;
    KeptPlaylist kept(save_, 5);
    if (c.beforeWatch) kept.KeepNow();
    kept.Watch(playlist_.Get(), c.asSaved);
    if (!c.beforeWatch) kept.KeepNow();
    EXPECT_TRUE(Eventually([&] { return saves_.load() == 1; }));
    // Saved as it stands: the exit has nothing to write.
    kept.Finish();
    EXPECT_EQ(saves_.load(), 1);
  }
  saves_ = 0;
  KeptPlaylist kept(save_, 5);
  kept.Watch(playlist_.Get());
  kept.Stop();
  kept.KeepNow();
  EXPECT_EQ(saves_.load(), 0);
}

// Changes heard after the list was read from the file (the restore's own, delivered late) leave
// the list as the file holds it: nothing is written for them.
TEST_F(KeptPlaylistTest, ChangesTheFileHoldsAlreadyAreNotWrittenAgain) {
  AddOne(playlist_.Get());
  KeptPlaylist kept(save_, 5);
  kept.Watch(playlist_.Get(), true);
  PlaylistChangeList added;
  added.records.Append(PlaylistChange{});
  kept.OnChange(&added);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(saves_.load(), 0);
  AddOne(playlist_.Get());
  EXPECT_TRUE(Eventually([&] { return saves_.load() == 1; })) << "a change of its own is";
  kept.Stop();
}

// A list that arrives in batches is not written whole after each: while changes keep coming the
// save waits, up to the longest hold after the first unsaved change; changes followed by a
// pause are saved one delay after the last of them, not later.
TEST_F(KeptPlaylistTest, ChangesThatKeepComingWaitForAPauseOrTheLongestHold) {
  FakeClock clock{1000};
  ScopedClock scoped{clock};
  auto saved = [&](int count) { return Eventually([&] { return saves_.load() >= count; }); };
  KeptPlaylist kept(save_, 300, 1000);
  // A change every 100 ms (straight to the listener, so each is seen at the time it is made).
  kept.OnChange(nullptr);
  ASSERT_TRUE(clock.WaitForSleepers(1));
  while (clock.NowMs() < 1900) {
    clock.Advance(100);
    kept.OnChange(nullptr);
    ASSERT_TRUE(clock.WaitForSleepers(1));
    EXPECT_EQ(saves_.load(), 0) << "at " << clock.NowMs();
  }
  // The first change has waited its longest: saved although changes still come.
  clock.Advance(100);
  ASSERT_TRUE(saved(1));
  kept.Stop();

  // Two changes 200 ms apart, then a pause: saved one delay after the second.
  saves_ = 0;
  KeptPlaylist burst(save_, 300, 1000);
  burst.OnChange(nullptr);
  ASSERT_TRUE(clock.WaitForSleepers(1));
  clock.Advance(200);
  burst.OnChange(nullptr);
  clock.Advance(100);  // the first change's delay is over; the second's is not
  ASSERT_TRUE(clock.WaitForSleepers(1));
  clock.Advance(199);
  ASSERT_TRUE(clock.WaitForSleepers(1));  // still asleep: its time has not come
  EXPECT_EQ(saves_.load(), 0);
  clock.Advance(1);
  EXPECT_TRUE(saved(1));
  burst.Stop();
}

PlaylistChangeList ChangesOf(PlaylistChangeType type) {
  PlaylistChangeList changes;
  PlaylistChange change;
  change.type = type;
  changes.records.Append(change);
  return changes;
}

// What the idle scan learns of entries, one item after another for as long as a large list
// takes, neither rewrites the list at every pause in it nor holds a person's change back: a
// change is saved one delay after it whatever the scan does; what was learned goes with it, at
// the scan's end, or once it has waited its own longest hold.
TEST_F(KeptPlaylistTest, WhatTheScanLearnsWaitsAndHoldsNoChangeBack) {
  FakeClock clock{1000};
  ScopedClock scoped{clock};
  auto saved = [&](int count) { return Eventually([&] { return saves_.load() >= count; }); };
  const PlaylistChangeList learned = ChangesOf(PlaylistChangeType::kItemsUpdated);
  const PlaylistChangeList scanEnded = ChangesOf(PlaylistChangeType::kIdleScanStopped);
  const PlaylistChangeList added = ChangesOf(PlaylistChangeType::kItemsAdded);
  // Delay 300 ms, longest hold of a change 1000 ms, of what was learned 5000 ms.
  KeptPlaylist kept(save_, 300, 1000, 5000);
  auto learnEvery100MsUntil = [&](uint64_t endMs) {
    while (clock.NowMs() < endMs) {
      clock.Advance(100);
      kept.OnChange(&learned);
      ASSERT_TRUE(clock.WaitForSleepers(1));
    }
  };
  // Learned for 3 s, past the longest hold of a change: not saved.
  kept.OnChange(&learned);
  ASSERT_TRUE(clock.WaitForSleepers(1));
  ASSERT_NO_FATAL_FAILURE(learnEvery100MsUntil(4000));
  EXPECT_EQ(saves_.load(), 0);

  // A person adds a song while the scan goes on: saved one delay later.
  kept.OnChange(&added);
  ASSERT_TRUE(clock.WaitForSleepers(1));
  ASSERT_NO_FATAL_FAILURE(learnEvery100MsUntil(4200));
  EXPECT_EQ(saves_.load(), 0);
  clock.Advance(100);
  ASSERT_TRUE(saved(1));

  // What is learned after that save waits its longest hold from the first of it, 5 s.
  ASSERT_NO_FATAL_FAILURE(learnEvery100MsUntil(9300));  // the first at 4400
  EXPECT_EQ(saves_.load(), 1);
  clock.Advance(100);
  ASSERT_TRUE(saved(2));

  // The scan ends: what it learned since goes one delay after its end.
  ASSERT_NO_FATAL_FAILURE(learnEvery100MsUntil(9700));
  kept.OnChange(&scanEnded);
  ASSERT_TRUE(clock.WaitForSleepers(1));
  clock.Advance(299);
  ASSERT_TRUE(clock.WaitForSleepers(1));
  EXPECT_EQ(saves_.load(), 2);
  clock.Advance(1);
  ASSERT_TRUE(saved(3));

  // Nothing left unsaved: a scan that ends without news writes nothing.
  kept.OnChange(&scanEnded);
  ASSERT_TRUE(clock.WaitForSleepers(1));
  clock.Advance(60'000);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  kept.Stop();
  EXPECT_EQ(saves_.load(), 3);
}

// The kept list hears the playlist's own changes with their details: the scan's updates of an
// entry wait, an added entry does not.
TEST_F(KeptPlaylistTest, TheWatchedPlaylistsUpdatesWaitAndItsAdditionsDoNot) {
  KeptPlaylist kept(save_, 5, 60'000, 60'000);
  kept.Watch(playlist_.Get());
  AddOne(playlist_.Get());
  ASSERT_TRUE(Eventually([&] { return saves_.load() == 1; }));
  TArray<ItemInfo> items;
  uint32_t revision = 0;
  ASSERT_GE(playlist_->GetCurrentItems(&items, &revision), 0);
  ASSERT_EQ(items.Count(), 1u);
  ItemInfo item;
  ASSERT_GE(playlist_->GetUIDInfo(items[0].id, &item), 0);
  item.SetTitle(u"Learned title");
  ASSERT_GE(playlist_->SetItemInfo(items[0].id, item), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(saves_.load(), 1) << "an update waits";
  AddOne(playlist_.Get());
  EXPECT_TRUE(Eventually([&] { return saves_.load() == 2; }));
  kept.Stop();
}

}  // namespace
}  // namespace vk2::gui
