// The areas a host draws again: apart while they do not overlap, merged when they do, the
// source kept only while one part made all of an area, and one rectangle past a few areas.
#include "oru/gui/host/damage_regions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vk2::brint {
namespace {

const auto* const kA = reinterpret_cast<const WindowPart*>(0x10);
const auto* const kB = reinterpret_cast<const WindowPart*>(0x20);

struct Added {
  RectI area;
  const WindowPart* from;
};

bool SameRect(const RectI& a, const RectI& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(DamageRegionsTest, KeepsAreasApartUntilTheyOverlap) {
  struct Case {
    const char* name;
    std::vector<Added> added;
    std::vector<Added> expected;  // in any order
  };
  const Case cases[] = {
      {"apart, each from its part",
       {{{0, 0, 10, 10}, kA}, {{50, 50, 60, 60}, kB}},
       {{{0, 0, 10, 10}, kA}, {{50, 50, 60, 60}, kB}}},
      {"touching edges stay apart",
       {{{0, 0, 10, 10}, kA}, {{10, 0, 20, 10}, kA}},
       {{{0, 0, 10, 10}, kA}, {{10, 0, 20, 10}, kA}}},
      {"overlapping, the same part",
       {{{0, 0, 10, 10}, kA}, {{5, 5, 15, 15}, kA}},
       {{{0, 0, 15, 15}, kA}}},
      {"overlapping, two parts",
       {{{0, 0, 10, 10}, kA}, {{5, 5, 15, 15}, kB}},
       {{{0, 0, 15, 15}, nullptr}}},
      {"a merge that reaches a third area takes it in",
       {{{0, 0, 10, 10}, kA}, {{20, 0, 30, 10}, kA}, {{8, 0, 12, 10}, kA}, {{11, 5, 22, 6}, kA}},
       {{{0, 0, 30, 10}, kA}}},
      {"an empty area adds nothing",
       {{{0, 0, 10, 10}, kA}, {{5, 5, 5, 9}, kB}},
       {{{0, 0, 10, 10}, kA}}},
      {"past the most areas, the rectangle around them all",
       {{{0, 0, 2, 2}, kA},
        {{10, 0, 12, 2}, kA},
        {{20, 0, 22, 2}, kA},
        {{30, 0, 32, 2}, kA},
        {{40, 10, 42, 12}, kB}},
       {{{0, 0, 42, 12}, nullptr}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DamageRegions regions;
    for (const Added& a : c.added)
      regions.Add(a.area, a.from);
    const std::vector<DamageRegions::Region> taken = regions.Take();
    ASSERT_EQ(taken.size(), c.expected.size());
    for (const Added& e : c.expected) {
      EXPECT_TRUE(std::any_of(taken.begin(), taken.end(),
                              [&](const DamageRegions::Region& r) {
                                return SameRect(r.area, e.area) && r.from == e.from;
                              }))
          << e.area.left << "," << e.area.top << "," << e.area.right << "," << e.area.bottom;
    }
    EXPECT_TRUE(regions.Empty());
    EXPECT_TRUE(regions.Take().empty());
  }
}

// A part that leaves is no area's source any more, whether its areas wait for the next frame
// or are being drawn in this one; the areas themselves stay.
TEST(DamageRegionsTest, APartForgottenIsNoAreasSourcePendingOrBeingDrawn) {
  DamageRegions regions;
  regions.Add({0, 0, 10, 10}, kA);
  regions.Add({50, 50, 60, 60}, kB);
  regions.Forget(kA);
  const std::vector<DamageRegions::Region>& drawing = regions.Take();
  ASSERT_EQ(drawing.size(), 2u);
  regions.Add({20, 20, 30, 30}, kB);
  regions.Forget(kB);  // while the frame is drawn
  for (const DamageRegions::Region& region : drawing)
    EXPECT_EQ(region.from, nullptr);
  const std::vector<DamageRegions::Region> next = regions.Take();
  ASSERT_EQ(next.size(), 1u);
  EXPECT_TRUE(SameRect(next[0].area, {20, 20, 30, 30}));
  EXPECT_EQ(next[0].from, nullptr);
}

}  // namespace
}  // namespace vk2::brint
