// A long text that scrolls sideways is measured and drawn a slice at a time, so that a frame
// lays out only the part in view. Each slice is shaped on its own, so slices end where shaping
// cannot join a character to the next: after a space where there is one, and never before a
// combining mark or between two letters of a script whose letters join.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/text/tstring.h"
#include "interfaces/graphics/font.h"

namespace vk2::markup {

// A slice is about this many UTF-16 units long.
inline constexpr int32_t kSliceUnits = 256;
// A run that joins throughout (a long unbroken word of a joined script, marks heaped on one
// letter) is cut after at most this many units all the same.
inline constexpr int32_t kLongestSlice = 4 * kSliceUnits;

// Where the slice of `units` (`length` of them) that starts at `at` ends.
int32_t SliceEnd(const char16_t* units, int32_t at, int32_t length);

// (unit index, pixel offset) of each slice of `text`, ascending, as far as `reach` pixels, and
// then the end of the last slice measured.
std::vector<std::pair<int32_t, int32_t>> MeasureSlices(MFont* font, const TString& text,
                                                       int64_t reach);

}  // namespace vk2::markup
