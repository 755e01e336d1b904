/*
 * Tests WriteFileAtomic and ReadWholeFile against a fresh temporary folder for each test. It
 * checks round trips of arbitrary bytes, the modes that new and replaced files get, failures that
 * leave the old contents and no stray temporary file, links that are replaced rather than
 * followed, size limits checked before any read, and non-regular files refused without blocking.
 * ModeOf reads permission bits after following links, so a replaced link is judged by what now
 * stands at its path.
 */
#include "platform/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "tests/support/named_pipe_watch.h"
#include "tests/support/temp_folder.h"

namespace vk2 {
namespace {

// Uses stat, not lstat, so links are followed. It returns 0 when the path cannot be examined, so a
// missing file never matches an expected mode. The mask keeps the permission, setuid, setgid and
// sticky bits.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

class WholeFileTest : public ::testing::Test {
 protected:
  test::TempFolder tmp_;
};

TEST_F(WholeFileTest, WritesAndReadsBackAnyContents) {
  // One mebibyte where byte i is (i * 131 + 7) cut to a char, e.g. i = 1 gives 138. Over the
  // buffer every byte value appears, including NUL and 0xFF.
  std::string big(1 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<char>(i * 131 + 7);
  for (const std::string& contents :
       {std::string(), std::string("<registry/>\n"), std::string("a\0b\r\n\xFF", 6), big}) {
    const std::string path = tmp_ / "file.xml";
    ASSERT_FALSE(WriteFileAtomic(path, contents));
    std::string read;
    ASSERT_FALSE(ReadWholeFile(path, &read));
    EXPECT_EQ(read, contents);
  }
  // After four replacements only the target is left, so whatever the write staged beside it was
  // removed or renamed into place.
  EXPECT_EQ(tmp_.List(), std::vector<std::string>{"file.xml"}) << "no temporary file left";
}

TEST_F(WholeFileTest, NewFilesArePrivateAndReplacedFilesKeepTheirModeOnlyAsDocuments) {
  ASSERT_FALSE(WriteFileAtomic(tmp_ / "new", "x"));
  // With no modes given, a brand new file comes out 0600.
  EXPECT_EQ(ModeOf(tmp_ / "new"), 0600u);
  ASSERT_FALSE(WriteFileAtomic(tmp_ / "shared", "x", DocumentModes(0644)));
  EXPECT_EQ(ModeOf(tmp_ / "shared"), 0644u);
  ASSERT_EQ(chmod((tmp_ / "new").c_str(), 0640), 0);
  // A replace given DocumentModes keeps the mode the file already has (0640 here). A replace
  // without them resets the file to 0600, as the next check shows.
  ASSERT_FALSE(WriteFileAtomic(tmp_ / "new", "y", DocumentModes(0600)));
  EXPECT_EQ(ModeOf(tmp_ / "new"), 0640u);
  ASSERT_FALSE(WriteFileAtomic(tmp_ / "new", "z"));
  EXPECT_EQ(ModeOf(tmp_ / "new"), 0600u) << "the player's own file is the user's alone";
}

TEST_F(WholeFileTest, FailuresLeaveTheOldFileAndNoTemporaryFile) {
  ASSERT_EQ(mkdir((tmp_ / "folder").c_str(), 0700), 0);
  EXPECT_EQ(WriteFileAtomic(tmp_ / "folder", "x"), std::errc::is_a_directory);
  EXPECT_EQ(WriteFileAtomic(tmp_ / "missing/file", "x"), std::errc::no_such_file_or_directory);
  EXPECT_EQ(WriteFileAtomic("", "x"), std::errc::invalid_argument);
  EXPECT_EQ(tmp_.List(), std::vector<std::string>{"folder"});

  // A folder we may not write into (root may write anywhere, so only checked for others).
  ASSERT_FALSE(WriteFileAtomic(tmp_ / "folder/keep", "old"));
  // Makes the folder read-only. Only a non-root user is refused, because root writes regardless of
  // mode bits.
  ASSERT_EQ(chmod((tmp_ / "folder").c_str(), 0500), 0);
  if (geteuid() != 0) {
    EXPECT_EQ(WriteFileAtomic(tmp_ / "folder/keep", "new"), std::errc::permission_denied);
    std::string read;
    ASSERT_FALSE(ReadWholeFile(tmp_ / "folder/keep", &read));
    EXPECT_EQ(read, "old");
  }
  // Gives write permission back so the folder and its file can be removed afterwards.
  chmod((tmp_ / "folder").c_str(), 0700);
}

TEST_F(WholeFileTest, LinksAreReplacedNotFollowed) {
  ASSERT_FALSE(WriteFileAtomic(tmp_ / "real", "old"));
  // The relative target "real" is resolved against the link's own folder.
  ASSERT_EQ(symlink("real", (tmp_ / "link").c_str()), 0);
  ASSERT_FALSE(WriteFileAtomic(tmp_ / "link", "new"));
  struct stat st {};
  ASSERT_EQ(lstat((tmp_ / "link").c_str(), &st), 0);
  // After the write, the path is a regular file rather than a link, while "real" still holds
  // "old".
  EXPECT_TRUE(S_ISREG(st.st_mode));
  std::string read;
  ASSERT_FALSE(ReadWholeFile(tmp_ / "real", &read));
  EXPECT_EQ(read, "old");
  ASSERT_FALSE(ReadWholeFile(tmp_ / "link", &read));
  EXPECT_EQ(read, "new");
  // A dangling link gets no file made where it points.
  ASSERT_EQ(symlink("later", (tmp_ / "dangling").c_str()), 0);
  ASSERT_FALSE(WriteFileAtomic(tmp_ / "dangling", "made"));
  // The dangling target "later" was never created; the link itself became the new file.
  EXPECT_EQ(ReadWholeFile(tmp_ / "later", &read), std::errc::no_such_file_or_directory);
  ASSERT_FALSE(ReadWholeFile(tmp_ / "dangling", &read));
  EXPECT_EQ(read, "made");
}

TEST_F(WholeFileTest, ReadErrors) {
  std::string read = "untouched";
  EXPECT_EQ(ReadWholeFile(tmp_ / "absent", &read), std::errc::no_such_file_or_directory);
  EXPECT_EQ(ReadWholeFile(tmp_.Path(), &read), std::errc::is_a_directory);
  // Neither failed read touched the output string.
  EXPECT_EQ(read, "untouched");
}

TEST_F(WholeFileTest, FilesLargerThanTheLimitAreRefusedBeforeAnythingIsRead) {
  struct Case {
    const char* name;
    off_t size;
    uint64_t limit;
    bool read;
  };
  const Case cases[] = {
      {"at the limit", 4096, 4096, true},
      {"one byte over", 4097, 4096, false},
      {"a sparse terabyte, default limit", off_t{1} << 40, kMaxWholeFileBytes, false},
  };
  for (const Case& c : cases) {
    const std::string path = tmp_ / "sized";
    { std::ofstream out(path, std::ios::binary | std::ios::trunc); }
    ASSERT_EQ(truncate(path.c_str(), c.size), 0) << c.name;
    std::string read = "untouched";
    // The limit is inclusive: 4096 bytes under a limit of 4096 are read, and 4097 bytes are
    // refused with file_too_large.
    const std::error_code ec = ReadWholeFile(path, &read, c.limit);
    if (c.read) {
      EXPECT_FALSE(ec) << c.name;
      EXPECT_EQ(read.size(), static_cast<size_t>(c.size)) << c.name;
    } else {
      EXPECT_EQ(ec, std::errc::file_too_large) << c.name;
      EXPECT_EQ(read, "untouched") << c.name;
    }
  }
}

// A named pipe (with or without a writer), a device that never ends or a pipe's end is no
// document: each is refused at once as what it is, nothing read, never waited on.
TEST_F(WholeFileTest, WhatIsNotARegularFileIsRefusedAtOnceAndNeverRead) {
  const std::string fifo = tmp_ / "prefs.xml";
  ASSERT_TRUE(test::MakeNamedPipe(fifo));
  // An anonymous pipe holding ten bytes with its write end closed; it is reached through its
  // /dev/fd path.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "0123456789", 10), 10);
  close(ends[1]);
  const std::string pipeEnd = "/dev/fd/" + std::to_string(ends[0]);
  for (const std::string& path :
       {fifo, std::string("/dev/zero"), std::string("/dev/null"), pipeEnd}) {
    SCOPED_TRACE(path);
    std::string read = "untouched";
    std::error_code ec;
    // Each read must return within the given bound. It is refused by kind, so even /dev/zero,
    // which never ends, is not read.
    EXPECT_TRUE(test::ReturnsWithin(5000, fifo, [&] { ec = ReadWholeFile(path, &read, 1 << 20); }))
        << "the read waited on the pipe";
    // All four kinds share one error code whose message is "not a regular file"; it is not one of
    // the errc values.
    EXPECT_EQ(ec, NotARegularFileError());
    EXPECT_EQ(ec.message(), "not a regular file");
    EXPECT_EQ(read, "untouched");
  }
  close(ends[0]);
  std::string read;
  // A directory still gets is_a_directory, not the not-a-regular-file error.
  EXPECT_EQ(ReadWholeFile(tmp_.Path(), &read), std::errc::is_a_directory);
}

}  // namespace
}  // namespace vk2
