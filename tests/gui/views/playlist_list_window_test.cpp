// The playlist list as a window in a headless host: rows drawn with the skin, and the mouse,
// keys and typed text reaching the playlist through the GUI layer's list view.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/playlist/playlist_control.h"
#include "gui/playlist_view/playlist_list_window.h"
#include "oru/gui/listview/list_view_part.h"
#include "tests/gui/views/view_fakes.h"
#include "tests/oru/gui/support/gui_test_fixture.h"

namespace vk2::gui::test {
namespace {

using brint::HostWindowObject;
using brint::WindowPart;
using brint::test::GuiTest;
using brint::test::RecordingPart;

int32_t MakeListView(const Guid& iid, MUnknown* outer, void** out) {
  return brint::ListViewPart::Create(outer, iid, out);
}

constexpr uint32_t kRowColour = 0xFFCC0000;
constexpr uint32_t kSelectedColour = 0xFF0000CC;
constexpr uint32_t kHeaderColour = 0xFF00CC00;
constexpr uint32_t kSortHeaderColour = 0xFFCCCC00;
constexpr uint32_t kForwardColour = 0xFF00CCCC;
constexpr uint32_t kReverseColour = 0xFFCC00CC;
// The columns in their order of creation.
constexpr int32_t kNumberColumn = 0;
constexpr int32_t kNameColumn = 1;
constexpr int32_t kTimeColumn = 4;

class PlaylistListWindowTest : public GuiTest {
 protected:
  PlaylistListWindowTest() {
    PlaylistSettings settings;
    settings.clock = &clock_;
    playlist_ = PlaylistControl::Create(std::move(settings));
    ItemInfo items[4];
    const char16_t* names[] = {u"Alpha", u"Beta", u"Gamma", u"Delta"};
    for (int i = 0; i < 4; ++i) {
      items[i].SetUrl(TString(u"file:///m/").ConcatText(names[i]));
      items[i].SetTitle(names[i]);
    }
    TArray<uint32_t> ids;
    playlist_->AddItems(items, 4, kPlaylistBottom, &ids);
    ids_.assign(ids.begin(), ids.end());
    skin_.sets[kSetRow].entries[kSetBase] = RefPtr<MImageStyleDrawing>(new SolidImage(kRowColour));
    skin_.sets[kSetSelectedRow].entries[kSetBase] =
        RefPtr<MImageStyleDrawing>(new SolidImage(kSelectedColour));
    skin_.CompleteSets(true, false, false);

    root_ = RecordingPart::Make(0xFF000000);
    host_ = MakeHost(root_.Get(), RectI{0, 0, 200, 100});
    window_ = PlaylistListWindow::Create(playlist_.Get(), nullptr, &skin_, &MakeListView);
    EXPECT_TRUE(window_);
    WindowPart::FromElement(window_.Get())->SetSize(SizeI{200, 100});
    EXPECT_EQ(root_->AttachChild(window_.Get(), kPlaceModeTop), 0);
    Turn();
    backendWindow_ = host_->BackendWindow();
  }
  ~PlaylistListWindowTest() override {
    root_->DetachChild(window_.Get());
    window_ = nullptr;
    playlist_->Shutdown();
  }
  int32_t RowY(int32_t index) { return 18 + index * 16 + 8; }
  // The left edge of a column, and a point inside its header away from the edges.
  int32_t ColumnLeft(int32_t column) {
    int32_t x = 0;
    for (int32_t c = 0; c < column; ++c)
      x += window_->ColumnWidth(c);
    return x;
  }
  int32_t HeaderX(int32_t column) { return ColumnLeft(column) + window_->ColumnWidth(column) / 2; }
  void ClickHeader(int32_t column) {
    backend_->Click(backendWindow_, HeaderX(column), 9);
    Turn();
  }
  int32_t Sorted(bool* ascending = nullptr) {
    bool unused = true;
    return window_->Control()->SortedColumn(ascending ? ascending : &unused);
  }
  std::vector<uint32_t> PlaylistOrder() {
    TArray<uint32_t> ids;
    playlist_->GetCurrentList(&ids, nullptr);
    return std::vector<uint32_t>(ids.begin(), ids.end());
  }
  // The playlist's thread may take rows away while this reads them: it reads up to the end.
  std::vector<uint32_t> ViewOrder() {
    std::vector<uint32_t> ids;
    for (int32_t i = 0; i < window_->RowCount(); ++i) {
      MListViewRow* row = nullptr;
      if (!window_->GetRows(i, 1, &row) || !row) break;
      ids.push_back(row->GetId());
      row->Release();
    }
    return ids;
  }
  // Turns the loop until the view shows the playlist's order (change lists come from the
  // playlist's own thread).
  bool InStep() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ViewOrder() != PlaylistOrder()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Turn();
      std::this_thread::yield();
    }
    Turn();
    return true;
  }

  FakeClock clock_{1000};
  RefPtr<PlaylistControl> playlist_;
  std::vector<uint32_t> ids_;
  PlaylistSkin skin_;
  RefPtr<RecordingPart> root_;
  RefPtr<HostWindowObject> host_;
  RefPtr<PlaylistListWindow> window_;
  uint32_t backendWindow_ = 0;
};

TEST_F(PlaylistListWindowTest, RowsAreDrawnWithTheSkinAndTheColumnsComeAtCreation) {
  EXPECT_EQ(window_->ColumnCount(), 5);
  EXPECT_EQ(PixelAt(host_.Get(), 50, RowY(0)), kRowColour);
  EXPECT_EQ(PixelAt(host_.Get(), 50, RowY(3)), kRowColour);
  backend_->Click(backendWindow_, 50, RowY(1));
  Turn();
  uint32_t selected = 0;
  ASSERT_EQ(window_->GetSelection(&selected, 1), 1);
  EXPECT_EQ(selected, ids_[1]);
  // Selected and current: the current-and-selected set, which was not given, is the current
  // set, which was not given either: the row set.
  EXPECT_EQ(PixelAt(host_.Get(), 50, RowY(1)), kRowColour);
  // Row 1 stays selected while the current row moves on: the selected set.
  backend_->Click(backendWindow_, 50, RowY(2), 1, kModCtrl);
  Turn();
  EXPECT_EQ(PixelAt(host_.Get(), 50, RowY(1)), kSelectedColour);
  EXPECT_EQ(PixelAt(host_.Get(), 50, RowY(2)), kRowColour);
  EXPECT_EQ(PixelAt(host_.Get(), 50, RowY(0)), kRowColour);
  EXPECT_GT(static_cast<SolidImage*>(skin_.sets[kSetRow].entries[kSetBase].Get())->draws, 4);
}

TEST_F(PlaylistListWindowTest, DeleteAndUndoThroughTheKeyboard) {
  backend_->Click(backendWindow_, 50, RowY(1));
  Turn();
  backend_->Key(backendWindow_, kKeyDelete);
  Turn();
  EXPECT_EQ(PlaylistOrder(), (std::vector<uint32_t>{ids_[0], ids_[2], ids_[3]}));
  EXPECT_TRUE(InStep());
  backend_->Key(backendWindow_, 'z', kModCtrl);
  Turn();
  EXPECT_EQ(PlaylistOrder(), ids_);
  EXPECT_TRUE(InStep());
  backend_->Key(backendWindow_, 'y', kModCtrl);
  Turn();
  EXPECT_EQ(PlaylistOrder(), (std::vector<uint32_t>{ids_[0], ids_[2], ids_[3]}));
}

TEST_F(PlaylistListWindowTest, TypedTextFindsAnItemAndKeepsItsSearchThroughTheSelection) {
  backend_->Click(backendWindow_, 50, RowY(0));
  Turn();
  backend_->Text(backendWindow_, u"mm");
  Turn();
  EXPECT_EQ(window_->GetCurrentId(), ids_[2]);
  // The selection change the match caused does not end the search.
  EXPECT_EQ(Utf8(window_->Control()->SearchText()), "mm");
  backend_->Key(backendWindow_, kKeyEscape);
  Turn();
  EXPECT_EQ(Utf8(window_->Control()->SearchText()), "");
}

TEST_F(PlaylistListWindowTest, DraggedRowsAreMovedByThePlaylist) {
  backend_->Click(backendWindow_, 50, RowY(0));
  Turn();
  backend_->Press(backendWindow_, 50, RowY(0));
  Turn();
  backend_->MoveTo(backendWindow_, 50, RowY(2) + 4);  // past the middle of row 2: before row 3
  Turn();
  backend_->ReleaseButton(backendWindow_, 50, RowY(2) + 4);
  Turn();
  EXPECT_EQ(PlaylistOrder(), (std::vector<uint32_t>{ids_[1], ids_[2], ids_[0], ids_[3]}));
  EXPECT_TRUE(InStep());
  window_->Control()->Undo();
  EXPECT_EQ(PlaylistOrder(), ids_);
  EXPECT_TRUE(InStep());
}

// A click on a header sorts by what the column shows, a second turns the order round, and the
// header shows it with the sort header's image and the direction's mark. Drags, edges and the
// position column sort nothing; a reordering by anyone else takes the mark away.
TEST_F(PlaylistListWindowTest, HeaderClicksSortByTheColumnAndTurnTheOrderRound) {
  const float seconds[] = {300.0f, 9.0f, 80.0f, 1200.0f};  // Alpha, Beta, Gamma, Delta
  for (size_t i = 0; i < ids_.size(); ++i) {
    ItemInfo timed;
    timed.SetDuration(seconds[i], kDurationVerified);
    ASSERT_EQ(playlist_->SetItemInfo(ids_[i], timed), 0);
  }
  for (auto [set, colour] :
       {std::pair{kSetHeader, kHeaderColour}, {kSetSortHeader, kSortHeaderColour}}) {
    skin_.sets[set].entries[kSetBase] = RefPtr<MImageStyleDrawing>(new SolidImage(colour));
    skin_.sets[set].Complete();
  }
  skin_.sortForward = RefPtr<MImageStyleDrawing>(new SolidImage(kForwardColour));
  skin_.sortReverse = RefPtr<MImageStyleDrawing>(new SolidImage(kReverseColour));
  auto id = [&](int i) { return ids_[static_cast<size_t>(i)]; };
  auto pixel = [&](int32_t x) {
    Step(16);
    return PixelAt(host_.Get(), x, 9);
  };
  const int32_t nameMark = ColumnLeft(kNameColumn + 1) - 3;  // inside the mark's square

  ClickHeader(kNameColumn);
  EXPECT_EQ(PlaylistOrder(), (std::vector<uint32_t>{id(0), id(1), id(3), id(2)}));
  EXPECT_TRUE(InStep());
  bool ascending = false;
  EXPECT_EQ(Sorted(&ascending), kNameColumn);
  EXPECT_TRUE(ascending);
  EXPECT_EQ(pixel(ColumnLeft(kNameColumn) + 2), kSortHeaderColour);
  EXPECT_EQ(pixel(nameMark), kForwardColour);
  EXPECT_EQ(pixel(HeaderX(kTimeColumn)), kHeaderColour);

  ClickHeader(kNameColumn);
  EXPECT_EQ(PlaylistOrder(), (std::vector<uint32_t>{id(2), id(3), id(1), id(0)}));
  EXPECT_TRUE(InStep());
  EXPECT_EQ(Sorted(&ascending), kNameColumn);
  EXPECT_FALSE(ascending);
  EXPECT_EQ(pixel(nameMark), kReverseColour);

  // By seconds: 9, 80, 300, 1200.
  ClickHeader(kTimeColumn);
  EXPECT_EQ(PlaylistOrder(), (std::vector<uint32_t>{id(1), id(2), id(0), id(3)}));
  EXPECT_TRUE(InStep());
  EXPECT_EQ(Sorted(&ascending), kTimeColumn);
  EXPECT_TRUE(ascending);
  EXPECT_EQ(pixel(ColumnLeft(kNameColumn) + 2), kHeaderColour);

  // Neither a drag across the header, nor a press on an edge, nor the position column sorts.
  const std::vector<uint32_t> before = PlaylistOrder();
  backend_->Press(backendWindow_, HeaderX(kNameColumn), 9);
  Turn();
  backend_->MoveTo(backendWindow_, HeaderX(kNameColumn) + 10, 9);
  Turn();
  backend_->MoveTo(backendWindow_, HeaderX(kNameColumn), 9);
  Turn();
  backend_->ReleaseButton(backendWindow_, HeaderX(kNameColumn), 9);
  Turn();
  backend_->Click(backendWindow_, ColumnLeft(kNameColumn + 1), 9);
  Turn();
  ClickHeader(kNumberColumn);
  EXPECT_EQ(PlaylistOrder(), before);
  EXPECT_EQ(Sorted(), kTimeColumn);

  // Turned round by someone else: the list is no longer in the column's order.
  ASSERT_EQ(playlist_->Reverse(), 0);
  EXPECT_TRUE(InStep());
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (Sorted() != -1 && std::chrono::steady_clock::now() < end) {
    Turn();
    std::this_thread::yield();
  }
  EXPECT_EQ(Sorted(), -1);
  EXPECT_EQ(pixel(HeaderX(kTimeColumn)), kHeaderColour);
  // A click on the same header then starts ascending again.
  ClickHeader(kTimeColumn);
  EXPECT_EQ(PlaylistOrder(), (std::vector<uint32_t>{id(1), id(2), id(0), id(3)}));
}

}  // namespace
}  // namespace vk2::gui::test
