#include "oru/graphics/canvas/shape_contours.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace vk2::gfx {
namespace {

// Segments for an arc of `radius` pixels: chords stray at most 0.02 pixel from the curve.
int32_t ArcSegments(double radius, double sweep) {
  if (!(radius > 0.5)) return 4;
  const double step = 2 * std::acos(std::max(0.0, 1 - 0.02 / radius));
  const double n = std::ceil(sweep / step);
  if (!(n >= 2)) return 2;  // also for a sweep or radius that is not a number
  return n > 4096 ? 4096 : static_cast<int32_t>(n);
}

// How an arc's segments are counted: as its radius asks, or rounded up to a multiple of four,
// which keeps a whole ellipse symmetric about both axes.
enum class Segments { kFine, kByFours };

// The vertices of an elliptic arc as offsets from its centre, for the last arcs drawn on this
// thread. A shape drawn again in the same size (a bar's rounded ends on every repaint, a handle
// moving along it) takes them from here instead of working out its cosines again; the key is
// everything they depend on, so a change of size or sweep makes new ones.
class ArcOffsetCache {
 public:
  const Contour& Get(double rx, double ry, double a0, double a1, Segments segments) {
    for (const Entry& e : entries_) {
      if (e.used && e.rx == rx && e.ry == ry && e.a0 == a0 && e.a1 == a1 &&
          e.segments == segments) {
        return e.offsets;
      }
    }
    Entry& e = entries_[next_];
    next_ = (next_ + 1) % kEntries;
    e = Entry{true, rx, ry, a0, a1, segments, {}};
    int32_t n = ArcSegments(std::max(rx, ry), std::fabs(a1 - a0));
    if (segments == Segments::kByFours) n = (n + 3) & ~3;
    // Vertices sit a little outside the curve so that the chords keep its area.
    const double grow = 1 + (1 - std::cos((a1 - a0) / n / 2)) * 2 / 3;
    e.offsets.reserve(static_cast<size_t>(n) + 1);
    for (int32_t i = 0; i <= n; ++i) {
      const double a = a0 + (a1 - a0) * i / n;
      e.offsets.push_back(PointF{rx * grow * std::cos(a), ry * grow * std::sin(a)});
    }
    return e.offsets;
  }

 private:
  // A rounded rectangle's four corners and an ellipse or two, at a time.
  static constexpr size_t kEntries = 8;
  struct Entry {
    bool used = false;
    double rx = 0, ry = 0, a0 = 0, a1 = 0;
    Segments segments = Segments::kFine;
    Contour offsets;
  };
  std::array<Entry, kEntries> entries_;
  size_t next_ = 0;
};

// Appends an elliptic arc from angle a0 to a1 (radians, screen angles: y grows downward) around
// (cx, cy).
void AppendArc(Contour* c, double cx, double cy, double rx, double ry, double a0, double a1,
               Segments segments = Segments::kFine) {
  thread_local ArcOffsetCache cache;
  for (const PointF& p : cache.Get(rx, ry, a0, a1, segments))
    c->push_back(PointF{cx + p.x, cy + p.y});
}

Contour Reversed(Contour c, bool reverse) {
  if (reverse) std::reverse(c.begin(), c.end());
  return c;
}

}  // namespace

Contour RectContour(const RectD& r, bool reverse) {
  return Reversed({{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}},
                  reverse);
}

Contour RoundRectContour(const RectD& r, double radiusX, double radiusY, bool reverse) {
  const double rx = std::clamp(radiusX, 0.0, (r.right - r.left) / 2);
  const double ry = std::clamp(radiusY, 0.0, (r.bottom - r.top) / 2);
  if (rx <= 0 || ry <= 0) return RectContour(r, reverse);
  constexpr double kPi = std::numbers::pi;
  Contour c;
  AppendArc(&c, r.right - rx, r.top + ry, rx, ry, -kPi / 2, 0);
  AppendArc(&c, r.right - rx, r.bottom - ry, rx, ry, 0, kPi / 2);
  AppendArc(&c, r.left + rx, r.bottom - ry, rx, ry, kPi / 2, kPi);
  AppendArc(&c, r.left + rx, r.top + ry, rx, ry, kPi, 1.5 * kPi);
  return Reversed(std::move(c), reverse);
}

Contour EllipseContour(double cx, double cy, double rx, double ry, bool reverse) {
  Contour c;
  if (rx <= 0 || ry <= 0) return c;
  AppendArc(&c, cx, cy, rx, ry, 0, 2 * std::numbers::pi, Segments::kByFours);
  c.pop_back();  // the closing point repeats the first
  return Reversed(std::move(c), reverse);
}

std::vector<Contour> FrameRectContours(const RectD& r, double thicknessX, double thicknessY) {
  const RectD inner{r.left + thicknessX, r.top + thicknessY, r.right - thicknessX,
                    r.bottom - thicknessY};
  std::vector<Contour> out{RectContour(r)};
  if (inner.left < inner.right && inner.top < inner.bottom) {
    out.push_back(RectContour(inner, true));
  }
  return out;
}

std::vector<Contour> FrameRoundRectContours(const RectD& r, double radiusX, double radiusY,
                                            double thickness) {
  const RectD inner{r.left + thickness, r.top + thickness, r.right - thickness,
                    r.bottom - thickness};
  std::vector<Contour> out{RoundRectContour(r, radiusX, radiusY)};
  if (inner.left < inner.right && inner.top < inner.bottom) {
    out.push_back(RoundRectContour(inner, std::max(0.0, radiusX - thickness),
                                   std::max(0.0, radiusY - thickness), true));
  }
  return out;
}

std::vector<Contour> EllipseRingContours(double cx, double cy, double rx, double ry,
                                         double thickness) {
  const double half = thickness / 2;
  std::vector<Contour> out{EllipseContour(cx, cy, rx + half, ry + half)};
  if (rx - half > 0 && ry - half > 0) {
    out.push_back(EllipseContour(cx, cy, rx - half, ry - half, true));
  }
  return out;
}

Contour ThickLineContour(double x0, double y0, double x1, double y1, double thickness) {
  const double len = std::hypot(x1 - x0, y1 - y0);
  if (len <= 0 || thickness <= 0) return {};
  const double nx = -(y1 - y0) / len * thickness / 2;
  const double ny = (x1 - x0) / len * thickness / 2;
  return {{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}};
}

}  // namespace vk2::gfx
