// Paths checked before the program runs code or keeps private things there: every step from "/"
// down must be the user's or root's and writable by no other user, a sticky folder excepted on the
// way, and links are resolved before anything is checked. Giving files to another user needs root
// (CI runs as root).
#include "platform/trusted_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/support/temp_folder.h"

namespace vk2 {
namespace {

constexpr uid_t kNobody = 65534;

class TrustedPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::geteuid(), 0u) << "these tests give files to another user and need root";
    // The temporary folder itself is private: what is tested is below it.
    ASSERT_EQ(::chmod(tmp_.Path().c_str(), 0700), 0);
  }

  std::string Folder(const std::string& name, mode_t mode) {
    const std::string path = tmp_ / name;
    EXPECT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
    return path;
  }
  std::string File(const std::string& name, mode_t mode) {
    const std::string path = tmp_ / name;
    std::ofstream(path) << "code";
    EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
    return path;
  }
  static void Give(const std::string& path, uid_t uid, gid_t gid) {
    ASSERT_EQ(::chown(path.c_str(), uid, gid), 0) << path;
  }

  test::TempFolder tmp_;
};

TEST_F(TrustedPathTest, EachStepMustBeOursOrRootsAndClosedToOthers) {
  struct Case {
    const char* what;
    const char* folder;  // made below the temporary folder with `folderMode`, then the file in it
    mode_t folderMode;
    uid_t folderOwner;
    mode_t fileMode;
    uid_t fileOwner;
    gid_t fileGroup;
    const char* refusal;  // empty: trusted; else the start of the reason, after the step's path
  };
  const Case cases[] = {
      {"a plain file in a private folder", "a", 0755, 0, 0644, 0, 0, ""},
      {"a file every user can write", "b", 0755, 0, 0666, 0, 0, " is writable by every user"},
      {"a folder every user can write", "c", 0777, 0, 0644, 0, 0, " is writable by every user"},
      {"our own file in a sticky shared folder", "d", 01777, 0, 0644, 0, 0, ""},
      {"another user's file in a sticky shared folder", "e", 01777, 0, 0644, kNobody, kNobody,
       " belongs to another user (uid 65534)"},
      {"another user's folder", "f", 0755, kNobody, 0644, 0, 0,
       " belongs to another user (uid 65534)"},
      {"a file its shared group can write", "g", 0755, 0, 0664, 0, kNobody,
       " is writable by its group (gid 65534)"},
      {"a file only the owner's private group can write", "h", 0755, 0, 0664, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = Folder(c.folder, c.folderMode);
    const std::string file = File(std::string(c.folder) + "/x.vvp", c.fileMode);
    Give(file, c.fileOwner, c.fileGroup);
    Give(folder, c.folderOwner, 0);
    const PathTrust trust = CheckPathTrust(file);
    EXPECT_FALSE(trust.error) << trust.error.message();
    EXPECT_EQ(trust.realPath, file);
    if (*c.refusal == '\0') {
      EXPECT_TRUE(trust.Trusted()) << trust.refusal;
      continue;
    }
    EXPECT_FALSE(trust.Trusted());
    // The step named is the first one at fault: the folder, or the file when the folder is fine.
    const bool folderAtFault = c.folderMode == 0777 || c.folderOwner != 0;
    const std::string kind = folderAtFault ? "the folder " : "the file ";
    EXPECT_EQ(trust.refusal, kind + (folderAtFault ? folder : file) + c.refusal);
  }
}

TEST_F(TrustedPathTest, LinksAreResolvedBeforeTheRealPathIsChecked) {
  const std::string safe = Folder("safe", 0755);
  const std::string open = Folder("open", 0777);
  const std::string real = File("safe/real.vvp", 0644);
  const std::string exposed = File("open/exposed.vvp", 0644);
  // A link where anyone can write leads to a safe file: what is loaded is the file it names.
  ASSERT_EQ(::symlink(real.c_str(), (open + "/link.vvp").c_str()), 0);
  PathTrust trust = CheckPathTrust(open + "/link.vvp");
  EXPECT_TRUE(trust.Trusted()) << trust.refusal;
  EXPECT_EQ(trust.realPath, real);
  // A link in a safe folder leads where anyone can write: refused for the folder it leads to.
  ASSERT_EQ(::symlink(exposed.c_str(), (safe + "/link.vvp").c_str()), 0);
  trust = CheckPathTrust(safe + "/link.vvp");
  EXPECT_FALSE(trust.Trusted());
  EXPECT_EQ(trust.realPath, exposed);
  EXPECT_EQ(trust.refusal, "the folder " + open + " is writable by every user");
  // A folder reached through a link is checked where it really is.
  ASSERT_EQ(::symlink(open.c_str(), (safe + "/to-open").c_str()), 0);
  trust = CheckPathTrust(safe + "/to-open/exposed.vvp");
  EXPECT_FALSE(trust.Trusted());
  EXPECT_EQ(trust.realPath, exposed);
}

TEST_F(TrustedPathTest, TheLastStepGetsNoLeaveForTheStickyBitAndMissingPathsAreErrors) {
  const std::string shared = Folder("shared", 01777);
  PathTrust trust = CheckPathTrust(shared);
  EXPECT_FALSE(trust.Trusted());
  EXPECT_EQ(trust.refusal, "the folder " + shared + " is writable by every user");
  EXPECT_TRUE(CheckPathTrust("/").Trusted());

  trust = CheckPathTrust(tmp_ / "missing.vvp");
  EXPECT_EQ(trust.error, std::errc::no_such_file_or_directory);
  EXPECT_FALSE(trust.Trusted());
  EXPECT_EQ(CheckPathTrust("").error, std::errc::no_such_file_or_directory);
  File("plain", 0644);
  EXPECT_EQ(CheckPathTrust(tmp_ / "plain/below").error, std::errc::not_a_directory);
}

}  // namespace
}  // namespace vk2
