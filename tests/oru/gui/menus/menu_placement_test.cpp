// Where drop-downs and submenus open: the rule (beside or under the item, flipped or shifted
// onto the display the item stands on), and menus on the headless backend that follow it from
// where the window really is, on popup windows of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oru/gui/host/drop_down_place.h"
#include "oru/gui/menus/menu_item.h"
#include "oru/gui/menus/menu_window.h"
#include "tests/oru/gui/menus/menu_test_items.h"
#include "tests/oru/gui/support/gui_test_fixture.h"

namespace vk2::brint::test {
namespace {

// Row and separator heights of the laid-out menus, used to find where Recent's item starts (20 + 7
// = 27).
constexpr int32_t kPlacedRow = 20;
constexpr int32_t kPlacedSeparator = 7;

// Corners are compared as strings so that a mismatch prints as "x,y".
std::string Corner(const RectI& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top);
}
std::string Corner(PointI at) {
  return std::to_string(at.x) + "," + std::to_string(at.y);
}

Monitor DisplayAt(const RectI& bounds) {
  return Monitor{u"Display", bounds, bounds, true};
}

class MenuPlacementTest : public GuiTest {
 protected:
  MenuPlacementTest() {
    owner_ = RecordingPart::Make(0xFF202020);
    ownerHost_ = MakeHost(owner_.Get(), RectI{0, 0, 300, 200});
    // Open, a separator, Recent > (five commands), Quit.
    recent_ = MenuWindowObject::Make();
    for (int32_t id = 10; id < 15; ++id)
      recent_->AddItem(CommandItem(u"&Song", id).Get());
    file_ = MenuWindowObject::Make();
    file_->AddItem(CommandItem(u"&Open", 1).Get());
    file_->AddItem(CommandItem(u"", 0, kMenuItemSeparator).Get());
    file_->AddItem(SubmenuItem(u"&Recent", recent_.Get()).Get());
    file_->AddItem(CommandItem(u"&Quit", 4).Get());
  }
  // Closes both levels so that no popup host is left open after the test.
  ~MenuPlacementTest() override {
    file_->Part()->CloseLevel();
    recent_->Part()->CloseLevel();
  }
  // Gives an empty rectangle while the menu is closed, which is how MeasureMenus detects that
  // Recent did not open.
  static RectI ShownAt(MenuWindowObject* menu) {
    HostWindowObject* host = menu->Part()->PopupHost();
    return host ? host->ScreenRect() : RectI{};
  }
  uint32_t PopupOf(MenuWindowObject* menu) {
    HostWindowObject* host = menu->Part()->PopupHost();
    return host ? host->BackendWindow() : 0;
  }
  // Recent opened from the keyboard: Open, then Recent (past the separator), then Right.
  void OpenRecent() {
    // The first Down lights Open, the second passes the separator to Recent, and Right opens
    // Recent.
    for (int32_t key : {kKeyDown, kKeyDown, kKeyRight}) {
      backend_->Key(PopupOf(file_.Get()), key);
      Turn();
    }
  }
  // The sizes of both drop-downs, shadows included, measured on a display with room for all.
  void MeasureMenus(SizeI* file, SizeI* recent) {
    // Measured on the fixture's default display. CloseChain(-1) then closes both menus, so each
    // later case starts with everything closed.
    ASSERT_TRUE(file_->Part()->OpenAt(PointI{100, 100}, nullptr, owner_->Self()));
    Turn();
    OpenRecent();
    const RectI f = ShownAt(file_.Get());
    const RectI r = ShownAt(recent_.Get());
    ASSERT_FALSE(r.Empty()) << "Recent did not open";
    *file = SizeI{f.Width(), f.Height()};
    *recent = SizeI{r.Width(), r.Height()};
    file_->Part()->CloseChain(-1);
    Turn();
  }

  RefPtr<RecordingPart> owner_;
  RefPtr<HostWindowObject> ownerHost_;
  RefPtr<MenuWindowObject> file_;
  RefPtr<MenuWindowObject> recent_;
};

// Recent's item is the third row: a row and the separator below the drop-down's top.
constexpr int32_t kRecentItemTop = kPlacedRow + kPlacedSeparator;

TEST_F(MenuPlacementTest, ASubmenuOpensBesideItsItemFlippedOrShiftedOntoTheDisplay) {
  SizeI file;
  SizeI recent;
  MeasureMenus(&file, &recent);
  // The popup's width includes its shadow, and Recent opens at the body's right edge, over the
  // shadow. With the drop-down at 100, Recent's left is 100 + fileBody.
  const int32_t fileBody = file.width - kMenuShadow;  // where Recent's item ends on the right
  struct Case {
    std::string what;
    RectI display;
    PointI fileAt;          // where the drop-down is asked to open
    PointI fileExpected;    // where it opens
    PointI recentExpected;  // where Recent opens
  };
  // On the right edge the drop-down just fits, so Recent flips left by its own width. At the
  // bottom Recent is shifted until its bottom meets 768. On the left display the drop-down's right
  // edge meets 0. Past the corner, the drop-down sits its own height above 760 and left enough to
  // end at 1024.
  const std::vector<Case> cases = {
      {"room on the right",
       {0, 0, 1024, 768},
       {100, 50},
       {100, 50},
       {100 + fileBody, 50 + kRecentItemTop}},
      {"the right edge: on the item's left side",
       {0, 0, 1024, 768},
       {1024 - file.width, 50},
       {1024 - file.width, 50},
       {1024 - file.width - recent.width, 50 + kRecentItemTop}},
      {"the bottom edge: shifted up",
       {0, 0, 1024, 768},
       {100, 768 - file.height},
       {100, 768 - file.height},
       {100 + fileBody, 768 - recent.height}},
      {"a display left of the primary, at its right edge",
       {-800, 0, 0, 600},
       {-file.width, 100},
       {-file.width, 100},
       {-file.width - recent.width, 100 + kRecentItemTop}},
      {"a drop-down asked to open past the corner: moved onto the display",
       {0, 0, 1024, 768},
       {1000, 760},
       {1024 - file.width, 760 - file.height},
       {1024 - file.width - recent.width, 768 - recent.height}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case replaces the backend's displays, and placement uses the one under the asked point.
    backend_->SetMonitors({DisplayAt(c.display)});
    ASSERT_TRUE(file_->Part()->OpenAt(c.fileAt, nullptr, owner_->Self()));
    Turn();
    OpenRecent();
    const RectI f = ShownAt(file_.Get());
    const RectI r = ShownAt(recent_.Get());
    EXPECT_EQ(Corner(f), Corner(c.fileExpected));
    EXPECT_EQ(Corner(r), Corner(c.recentExpected));
    // Both popups, shadows included, must lie wholly on the display.
    for (const RectI& shown : {f, r}) {
      EXPECT_TRUE(shown.left >= c.display.left && shown.top >= c.display.top &&
                  shown.right <= c.display.right && shown.bottom <= c.display.bottom)
          << shown.left << "," << shown.top << " " << shown.Width() << "x" << shown.Height()
          << " leaves the display";
    }
    file_->Part()->CloseChain(-1);
    Turn();
  }
}

TEST_F(MenuPlacementTest, ASubmenuOpensFromWhereTheWindowSystemReallyShowsItsMenu) {
  ASSERT_TRUE(file_->Part()->OpenAt(PointI{100, 50}, nullptr, owner_->Self()));
  Turn();
  const RectI asked = ShownAt(file_.Get());
  // A window manager put the drop-down elsewhere and said nothing of it.
  backend_->MoveSilently(PopupOf(file_.Get()), PointI{400, 300});
  OpenRecent();
  const RectI r = ShownAt(recent_.Get());
  EXPECT_EQ(r.left, 400 + asked.Width() - kMenuShadow);
  EXPECT_EQ(r.top, 300 + kRecentItemTop);
  EXPECT_EQ(ShownAt(file_.Get()).left, 400) << "the host still believes in the place it asked for";
}

TEST_F(MenuPlacementTest, DropDownsAndSubmenusArePopupWindowsAndTheOwnersWindowIsNot) {
  ASSERT_TRUE(file_->Part()->OpenAt(PointI{100, 50}, nullptr, owner_->Self()));
  Turn();
  OpenRecent();
  ASSERT_NE(PopupOf(recent_.Get()), 0u);
  // The popup flag is the backend's own record of each window.
  EXPECT_TRUE(backend_->Window(PopupOf(file_.Get())).popup);
  EXPECT_TRUE(backend_->Window(PopupOf(recent_.Get())).popup);
  EXPECT_FALSE(backend_->Window(ownerHost_->BackendWindow()).popup);
}

// The rule itself, at every edge of a 1024 x 768 display and of one left of it.
TEST(DropDownPlaceTest, BesideOrUnderTheItemFlippedOrShiftedOntoTheScreen) {
  struct Case {
    std::string what;
    RectI item;
    SizeI size;
    DropDownOpening opening;
    RectI screen;
    PointI expected;
  };
  const RectI screen{0, 0, 1024, 768};
  const auto beside = DropDownOpening::kBeside;
  const auto under = DropDownOpening::kUnder;
  // Traces: beside at the right edge, 1000 + 120 > 1024, so 900 - 120 = 780. With no room either
  // side on a 250-wide screen, it ends at 250: 130. At the bottom, 740 + 43 > 768, so 768 - 43 =
  // 725. On the left display, -50 + 120 > 0, so -150 - 120 = -270. Under at the bottom, 740 - 123
  // = 617. With no room above, 768 - 700 = 68. At the right edge, 1024 - 128 = 896.
  const std::vector<Case> cases = {
      {"beside, room", {100, 50, 200, 70}, {120, 43}, beside, screen, {200, 50}},
      {"beside, at the right edge: left of the item",
       {900, 50, 1000, 70},
       {120, 43},
       beside,
       screen,
       {780, 50}},
      {"beside, no room on either side: shifted left",
       {10, 50, 200, 70},
       {120, 43},
       beside,
       {0, 0, 250, 768},
       {130, 50}},
      {"beside, at the bottom: shifted up",
       {100, 740, 200, 760},
       {120, 43},
       beside,
       screen,
       {200, 725}},
      {"beside, on a display left of the primary",
       {-150, 10, -50, 30},
       {120, 43},
       beside,
       {-800, 0, 0, 600},
       {-270, 10}},
      {"under, room", {10, 0, 40, 20}, {128, 123}, under, screen, {10, 20}},
      {"under, at the bottom: above the item",
       {10, 740, 40, 760},
       {128, 123},
       under,
       screen,
       {10, 617}},
      {"under, no room above either: shifted up",
       {10, 100, 40, 120},
       {128, 700},
       under,
       screen,
       {10, 68}},
      {"under, at the right edge: shifted left",
       {1000, 0, 1020, 20},
       {128, 123},
       under,
       screen,
       {896, 20}},
      {"larger than the screen: its top-left on it",
       {500, 300, 600, 320},
       {2000, 1000},
       beside,
       screen,
       {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Corner(PlaceDropDown(c.item, c.size, c.opening, c.screen)), Corner(c.expected));
  }
}

TEST(DropDownPlaceTest, TheDisplayIsTheOneThePointIsOnOrTheNearest) {
  // The second display spans x 1024 to 2944 and y 0 to 1080.
  const std::vector<Monitor> two = {DisplayAt({0, 0, 1024, 768}), DisplayAt({1024, 0, 2944, 1080})};
  EXPECT_EQ(Corner(ScreenAround(PointI{10, 10}, two)), "0,0");
  EXPECT_EQ(Corner(ScreenAround(PointI{1500, 900}, two)), "1024,0");  // below the first's bottom
  // A point on no display takes the nearest, here the first; an empty display list gives an empty
  // rectangle.
  EXPECT_EQ(Corner(ScreenAround(PointI{-30, 100}, two)), "0,0");      // off every display
  EXPECT_TRUE(ScreenAround(PointI{10, 10}, {}).Empty());
}

}  // namespace
}  // namespace vk2::brint::test
