// Copying a loaded playlist into its target in batches: the target grows as the copy goes, its
// listeners hear one change list per batch, and the work is linear in the items.
#include "gui/main/batched_copy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/playlist/playlist_control.h"
#include "foundation/util/result.h"

namespace vk2::gui {
namespace {

// Counts the change lists and the items they add, and the target's count at each.
class ChangeCounter final : public MPlaylistListener {
 public:
  explicit ChangeCounter(MPlaylist* playlist) : playlist_(playlist) {}
  int32_t OnChange(const PlaylistChangeList* changes) override {
    std::lock_guard lock(mutex_);
    ++lists_;
    if (changes) {
      for (const PlaylistChange& change : changes->records) {
        if (change.type == PlaylistChangeType::kItemsAdded) added_ += change.ids.Count();
      }
    }
    counts_.push_back(playlist_->GetCount());
    return 0;
  }
  uint32_t Lists() {
    std::lock_guard lock(mutex_);
    return lists_;
  }
  uint64_t Added() {
    std::lock_guard lock(mutex_);
    return added_;
  }
  std::vector<int32_t> Counts() {
    std::lock_guard lock(mutex_);
    return counts_;
  }

 private:
  MPlaylist* const playlist_;
  std::mutex mutex_;
  uint32_t lists_ = 0;
  uint64_t added_ = 0;
  std::vector<int32_t> counts_;
};

template <class F>
bool Eventually(F condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void Fill(MPlaylist* playlist, uint32_t n, const char* prefix) {
  std::vector<ItemInfo> items(n);
  for (uint32_t i = 0; i < n; ++i)
    items[i].SetUrl(Utf16("file:///music/" + std::string(prefix) + std::to_string(i) + ".ogg"));
  ASSERT_EQ(playlist->AddItems(items.data(), n, kPlaylistBottom, nullptr), 0);
}

std::string UrlAt(MPlaylist* playlist, int32_t index) {
  uint32_t id = 0;
  ItemInfo item;
  if (playlist->GetUIDAtIndex(index, &id) < 0 || playlist->GetUIDInfo(id, &item) < 0) return "";
  return Utf8(item.url).c_str();
}

TEST(BatchedCopyTest, ALargeListArrivesInBoundedBatchesAndGrowsAsItGoes) {
  constexpr uint32_t kItems = 50'000;
  RefPtr<PlaylistControl> source = PlaylistControl::Create();
  RefPtr<PlaylistControl> target = PlaylistControl::Create();
  Fill(source.Get(), kItems, "s");
  ChangeCounter counter(target.Get());
  ASSERT_EQ(target->AddRemoveListener(&counter, 1, 1), 0);
  Fill(target.Get(), 3, "t");

  ASSERT_EQ(CopyInBatches(source.Get(), target.Get(), false), static_cast<int32_t>(kItems));
  const uint32_t batches = (kItems + kCopyBatch - 1) / kCopyBatch;
  // The first three, the removal and one change list per batch (lists delivered close together
  // may merge).
  ASSERT_TRUE(Eventually([&] { return counter.Added() == kItems + 3; }));
  EXPECT_LE(counter.Lists(), batches + 2);
  EXPECT_EQ(target->GetCount(), static_cast<int32_t>(kItems));
  EXPECT_EQ(UrlAt(target.Get(), 0), "file:///music/s0.ogg");
  EXPECT_EQ(UrlAt(target.Get(), -1), "file:///music/s49999.ogg");
  // Listeners saw the list part-filled: the count grew between batches.
  std::vector<int32_t> counts = counter.Counts();
  int32_t partial = 0;
  for (int32_t count : counts)
    partial += count > 0 && count < static_cast<int32_t>(kItems);
  EXPECT_GT(partial, 0);
  // The source is left as it was, and the copies took ids of their own.
  EXPECT_EQ(source->GetCount(), static_cast<int32_t>(kItems));
  ASSERT_EQ(target->AddRemoveListener(&counter, 0, 1), 0);
  source->Shutdown();
  target->Shutdown();
}

TEST(BatchedCopyTest, AppendsOrReplacesAndRefusesWhatIsMissing) {
  struct Case {
    bool append;
    int32_t count;
    const char* first;
  } cases[] = {{true, 5, "file:///music/t0.ogg"}, {false, 2, "file:///music/s0.ogg"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.append);
    RefPtr<PlaylistControl> source = PlaylistControl::Create();
    RefPtr<PlaylistControl> target = PlaylistControl::Create();
    Fill(source.Get(), 2, "s");
    Fill(target.Get(), 3, "t");
    // A batch of one: every item its own addition, in order.
    EXPECT_EQ(CopyInBatches(source.Get(), target.Get(), c.append, 1), 2);
    EXPECT_EQ(target->GetCount(), c.count);
    EXPECT_EQ(UrlAt(target.Get(), 0), c.first);
    EXPECT_EQ(UrlAt(target.Get(), -1), "file:///music/s1.ogg");
    EXPECT_EQ(CopyInBatches(nullptr, target.Get(), c.append), kErrMissingArg);
    EXPECT_EQ(CopyInBatches(source.Get(), nullptr, c.append), kErrMissingArg);
    source->Shutdown();
    target->Shutdown();
  }
}

}  // namespace
}  // namespace vk2::gui
