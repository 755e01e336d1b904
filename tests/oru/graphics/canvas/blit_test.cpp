// Blits: plain, palette, stretched (nearest and bilinear), tiled and rotated.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <numbers>

#include "tests/oru/graphics/canvas/canvas_fixture.h"

namespace vk2::gfx::testing {
namespace {

// Opaque white, used for exact pixel comparisons in the stretch, tile and rotate tests.
constexpr uint32_t kWhite = 0xFFFFFFFF;

// A 16x16 source whose every pixel is distinct: red = x * 16, green = y * 16.
PixelsOf Ramp16() {
  // Pixels are stored row by row at index y * 16 + x. For example, pixel (6, 7) has red 6 * 16 =
  // 0x60 and green 7 * 16 = 0x70, giving 0xFF607000.
  std::vector<uint32_t> p(256);
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 16; ++x)
      p[y * 16 + x] = 0xFF000000 | (x * 16 << 16) | (y * 16 << 8);
  }
  return PixelsOf::Argb(16, 16, std::move(p));
}

// The source rectangle is placed with its top-left at (-1, 2). Column -1 is cut off, so canvas
// column 0 shows source column 6. Row 2 shows source row 6.
TEST(Blit, CopiesTheSourceRectangleAndClipsAtTheEdges) {
  PixelsOf ramp = Ramp16();
  SmallCanvas canvas(4, 4, kBlack);
  BlitSource src = ramp.Source();
  src.rect = RectI{5, 6, 9, 9};  // 4x3
  ASSERT_EQ(canvas->Blit(src, -1, 2, kCopy, 256), 0);
  EXPECT_EQ(canvas.At(0, 2), ramp.argb[6 * 16 + 6]);
  // Canvas (2, 3) is 3 columns and 1 row past the placement origin, so it reads source (5 + 3, 6 +
  // 1) = (8, 7).
  EXPECT_EQ(canvas.At(2, 3), ramp.argb[7 * 16 + 8]);
  // Canvas column 3 would read source column 9, which is outside the 5..8 rectangle, so the pixel
  // stays black.
  EXPECT_EQ(canvas.At(3, 2), kBlack);
  EXPECT_EQ(canvas.At(0, 1), kBlack);
}

TEST(Blit, RefusesASourceRectangleOutsideItsView) {
  PixelsOf ramp = Ramp16();
  SmallCanvas canvas(4, 4, kBlack);
  BlitSource src = ramp.Source();
  // The rectangle reaches column 20 on a 16-wide source. The blit returns a negative result and
  // leaves all 16 pixels black.
  src.rect = RectI{10, 10, 20, 12};
  EXPECT_LT(canvas->Blit(src, 0, 0, kCopy, 256), 0);
  EXPECT_EQ(canvas.Count(kBlack), 16);
}

// An index source uses its palette when one is given. Without a palette, index i is drawn as
// opaque grey i.
TEST(Blit, IndexSourcesGoThroughTheirPaletteOrAGreyRamp) {
  PixelsOf idx = PixelsOf::Index(3, 1, {0, 1, 200});
  std::array<uint32_t, 256> palette{};
  palette[0] = 0xFFFF0000;
  palette[1] = 0x8000FF00;  // straight colour: half-transparent green
  palette[200] = 0xFF0000FF;
  SmallCanvas canvas(3, 1, kBlack);
  canvas->Blit(idx.Source(palette.data()), 0, 0, kCopy, 256);
  EXPECT_EQ(canvas.At(0, 0), 0xFFFF0000u);
  // The stored pixel has colour premultiplied by alpha: green 0xFF at alpha 0x80 becomes 0x80.
  EXPECT_EQ(canvas.At(1, 0), 0x80008000u);
  EXPECT_EQ(canvas.At(2, 0), 0xFF0000FFu);
  SmallCanvas grey(3, 1, kBlack);
  grey->Blit(idx.Source(), 0, 0, kCopy, 256);
  // Index 200 with no palette becomes grey 0xC8 in every colour channel.
  EXPECT_EQ(grey.At(2, 0), 0xFFC8C8C8u);
}

TEST(Blit, RefusesPlacementsAndTurnsBeyondRange) {
  PixelsOf ramp = Ramp16();
  SmallCanvas canvas(4, 4, kBlack);
  // An x this close to the int32 limit cannot hold the 16-wide source without overflowing, so the
  // call is refused.
  EXPECT_LT(canvas->Blit(ramp.Source(), 2147483640, 0, kCopy, 256), 0);
  // The target rectangle is about 4.29e9 pixels wide, which is more than an int32 can hold.
  EXPECT_LT(canvas->StretchBlit(ramp.Source(), RectI{-2147483000, 0, 2147483000, 4}, kCopy, 256),
            0);
  RotateArgs args;
  args.angle = std::numeric_limits<double>::quiet_NaN();
  EXPECT_LT(canvas->RotateBlit(ramp.Source(), args, kCopy, 256), 0);
  // The tile grid passes through the area's origin plus the offset, which is (15, 1) modulo 16.
  // Columns 0..3 then read source columns 1..4. Black source column 0 never lands in the area, so
  // no black pixel is left.
  EXPECT_EQ(canvas->TileBlit(ramp.Source(), RectI{0, 0, 4, 4}, 2147483647, -2147483647, kCopy, 256),
            0);
  EXPECT_EQ(canvas.Count(kBlack), 0);
}

TEST(StretchBlit, NearestRepeatsPixelsBilinearBlendsThem) {
  PixelsOf pair = PixelsOf::Argb(2, 1, {kBlack, kWhite});
  SmallCanvas nearest(4, 1, 0);
  // Nearest sampling at pixel centres: source x = floor((x + 0.5) * 2 / 4), which gives 0, 0, 1,
  // 1.
  nearest->StretchBlit(pair.Source(), RectI{0, 0, 4, 1}, kCopy, 256);
  EXPECT_EQ(nearest.At(0, 0), kBlack);
  EXPECT_EQ(nearest.At(1, 0), kBlack);
  EXPECT_EQ(nearest.At(2, 0), kWhite);
  EXPECT_EQ(nearest.At(3, 0), kWhite);

  SmallCanvas filtered(4, 1, 0);
  // The bilinear source position is (x + 0.5) / 2 - 0.5, which gives -0.25, 0.25, 0.75 and 1.25.
  // The two inner values blend to 0.25 * 255 ≈ 0x40 and 0.75 * 255 ≈ 0xBF. The outer values are
  // clamped to the border pixels.
  filtered->StretchBlit(pair.Source(), RectI{0, 0, 4, 1}, kCopy | kBlendBilinear, 256);
  EXPECT_EQ(filtered.At(0, 0), kBlack);  // edges hold the border pixel
  EXPECT_TRUE(PixelNear(filtered.At(1, 0), 0xFF404040, 1));
  EXPECT_TRUE(PixelNear(filtered.At(2, 0), 0xFFBFBFBF, 1));
  EXPECT_EQ(filtered.At(3, 0), kWhite);
}

TEST(StretchBlit, ComposedPathsSampleAsTheDirectCopy) {
  PixelsOf ramp = Ramp16();
  SmallCanvas direct(40, 24, 0);
  direct->StretchBlit(ramp.Source(), RectI{0, 0, 40, 24}, kCopy | kBlendBilinear, 256);
  // Layer mode over an opaque source, and a copy under a clip mask, both compose the samples.
  SmallCanvas layered(40, 24, 0);
  // Mode 0x1000001000F draws through a different compositing path. Its output must still match the
  // kCopy result exactly.
  layered->StretchBlit(ramp.Source(), RectI{0, 0, 40, 24}, 0x1000001000F | kBlendBilinear, 256);
  // Each row is 5 bytes, which covers 40 one-bit pixels. 0xFF sets every bit, so the mask hides
  // nothing.
  std::vector<uint8_t> bits(5 * 24, 0xFF);
  const SurfaceView all{bits.data(), 40, 24, 5, PixelFormat::kMask1};
  SmallCanvas masked(40, 24, 0);
  masked->ClipToMask(all, 0, 0, kClipIntersect, 1);
  masked->StretchBlit(ramp.Source(), RectI{0, 0, 40, 24}, kCopy | kBlendBilinear, 256);
  for (int32_t y = 0; y < 24; ++y) {
    for (int32_t x = 0; x < 40; ++x) {
      // The comparison is exact, with no tolerance, so any rounding difference between the paths
      // fails here.
      ASSERT_EQ(layered.At(x, y), direct.At(x, y)) << x << "," << y;
      ASSERT_EQ(masked.At(x, y), direct.At(x, y)) << x << "," << y;
    }
  }
}

TEST(StretchBlit, NearestEnlargesACheckerIntoBlocks) {
  PixelsOf checker = PixelsOf::Argb(2, 2, {kWhite, kBlack, kBlack, kWhite});
  // Both the plain copy and the composed code must give the same blocks.
  for (uint64_t code : {kCopy, uint64_t{0x1000001000F}}) {
    SmallCanvas canvas(6, 4, 0);
    canvas->StretchBlit(checker.Source(), RectI{0, 0, 6, 4}, code, 256);
    for (int32_t y = 0; y < 4; ++y) {
      for (int32_t x = 0; x < 6; ++x) {
        // Scaling 2x2 to 6x4 makes each source pixel a block 3 wide and 2 tall. A pixel is black
        // when its block column and block row differ in parity.
        ASSERT_EQ(canvas.At(x, y), ((x / 3) ^ (y / 2)) ? kBlack : kWhite) << x << "," << y;
      }
    }
  }
}

TEST(StretchBlit, ShrinksByPickingPixelCentres) {
  PixelsOf ramp = Ramp16();
  SmallCanvas canvas(4, 4, 0);
  // Shrinking by 4 samples the centre: (x + 0.5) * 4 = 4x + 2. So canvas (1, 3) reads source (6,
  // 14).
  canvas->StretchBlit(ramp.Source(), RectI{0, 0, 4, 4}, kCopy, 256);
  // Target pixel x reads source pixel 4x + 2.
  EXPECT_EQ(canvas.At(1, 3), ramp.argb[14 * 16 + 6]);
}

TEST(TileBlit, RepeatsTheSourceOverTheAreaFromItsOffset) {
  PixelsOf checker = PixelsOf::Argb(2, 2, {kWhite, kBlack, kBlack, kWhite});
  SmallCanvas canvas(6, 4, 0xFF00FF00);
  // Area origin (1, 1) plus offset (1, 0) puts a tile corner at (2, 1).
  canvas->TileBlit(checker.Source(), RectI{1, 1, 6, 4}, 1, 0, kCopy, 256);
  // The grid passes through (2, 1); column 1 holds the right half of the copy before it.
  EXPECT_EQ(canvas.At(0, 1), 0xFF00FF00u);
  EXPECT_EQ(canvas.At(1, 1), kBlack);
  EXPECT_EQ(canvas.At(2, 1), kWhite);
  EXPECT_EQ(canvas.At(3, 1), kBlack);
  EXPECT_EQ(canvas.At(2, 2), kBlack);
  // (4, 3) is 2 columns and 2 rows past the corner, so both are even and it reads the checker's
  // white (0, 0). (5, 3) reads black (1, 0).
  EXPECT_EQ(canvas.At(4, 3), kWhite);
  EXPECT_EQ(canvas.At(5, 3), kBlack);
  EXPECT_EQ(canvas.At(3, 0), 0xFF00FF00u);
}

TEST(RotateBlit, AQuarterTurnMapsEveryPixel) {
  PixelsOf ramp = Ramp16();
  SmallCanvas canvas(16, 16, 0);
  RotateArgs args;
  // Both centres are 8, so the turn keeps the 16x16 square in place and every canvas pixel gets a
  // source pixel.
  args.destCenterX = args.destCenterY = 8;
  args.sourceCenterX = args.sourceCenterY = 8;
  args.angle = std::numbers::pi / 2;
  canvas->RotateBlit(ramp.Source(), args, kCopy, 256);
  // Counter-clockwise on screen: the source's right edge becomes the top.
  for (int32_t y = 0; y < 16; ++y) {
    for (int32_t x = 0; x < 16; ++x) {
      // Canvas (x, y) reads source column 15 - y, row x.
      ASSERT_EQ(canvas.At(x, y), ramp.argb[x * 16 + (15 - y)]) << x << "," << y;
    }
  }
}

TEST(RotateBlit, ScalesAboutTheCentresAndLeavesTheRestAlone) {
  PixelsOf one = PixelsOf::Argb(2, 2, {kWhite, kWhite, kWhite, kWhite});
  SmallCanvas canvas(8, 8, kBlack);
  RotateArgs args;
  args.destCenterX = 4;
  args.destCenterY = 4.5;
  // A 2x2 source scaled by 2 and 1.5 covers 4 by 3 pixels. With the destination centre at (4,
  // 4.5), it spans columns 2..5 and rows 3..5, which is 12 pixels.
  args.sourceCenterX = args.sourceCenterY = 1;
  args.scaleX = 2;
  args.scaleY = 1.5;
  canvas->RotateBlit(one.Source(), args, kCopy, 256);
  EXPECT_EQ(canvas.Count(kWhite), 4 * 3);
  EXPECT_EQ(canvas.At(2, 3), kWhite);
  EXPECT_EQ(canvas.At(5, 5), kWhite);
  // Canvas (1, 3) is just left of the covered span and (2, 6) just below it, so both keep the
  // black background.
  EXPECT_EQ(canvas.At(1, 3), kBlack);
  EXPECT_EQ(canvas.At(2, 6), kBlack);
}

TEST(RotateBlit, FilteredOutlineIsAntialiased) {
  PixelsOf white = PixelsOf::Argb(8, 8, std::vector<uint32_t>(64, kWhite));
  SmallCanvas canvas(16, 16, kBlack);
  RotateArgs args;
  args.destCenterX = args.destCenterY = 8;
  args.sourceCenterX = args.sourceCenterY = 4;
  args.angle = std::numbers::pi / 4;
  // Drawing white over black leaves the blue channel equal to the coverage × 255. Partial values
  // mark antialiased edge pixels.
  canvas->RotateBlit(white.Source(), args, 0x1000001000F | kBlendBilinear, 256);
  int32_t partial = 0;
  double area = 0;
  for (int32_t y = 0; y < 16; ++y) {
    for (int32_t x = 0; x < 16; ++x) {
      const uint32_t v = canvas.At(x, y) & 0xFF;
      partial += v != 0 && v != 255;
      area += v / 255.0;
    }
  }
  EXPECT_GT(partial, 8);
  // Rotation keeps the area, so the total coverage must stay close to the source's 8 * 8 = 64
  // pixels.
  EXPECT_NEAR(area, 64, 1.0);
}

TEST(RotateBlit, TileFillsTheWholeClip) {
  PixelsOf checker = PixelsOf::Argb(2, 2, {kWhite, kBlack, kBlack, kWhite});
  SmallCanvas canvas(8, 8, 0xFF00FF00);
  // The clip is 4x4. Tiling must fill those 16 pixels and leave the other 48 green.
  canvas->PushClipRect(RectI{2, 2, 6, 6}, kClipIntersect, 1);
  RotateArgs args;
  args.destCenterX = args.destCenterY = 4;
  canvas->RotateBlit(checker.Source(), args, kCopy | kBlendRotateTile, 256);
  EXPECT_EQ(canvas.Count(0xFF00FF00), 64 - 16);
  // Neighbouring pixels alternate white and black, so the tiled checker keeps its 1-pixel period
  // inside the clip.
  EXPECT_EQ(canvas.At(2, 2), kWhite);
  EXPECT_EQ(canvas.At(3, 2), kBlack);
  EXPECT_EQ(canvas.At(5, 5), kWhite);
}

}  // namespace
}  // namespace vk2::gfx::testing
