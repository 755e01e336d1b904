// Curves as ordered {position, value} control points: palettes and blend curves are built by
// inserting points between existing ones, and the image-style service reads them in order.
#pragma once

#include <cstdint>

#include "foundation/containers/tarray.h"

namespace vk2 {

// Position 0.0 to 1.0; value an ARGB colour (palettes) or a byte (curves).
struct CurvePoint {
  double position = 0;
  uint32_t value = 0;
};
static_assert(sizeof(CurvePoint) == 16);

// InsertAt (index, point) grows the array when full and moves the tail up.
using CurvePointArray = TArray<CurvePoint>;

}  // namespace vk2
