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
  // The areas since the last call, which starts the next frame's. The list is kept until the
  // next call, so that a part that leaves while the frame is drawn is forgotten in it too.
  const std::vector<Region>& Take();
  // A part that leaves the host: no area, pending or being drawn, names it as its source
  // any more (the area is still drawn, as anyone's).
  void Forget(const WindowPart* part);

 private:
  std::vector<Region> regions_;
  std::vector<Region> taken_;
};

}  // namespace vk2::brint
