// How a playlist skin fills in what it was not given: image sets from their base entry, row
// sets from one another, and the drop hints from the shared one.
#include <gtest/gtest.h>

#include <map>

#include "gui/playlist_view/playlist_skin.h"
#include "tests/gui/views/view_fakes.h"

namespace vk2::gui {
namespace {

// Each call makes a separate image, so comparing pointers shows which entry another entry was
// filled from.
RefPtr<MImageStyleDrawing> Image() {
  return RefPtr<MImageStyleDrawing>(new test::SolidImage(0xFF000000));
}

TEST(PlaylistSkinTest, ASetFillsInFromItsBaseAndLastEntries) {
  ImageSet set;
  RefPtr<MImageStyleDrawing> base = Image();
  RefPtr<MImageStyleDrawing> last = Image();
  set.entries[kSetBase] = base;
  set.entries[kSetLast] = last;
  // Complete fills First and Even from Base and LastEven from Last, and leaves entries that were
  // given unchanged.
  set.Complete();
  EXPECT_EQ(set.entries[kSetFirst].Get(), base.Get());
  EXPECT_EQ(set.entries[kSetEven].Get(), base.Get());
  EXPECT_EQ(set.entries[kSetLast].Get(), last.Get());
  EXPECT_EQ(set.entries[kSetLastEven].Get(), last.Get());
  // Without a last entry, last-even follows the last one filled from the base.
  ImageSet only;
  only.entries[kSetBase] = base;
  only.Complete();
  EXPECT_EQ(only.entries[kSetLastEven].Get(), base.Get());
  // Every entry of this set came from the base, so Pick returns the base for this row position.
  EXPECT_EQ(only.Pick(3, 6), base.Get());
}

// Across the cases, a selected or current set that was not given draws the row set, and the
// current-selected set draws the current set, or the row set when there is no current set, even
// when a selected set exists.
TEST(PlaylistSkinTest, RowSetsCopyEachOtherWhenNotGiven) {
  struct Case {
    bool selected, current, currentSelected;
    // Which set each row state draws: 'r' row, 's' selected, 'c' current, 'b' both.
    char selectedSet, currentSet, bothSet;
  } cases[] = {
      {false, false, false, 'r', 'r', 'r'},
      {true, false, false, 's', 'r', 'r'},
      {false, true, false, 'r', 'c', 'c'},
      {true, true, true, 's', 'c', 'b'},
  };
  for (const Case& c : cases) {
    PlaylistSkin skin;
    std::map<char, MImageStyleDrawing*> images;
    // Stores a fresh base image in the set and remembers its pointer under the tag, so the
    // expected set can be looked up by letter.
    auto give = [&](SkinSet set, char tag) {
      skin.sets[set].entries[kSetBase] = Image();
      images[tag] = skin.sets[set].entries[kSetBase].Get();
    };
    give(kSetRow, 'r');
    if (c.selected) give(kSetSelectedRow, 's');
    if (c.current) give(kSetCurrentRow, 'c');
    if (c.currentSelected) give(kSetCurrentSelectedRow, 'b');
    // The flags tell CompleteSets which sets were given, and sets that were not given are filled
    // from others.
    skin.CompleteSets(c.selected, c.current, c.currentSelected);
    // Checking all four row positions of a four-row list makes sure every entry of a filled set
    // came from the same source.
    for (int32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(skin.sets[kSetSelectedRow].Pick(i, 4), images[c.selectedSet]);
      EXPECT_EQ(skin.sets[kSetCurrentRow].Pick(i, 4), images[c.currentSet]);
      EXPECT_EQ(skin.sets[kSetCurrentSelectedRow].Pick(i, 4), images[c.bothSet]);
    }
  }
}

// Each case is header given, item given, shared given, then whether each hint ends up present. The
// shared hint fills only hints that were not given, and with no shared hint a missing one stays
// empty.
TEST(PlaylistSkinTest, DropHintsAndRedrawFlags) {
  struct Case {
    bool header, item, shared;
    bool headerDrawn, itemDrawn;
  } cases[] = {
      {false, false, true, true, true},
      {true, false, false, true, false},
      {true, false, true, true, true},
      {false, false, false, false, false},
  };
  for (const Case& c : cases) {
    PlaylistSkin skin;
    if (c.header) skin.headerDropHint = Image();
    if (c.item) skin.itemDropHint = Image();
    RefPtr<MImageStyleDrawing> shared = c.shared ? Image() : RefPtr<MImageStyleDrawing>();
    skin.FillDropHints(shared.Get());
    EXPECT_EQ(static_cast<bool>(skin.headerDropHint), c.headerDrawn);
    EXPECT_EQ(static_cast<bool>(skin.itemDropHint), c.itemDrawn);
  }
  // Absent backgrounds repaint whole; nothing animated, nothing else does.
  PlaylistSkin skin;
  // With no images at all, only the header background flag is set, because that background is
  // absent.
  skin.ComputeRedrawFlags();
  EXPECT_TRUE(skin.redrawHeaderBackground);
  EXPECT_FALSE(skin.redrawContent);
  EXPECT_FALSE(skin.redrawHeader);
  EXPECT_FALSE(skin.redrawRows);
  skin.headerBackground = Image();
  skin.ComputeRedrawFlags();
  EXPECT_FALSE(skin.redrawHeaderBackground);
}

RefPtr<MImageStyleDrawing> AnimatedImage() {
  auto* image = new test::SolidImage(0xFF000000);
  image->animated = true;
  return RefPtr<MImageStyleDrawing>(image);
}

// Each case gives one image and expects the four flags. The header background flag stays set in
// every case, since only the first case gives a header background and that one is animated. An
// animated column sets content unless a still content background is present; an animated header
// cell sets header; an animated row sets rows unless it lies under a still item image.
TEST(PlaylistSkinTest, AnimatedImagesMakeTheirAreasRepaintWhole) {
  struct Case {
    const char* name;
    void (*give)(PlaylistSkin& skin);
    bool headerBackground, content, header, rows;
  } cases[] = {
      {"an animated header background",
       [](PlaylistSkin& s) { s.headerBackground = AnimatedImage(); }, true, false, false, false},
      {"an animated column image",
       [](PlaylistSkin& s) { s.sets[kSetColumn].entries[kSetEven] = AnimatedImage(); }, true, true,
       false, false},
      {"an animated column under a still content background",
       [](PlaylistSkin& s) {
         s.contentBackground = Image();
         s.sets[kSetSelectedColumn].entries[kSetBase] = AnimatedImage();
       },
       true, false, false, false},
      {"an animated header cell",
       [](PlaylistSkin& s) { s.sets[kSetHeader].entries[kSetLast] = AnimatedImage(); }, true, false,
       true, false},
      {"an animated current row",
       [](PlaylistSkin& s) { s.sets[kSetCurrentRow].entries[kSetFirst] = AnimatedImage(); }, true,
       false, false, true},
      {"an animated row under a still item image",
       [](PlaylistSkin& s) {
         s.item = Image();
         s.sets[kSetRow].entries[kSetBase] = AnimatedImage();
       },
       true, false, false, false},
      {"an animated row under an animated item image",
       [](PlaylistSkin& s) {
         s.item = AnimatedImage();
         s.sets[kSetSelectedRow].entries[kSetBase] = AnimatedImage();
       },
       true, false, false, true},
  };
  for (const Case& c : cases) {
    PlaylistSkin skin;
    // Each case's function fills only the areas it names, so any flag that changes comes from
    // those images alone.
    c.give(skin);
    skin.ComputeRedrawFlags();
    EXPECT_EQ(skin.redrawHeaderBackground, c.headerBackground) << c.name;
    EXPECT_EQ(skin.redrawContent, c.content) << c.name;
    EXPECT_EQ(skin.redrawHeader, c.header) << c.name;
    EXPECT_EQ(skin.redrawRows, c.rows) << c.name;
  }
}

}  // namespace
}  // namespace vk2::gui
