// Where visual plug-ins may come from: the shipped visuals folder and the user's own, judged by
// real paths, whatever a package's script or a stored setting names.
#include "gui/visual_control/visual_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace vk2::gui {
namespace {

TEST(VisualFolders, PlugInsComeOnlyFromTheShippedAndTheUsersOwnVisualsFolders) {
  test::TempFolder tmp;
  for (const char* folder : {"program", "program/vis", "program/vis/more", "config", "config/vis",
                             "package", "package/vis"})
    ASSERT_EQ(::mkdir((tmp / folder).c_str(), 0700), 0) << folder;
  for (const char* file :
       {"program/vis/a.vvp", "program/vis/more/b.vvp", "config/vis/c.vvp", "package/vis/d.vvp"})
    ASSERT_TRUE(test::WriteFile(tmp / file, {0})) << file;
  // A link inside a visuals folder that leads out of it, and one outside that leads in.
  ASSERT_EQ(::symlink((tmp / "package/vis/d.vvp").c_str(), (tmp / "config/vis/out.vvp").c_str()),
            0);
  ASSERT_EQ(::symlink((tmp / "program/vis").c_str(), (tmp / "package/in").c_str()), 0);
  const VisualFolders folders(Utf16(tmp / "program"), Utf16(tmp / "config"));
  EXPECT_EQ(Utf8(folders.Shipped()), tmp / "program/vis");
  struct Case {
    const char* path;
    bool allowed;
  };
  const Case cases[] = {
      {"program/vis/a.vvp", true},        {"program/vis/more/b.vvp", true},
      {"config/vis/c.vvp", true},         {"program/vis/*.vvp", true},
      {"package/in/a.vvp", true},         {"program/vis/../vis/a.vvp", true},
      {"package/vis/d.vvp", false},       {"package/vis/*.vvp", false},
      {"config/vis/out.vvp", false},      {"program/vis/../../package/vis/d.vvp", false},
      {"program/vis/missing.vvp", false}, {"program/*/a.vvp", false},
  };
  for (const Case& c : cases) {
    const std::string refusal = folders.Refusal(Utf16(tmp / c.path));
    EXPECT_EQ(refusal.empty(), c.allowed) << c.path << ": " << refusal;
  }
  EXPECT_NE(folders.Refusal(Utf16(tmp / "package/vis/d.vvp")).find(tmp / "config/vis"),
            std::string::npos)
      << "the refusal names where plug-ins may lie";
  // Without a configuration folder only the shipped one is left.
  const VisualFolders shippedOnly(Utf16(tmp / "program"), TString());
  EXPECT_TRUE(shippedOnly.Refusal(Utf16(tmp / "program/vis/a.vvp")).empty());
  EXPECT_FALSE(shippedOnly.Refusal(Utf16(tmp / "config/vis/c.vvp")).empty());
}

}  // namespace
}  // namespace vk2::gui
