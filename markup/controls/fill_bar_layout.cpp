/*
 * Pure geometry for FillBar. It turns FillBarGeometry's align fractions and pixel offsets, the
 * window size and a position p into the bar rectangle, the regions on either side of the position,
 * the handle rectangle and its centre. Every computed edge goes through Trunc, so markup values
 * cannot push a coordinate past the limit. FillBarTrack gives the span that the handle's centre
 * covers.
 */
#include "markup/controls/fill_bar_layout.h"

#include <algorithm>
#include <cmath>

namespace vk2::markup {
namespace {

// Far past any screen, and small enough that sums of a few stay within an int32_t.
constexpr double kCoordinateLimit = 1 << 28;

// A markup's alignments may be any number: a result past what a coordinate holds stands at the
// limit, and one that is no number at all at 0.
int32_t Trunc(double value) {
  if (std::isnan(value)) return 0;
  // The cast truncates toward zero: 3.7 becomes 3 and -3.7 becomes -3.
  return static_cast<int32_t>(std::clamp(value, -kCoordinateLimit, kCoordinateLimit));
}

// The offsets are added per side, in left, top, right, bottom order.
RectI Offset(const RectI& rect, const int32_t offset[4]) {
  return RectI{rect.left + offset[0], rect.top + offset[1], rect.right + offset[2],
               rect.bottom + offset[3]};
}

}  // namespace

RectI FillBarRect(const FillBarGeometry& g, int32_t width, int32_t height) {
  // Each edge is a fraction of the size plus an offset. For example, 200×20 with align {0, 0, 1,
  // 1} and offset {5, 2, -5, -2} gives {5, 2, 195, 18}.
  return RectI{Trunc(width * g.barAlign[0] + g.barOffset[0]),
               Trunc(height * g.barAlign[1] + g.barOffset[1]),
               Trunc(width * g.barAlign[2] + g.barOffset[2]),
               Trunc(height * g.barAlign[3] + g.barOffset[3])};
}

int32_t FillBarHandleLength(const FillBarGeometry& g, const RectI& bar) {
  // Without a handle the length is 0. Otherwise it is far side minus near side along the bar's
  // direction.
  if (!g.hasHandle) return 0;
  const int32_t nearSide = g.vertical ? 1 : 0;
  const int32_t farSide = g.vertical ? 3 : 2;
  // The bar's width scales the handle in both orientations.
  const double scale = bar.Width();
  return Trunc((scale * g.innerHandleAlign[farSide] + g.innerHandleOffset[farSide]) -
               (scale * g.innerHandleAlign[nearSide] + g.innerHandleOffset[nearSide]));
}

FillBarLayout LayOutFillBar(const FillBarGeometry& g, int32_t width, int32_t height, double p) {
  FillBarLayout out;
  const RectI d = FillBarRect(g, width, height);
  const int32_t bw = d.Width();
  const int32_t bh = d.Height();
  out.bar = d;
  if (!g.hasHandle) {
    if (g.vertical) {
      const int32_t cy = d.top + Trunc(bh * p);
      out.first = RectI{d.left, d.top, d.right, cy};
      out.second = RectI{d.left, cy, d.right, d.bottom};
      out.centreX = (d.left + d.right) / 2;
      out.centreY = cy;
    } else {
      // Splits at p of the bar's width. For example, left 5, width 190 and p 0.5 give cx 100.
      const int32_t cx = d.left + Trunc(bw * p);
      out.first = RectI{d.left, d.top, cx, d.bottom};
      out.second = RectI{cx, d.top, d.right, d.bottom};
      out.centreX = cx;
      out.centreY = (d.top + d.bottom) / 2;
    }
  } else {
    const int32_t hs = FillBarHandleLength(g, d);
    const double* oa = g.outerHandleAlign;
    const int32_t* oo = g.outerHandleOffset;
    if (g.vertical) {
      // The handle's centre travels bh - hs, so the handle stays inside the bar at p 0 and p 1.
      const double cy = d.top + (bh - hs) * p + hs / 2.0;
      out.centreX = (d.left + d.right) / 2;
      out.centreY = cy;
      out.handle = RectI{d.left + Trunc(bw * oa[0] + oo[0]), Trunc(bh * oa[1] + oo[1] + cy),
                         d.left + Trunc(bw * oa[2] + oo[2]), Trunc(bh * oa[3] + oo[3] + cy)};
      out.first = RectI{d.left, d.top, d.right, Trunc(cy)};
      out.second = RectI{d.left, Trunc(cy), d.right, d.bottom};
    } else {
      // For example, left 0, width 200, hs 20 and p 1 give cx 190, the centre of a handle touching
      // x 200.
      const double cx = d.left + (bw - hs) * p + hs / 2.0;
      out.centreX = cx;
      out.centreY = (d.top + d.bottom) / 2;
      out.handle = RectI{Trunc(bw * oa[0] + oo[0] + cx), d.top + Trunc(bh * oa[1] + oo[1]),
                         Trunc(bw * oa[2] + oo[2] + cx), d.top + Trunc(bh * oa[3] + oo[3])};
      out.first = RectI{d.left, d.top, Trunc(cx), d.bottom};
      out.second = RectI{Trunc(cx), d.top, d.right, d.bottom};
    }
  }
  // The fill and empty offsets apply after the split, so they can pull each region away from the
  // dividing line.
  out.first = Offset(out.first, g.fillOffset);
  out.second = Offset(out.second, g.emptyOffset);
  return out;
}

RectI FillBarTrack(const FillBarGeometry& g, int32_t width, int32_t height) {
  RectI d = FillBarRect(g, width, height);
  if (!g.hasHandle) return d;
  const int32_t hs = FillBarHandleLength(g, d);
  // The start moves in by half the handle and the end by hs minus that. For example, bar 0..200
  // with hs 21 (h 10) gives 10..189, roughly the range of the handle's centre.
  const int32_t h = Trunc(hs * 0.5);
  if (g.vertical) {
    d.bottom = d.bottom - hs + h;
    d.top += h;
  } else {
    d.right = d.right - hs + h;
    d.left += h;
  }
  return d;
}

}  // namespace vk2::markup
