#include "oru/gui/host/drop_down_place.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vk2::brint {

namespace {

// `start` moved back as little as needed for `length` to end within [low, high), never before
// `low`.
int32_t KeepWithin(int32_t start, int32_t length, int32_t low, int32_t high) {
  return std::max(low, std::min(start, high - length));
}

// How far a point lies outside a rectangle (0 inside), as the sum of both axes.
int64_t DistanceOutside(PointI at, const RectI& r) {
  const int64_t dx = at.x < r.left ? r.left - at.x : at.x >= r.right ? at.x - r.right + 1 : 0;
  const int64_t dy = at.y < r.top ? r.top - at.y : at.y >= r.bottom ? at.y - r.bottom + 1 : 0;
  return dx + dy;
}

}  // namespace

PointI PlaceDropDown(const RectI& item, SizeI size, DropDownOpening opening, const RectI& screen) {
  if (opening == DropDownOpening::kBeside) {
    PointI at{item.right, item.top};
    // No room on the right: the left side of the item, when there is room there.
    if (at.x + size.width > screen.right && item.left - size.width >= screen.left)
      at.x = item.left - size.width;
    at.x = KeepWithin(at.x, size.width, screen.left, screen.right);
    at.y = KeepWithin(at.y, size.height, screen.top, screen.bottom);
    return at;
  }
  PointI at{item.left, item.bottom};
  if (at.y + size.height > screen.bottom && item.top - size.height >= screen.top)
    at.y = item.top - size.height;
  at.x = KeepWithin(at.x, size.width, screen.left, screen.right);
  at.y = KeepWithin(at.y, size.height, screen.top, screen.bottom);
  return at;
}

RectI ScreenAround(PointI at, const std::vector<Monitor>& monitors) {
  RectI best{};
  int64_t nearest = std::numeric_limits<int64_t>::max();
  for (const Monitor& monitor : monitors) {
    if (monitor.bounds.Empty()) continue;
    const int64_t distance = DistanceOutside(at, monitor.bounds);
    if (distance < nearest) {
      nearest = distance;
      best = monitor.bounds;
    }
  }
  return best;
}

}  // namespace vk2::brint
