// A small canvas on a surface of its own, filled with one colour, and pixel comparisons with a
// tolerance for antialiased edges.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/util/ref_ptr.h"
#include "interfaces/graphics/canvas.h"
#include "oru/graphics/canvas/canvas_object.h"
#include "oru/graphics/canvas/surface_object.h"

namespace vk2::gfx::testing {

// Owns a surface and a canvas that draws on it. The view is read once after the surface is
// created, and At and Count read pixels through it.
class SmallCanvas {
 public:
  // A creation failure is recorded as a non-fatal expectation, so the constructor still runs to
  // the end.
  SmallCanvas(int32_t width, int32_t height, uint32_t fill) {
    EXPECT_EQ(CreateSurface(width, height, PixelFormat::kArgb32, &surface_), 0);
    surface_->GetView(&view_);
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x)
        view_.Argb(y)[x] = fill;
    }
    EXPECT_EQ(CreateCanvas(surface_.Get(), &canvas_), 0);
  }

  // Lets tests call canvas methods directly, as in canvas->Blit(...).
  MCanvas* operator->() const { return canvas_.Get(); }
  MCanvas* Get() const { return canvas_.Get(); }
  // Does no bounds check, so x and y must lie inside the surface. Each row is found through the
  // view's stride.
  uint32_t At(int32_t x, int32_t y) const { return view_.Argb(y)[x]; }
  const SurfaceView& View() const { return view_; }
  // Checks every pixel for exact equality, with no tolerance.
  int32_t Count(uint32_t color) const {
    int32_t n = 0;
    for (int32_t y = 0; y < view_.height; ++y) {
      for (int32_t x = 0; x < view_.width; ++x)
        n += At(x, y) == color;
    }
    return n;
  }

 private:
  // Declared before canvas_. Members are destroyed in reverse order, so the canvas is released
  // before its surface.
  RefPtr<MSurface> surface_;
  RefPtr<MCanvas> canvas_;
  SurfaceView view_;
};

// Pixels held by the test itself, viewed as a source.
struct PixelsOf {
  // Holds pixels for either ARGB or indexed sources. View checks argb first and uses it when it is
  // not empty.
  std::vector<uint32_t> argb;
  std::vector<uint8_t> bytes;
  int32_t width = 0;
  int32_t height = 0;

  static PixelsOf Argb(int32_t w, int32_t h, std::vector<uint32_t> pixels) {
    PixelsOf p;
    p.argb = std::move(pixels);
    p.width = w;
    p.height = h;
    return p;
  }
  static PixelsOf Index(int32_t w, int32_t h, std::vector<uint8_t> pixels) {
    PixelsOf p;
    p.bytes = std::move(pixels);
    p.width = w;
    p.height = h;
    return p;
  }
  // The view points into the vectors. It stays valid only while this object lives and the vectors
  // are not reallocated.
  SurfaceView View() {
    if (!argb.empty()) {
      // ARGB rows take 4 bytes per pixel. Indexed rows below take 1 byte per pixel.
      return SurfaceView{reinterpret_cast<uint8_t*>(argb.data()), width, height, width * 4,
                         PixelFormat::kArgb32};
    }
    return SurfaceView{bytes.data(), width, height, width, PixelFormat::kIndex8};
  }
  // Covers the whole image. A null palette makes index sources draw as grey.
  BlitSource Source(const uint32_t* palette = nullptr) {
    BlitSource s;
    s.view = View();
    s.rect = RectI{0, 0, width, height};
    s.palette = palette;
    return s;
  }
};

// Colours and the plain copy mode most canvas tests draw with.
inline constexpr uint32_t kBlack = 0xFF000000;
inline constexpr uint32_t kRed = 0xFFFF0000;
inline constexpr uint64_t kCopy = 0xF;

// Which pixels are red, as rows of '#' and '.'.
inline std::string RedMap(const SmallCanvas& c) {
  // One character per pixel and a newline after each row, so a 2x1 canvas with red on the left
  // gives "#.\n".
  std::string s;
  for (int32_t y = 0; y < c.View().height; ++y) {
    for (int32_t x = 0; x < c.View().width; ++x)
      s += c.At(x, y) == kRed ? '#' : '.';
    s += '\n';
  }
  return s;
}

// Eight uppercase hex digits, zero-padded, so 0xFF is shown as "000000FF".
inline std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}

// Every channel within `tolerance` of the expected value.
inline ::testing::AssertionResult PixelNear(uint32_t actual, uint32_t expected, int tolerance) {
  // Shifts 0, 8, 16 and 24 check blue, green, red and alpha in turn. The first channel outside the
  // tolerance ends the check with a message.
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = static_cast<int>((actual >> shift) & 0xFF);
    const int e = static_cast<int>((expected >> shift) & 0xFF);
    if (std::abs(a - e) > tolerance) {
      return ::testing::AssertionFailure() << "pixel " << Hex(actual) << ", expected "
                                           << Hex(expected) << " (+-" << tolerance << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace vk2::gfx::testing
