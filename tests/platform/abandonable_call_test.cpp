#include "platform/abandonable_call.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/event.h"
#include "platform/regular_file.h"
#include "tests/support/named_pipe_watch.h"
#include "tests/support/program_runs.h"
#include "tests/support/stalled_mount.h"
#include "tests/support/temp_folder.h"

namespace vk2 {
namespace {

// Generous: an open given up on returns at once; a stuck one would never return.
constexpr int kAnswerMs = 5'000;

// How many of this process's descriptors name `path`.
int DescriptorsOf(const std::string& path) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(entry.path(), ec) == path) ++count;
  }
  return count;
}

class AbandonableOpenTest : public ::testing::Test {
 protected:
  test::TempFolder folder_;
};

// With a cancel at hand that nobody sets, opens answer as OpenRegularFile's always did.
TEST_F(AbandonableOpenTest, OpensThatAnswerAnswerAsBefore) {
  const std::string file = folder_.Write("song.mp3", {1, 2, 3});
  ASSERT_TRUE(test::MakeNamedPipe(folder_ / "fifo"));
  struct Case {
    std::string path;
    std::error_code expected;
  };
  const Case cases[] = {
      {file, {}},
      {folder_ / "missing", std::make_error_code(std::errc::no_such_file_or_directory)},
      {folder_.Path(), std::make_error_code(std::errc::is_a_directory)},
      {folder_ / "fifo", NotARegularFileError()},
  };
  Event cancel(EventReset::kManual);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    int fd = 123;
    EXPECT_EQ(OpenRegularFileUnlessCancelled(c.path, O_RDONLY, &fd, &cancel), c.expected);
    if (c.expected) {
      EXPECT_EQ(fd, -1);
      continue;
    }
    ASSERT_GE(fd, 0);
    char bytes[4] = {};
    EXPECT_EQ(::read(fd, bytes, sizeof bytes), 3);
    EXPECT_EQ(bytes[2], 3);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    ::close(fd);
  }
  EXPECT_EQ(AbandonedCallsRunning(), 0);
}

// An open that waits on a server that does not answer ends at once when cancelled; the open
// left behind closes its descriptor when it finally returns.
TEST_F(AbandonableOpenTest, AnOpenOnAStalledMountIsGivenUpOnCancelAndItsDescriptorClosedLater) {
  ASSERT_EQ(::mkdir((folder_ / "mnt").c_str(), 0700), 0);
  test::StalledMount mount(VK2_TEST_STALLED_MOUNT, folder_ / "mnt");
  const std::string failure = mount.Mount();
  ASSERT_EQ(failure, "") << "no file system to stall: " << failure;
  const std::string stalled = mount.StalledFile();

  Event cancel(EventReset::kManual);
  std::error_code result;
  int fd = 123;
  const test::StuckCall fared = test::CallThenRelease(
      mount, [&] { result = OpenRegularFileUnlessCancelled(stalled, O_RDONLY, &fd, &cancel); },
      [&] { cancel.Set(); }, kAnswerMs);
  EXPECT_TRUE(fared.waited) << "the stalled mount answered the open";
  ASSERT_TRUE(fared.answered) << "the cancelled open went on waiting";
  EXPECT_EQ(result, OpenCancelledError());
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(AbandonedCallsRunning(), 1);
  // The open left behind holds up no other: a file elsewhere opens meanwhile.
  Event unused(EventReset::kManual);
  int other = -1;
  EXPECT_FALSE(
      OpenRegularFileUnlessCancelled(folder_.Write("song.mp3", {1}), O_RDONLY, &other, &unused));
  EXPECT_GE(other, 0);
  ::close(other);
  EXPECT_EQ(AbandonedCallsRunning(), 1);
  // The server answers at last: the open left behind closes what it opened.
  mount.LetGo();
  EXPECT_TRUE(test::WaitUntil(kAnswerMs, [] { return AbandonedCallsRunning() == 0; }));
  EXPECT_EQ(DescriptorsOf(stalled), 0);
  // Opens now answer, as a share's do once its server is back.
  EXPECT_FALSE(OpenRegularFileUnlessCancelled(stalled, O_RDONLY, &fd, &unused));
  EXPECT_EQ(DescriptorsOf(stalled), 1);
  ::close(fd);
}

}  // namespace
}  // namespace vk2
