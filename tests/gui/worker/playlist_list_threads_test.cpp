// The playlist list owned by one thread: while other threads change the playlist and raise
// player events as fast as they can, every call the list makes on its view comes from the loop
// thread, and the view ends up showing the playlist. Run under ThreadSanitizer too, which
// reports any state of the list touched from two threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/playlist/playlist_control.h"
#include "gui/playlist_view/list_view_forwarder.h"
#include "gui/playlist_view/playlist_list_control.h"
#include "tests/support/player_stub.h"

namespace vk2::gui {
namespace {

constexpr auto kRunTime = std::chrono::milliseconds(1500);
constexpr auto kSettleLimit = std::chrono::seconds(60);

// A list view that keeps its rows in a vector, serves posts from a queue that the test's loop
// thread drains, and counts every call made on any other thread.
class LoopOnlyView final
    : public ComObject<LoopOnlyView, Face<ListViewForwarder, kIID_MPlaylistView>> {
 public:
  int32_t InnerQueryInterface(const Guid& iid, void** out, uint32_t addRef,
                              uint32_t reserved) override {
    return QueryInterface(iid, out, addRef, reserved);
  }
  uint32_t InnerAddRef() override { return AddRef(); }
  uint32_t InnerRelease() override { return Release(); }

  // ---- any thread ----
  int32_t PostTask(void (*callback)(void*), void* context) override {
    std::lock_guard lock(postMutex_);
    posts_.emplace_back([callback, context] { callback(context); });
    return 0;
  }
  // Runs what was posted; the loop thread.
  size_t RunPosts() {
    std::deque<std::function<void()>> batch;
    {
      std::lock_guard lock(postMutex_);
      batch.swap(posts_);
    }
    for (auto& task : batch)
      task();
    return batch.size();
  }

  // ---- the loop thread only ----
  int32_t RowCount() override { return Checked(static_cast<int32_t>(rows_.size())); }
  int32_t GetRows(int32_t index, int32_t count, MListViewRow** out) override {
    Check();
    if (!Valid(index, count)) return 0;
    for (int32_t i = 0; i < count; ++i) {
      out[i] = rows_[static_cast<size_t>(index + i)].Get();
      out[i]->AddRef();
    }
    return 1;
  }
  int32_t ReplaceRows(int32_t index, MListViewRow* const* rows, int32_t count) override {
    Check();
    if (!Valid(index, count)) return 0;
    for (int32_t i = 0; i < count; ++i)
      rows_[static_cast<size_t>(index + i)] = RefPtr<MListViewRow>(rows[i]);
    return 1;
  }
  int32_t SetRows(MListViewRow* const* rows, int32_t count) override {
    Check();
    rows_.clear();
    for (int32_t i = 0; i < count; ++i)
      rows_.emplace_back(rows[i]);
    if (IndexOfId(current_) < 0) current_ = 0;
    return 1;
  }
  int32_t InsertRows(int32_t index, MListViewRow* const* rows, int32_t count) override {
    Check();
    if (index < 0 || index > static_cast<int32_t>(rows_.size())) return 0;
    std::vector<RefPtr<MListViewRow>> added(rows, rows + count);
    rows_.insert(rows_.begin() + index, added.begin(), added.end());
    return 1;
  }
  int32_t RemoveRows(int32_t index, int32_t count) override {
    Check();
    if (!Valid(index, count)) return 0;
    rows_.erase(rows_.begin() + index, rows_.begin() + index + count);
    if (IndexOfId(current_) < 0) current_ = 0;
    return 1;
  }
  int32_t MoveRows(int32_t destination, int32_t source, int32_t count) override {
    Check();
    if (!Valid(source, count) || !Valid(destination, count)) return 0;
    std::vector<RefPtr<MListViewRow>> moved(rows_.begin() + source, rows_.begin() + source + count);
    rows_.erase(rows_.begin() + source, rows_.begin() + source + count);
    rows_.insert(rows_.begin() + destination, moved.begin(), moved.end());
    return 1;
  }
  int32_t IndexOfId(uint32_t id) override {
    Check();
    for (size_t i = 0; id != 0 && i < rows_.size(); ++i) {
      if (rows_[i]->GetId() == id) return static_cast<int32_t>(i);
    }
    return -1;
  }
  int32_t RemoveAllRows() override { return SetRows(nullptr, 0); }
  int32_t ColumnCount() override { return Checked(static_cast<int32_t>(columns_.size())); }
  int32_t AddColumn(MListViewColumn* column) override {
    Check();
    columns_.emplace_back(column);
    return 1;
  }
  int32_t GetSelection(uint32_t* out, int32_t capacity) override {
    Check();
    if (out && capacity > 0 && selected_ != 0) out[0] = selected_;
    return selected_ != 0 ? 1 : 0;
  }
  int32_t SetSelection(const uint32_t* ids, int32_t count) override {
    Check();
    selected_ = count > 0 && ids ? ids[0] : 0;
    return 1;
  }
  uint32_t GetCurrentId() override { return Checked(current_); }
  int32_t SetCurrentId(uint32_t id) override {
    if (IndexOfId(id) < 0) return 0;
    current_ = id;
    return 1;
  }
  int32_t ScrollToShow(uint32_t id) override { return IndexOfId(id) >= 0 ? 1 : 0; }
  int32_t SearchMatched(int32_t row) override { return Checked(Valid(row, 1) ? 1 : 0); }
  int32_t InvalidateRows(int32_t, int32_t) override { return Checked(1); }
  int32_t Invalidate(const RectI*) override { return Checked(0); }

  std::vector<uint32_t> Ids() {
    std::vector<uint32_t> ids;
    for (const auto& row : rows_)
      ids.push_back(row->GetId());
    return ids;
  }
  std::thread::id loop = std::this_thread::get_id();
  std::atomic<int32_t> callsOffLoop{0};

 private:
  void Check() {
    if (std::this_thread::get_id() != loop) ++callsOffLoop;
  }
  template <class T>
  T Checked(T value) {
    Check();
    return value;
  }
  bool Valid(int32_t index, int32_t count) const {
    return index >= 0 && count >= 0 && index <= static_cast<int32_t>(rows_.size()) - count;
  }

  std::mutex postMutex_;
  std::deque<std::function<void()>> posts_;
  std::vector<RefPtr<MListViewRow>> rows_;
  std::vector<RefPtr<MListViewColumn>> columns_;
  uint32_t selected_ = 0;
  uint32_t current_ = 0;
};

// A player whose events another thread raises, changing what GetInfo answers as it goes.
class RacingPlayer final : public test::PlayerStub<RacingPlayer> {
 public:
  int32_t AddRemoveListener(MPlayerListener* listener, int32_t add) override {
    std::lock_guard lock(mutex_);
    listener_ = add ? listener : nullptr;
    return 0;
  }
  int32_t GetInfo(PlayerInfo* info) override {
    info->currentId = currentId.load();
    info->state = playing.load() ? 1u : 0u;
    return 0;
  }
  // Raises `code` to the listener, if any, as the player's event thread does.
  void Raise(int32_t code) {
    std::lock_guard lock(mutex_);
    if (listener_) listener_->OnEvent(this, code, u"");
  }
  std::atomic<uint32_t> currentId{0};
  std::atomic<bool> playing{false};

 private:
  std::mutex mutex_;
  MPlayerListener* listener_ = nullptr;
};

std::vector<uint32_t> Order(MPlaylist* playlist) {
  TArray<uint32_t> ids;
  playlist->GetCurrentList(&ids, nullptr);
  return std::vector<uint32_t>(ids.begin(), ids.end());
}

TEST(PlaylistListThreads, ChangesAndPlayerEventsFromOtherThreadsReachTheListOnItsLoopAlone) {
  RefPtr<PlaylistControl> playlist = PlaylistControl::Create();
  std::vector<ItemInfo> items(200);
  for (size_t i = 0; i < items.size(); ++i) {
    items[i].SetUrl(Utf16("file:///music/" + std::to_string(i) + ".ogg"));
    items[i].SetTitle(Utf16("song " + std::to_string(i)));
  }
  ASSERT_EQ(playlist->AddItems(items.data(), 100, kPlaylistBottom, nullptr), 0);
  RefPtr<LoopOnlyView> view(new LoopOnlyView);
  RefPtr<RacingPlayer> player(new RacingPlayer);
  PlaylistSkin skin;
  auto control =
      std::make_unique<PlaylistListControl>(view.Get(), playlist.Get(), player.Get(), &skin);
  control->AddColumns();

  std::atomic<bool> stop{false};
  // The playlist's writer: additions, scattered removals, moves, reorders and clears.
  std::thread writer([&] {
    std::mt19937 random(7);
    while (!stop.load()) {
      const std::vector<uint32_t> ids = Order(playlist.Get());
      switch (random() % 6) {
        case 0:
        case 1:
          playlist->AddItems(items.data() + random() % 100, 1 + random() % 50, kPlaylistBottom,
                             nullptr);
          break;
        case 2: {
          std::vector<uint32_t> gone;
          for (uint32_t id : ids) {
            if (random() % 3 == 0) gone.push_back(id);
          }
          if (!gone.empty()) playlist->RemoveItems(gone.data(), static_cast<uint32_t>(gone.size()));
          break;
        }
        case 3:
          if (ids.size() > 2) {
            const uint32_t moved[] = {ids[random() % ids.size()], ids[random() % ids.size()]};
            if (moved[0] != moved[1]) playlist->MoveItems(moved, 2, kPlaylistTop);
          }
          break;
        case 4:
          playlist->Reverse();
          break;
        default:
          if (ids.size() > 400) playlist->RemoveAll();
          break;
      }
    }
  });
  // The player's event thread.
  std::thread events([&] {
    std::mt19937 random(11);
    const int32_t codes[] = {kPlayerPlaying, kPlayerStopping, kPlayerCurrentIdChanged,
                             kPlayerPlayFailed};
    while (!stop.load()) {
      const std::vector<uint32_t> ids = Order(playlist.Get());
      if (!ids.empty()) player->currentId.store(ids[random() % ids.size()]);
      player->playing.store(random() % 2 == 0);
      player->Raise(codes[random() % 4]);
    }
  });

  // The loop: serves the posts and works the list as a user would, all at once.
  const auto end = std::chrono::steady_clock::now() + kRunTime;
  std::mt19937 random(3);
  int32_t turns = 0;
  while (std::chrono::steady_clock::now() < end) {
    view->RunPosts();
    ++turns;
    switch (random() % 5) {
      case 0:
        control->Text(u"s", -1);
        break;
      case 1:
        control->KeyDown(kKeyEscape, 0);
        break;
      case 2: {
        const std::vector<uint32_t> shown = view->Ids();
        if (!shown.empty()) control->RemoveIds({shown[random() % shown.size()]});
        break;
      }
      case 3:
        control->Undo();
        break;
      default:
        // What a row reads as it draws.
        static_cast<void>(control->PlayersItem());
        static_cast<void>(control->PlayerPlaying());
        control->ColumnClicked(1);
        break;
    }
  }
  stop.store(true);
  writer.join();
  events.join();

  // Once the threads are quiet, the list shows the playlist, and follows the player.
  const auto settle = std::chrono::steady_clock::now() + kSettleLimit;
  while (view->Ids() != Order(playlist.Get()) && std::chrono::steady_clock::now() < settle) {
    view->RunPosts();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(view->Ids(), Order(playlist.Get()));
  player->Raise(kPlayerCurrentIdChanged);
  view->RunPosts();
  EXPECT_EQ(control->PlayersItem(), player->currentId.load());
  EXPECT_EQ(view->callsOffLoop.load(), 0);
  EXPECT_GT(turns, 0);

  // Gone, the list takes nothing more: what was posted before finds no list to run with.
  player->Raise(kPlayerPlaying);
  control.reset();
  EXPECT_EQ(view->RunPosts(), 1u);
  player->Raise(kPlayerStopping);
  EXPECT_EQ(view->RunPosts(), 0u);
  playlist->Shutdown();
}

}  // namespace
}  // namespace vk2::gui
