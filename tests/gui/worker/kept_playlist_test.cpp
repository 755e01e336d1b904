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

}  // namespace
}  // namespace vk2::gui
