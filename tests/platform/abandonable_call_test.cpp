#include "platform/abandonable_call.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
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
  // Mounts `mount_`, whose one file's open waits until it lets go.
  void MountStalled() {
    ASSERT_EQ(::mkdir((folder_ / "mnt").c_str(), 0700), 0);
    mount_ = std::make_unique<test::StalledMount>(VK2_TEST_STALLED_MOUNT, folder_ / "mnt");
    const std::string failure = mount_->Mount();
    ASSERT_EQ(failure, "") << "no file system to stall: " << failure;
  }
  // Opens `path` (closing what it opened) as a call given up on after `limitMs`.
  static CallEnd OpenWithin(const std::string& path, uint32_t limitMs) {
    return CallAbandonably(
        nullptr, limitMs, [path] { ::close(::open(path.c_str(), O_RDONLY)); }, [] {});
  }

  test::TempFolder folder_;
  std::unique_ptr<test::StalledMount> mount_;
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

// How many of this process's threads are workers of calls that may be given up on.
int SlowCallThreads() {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == "vk2-slow-call") ++count;
  }
  return count;
}

// A call given up on when its time limit passes, and one that answers within it.
TEST_F(AbandonableOpenTest, ACallIsGivenUpOnWhenItsLimitPasses) {
  ASSERT_NO_FATAL_FAILURE(MountStalled());
  ASSERT_EQ(AbandonedCallsRunning(), 0);
  constexpr uint32_t kLimitMs = 300;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(OpenWithin(mount_->StalledFile(), kLimitMs), CallEnd::kTimedOut);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kLimitMs - 50));
  EXPECT_EQ(AbandonedCallsRunning(), 1);
  auto answered = std::make_shared<bool>(false);
  EXPECT_EQ(CallAbandonably(
                nullptr, kAnswerMs, [answered] { *answered = true; }, [] {}),
            CallEnd::kReturned);
  EXPECT_TRUE(*answered);
  mount_->LetGo();
  EXPECT_TRUE(test::WaitUntil(kAnswerMs, [] { return AbandonedCallsRunning() == 0; }));
}

// Giving up, again and again, on a server that never answers costs a bounded number of threads:
// past the bound a call is refused at once and clearly, and once the calls left behind return,
// their threads serve new calls.
TEST_F(AbandonableOpenTest, CallsGivenUpOnHoldABoundedNumberOfThreads) {
  ASSERT_NO_FATAL_FAILURE(MountStalled());
  ASSERT_EQ(AbandonedCallsRunning(), 0);
  const std::string stalled = mount_->StalledFile();
  // Each open waits until a short limit gives up on it (the file system serves a few requests
  // at a time; opens beyond them wait in the kernel's queue, stuck just the same).
  constexpr uint32_t kLimitMs = 100;
  for (int i = 0; i < kMaxAbandonedCalls; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(OpenWithin(stalled, kLimitMs), CallEnd::kTimedOut);
  }
  EXPECT_EQ(AbandonedCallsRunning(), kMaxAbandonedCalls);
  const int threads = SlowCallThreads();
  EXPECT_LE(threads, kMaxAbandonedCalls + 1);
  // Past the bound: refused at once, nothing begun, no thread more.
  Event cancel(EventReset::kManual);
  int fd = 123;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(OpenRegularFileUnlessCancelled(stalled, O_RDONLY, &fd, &cancel),
            TooManyWaitingCallsError());
  EXPECT_EQ(fd, -1);
  auto begun = std::make_shared<bool>(false);
  EXPECT_EQ(CallAbandonably(
                &cancel, kInfinite, [begun] { *begun = true; }, [] {}),
            CallEnd::kRefused);
  EXPECT_FALSE(*begun);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kAnswerMs));
  EXPECT_EQ(SlowCallThreads(), threads);
  EXPECT_EQ(AbandonedCallsRunning(), kMaxAbandonedCalls);
  // The server answers: the slots free, and calls are served again.
  mount_->LetGo();
  EXPECT_TRUE(test::WaitUntil(kAnswerMs, [] { return AbandonedCallsRunning() == 0; }));
  EXPECT_TRUE(test::WaitUntil(kAnswerMs, [] { return SlowCallThreads() <= 1; }))
      << SlowCallThreads() << " threads left";
  EXPECT_FALSE(OpenRegularFileUnlessCancelled(stalled, O_RDONLY, &fd, &cancel));
  EXPECT_GE(fd, 0);
  ::close(fd);
}

// A call on a share given up on tells the share silent until it returns: calls on other paths
// under the same mount are refused at once, never begun, rather than each waiting its limit;
// paths elsewhere are looked at as ever, and once the call returns the share is asked again.
TEST_F(AbandonableOpenTest, AShareGivenUpOnRefusesItsOtherPathsAtOnceUntilItAnswers) {
  ASSERT_NO_FATAL_FAILURE(MountStalled());
  ASSERT_EQ(AbandonedCallsRunning(), 0);
  mount_->Freeze();
  constexpr uint32_t kLimitMs = 100;
  struct stat st {};
  EXPECT_EQ(StatWithin(mount_->UnseenFile(), kLimitMs, &st),
            std::make_error_code(std::errc::timed_out));
  ASSERT_EQ(AbandonedCallsRunning(), 1);
  // Refused without a start: one begun would have waited, and been left waiting too.
  const std::string under[] = {mount_->StalledFile(), folder_ / "mnt/deeper/song.mp3",
                               folder_ / "mnt"};
  for (const std::string& path : under) {
    SCOPED_TRACE(path);
    auto begun = std::make_shared<bool>(false);
    EXPECT_EQ(CallAbandonablyOn(
                  path, nullptr, kLimitMs, [begun] { *begun = true; }, [] {}),
              CallEnd::kRefused);
    EXPECT_FALSE(*begun);
    Event cancel(EventReset::kManual);
    int fd = 123;
    EXPECT_EQ(OpenRegularFileUnlessCancelled(path, O_RDONLY, &fd, &cancel),
              TooManyWaitingCallsError());
    EXPECT_EQ(fd, -1);
  }
  EXPECT_EQ(AbandonedCallsRunning(), 1);
  // Beside the share, and calls on no path, go on.
  const std::string song = folder_.Write("song.mp3", {1});
  EXPECT_FALSE(StatWithin(song, kAnswerMs, &st));
  EXPECT_EQ(st.st_size, 1);
  auto answered = std::make_shared<bool>(false);
  EXPECT_EQ(CallAbandonably(
                nullptr, kAnswerMs, [answered] { *answered = true; }, [] {}),
            CallEnd::kReturned);
  EXPECT_TRUE(*answered);
  // The server answers: the call left behind returns, and the share is asked again.
  mount_->LetGo();
  ASSERT_TRUE(test::WaitUntil(kAnswerMs, [] { return AbandonedCallsRunning() == 0; }));
  EXPECT_FALSE(StatWithin(mount_->StalledFile(), kAnswerMs, &st));
  EXPECT_EQ(st.st_size, 65536);
}

// Another count than this copy's own, as the runtime hands every deliverable: calls given up on
// count there, and its calls bound these.
TEST_F(AbandonableOpenTest, CallsCountInTheAccountInUse) {
  class Account final : public SlowCallAccount {
   public:
    void CallLeft(uint64_t) override { ++waiting; }
    void CallReturned(uint64_t) override { --waiting; }
    int WaitingCalls() override { return waiting; }
    bool IsMountSilent(uint64_t) override { return false; }
    std::atomic<int> waiting{0};
  };
  static Account account;
  account.waiting = kMaxAbandonedCalls;
  UseSlowCallAccount(&account);
  auto begun = std::make_shared<bool>(false);
  const CallEnd full = CallAbandonably(
      nullptr, kAnswerMs, [begun] { *begun = true; }, [] {});
  account.waiting = 0;
  const CallEnd free = CallAbandonably(
      nullptr, kAnswerMs, [begun] { *begun = true; }, [] {});
  UseSlowCallAccount(nullptr);
  EXPECT_EQ(full, CallEnd::kRefused);
  EXPECT_EQ(free, CallEnd::kReturned);
  EXPECT_TRUE(*begun);
  EXPECT_EQ(OwnSlowCallAccount().WaitingCalls(), 0);
}

}  // namespace
}  // namespace vk2
