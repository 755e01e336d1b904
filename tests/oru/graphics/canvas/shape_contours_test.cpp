// Outlines of rounded rectangles and ellipses: the arcs each thread keeps from its last shapes
// give exactly the outline a thread that never drew anything works out, through changes of
// place, size, radius and direction, and after more shapes than it keeps.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "oru/graphics/canvas/shape_contours.h"

namespace vk2::gfx::testing {
namespace {

// The outline made on a thread of its own, which has kept nothing.
std::vector<Contour> Fresh(const std::function<std::vector<Contour>()>& make) {
  std::vector<Contour> out;
  std::thread([&] { out = make(); }).join();
  return out;
}

bool Same(const std::vector<Contour>& a, const std::vector<Contour>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].size() != b[i].size()) return false;
    for (size_t j = 0; j < a[i].size(); ++j) {
      // Bit for bit: the same outline gives the same pixels.
      if (a[i][j].x != b[i][j].x || a[i][j].y != b[i][j].y) return false;
    }
  }
  return true;
}

TEST(ShapeContours, KeptArcsGiveTheOutlineWorkedOutAfresh) {
  struct Case {
    const char* what;
    std::function<std::vector<Contour>()> make;
  };
  const Case cases[] = {
      {"bar",
       [] {
         return std::vector<Contour>{RoundRectContour({14, 54, 626, 58}, 3, 3)};
       }},
      {"bar again",
       [] {
         return std::vector<Contour>{RoundRectContour({14, 54, 626, 58}, 3, 3)};
       }},
      {"bar moved and longer",
       [] {
         return std::vector<Contour>{RoundRectContour({20.5, 60, 700, 64}, 3, 3)};
       }},
      {"bar taller: the radius no longer capped",
       [] {
         return std::vector<Contour>{RoundRectContour({14, 54, 626, 62}, 3, 3)};
       }},
      {"other radii",
       [] {
         return std::vector<Contour>{RoundRectContour({0, 0, 40, 30}, 9, 5)};
       }},
      {"reversed",
       [] {
         return std::vector<Contour>{RoundRectContour({14, 54, 626, 58}, 3, 3, true)};
       }},
      {"frame",
       [] {
         return FrameRoundRectContours({0, 0, 40, 30}, 9, 5, 2);
       }},
      {"handle", [] { return std::vector<Contour>{EllipseContour(100, 56, 6, 4)}; }},
      {"handle moved", [] { return std::vector<Contour>{EllipseContour(103.5, 56, 6, 4)}; }},
      {"circle of the corners' radius: a whole turn, not a quarter",
       [] { return std::vector<Contour>{EllipseContour(10, 10, 3, 3)}; }},
      {"ring", [] { return EllipseRingContours(50, 50, 20, 10, 3); }},
      {"large", [] { return std::vector<Contour>{EllipseContour(500, 500, 400, 300)}; }},
      {"bar after more shapes than are kept",
       [] {
         return std::vector<Contour>{RoundRectContour({14, 54, 626, 58}, 3, 3)};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Contour> kept = c.make();
    ASSERT_FALSE(kept.empty());
    EXPECT_TRUE(Same(kept, Fresh(c.make)));
  }
}

}  // namespace
}  // namespace vk2::gfx::testing
