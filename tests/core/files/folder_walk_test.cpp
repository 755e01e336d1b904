#include "core/files/folder_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/abandonable_call.h"
#include "tests/support/program_runs.h"
#include "tests/support/stalled_mount.h"
#include "tests/support/temp_folder.h"

namespace vk2 {
namespace {

using test::TempFolder;

void Touch(const std::string& path, const std::string& text = "x") {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(PathKind, TellsFilesFromFolders) {
  TempFolder dir;
  Touch(dir / "f");
  EXPECT_EQ(PathKind(Utf16(dir / "f")), kPathFile);
  EXPECT_EQ(PathKind(Utf16(dir.Path())), kPathFolder);
  EXPECT_EQ(PathKind(Utf16(dir / "none")), kPathAbsent);
  EXPECT_EQ(PathKind(u""), kPathAbsent);
}

// A look at a file on a share whose server answers nothing is given up on once its limit passes.
TEST(PathKind, GivesUpOnAShareThatDoesNotAnswer) {
  TempFolder dir;
  ASSERT_EQ(::mkdir((dir / "mnt").c_str(), 0700), 0);
  test::StalledMount share(VK2_TEST_STALLED_MOUNT, dir / "mnt");
  const std::string failure = share.Mount();
  ASSERT_EQ(failure, "") << "no share to stall: " << failure;
  share.Freeze();
  // A name never looked at: no answer of the server's is kept for it.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(PathKind(Utf16(share.UnseenFile())), kPathUnanswered);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(kPathLookLimitMs - 100));
  // Generous: the limit, then a loaded machine's slack.
  EXPECT_LT(took, std::chrono::milliseconds(kPathLookLimitMs + 10'000));
  // Looks elsewhere answer meanwhile.
  Touch(dir / "f");
  EXPECT_EQ(PathKind(Utf16(dir / "f")), kPathFile);
  share.LetGo();
}

std::vector<std::string> Names(const TArray<TString>& list, const std::string& root) {
  std::vector<std::string> out;
  for (const TString& path : list) {
    std::string p = Utf8(path).c_str();
    out.push_back(p.substr(root.size() + 1));
  }
  return out;
}

TEST(WalkFolder, ListsMatchesWithTheFlagsAsked) {
  TempFolder dir;
  mkdir((dir / "sub").c_str(), 0755);
  mkdir((dir / "sub/deep").c_str(), 0755);
  Touch(dir / "b.mp3");
  Touch(dir / "a.MP3");
  Touch(dir / "c.txt");
  Touch(dir / "sub/d.mp3");
  Touch(dir / "sub/deep/e.mp3");
  symlink(dir.Path().c_str(), (dir / "sub/loop").c_str());
  struct Case {
    uint32_t flags;
    const char* pattern;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {0, "*.mp3", {"a.MP3", "b.mp3"}},
      {0, "*", {"a.MP3", "b.mp3", "c.txt"}},
      {kWalkFolders, "*", {"a.MP3", "b.mp3", "c.txt", "sub"}},
      {kWalkFolders | kWalkNoFiles, "*", {"sub"}},
      {kWalkSubfolders, "*.mp3", {"a.MP3", "b.mp3", "sub/d.mp3", "sub/deep/e.mp3"}},
      {0, "?.txt", {"c.txt"}},
  };
  for (const Case& c : cases) {
    TArray<TString> list;
    const int32_t n = WalkFolder(&list, c.flags, Utf16(dir / c.pattern));
    EXPECT_EQ(n, static_cast<int32_t>(c.expected.size())) << c.pattern << " " << c.flags;
    EXPECT_EQ(Names(list, dir.Path()), c.expected) << c.pattern << " " << c.flags;
  }
  TArray<TString> list;
  WalkFolder(&list, 0, Utf16(dir / "c.txt"));
  EXPECT_EQ(WalkFolder(&list, kWalkAppend, Utf16(dir / "b.mp3")), 1);
  EXPECT_EQ(list.Count(), 2u);
}

TEST(WalkFolder, EmptyAndMissingFolders) {
  TempFolder dir;
  TArray<TString> list;
  EXPECT_EQ(WalkFolder(&list, kWalkFolders, Utf16(dir / "*")), 0);
  EXPECT_LT(WalkFolder(&list, 0, Utf16(dir / "none/*")), 0);
}

// A folder that holds the mount point of a share whose server is stopped: the walk lists what
// answers and gives up on the share as a look at a single name does, once; the names under it
// are refused at once from then on, those elsewhere answer.
TEST(WalkFolder, GivesUpOnAShareMountedInside) {
  TempFolder dir;
  Touch(dir / "a.mp3");
  Touch(dir / "b.mp3");
  ASSERT_EQ(::mkdir((dir / "share").c_str(), 0700), 0);
  test::StalledMount share(VK2_TEST_STALLED_MOUNT, dir / "share");
  const std::string failure = share.Mount();
  ASSERT_EQ(failure, "") << "no share to stall: " << failure;
  share.Freeze();
  ASSERT_EQ(AbandonedCallsRunning(), 0);
  for (const uint32_t flags : {uint32_t{kWalkSubfolders}, uint32_t{kWalkFolders}}) {
    SCOPED_TRACE(flags);
    TArray<TString> list;
    const int32_t listed = WalkFolder(&list, flags, Utf16(dir / "*.mp3"));
    EXPECT_EQ(listed, 2);
    EXPECT_EQ(Names(list, dir.Path()), (std::vector<std::string>{"a.mp3", "b.mp3"}));
  }
  // One look was given up on, and none begun on the share since.
  EXPECT_EQ(AbandonedCallsRunning(), 1);
  EXPECT_EQ(PathKind(Utf16(share.StalledFile())), kPathUnanswered);
  TArray<TString> list;
  EXPECT_LT(WalkFolder(&list, 0, Utf16(dir / "share/*")), 0);
  EXPECT_EQ(AbandonedCallsRunning(), 1);
  EXPECT_EQ(PathKind(Utf16(dir / "a.mp3")), kPathFile);
  // The server answers: the look left behind returns, and the share is walked again.
  share.LetGo();
  ASSERT_TRUE(test::WaitUntil(kPathLookLimitMs, [] { return AbandonedCallsRunning() == 0; }));
  EXPECT_EQ(WalkFolder(&list, kWalkSubfolders, Utf16(dir / "*.mp3")), 3);
  EXPECT_EQ(Names(list, dir.Path()),
            (std::vector<std::string>{"a.mp3", "b.mp3", "share/stalled.mp3"}));
}

}  // namespace
}  // namespace vk2
