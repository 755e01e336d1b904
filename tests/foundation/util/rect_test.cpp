/*
 * Tests the integer and double rectangle and point types: the pairwise Intersect, ClipTo, Union
 * and Overlaps operations, offsets and edge arithmetic that wraps at the int32 limits, conversion
 * to doubles, edge access by index, and anchored rectangles resolved against a parent.
 */
#include "foundation/util/rect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <type_traits>

namespace vk2 {

// Lets SCOPED_TRACE and failure messages print rectangles as their four edges.
std::ostream& operator<<(std::ostream& os, const RectI& r) {
  return os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace {

// Two inputs, and the result of applying each operation to a with b.
struct PairCase {
  RectI a;
  RectI b;
  RectI intersect;
  RectI clip;
  RectI united;
};

TEST(RectTest, IntersectClipToAndUnion) {
  // Intersect takes the larger left and top and the smaller right and bottom. In the disjoint case
  // that is max(0,20)=20, max(0,30)=30, min(10,40)=10, min(10,50)=10, so right < left. Union takes
  // the opposite extremes.
  const PairCase cases[] = {
      // Overlapping.
      {{0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}, {5, 5, 10, 10}, {0, 0, 20, 20}},
      // Touching edges do not overlap: ClipTo empties, Intersect keeps its degenerate result.
      {{0, 0, 10, 10}, {10, 0, 20, 10}, {10, 0, 10, 10}, {0, 0, 0, 0}, {0, 0, 20, 10}},
      {{0, 0, 10, 10}, {0, 10, 10, 20}, {0, 10, 10, 10}, {0, 0, 0, 0}, {0, 0, 10, 20}},
      // Disjoint: Intersect has no emptiness test and leaves an inverted rectangle.
      {{0, 0, 10, 10}, {20, 30, 40, 50}, {20, 30, 10, 10}, {0, 0, 0, 0}, {0, 0, 40, 50}},
      // Containment.
      {{-5, -5, 5, 5}, {-1, -2, 3, 4}, {-1, -2, 3, 4}, {-1, -2, 3, 4}, {-5, -5, 5, 5}},
      // A zero-width rectangle inside another clips to itself, still empty.
      {{3, 3, 3, 8}, {0, 0, 10, 10}, {3, 3, 3, 8}, {3, 3, 3, 8}, {0, 0, 10, 10}},
      // ... and to nothing on the other's edge.
      {{10, 3, 10, 8}, {0, 0, 10, 10}, {10, 3, 10, 8}, {0, 0, 0, 0}, {0, 0, 10, 10}},
  };
  for (const PairCase& c : cases) {
    // Names the failing pair, since one loop runs every case.
    SCOPED_TRACE(testing::Message() << c.a << " with " << c.b);
    // Each operation starts again from a copy of c.a, so one result never feeds the next.
    RectI r = c.a;
    r.Intersect(c.b);
    EXPECT_EQ(r, c.intersect);
    r = c.a;
    r.ClipTo(c.b);
    EXPECT_EQ(r, c.clip);
    r = c.a;
    r.Union(c.b);
    EXPECT_EQ(r, c.united);
    // Overlaps must give the same answer whichever rectangle it is called on.
    EXPECT_EQ(c.a.Overlaps(c.b), c.b.Overlaps(c.a));
  }
}

TEST(RectTest, MovesAndEdgeSums) {
  RectI r{1, 2, 3, 4};
  r.Offset(10, -20);
  EXPECT_EQ(r, (RectI{11, -18, 13, -16}));
  r += RectI{-1, -1, 1, 1};
  EXPECT_EQ(r, (RectI{10, -19, 14, -15}));
  // Subtracting a point moves every edge by its negation: 10 - 10 = 0 and -19 - (-19) = 0.
  EXPECT_EQ((r - PointI{10, -19}), (RectI{0, 0, 4, 4}));
  EXPECT_EQ(r, (RectI{10, -19, 14, -15}));  // operator- makes a copy
  EXPECT_EQ((-PointI{3, -4}), (PointI{-3, 4}));
  EXPECT_EQ(r.Width(), 4);
  EXPECT_EQ(r.Height(), 4);
}

TEST(RectTest, EdgeArithmeticWrapsInsteadOfOverflowing) {
  RectI r{INT32_MAX - 1, 0, INT32_MAX, 1};
  // INT32_MAX - 1 + 2 wraps to INT32_MIN and INT32_MAX + 2 to INT32_MIN + 1.
  r.Offset(2, 0);
  EXPECT_EQ(r.left, INT32_MIN);
  EXPECT_EQ(r.right, INT32_MIN + 1);
  // INT32_MIN has no positive counterpart, so negating it wraps back to itself.
  EXPECT_EQ((-PointI{INT32_MIN, 0}), (PointI{INT32_MIN, 0}));
  // INT32_MAX - INT32_MIN would be 2^32 - 1, which wraps to -1.
  EXPECT_EQ((RectI{INT32_MIN, 0, INT32_MAX, 0}).Width(), -1);
}

TEST(DRectTest, FromRectAndCenter) {
  static_assert(std::is_same_v<DRect, RectD>);
  const DRect d = DRect::FromRect(RectI{-3, 4, 8, 11});
  EXPECT_EQ(d, (RectD{-3.0, 4.0, 8.0, 11.0}));
  EXPECT_EQ(d.Center(), (PointD{2.5, 7.5}));
  EXPECT_EQ(d.Width(), 11.0);
  const DRect big = DRect::FromRect(RectI{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
  // Converted to double before averaging: (-2147483648 + 2147483647) / 2 = -0.5, with no overflow.
  EXPECT_EQ(big.Center(), (PointD{-0.5, -0.5}));
}

TEST(RectTest, EdgesByIndexFollowLeftTopRightBottom) {
  RectI r{1, 2, 3, 4};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(r.Edge(i), i + 1);
  r.Edge(2) = 30;
  EXPECT_EQ(r, (RectI{1, 2, 30, 4}));
}

// Each edge is its fraction of the parent's extent plus its offset.
TEST(AnchoredRectTest, ResolvesAgainstTheParent) {
  const RectD parent{100, 50, 300, 150};
  const AnchoredRectI bottomStrip{{4, -20, -4, 0}, {0, 1, 1, 1}};
  // The first brace holds offsets and the second fractions. The parent is 200 wide and 100 high,
  // so left = 100 + 0*200 + 4 = 104, top = 50 + 1*100 - 20 = 130, right = 100 + 200 - 4 = 296, and
  // bottom = 150.
  EXPECT_EQ(bottomStrip.Resolve(parent), (RectD{104, 130, 296, 150}));
  const AnchoredRectD half{{0.5, 0, 0, 0}, {0.5, 0, 1, 0.5}};
  // left = 100 + 0.5*200 + 0.5 = 200.5, and bottom = 50 + 0.5*100 = 100.
  EXPECT_EQ(half.Resolve(parent), (RectD{200.5, 50, 300, 100}));
  // With zero fractions and offsets, all four edges fall on the parent's top-left corner.
  EXPECT_EQ(AnchoredRectD{}.Resolve(parent), (RectD{100, 50, 100, 50}));
}

}  // namespace
}  // namespace vk2
