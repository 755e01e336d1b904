// The geometry family: points, sizes and rectangles over one coordinate type, with the integer
// and real instances every module uses (PointI, SizeI, RectI; PointD, RectD, also DRect).
// Rectangles are left, top, right, bottom; integer right and bottom are exclusive, real ones
// take pixel centres at .5. Integer edge arithmetic wraps at 32 bits instead of overflowing, so
// coordinates from scripts and interface files cannot make it undefined.
#pragma once

#include <concepts>
#include <cstdint>
#include <type_traits>

namespace vk2 {

namespace rect_detail {
template <class T>
constexpr T Add(T a, T b) {
  if constexpr (std::is_integral_v<T>) {
    using U = std::make_unsigned_t<T>;
    return static_cast<T>(static_cast<U>(static_cast<U>(a) + static_cast<U>(b)));
  } else {
    return a + b;
  }
}
template <class T>
constexpr T Negate(T a) {
  if constexpr (std::is_integral_v<T>) {
    using U = std::make_unsigned_t<T>;
    return static_cast<T>(static_cast<U>(U{0} - static_cast<U>(a)));
  } else {
    return -a;
  }
}
}  // namespace rect_detail

template <class T>
struct Point {
  T x = 0;
  T y = 0;

  constexpr Point operator-() const { return {rect_detail::Negate(x), rect_detail::Negate(y)}; }
  friend constexpr bool operator==(const Point&, const Point&) = default;
};

template <class T>
struct Size {
  T width = 0;
  T height = 0;
  friend constexpr bool operator==(const Size&, const Size&) = default;
};

template <class T>
struct Rect {
  T left = 0;
  T top = 0;
  T right = 0;
  T bottom = 0;

  // The same edges in another coordinate type (a plain conversion of each edge).
  template <class U>
  static constexpr Rect FromRect(const Rect<U>& r) {
    return {static_cast<T>(r.left), static_cast<T>(r.top), static_cast<T>(r.right),
            static_cast<T>(r.bottom)};
  }

  // Edge i in the order records and scripts list them: 0 left, 1 top, 2 right, 3 bottom.
  constexpr T& Edge(int i) { return i == 0 ? left : i == 1 ? top : i == 2 ? right : bottom; }
  constexpr const T& Edge(int i) const {
    return i == 0 ? left : i == 1 ? top : i == 2 ? right : bottom;
  }

  constexpr T Width() const { return rect_detail::Add(right, rect_detail::Negate(left)); }
  constexpr T Height() const { return rect_detail::Add(bottom, rect_detail::Negate(top)); }
  constexpr bool Empty() const { return right <= left || bottom <= top; }
  constexpr Point<T> Center() const requires std::floating_point<T> {
    return {(left + right) / 2, (top + bottom) / 2};
  }

  constexpr void Offset(T dx, T dy) {
    left = rect_detail::Add(left, dx);
    right = rect_detail::Add(right, dx);
    top = rect_detail::Add(top, dy);
    bottom = rect_detail::Add(bottom, dy);
  }
  // Adds the other rectangle's edges to these (grows or shrinks by a margin rectangle).
  constexpr Rect& operator+=(const Rect& o) {
    left = rect_detail::Add(left, o.left);
    top = rect_detail::Add(top, o.top);
    right = rect_detail::Add(right, o.right);
    bottom = rect_detail::Add(bottom, o.bottom);
    return *this;
  }
  // A copy moved by the negated point.
  constexpr Rect operator-(const Point<T>& p) const {
    Rect r = *this;
    r.Offset(rect_detail::Negate(p.x), rect_detail::Negate(p.y));
    return r;
  }
  // Larger left/top, smaller right/bottom. No emptiness test: disjoint rectangles give an
  // inverted result, which callers that care test with Empty or use ClipTo.
  constexpr void Intersect(const Rect& o) {
    if (o.left > left) left = o.left;
    if (o.top > top) top = o.top;
    if (o.right < right) right = o.right;
    if (o.bottom < bottom) bottom = o.bottom;
  }
  constexpr void Union(const Rect& o) {
    if (o.left < left) left = o.left;
    if (o.top < top) top = o.top;
    if (o.right > right) right = o.right;
    if (o.bottom > bottom) bottom = o.bottom;
  }
  // True when the rectangles share area; edges that only touch do not overlap.
  constexpr bool Overlaps(const Rect& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
  // The intersection when the rectangles overlap, else all four edges 0.
  constexpr void ClipTo(const Rect& o) {
    if (Overlaps(o)) {
      Intersect(o);
    } else {
      *this = Rect{};
    }
  }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// A rectangle placed against a parent: each edge is its fraction of the parent's extent
// (alignment) plus an offset, left and right along the width, top and bottom along the height.
template <class T>
struct AnchoredRect {
  Rect<T> offset;
  Rect<double> alignment;

  constexpr Rect<double> Resolve(const Rect<double>& parent) const {
    const double w = parent.Width(), h = parent.Height();
    return {parent.left + alignment.left * w + offset.left,
            parent.top + alignment.top * h + offset.top,
            parent.left + alignment.right * w + offset.right,
            parent.top + alignment.bottom * h + offset.bottom};
  }
  friend constexpr bool operator==(const AnchoredRect&, const AnchoredRect&) = default;
};

using PointI = Point<int32_t>;
using SizeI = Size<int32_t>;
using RectI = Rect<int32_t>;
using PointD = Point<double>;
using RectD = Rect<double>;
// The real rectangle under the name the drawing and window code uses.
using DRect = RectD;
using AnchoredRectI = AnchoredRect<int32_t>;
using AnchoredRectD = AnchoredRect<double>;

}  // namespace vk2
