/*
 * Completes and queries the skin's image sets and picks text colours by row state. Each ImageSet
 * fills absent entries from its base or last entry. PlaylistSkin::CompleteSets does that for every
 * set and copies the row or current set where a state set was not given. ComputeRedrawFlags then
 * derives from images that are absent or animated which parts of the list need whole redraws.
 */
#include "gui/playlist_view/playlist_skin.h"

namespace vk2::gui {

ImageSetEntry PickImageSetEntry(int32_t index, int32_t count) {
  // Position 0 wins over last, so a one-row list shows the first entry.
  if (index == 0) return kSetFirst;
  // With count 5: 0 first, 1 even, 2 base, 3 base, 4 last-even.
  const bool even = (index & 2) == 0;
  if (index == count - 1) return even ? kSetLastEven : kSetLast;
  return even ? kSetEven : kSetBase;
}

void ImageSet::Complete() {
  for (int32_t entry : {kSetFirst, kSetLast, kSetEven}) {
    // Only the base is copied; if the base is absent too, these stay absent.
    if (!entries[entry]) entries[entry] = entries[kSetBase];
  }
  // Runs after the loop, so when only the base was given the last-even entry also ends up with the
  // base.
  if (!entries[kSetLastEven]) entries[kSetLastEven] = entries[kSetLast];
}

bool ImageSet::Empty() const {
  for (const auto& entry : entries) {
    if (entry) return false;
  }
  return true;
}

bool ImageSet::AnyAnimated() const {
  for (const auto& entry : entries) {
    if (Animated(entry.Get())) return true;
  }
  return false;
}

uint32_t ItemTextColour(const ItemTextColours& colours, uint32_t state, bool isPlayersItem,
                        bool playing) {
  uint32_t colour = colours.plain;
  switch (state & 3) {
    case 1:
      colour = colours.selected;
      break;
    case 2:
      colour = colours.current;
      break;
    case 3:
      colour = colours.currentSelected;
      break;
    default:
      break;
  }
  // The playing and current-song colours replace the state colour only when the skin gave them;
  // otherwise the state colour stays.
  if (isPlayersItem) {
    if (playing) {
      if (colours.playingGiven) colour = colours.playing;
    } else if (colours.currentSongGiven) {
      colour = colours.currentSong;
    }
  }
  return colour;
}

void PlaylistSkin::CompleteSets(bool selectedGiven, bool currentGiven, bool currentSelectedGiven) {
  for (int32_t set : {kSetHeader, kSetSortHeader, kSetColumn, kSetSelectedColumn, kSetRow})
    sets[set].Complete();
  if (selectedGiven) {
    sets[kSetSelectedRow].Complete();
  } else {
    // Copied after the row set is completed, so the copy already has its filled entries.
    sets[kSetSelectedRow] = sets[kSetRow];
  }
  if (currentGiven) {
    sets[kSetCurrentRow].Complete();
  } else {
    sets[kSetCurrentRow] = sets[kSetRow];
  }
  if (currentSelectedGiven) {
    sets[kSetCurrentSelectedRow].Complete();
  } else {
    // Copies the current set after it is completed or copied from the row set, so with neither
    // given it equals the row set.
    sets[kSetCurrentSelectedRow] = sets[kSetCurrentRow];
  }
}

void PlaylistSkin::FillDropHints(MImageStyleDrawing* shared) {
  if (!shared) return;
  if (!headerDropHint) headerDropHint = RefPtr<MImageStyleDrawing>(shared);
  if (!itemDropHint) itemDropHint = RefPtr<MImageStyleDrawing>(shared);
}

bool Animated(MImageStyleDrawing* image) {
  return image && image->IsAnimated() != 0;
}

bool AbsentOrAnimated(MImageStyleDrawing* image) {
  return !image || Animated(image);
}

void PlaylistSkin::ComputeRedrawFlags() {
  redrawHeaderBackground = AbsentOrAnimated(headerBackground.Get());
  // Content needs whole redraws only when its background can't cover it and some column set is
  // animated.
  redrawContent = AbsentOrAnimated(contentBackground.Get()) &&
                  (sets[kSetColumn].AnyAnimated() || sets[kSetSelectedColumn].AnyAnimated());
  redrawHeader = sets[kSetHeader].AnyAnimated();
  // Rows likewise: only when the item image is absent or animated and some row set animates.
  redrawRows = AbsentOrAnimated(item.Get()) &&
               (sets[kSetRow].AnyAnimated() || sets[kSetCurrentRow].AnyAnimated() ||
                sets[kSetSelectedRow].AnyAnimated() || sets[kSetCurrentSelectedRow].AnyAnimated());
}

}  // namespace vk2::gui
