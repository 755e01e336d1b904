// The desktop's handler gets a target as data: one that it would read as an option of its own
// (it starts with '-', as "-execute --help" hands over) never reaches it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "gui/app/failure_box.h"
#include "tests/support/files.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_folder.h"

namespace vk2::gui {
namespace {

TEST(ShellOpenTest, TargetsThatReadAsOptionsNeverReachTheHandler) {
  test::TempFolder bin;
  const std::string record = bin / "opened.txt";
  // A stand-in handler on the path that notes each target it is given.
  const std::string handler = bin / "xdg-open";
  std::ofstream(handler) << "#!/bin/sh\nprintf '[%s]' \"$@\" >> '" << record << "'\n";
  ASSERT_EQ(::chmod(handler.c_str(), 0755), 0);
  test::ScopedEnvironment path{"PATH"};
  SetEnv("PATH", bin.Path() + ":/usr/bin:/bin");

  for (const char16_t* option : {u"--help", u"-v", u"--manual"})
    EXPECT_FALSE(OpenWithShell(option)) << Utf8(option);
  EXPECT_TRUE(OpenWithShell(u"https://example.invalid/a -b"));
  EXPECT_TRUE(OpenWithShell(u"/music/-a.mp3"));
  EXPECT_EQ(test::ReadTextFile(record), "[https://example.invalid/a -b][/music/-a.mp3]");
}

}  // namespace
}  // namespace vk2::gui
