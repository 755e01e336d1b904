// The golden comparison the gallery relies on: tolerance, the evidence written on a mismatch,
// missing goldens and the update mode.
#include "tests/support/golden_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace vk2::test {
namespace {

// Sets an environment variable for one scope, restoring what was there.
class ScopedEnv {
 public:
  // The earlier value is copied into before_ at once, because the setenv or unsetenv below may
  // overwrite the storage that getenv returned. A null value removes the variable, so a scope can
  // make sure it is absent.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* before = std::getenv(name);
    had_ = before != nullptr;
    if (had_) before_ = before;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Puts back exactly what the constructor found: the earlier text when there was one, otherwise
  // the variable is removed, even if this scope set it.
  ~ScopedEnv() {
    if (had_)
      setenv(name_, before_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; every use here passes a string
  // literal.
  const char* name_;
  // Separates an unset variable from one set to an empty text, which before_ alone could not tell
  // apart.
  bool had_ = false;
  std::string before_;
};

// Premultiplied pixels with a view over them.
struct Pixels {
  std::vector<uint32_t> argb;
  SurfaceView view;
  // The size is multiplied in size_t. The view points into argb's own buffer, so a copy of Pixels
  // still points at the original's pixels until bits is set again, as the tests below do after
  // each copy.
  Pixels(int32_t width, int32_t height, uint32_t fill) : argb(size_t(width) * height, fill) {
    view.bits = reinterpret_cast<uint8_t*>(argb.data());
    view.width = width;
    view.height = height;
    view.strideBytes = width * 4;
  }
};

// Members are built in declaration order: folder_ first, then the two paths taken from it, then
// the ScopedEnvs, which read outputs_. update_ removes any update setting in the caller's
// environment so that comparisons never turn into writes.
class GoldenImageTest : public ::testing::Test {
 protected:
  TempFolder folder_;
  std::string golden_ = folder_ / "golden/sample.png";
  std::string outputs_ = folder_ / "out";
  // Every mismatch's evidence goes to the test's own folder, never where the test was run.
  ScopedEnv output_{"VK2_GOLDEN_OUTPUT", outputs_.c_str()};
  ScopedEnv update_{"VK2_UPDATE_GOLDEN", nullptr};

  // The premultiplied view is written as straight RGBA, the form the comparison uses. A failing
  // ASSERT here ends only this helper, not the calling test.
  void MakeGolden(const Pixels& pixels) {
    ASSERT_TRUE(WritePngImage(StraightRgba(pixels.view), golden_));
  }
};

TEST_F(GoldenImageTest, DifferencesWithinTheToleranceMatchAndLargerOnesFailWithEvidence) {
  // 4 x 3 gives the 12 pixels named in the mismatch message below.
  Pixels golden(4, 3, 0xFF808080);
  golden.argb[5] = 0x80400000;  // half-transparent red: compared in straight alpha
  MakeGolden(golden);

  Pixels same = golden;
  // The copy still pointed at golden's pixels, so the view is aimed at its own buffer.
  same.view.bits = reinterpret_cast<uint8_t*>(same.argb.data());
  EXPECT_TRUE(MatchesGolden(same.view, golden_));

  Pixels near = same;
  near.view.bits = reinterpret_cast<uint8_t*>(near.argb.data());
  near.argb[0] = 0xFF828080;  // red off by 2: inside the default tolerance
  EXPECT_TRUE(MatchesGolden(near.view, golden_));
  EXPECT_FALSE(std::filesystem::exists(outputs_)) << "nothing is written for a match";

  // Index 7 in a 4-wide image is x = 7 % 4 = 3 and y = 7 / 4 = 1, which gives "first at 3,1". Blue
  // 0x90 against 0x80 is 16 off.
  near.argb[7] = 0xFF808090;  // blue off by 16 at (3, 1)
  auto result = MatchesGolden(near.view, golden_);
  ASSERT_FALSE(result);
  const std::string message = result.message();
  EXPECT_NE(message.find("1 of 12 pixels"), std::string::npos) << message;
  EXPECT_NE(message.find("first at 3,1"), std::string::npos) << message;
  const std::string actualPath = outputs_ + "/sample.actual.png";
  const std::string diffPath = outputs_ + "/sample.diff.png";
  EXPECT_NE(message.find(actualPath), std::string::npos) << message;
  EXPECT_NE(message.find(diffPath), std::string::npos) << message;

  const RgbaImage actual = ReadPngImage(actualPath);
  ASSERT_EQ(actual.width, 4);
  // Byte 2 of pixel 7 in RGBA order is its blue.
  EXPECT_EQ(actual.rgba[7 * 4 + 2], 0x90) << "the actual image is what was rendered";
  const RgbaImage diff = ReadPngImage(diffPath);
  ASSERT_EQ(diff.width, 4);
  ASSERT_EQ(diff.height, 3);
  const uint8_t* bad = &diff.rgba[7 * 4];
  const uint8_t* good = &diff.rgba[0];
  EXPECT_GT(bad[0], 127);
  EXPECT_EQ(bad[1], 0) << "a differing pixel is red";
  EXPECT_EQ(good[0], good[1]) << "a matching pixel is grey";

  // A channel tolerance of 16 accepts a difference of exactly 16, so the bound is inclusive. With
  // a channel tolerance of 2, the red at pixel 0 still passes and the blue at pixel 7 is the one
  // pixel allowed over.
  EXPECT_TRUE(MatchesGolden(near.view, golden_, {.channel = 16}));
  EXPECT_TRUE(MatchesGolden(near.view, golden_, {.channel = 2, .pixels = 1}));
}

TEST_F(GoldenImageTest, ColourUnderZeroAlphaIsIgnored) {
  Pixels golden(2, 2, 0);
  MakeGolden(golden);
  // Premultiplied pixels cannot carry colour at alpha 0, but a straight PNG can.
  RgbaImage actual = StraightRgba(golden.view);
  // Red at alpha 0 still matches, but an alpha of 10 on the same pixel does not.
  actual.rgba[0] = 255;
  EXPECT_TRUE(MatchesGolden(actual, golden_));
  actual.rgba[3] = 10;
  EXPECT_FALSE(MatchesGolden(actual, golden_));
}

TEST_F(GoldenImageTest, IgnoredAreasAreLeftOutAndShownBlueInTheDiff) {
  Pixels golden(4, 3, 0xFF808080);
  MakeGolden(golden);
  RgbaImage actual = StraightRgba(golden.view);
  // A clock's worth of change at (1, 1) and (2, 1), and a real fault at (3, 2).
  actual.rgba[(1 * 4 + 1) * 4] = 0;
  actual.rgba[(1 * 4 + 2) * 4 + 1] = 255;
  // The area {1, 1, 2, 1} covers (1, 1) and (2, 1). Shrinking the width to 1 leaves (2, 1)
  // compared, so that match fails.
  const GoldenTolerance clock{.ignored = {{1, 1, 2, 1}}};
  EXPECT_TRUE(MatchesGolden(actual, golden_, clock));
  EXPECT_FALSE(MatchesGolden(actual, golden_, {.ignored = {{1, 1, 1, 1}}}))
      << "only the area given is left out";

  // Clears the blue of (3, 2), outside the area. Only this pixel counts, so the two ignored ones
  // are not in the 12.
  actual.rgba[(2 * 4 + 3) * 4 + 2] = 0;
  auto result = MatchesGolden(actual, golden_, clock);
  ASSERT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("1 of 12 pixels"), std::string::npos)
      << result.message();
  const RgbaImage diff = ReadPngImage(outputs_ + "/sample.diff.png");
  ASSERT_EQ(diff.width, 4);
  const uint8_t* ignored = &diff.rgba[(1 * 4 + 1) * 4];
  const uint8_t* compared = &diff.rgba[0];
  const uint8_t* bad = &diff.rgba[(2 * 4 + 3) * 4];
  EXPECT_GT(ignored[2], ignored[0]) << "an ignored pixel is tinted blue";
  EXPECT_EQ(compared[0], compared[2]) << "a matching pixel is grey";
  EXPECT_GT(bad[0], 127);
  EXPECT_EQ(bad[2], 0) << "a differing pixel is red";
}

// A test program run by hand from the source tree must leave nothing there: without the
// variable, the evidence goes beside the program, whatever the working directory.
TEST_F(GoldenImageTest, WithoutAnOutputFolderEvidenceGoesBesideTheProgramNotWhereItRuns) {
  // Overrides the fixture's output_ and is destroyed first, at the end of the body, so the
  // fixture's value comes back before the fixture's own restore.
  ScopedEnv output("VK2_GOLDEN_OUTPUT", nullptr);
  MakeGolden(Pixels(2, 2, 0xFF808080));
  const std::filesystem::path runHere = folder_ / "run";
  std::filesystem::create_directories(runHere);
  const std::filesystem::path before = std::filesystem::current_path();
  // The working directory is changed only around the comparison and the folder lookup, and is
  // restored before any ASSERT can end the test.
  std::filesystem::current_path(runHere);
  const auto result = MatchesGolden(Pixels(2, 2, 0xFF000000).view, golden_);
  const std::string folder = GoldenOutputFolder();
  std::filesystem::current_path(before);

  ASSERT_FALSE(result);
  EXPECT_TRUE(std::filesystem::is_empty(runHere)) << "nothing is written where the test runs";
  // Reads the program's path through the Linux /proc link. rfind with start 0 tests that folder
  // begins with that directory.
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  EXPECT_EQ(folder.rfind(program + "/", 0), 0u) << folder;
  const std::string actualPath = folder + "/sample.actual.png";
  EXPECT_NE(std::string(result.message()).find(actualPath), std::string::npos) << result.message();
  EXPECT_TRUE(std::filesystem::exists(actualPath));
  // The evidence lies outside the temporary folder, so it is removed by hand.
  std::filesystem::remove(actualPath);
  std::filesystem::remove(folder + "/sample.diff.png");
}

TEST(GoldenImageCropTest, APartIsCutOutAndClippedToTheImage) {
  // Pixel i of the 3 x 2 image has red i, so a crop's first red byte shows which pixel it starts
  // at.
  RgbaImage image{3, 2, {}};
  for (uint8_t i = 0; i < 6; ++i)
    image.rgba.insert(image.rgba.end(), {i, 0, 0, 255});
  // x 1, y 1, width 2, height 1 takes pixels 4 and 5 of row 1.
  const RgbaImage part = Cropped(image, {1, 1, 2, 1});
  ASSERT_EQ(part.width, 2);
  ASSERT_EQ(part.height, 1);
  EXPECT_EQ(part.rgba, (std::vector<uint8_t>{4, 0, 0, 255, 5, 0, 0, 255}));
  // x from -1 to 1 clips to columns 0 and 1, and rows 1 to 5 clip to row 1, leaving 2 x 1 that
  // starts at pixel 3.
  const RgbaImage clipped = Cropped(image, {-1, 1, 3, 5});
  EXPECT_EQ(clipped.width, 2);
  EXPECT_EQ(clipped.height, 1);
  EXPECT_EQ(clipped.rgba[0], 3);
  // x = 3 equals the width, so nothing lies inside.
  EXPECT_TRUE(Cropped(image, {3, 0, 2, 2}).Empty()) << "nothing of the area is inside";
}

TEST_F(GoldenImageTest, MissingGoldenOrOtherSizeFailsAndNamesTheWay) {
  Pixels pixels(3, 3, 0xFF00FF00);
  // No golden exists yet. The comparison fails, names the update variable and still writes the
  // actual image.
  auto missing = MatchesGolden(pixels.view, golden_);
  ASSERT_FALSE(missing);
  EXPECT_NE(std::string(missing.message()).find("VK2_UPDATE_GOLDEN=1"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(outputs_ + "/sample.actual.png"));

  // The message gives width x height: the actual 3x3 against the golden's 3x4.
  MakeGolden(Pixels(3, 4, 0xFF00FF00));
  auto sized = MatchesGolden(pixels.view, golden_);
  ASSERT_FALSE(sized);
  EXPECT_NE(std::string(sized.message()).find("3x3 differs from the golden's 3x4"),
            std::string::npos)
      << sized.message();

  EXPECT_FALSE(MatchesGolden(SurfaceView{}, golden_)) << "no pixels never match";
  EXPECT_FALSE(PngMatchesGolden(folder_ / "absent.png", golden_));
}

TEST_F(GoldenImageTest, UpdateModeWritesTheGoldenButNotUnderCi) {
  Pixels pixels(2, 1, 0xFF112233);
  {
    ScopedEnv update("VK2_UPDATE_GOLDEN", "1");
    ScopedEnv ci("CI", "true");
    // With CI set, the update mode writes nothing and fails.
    EXPECT_FALSE(MatchesGolden(pixels.view, golden_));
    EXPECT_FALSE(std::filesystem::exists(golden_));
  }
  {
    ScopedEnv update("VK2_UPDATE_GOLDEN", "1");
    ScopedEnv ci("CI", nullptr);
    EXPECT_TRUE(MatchesGolden(pixels.view, golden_));
  }
  // The update scope has ended and the fixture's unset value is back, so this is a plain
  // comparison against the written file.
  EXPECT_TRUE(MatchesGolden(pixels.view, golden_)) << "the written golden matches";
  const std::string dumped = folder_ / "dump.png";
  ASSERT_TRUE(WritePngImage(StraightRgba(pixels.view), dumped));
  EXPECT_TRUE(PngMatchesGolden(dumped, golden_));
}

}  // namespace
}  // namespace vk2::test
