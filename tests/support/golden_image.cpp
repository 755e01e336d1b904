/*
 * Compares rendered or saved images with golden PNGs and, on a mismatch, writes the actual and
 * diff images for inspection. Every entry point converts its input to an RgbaImage and ends in the
 * RgbaImage MatchesGolden. That function checks update mode first, then reads the golden, checks
 * its size and walks the pixels once, building the diff image as it counts. WriteEvidence is
 * called only on failure paths and appends the written paths to the failure message.
 */
#include "tests/support/golden_image.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "oru/gui/backend/png_dump.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace vk2::test {
namespace {

namespace fs = std::filesystem;

// Counts a variable as set only when it is non-empty and not "0", so VK2_UPDATE_GOLDEN=0 or an
// empty CI leaves the mode off.
bool EnvSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value && std::string(value) != "0";
}

// The gray of a golden pixel, faint, with full alpha: the backdrop of the diff image.
void Backdrop(const uint8_t* golden, uint8_t* out) {
  // Integer luma weights 3:6:1 over red, green and blue, out of ten.
  const int gray = (golden[0] * 3 + golden[1] * 6 + golden[2]) / 10;
  const int a = golden[3];
  // Transparent areas show as light gray, so the diff reads on any viewer background.
  const int shown = (gray * a + 200 * (255 - a)) / 255;
  // Maps the shown gray into 160..240: opaque black gives 160, opaque white gives 240 and fully
  // transparent gives 160+200*80/255 = 222.
  const uint8_t faint = static_cast<uint8_t>(160 + shown * 80 / 255);
  out[0] = out[1] = out[2] = faint;
  out[3] = 255;
}

// An ignored pixel in the diff image: the golden's faint grey, tinted blue.
void Ignored(const uint8_t* golden, uint8_t* out) {
  Backdrop(golden, out);
  // Halving red and taking three quarters of green leaves blue strongest, e.g. a backdrop of 240
  // becomes (120, 180, 240).
  out[0] = static_cast<uint8_t>(out[0] / 2);
  out[1] = static_cast<uint8_t>(out[1] * 3 / 4);
}

bool IsIgnored(const GoldenTolerance& tolerance, int32_t x, int32_t y) {
  return std::any_of(tolerance.ignored.begin(), tolerance.ignored.end(),
                     [&](const GoldenArea& area) { return area.Holds(x, y); });
}

std::string Stem(const std::string& goldenPath) {
  return fs::path(goldenPath).stem().string();
}

// Writes the actual image (and the diff when given) to the output folder; the names written.
std::string WriteEvidence(const std::string& goldenPath, const RgbaImage& actual,
                          const RgbaImage* diff) {
  // The folder is looked up again on every failure, so a VK2_GOLDEN_OUTPUT change between
  // comparisons takes effect.
  const fs::path folder = GoldenOutputFolder();
  const std::string actualPath = (folder / (Stem(goldenPath) + ".actual.png")).string();
  std::string note;
  // A failed write is reported in the message rather than failing differently, so the comparison's
  // own failure text is kept.
  note += WritePngImage(actual, actualPath) ? "\n  actual: " + actualPath
                                            : "\n  (could not write " + actualPath + ")";
  if (diff) {
    const std::string diffPath = (folder / (Stem(goldenPath) + ".diff.png")).string();
    note += WritePngImage(*diff, diffPath) ? "\n  diff:   " + diffPath
                                           : "\n  (could not write " + diffPath + ")";
  }
  return note;
}

}  // namespace

std::string GoldenOutputFolder() {
  const char* folder = std::getenv("VK2_GOLDEN_OUTPUT");
  if (folder && *folder) return folder;
  // Beside the test program, never in the working directory: a test run by hand from the
  // source tree leaves nothing there.
  std::error_code error;
  // Reading /proc/self/exe gives the program's real path, e.g. /x/bin/foo yields
  // /x/bin/golden-output/foo.
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) return (fs::temp_directory_path() / "vk2-golden-output").string();
  return (program.parent_path() / "golden-output" / program.filename()).string();
}

RgbaImage StraightRgba(const SurfaceView& pixels) {
  // The headless backend's own conversion, so a dump compares exactly.
  std::vector<uint8_t> rgba = brint::StraightRgba(pixels);
  // An empty conversion yields a default image of size zero, which later comparisons report as
  // having no pixels.
  if (rgba.empty()) return {};
  return RgbaImage{pixels.width, pixels.height, std::move(rgba)};
}

RgbaImage ReadPngImage(const std::string& path) {
  RgbaImage image;
  int width = 0, height = 0, channels = 0;
  // Asking for 4 channels makes the decoder expand grey or RGB files to RGBA; `channels` receives
  // the file's own count and is not used.
  stbi_uc* data = stbi_load(path.c_str(), &width, &height, &channels, 4);
  if (!data) return image;
  image.width = width;
  image.height = height;
  image.rgba.assign(data, data + static_cast<size_t>(width) * height * 4);
  stbi_image_free(data);
  return image;
}

RgbaImage Cropped(const RgbaImage& image, const GoldenArea& area) {
  // Clipping example: a 10x10 image with area (-2, 8, 5, 5) gives left 0, top 8, right 3 and
  // bottom 10, so a 3x2 part.
  const int32_t left = std::max(0, area.x), top = std::max(0, area.y);
  const int32_t right = std::min(image.width, area.x + area.width);
  const int32_t bottom = std::min(image.height, area.y + area.height);
  if (image.Empty() || right <= left || bottom <= top) return {};
  RgbaImage part{right - left, bottom - top, {}};
  part.rgba.reserve(static_cast<size_t>(part.width) * part.height * 4);
  for (int32_t y = top; y < bottom; ++y) {
    // Each row is copied whole from `left`, since rows lie back to back without padding.
    const auto row = image.rgba.begin() + (static_cast<ptrdiff_t>(y) * image.width + left) * 4;
    part.rgba.insert(part.rgba.end(), row, row + static_cast<ptrdiff_t>(part.width) * 4);
  }
  return part;
}

bool WritePngImage(const RgbaImage& image, const std::string& path) {
  // Rejects an image whose buffer does not match width*height*4, so the writer never reads past
  // the pixels.
  if (image.Empty() || image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4)
    return false;
  std::error_code error;
  const fs::path parent = fs::path(path).parent_path();
  // The error_code overload does not throw; if creating the folder fails, the write below fails
  // and reports it.
  if (!parent.empty()) fs::create_directories(parent, error);
  return brint::WriteRgbaPng(image.width, image.height, image.rgba.data(), path);
}

::testing::AssertionResult MatchesGolden(const RgbaImage& actual, const std::string& goldenPath,
                                         GoldenTolerance tolerance) {
  if (actual.Empty())
    return ::testing::AssertionFailure() << "no pixels to compare with " << goldenPath;
  // Update mode is checked before the golden is read, so it also creates goldens that do not exist
  // yet.
  if (EnvSet("VK2_UPDATE_GOLDEN")) {
    if (EnvSet("CI"))
      return ::testing::AssertionFailure() << "VK2_UPDATE_GOLDEN is refused under CI";
    if (!WritePngImage(actual, goldenPath))
      return ::testing::AssertionFailure() << "could not write the golden " << goldenPath;
    std::printf("golden written: %s (look at it before committing)\n", goldenPath.c_str());
    return ::testing::AssertionSuccess();
  }

  const RgbaImage golden = ReadPngImage(goldenPath);
  if (golden.Empty()) {
    return ::testing::AssertionFailure()
           << "the golden " << goldenPath
           << " is missing or unreadable; run with VK2_UPDATE_GOLDEN=1 to make it"
           << WriteEvidence(goldenPath, actual, nullptr);
  }
  if (golden.width != actual.width || golden.height != actual.height) {
    return ::testing::AssertionFailure()
           << "size " << actual.width << "x" << actual.height << " differs from the golden's "
           << golden.width << "x" << golden.height << " (" << goldenPath << ")"
           << WriteEvidence(goldenPath, actual, nullptr);
  }

  // The diff is built for every comparison, although it is written only when the check fails.
  RgbaImage diff{actual.width, actual.height, std::vector<uint8_t>(actual.rgba.size())};
  int64_t differing = 0;
  int32_t worst = 0;
  int32_t firstX = -1, firstY = -1;
  for (size_t i = 0; i < actual.rgba.size(); i += 4) {
    const uint8_t* a = &actual.rgba[i];
    const uint8_t* g = &golden.rgba[i];
    uint8_t* d = &diff.rgba[i];
    // The pixel index is i/4, e.g. at width 100 byte 1208 is pixel 302, so x 2 and y 3.
    const int32_t x = static_cast<int32_t>(i / 4 % actual.width);
    const int32_t y = static_cast<int32_t>(i / 4 / actual.width);
    if (IsIgnored(tolerance, x, y)) {
      Ignored(g, d);
      continue;
    }
    // Colour under zero alpha is invisible; only alpha counts there.
    const bool bothClear = a[3] == 0 && g[3] == 0;
    int32_t largest = 0;
    // Starting at channel 3 when both pixels are clear compares alpha only, which is then zero on
    // both sides.
    for (int c = bothClear ? 3 : 0; c < 4; ++c)
      largest = std::max(largest, std::abs(static_cast<int32_t>(a[c]) - g[c]));
    worst = std::max(worst, largest);
    if (largest > tolerance.channel) {
      // Post-increment tests the count before this pixel, so only the first differing pixel is
      // recorded.
      if (differing++ == 0) {
        firstX = x;
        firstY = y;
      }
      // The red shade rises with the difference: 128 for 0 or 1, 129 for 3, 255 for 255.
      d[0] = static_cast<uint8_t>(128 + largest / 2);
      d[1] = d[2] = 0;
      d[3] = 255;
    } else {
      Backdrop(g, d);
    }
  }
  // A pixel counts only when it exceeds `channel`; with the default pixels of 0, one such pixel
  // fails.
  if (differing <= tolerance.pixels) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << differing << " of " << int64_t{actual.width} * actual.height
         << " pixels differ by more than " << tolerance.channel << " from " << goldenPath
         << " (largest difference " << worst << ", first at " << firstX << "," << firstY << ")"
         << WriteEvidence(goldenPath, actual, &diff);
}

::testing::AssertionResult MatchesGolden(const SurfaceView& pixels, const std::string& goldenPath,
                                         GoldenTolerance tolerance) {
  // An empty view skips the format check and reaches the RgbaImage overload as an empty image,
  // which then fails with "no pixels".
  if (!pixels.Empty() && pixels.format != PixelFormat::kArgb32)
    return ::testing::AssertionFailure() << "only ARGB surfaces compare with " << goldenPath;
  // Conversion goes through the headless backend's routine, so a surface and its PNG dump compare
  // alike.
  return MatchesGolden(StraightRgba(pixels), goldenPath, tolerance);
}

::testing::AssertionResult PngMatchesGolden(const std::string& actualPng,
                                            const std::string& goldenPath,
                                            GoldenTolerance tolerance) {
  const RgbaImage actual = ReadPngImage(actualPng);
  // An unreadable actual file is reported here, before the golden is read or update mode is
  // checked.
  if (actual.Empty())
    return ::testing::AssertionFailure() << actualPng << " is missing or unreadable";
  return MatchesGolden(actual, goldenPath, tolerance);
}

void ExpectMatchesGolden(const SurfaceView& pixels, const std::string& goldenPath,
                         GoldenTolerance tolerance) {
  EXPECT_TRUE(MatchesGolden(pixels, goldenPath, tolerance));
}

}  // namespace vk2::test
