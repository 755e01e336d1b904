// The mount a path lies on, told from the mount table without a look at the path: a path under
// a share whose server has stopped answering is told at once.
#include "platform/mount_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <string>

#include "tests/support/stalled_mount.h"
#include "tests/support/temp_folder.h"

namespace vk2 {
namespace {

// AbsoluteByName joins a relative path to cwd and resolves ".", ".." and repeated slashes by text
// alone. A ".." at the root stays at "/", as "/a/../../.." and "../../../z" from "/cwd" show, and
// an empty path gives cwd itself.
TEST(MountTableTest, PathsAreMadeAbsoluteByNameAlone) {
  struct Case {
    const char* path;
    const char* cwd;
    const char* expected;
  };
  const Case cases[] = {
      {"/a/b", "/cwd", "/a/b"},  {"b/c", "/cwd", "/cwd/b/c"},  {"", "/cwd", "/cwd"},
      {".", "/cwd/x", "/cwd/x"}, {"../y", "/cwd/x", "/cwd/y"}, {"/a//b/./c/", "/", "/a/b/c"},
      {"/a/../../..", "/", "/"}, {"/", "/cwd", "/"},           {"../../../z", "/cwd", "/z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AbsoluteByName(c.path, c.cwd), c.expected) << c.path << " in " << c.cwd;
  }
}

TEST(MountTableTest, APathLiesOnTheDeepestMountThatHoldsItTheLatestOnItsPoint) {
  // Lines follow the mountinfo layout: mount id, parent id, device, root, mount point, options,
  // optional fields ended by "-", then type and source. "\040" is an escaped space in a point, and
  // the last two lines are malformed and must be skipped.
  const std::string table =
      "21 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "30 21 0:40 / /mnt/share rw,nosuid - fuse.sshfs host:/ rw,user_id=0\n"
      "31 21 0:41 / /mnt/share\\040two rw master:2 - nfs4 server:/export rw\n"
      "32 30 0:42 / /mnt/share/inner rw - tmpfs tmpfs rw\n"
      "33 21 0:43 / /mnt/over rw - tmpfs tmpfs rw\n"
      "34 21 0:44 / /mnt/over rw - cifs //server/music rw\n"
      "not a mount line\n"
      "35 21 0:45\n";
  struct Case {
    const char* path;
    uint64_t id;
    const char* point;
    const char* type;
  };
  // "/mnt/over" is mounted twice, and the later line, id 34, wins over id 33. "/mnt/share/inner"
  // (32) beats "/mnt/share" (30) because the longest matching point is chosen.
  const Case cases[] = {
      {"/home/me/song.mp3", 21, "/", "ext4"},
      {"/mnt/share", 30, "/mnt/share", "fuse.sshfs"},
      {"/mnt/share/a/song.mp3", 30, "/mnt/share", "fuse.sshfs"},
      // A name that only begins like a mount point lies beside it.
      {"/mnt/shared/song.mp3", 21, "/", "ext4"},
      {"/mnt/share two/song.mp3", 31, "/mnt/share two", "nfs4"},
      {"/mnt/share/inner/song.mp3", 32, "/mnt/share/inner", "tmpfs"},
      {"/mnt/over/song.mp3", 34, "/mnt/over", "cifs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::optional<MountEntry> mount = FindMount(table, c.path);
    ASSERT_TRUE(mount);
    EXPECT_EQ(mount->id, c.id);
    EXPECT_EQ(mount->point, c.point);
    EXPECT_EQ(mount->type, c.type);
  }
  // An empty table, or one whose only mount does not hold the path, gives no entry.
  EXPECT_FALSE(FindMount("", "/a"));
  EXPECT_FALSE(FindMount("30 21 0:40 / /mnt/share rw - fuse.x x rw\n", "/elsewhere"));
}

TEST(MountTableTest, SharesAndUserSpaceFileSystemsMayWaitOnAServer) {
  // Network shares and user-space file systems, fuse subtypes included, may block on a server.
  // "fusectl" begins like "fuse" yet is refused, so the check is not a plain prefix test.
  for (const char* type : {"nfs", "nfs4", "cifs", "smb3", "fuse", "fuse.sshfs", "fuseblk", "9p"}) {
    EXPECT_TRUE(MayWaitOnAServer(type)) << type;
  }
  for (const char* type : {"ext4", "tmpfs", "btrfs", "xfs", "overlay", "proc", "", "fusectl"}) {
    EXPECT_FALSE(MayWaitOnAServer(type)) << type;
  }
}

// The mount of a path under a share whose server is stopped is told at once, from the table.
TEST(MountTableTest, AShareIsToldWithoutAnswerFromItsServer) {
  test::TempFolder folder;
  ASSERT_EQ(::mkdir((folder / "mnt").c_str(), 0700), 0);
  // Mount returns an empty string on success and otherwise the reason it could not mount.
  test::StalledMount share(VK2_TEST_STALLED_MOUNT, folder / "mnt");
  const std::string failure = share.Mount();
  ASSERT_EQ(failure, "") << "no share to stall: " << failure;
  // Once frozen, the server answers nothing, so MountOf has to find the mount and its type without
  // touching the path.
  share.Freeze();
  const std::optional<MountEntry> mount = MountOf(share.UnseenFile());
  ASSERT_TRUE(mount);
  EXPECT_EQ(mount->point, folder / "mnt");
  EXPECT_TRUE(MayWaitOnAServer(mount->type)) << mount->type;
  // A path beside the share, in the temporary folder itself, lies on a different mount whose type
  // cannot wait on a server.
  const std::optional<MountEntry> beside = MountOf(folder / "song.mp3");
  ASSERT_TRUE(beside);
  EXPECT_NE(beside->id, mount->id);
  EXPECT_FALSE(MayWaitOnAServer(beside->type)) << beside->type;
  share.LetGo();
}

}  // namespace
}  // namespace vk2
