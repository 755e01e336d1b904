/*
 * Collects a host's damaged rectangles, merging any that overlap so each frame redraws a few
 * separate areas. Each area remembers whether a single part's own invalidations made all of it;
 * merging areas from different sources drops that to null. Take hands the list to a frame and
 * keeps it so Forget can still clear a departing part from it.
 */
#include "oru/gui/host/damage_regions.h"

#include <algorithm>
#include <utility>

namespace vk2::brint {
namespace {

bool Overlap(const RectI& a, const RectI& b) {
  // Strict comparisons: rectangles that only touch, such as {0,0,10,10} and {10,0,20,10}, stay
  // separate.
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

RectI Union(const RectI& a, const RectI& b) {
  return RectI{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom)};
}

DamageRegions::Region Merged(const DamageRegions::Region& a, const DamageRegions::Region& b) {
  return DamageRegions::Region{Union(a.area, b.area), a.from == b.from ? a.from : nullptr};
}

}  // namespace

void DamageRegions::Add(const RectI& area, const WindowPart* from) {
  if (area.Empty()) return;
  Region added{area, from};
  // Merging can make the area overlap others it did not before: until none does.
  for (bool merged = true; merged;) {
    merged = false;
    for (auto it = regions_.begin(); it != regions_.end(); ++it) {
      if (Overlap(it->area, added.area)) {
        added = Merged(added, *it);
        regions_.erase(it);
        merged = true;
        break;
      }
    }
  }
  regions_.push_back(added);
  // Over kMaxRegions the areas collapse into one bounding rectangle, whose source survives only if
  // all shared it.
  if (regions_.size() > kMaxRegions) {
    Region all = regions_.front();
    for (const Region& region : regions_)
      all = Merged(all, region);
    regions_.assign(1, all);
  }
}

const std::vector<DamageRegions::Region>& DamageRegions::Take() {
  // The pending list is emptied, so later Adds count toward the next frame; the returned reference
  // lasts until the next Take.
  taken_ = std::exchange(regions_, {});
  return taken_;
}

void DamageRegions::Forget(const WindowPart* part) {
  for (std::vector<Region>* list : {&regions_, &taken_}) {
    for (Region& region : *list) {
      if (region.from == part) region.from = nullptr;
    }
  }
}

}  // namespace vk2::brint
