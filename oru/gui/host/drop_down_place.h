// Where a drop-down opens (a menu's, a picker's list): under its bar item or beside its
// drop-down item, wholly on the display the item stands on. A pure rule, checked without windows.
#pragma once

#include <vector>

#include "foundation/util/rect.h"
#include "oru/gui/backend/backend.h"

namespace vk2::brint {

enum class DropDownOpening {
  kUnder,   // from a bar item: below it, or above when there is no room below
  kBeside,  // from a drop-down item: right of it, or left when there is no room right
};

// The top-left corner of a drop-down of `size` opened from `item` (screen coordinates) within
// `screen`. A drop-down larger than the screen keeps its top-left corner on it.
PointI PlaceDropDown(const RectI& item, SizeI size, DropDownOpening opening, const RectI& screen);

// The display `at` stands on, else the one nearest it; an empty rectangle when there is none.
RectI ScreenAround(PointI at, const std::vector<Monitor>& monitors);

}  // namespace vk2::brint
