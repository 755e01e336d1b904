/*
 * Checks that NamedMutex gives each name to one holder at a time and that a name becomes free
 * again once its holder releases it or dies. It also checks that names unfit as file names are
 * never held, and how run folders owned by another user are handled: they are passed over for a
 * private folder, and when no private folder is left no start holds the lock. Each test works in a
 * private run folder, or in temporary folders named by environment variables.
 */
#include "platform/instance/named_mutex.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/environment.h"
#include "tests/platform/instance/private_run_folder.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_folder.h"

namespace vk2::instance {
namespace {

TEST(NamedMutexTest, OneHolderAtATimeAndReleaseFreesIt) {
  test::PrivateRunFolder run;
  NamedMutex first("TarnWickPlusPlus");
  ASSERT_TRUE(first.Held());
  // The second object lives in the same process as the first and is still refused, so the lock is
  // not shared within one process.
  NamedMutex second("TarnWickPlusPlus");
  EXPECT_FALSE(second.Held());
  // Names are independent: holding "TarnWickPlusPlus" does not stop "SomethingElse" from being
  // held.
  NamedMutex otherName("SomethingElse");
  EXPECT_TRUE(otherName.Held());
  first.Release();
  NamedMutex third("TarnWickPlusPlus");
  EXPECT_TRUE(third.Held());

  // The run folder the locks were made in is left open to its owner only (mode 0700).
  struct stat st {};
  ASSERT_EQ(::stat(run.RunFolder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(NamedMutexTest, AHolderKilledOutrightNoLongerHoldsIt) {
  test::PrivateRunFolder run;
  // The pipe lets the parent wait until the child has taken the lock, with no guessed sleep; the
  // child then pauses forever, so it can only lose the lock by being killed.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    NamedMutex held("TarnWickPlusPlus");
    const char answer = held.Held() ? 'y' : 'n';
    (void)!::write(ready[1], &answer, 1);
    for (;;)
      ::pause();
  }
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y');
  // While the child lives the parent is refused; after SIGKILL and waitpid the child had no chance
  // to release anything, yet the name is free again.
  EXPECT_FALSE(NamedMutex("TarnWickPlusPlus").Held());
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(NamedMutex("TarnWickPlusPlus").Held());
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST(NamedMutexTest, NamesThatAreNoFileNamesAreNeverHeld) {
  test::PrivateRunFolder run;
  // None of these is a single plain file name, so each is refused rather than held.
  for (const char* name : {"", ".", "..", "a/b"}) {
    EXPECT_FALSE(NamedMutex(name).Held()) << name;
  }
}

// Another local user made the runtime folder first: every start passes it over for the same
// private folder, so the second start still meets the first one's lock. Giving a folder to
// another user needs root (CI runs as root).
TEST(NamedMutexTest, ARunFolderTakenByAnotherUserStillLeadsEveryStartToOneLock) {
  ASSERT_EQ(::geteuid(), 0u) << "this test gives a folder to another user and needs root";
  // ScopedEnvironment puts these three variables back when the test ends, so the temporary folders
  // set here do not reach later tests.
  test::ScopedEnvironment environment{"XDG_RUNTIME_DIR", "TMPDIR", "XDG_CACHE_HOME"};
  test::TempFolder tmp;
  for (const char* sub : {"/run", "/t", "/cache"})
    ASSERT_EQ(::mkdir((tmp.Path() + sub).c_str(), 0700), 0);
  SetEnv("XDG_RUNTIME_DIR", tmp / "run");
  SetEnv("TMPDIR", tmp / "t");
  SetEnv("XDG_CACHE_HOME", tmp / "cache");
  ASSERT_EQ(::mkdir((tmp / "run/velkora2").c_str(), 0700), 0);
  // Giving the velkora2 folder to another owner makes it unfit for this process, so every start
  // must pass it over.
  ASSERT_EQ(::chown((tmp / "run/velkora2").c_str(), 65534, 65534), 0);

  testing::internal::CaptureStderr();
  NamedMutex first("TarnWickPlusPlus");
  NamedMutex second("TarnWickPlusPlus");
  const std::string notes = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(first.Held());
  EXPECT_FALSE(first.HeldElsewhere());
  EXPECT_FALSE(second.Held());
  EXPECT_TRUE(second.HeldElsewhere());
  struct stat st {};
  // Both objects reached this same lock file under TMPDIR, which is why the second sees the first
  // as its holder; the captured notes show on failure.
  EXPECT_EQ(::stat((tmp / "t/velkora2-runtime-0/velkora2/TarnWickPlusPlus.lock").c_str(), &st), 0)
      << notes;
  EXPECT_NE(notes.find("run/velkora2 belongs to another user"), std::string::npos) << notes;
  // Nothing was put in the other user's folder.
  EXPECT_EQ(::rmdir((tmp / "run/velkora2").c_str()), 0);
}

TEST(NamedMutexTest, WithoutAnyPrivateFolderNoStartHoldsItAndNoneSeesAHolder) {
  ASSERT_EQ(::geteuid(), 0u) << "this test gives folders to another user and needs root";
  test::ScopedEnvironment environment{"XDG_RUNTIME_DIR", "TMPDIR", "XDG_CACHE_HOME"};
  test::TempFolder tmp;
  SetEnv("XDG_RUNTIME_DIR", tmp / "run");
  SetEnv("TMPDIR", tmp / "t");
  SetEnv("XDG_CACHE_HOME", tmp / "cache");
  // The folders a start could use under each of the three variables exist, and those that would
  // hold the lock belong to another owner, so none can serve.
  for (const char* taken : {"/run", "/run/velkora2", "/t", "/t/velkora2-runtime-0", "/cache"})
    ASSERT_EQ(::mkdir((tmp.Path() + taken).c_str(), 0700), 0);
  for (const char* taken : {"/run/velkora2", "/t/velkora2-runtime-0", "/cache"})
    ASSERT_EQ(::chown((tmp.Path() + taken).c_str(), 65534, 65534), 0);

  testing::internal::CaptureStderr();
  NamedMutex first("TarnWickPlusPlus");
  NamedMutex second("TarnWickPlusPlus");
  (void)testing::internal::GetCapturedStderr();
  // With nowhere to put the lock, neither object holds it and neither reports a holder elsewhere.
  EXPECT_FALSE(first.Held());
  EXPECT_FALSE(first.HeldElsewhere());
  EXPECT_FALSE(second.Held());
  EXPECT_FALSE(second.HeldElsewhere());
}

}  // namespace
}  // namespace vk2::instance
