// The areas of a host to draw again in its next frame, kept apart while they do not overlap:
// two small windows that change in the same frame (a time and a position bar) are drawn as two
// small areas, not as the one rectangle around both, which holds every window between them.
#pragma once

#include <cstddef>
#include <vector>

#include "foundation/util/rect.h"

namespace vk2::brint {

class WindowPart;

class DamageRegions {
 public:
  struct Region {
    RectI area;
    // The part whose own invalidations made all of the area, or null.
    const WindowPart* from = nullptr;
  };

  // Past this many areas a frame draws the rectangle around them all.
  static constexpr size_t kMaxRegions = 4;

  // Adds `area` (host coordinates, not empty) invalidated by `from` (null: not a part's own).
  void Add(const RectI& area, const WindowPart* from);
  bool Empty() const { return regions_.empty(); }
  // The areas since the last call, which starts the next frame's.
  std::vector<Region> Take();

 private:
  std::vector<Region> regions_;
};

}  // namespace vk2::brint
