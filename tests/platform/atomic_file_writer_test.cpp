// A file replaced from pieces: readers see the old file until the commit, and a writer that
// gives up (or is destroyed) leaves the old file and no temporary.
#include "platform/atomic_file_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/whole_file.h"
#include "tests/support/temp_folder.h"

namespace vk2 {
namespace {

std::string Contents(const std::string& path) {
  std::string text;
  return ReadWholeFile(path, &text) ? std::string("<none>") : text;
}

// The entry at `path` itself, not what a link there names: 0 when there is none.
struct stat Entry(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) st.st_mode = 0;
  return st;
}

// Writes `contents` in two pieces through the writer.
std::error_code WriteInPieces(const std::string& path, const std::string& contents,
                              FileModes modes) {
  AtomicFileWriter writer;
  if (std::error_code ec = writer.Begin(path, modes)) return ec;
  const size_t half = contents.size() / 2;
  if (std::error_code ec = writer.Write(std::string_view(contents).substr(0, half))) return ec;
  if (std::error_code ec = writer.Write(std::string_view(contents).substr(half))) return ec;
  return writer.Commit();
}

TEST(AtomicFileWriterTest, PiecesTakeTheFilesPlaceOnlyAtTheCommit) {
  test::TempFolder tmp;
  const std::string path = tmp / "Online.zip";
  ASSERT_FALSE(WriteFileAtomic(path, "old"));
  AtomicFileWriter writer;
  ASSERT_FALSE(writer.Begin(path));
  ASSERT_FALSE(writer.Write("new "));
  ASSERT_FALSE(writer.Write("contents"));
  EXPECT_EQ(Contents(path), "old");
  // The live temporary is claimed: a sweep of dead ones leaves it.
  EXPECT_EQ(RemoveDeadTemporaries(tmp.Path()), 0u);
  EXPECT_EQ(tmp.List().size(), 2u);
  ASSERT_FALSE(writer.Commit());
  EXPECT_EQ(Contents(path), "new contents");
  EXPECT_EQ(tmp.List(), std::vector<std::string>{"Online.zip"});
  EXPECT_EQ(writer.Write("more"), std::errc::bad_file_descriptor);
  EXPECT_EQ(writer.Commit(), std::errc::bad_file_descriptor);
}

TEST(AtomicFileWriterTest, AbandonedOrDroppedWritesLeaveTheOldFileAlone) {
  test::TempFolder tmp;
  const std::string path = tmp / "Online.zip";
  ASSERT_FALSE(WriteFileAtomic(path, "old"));
  for (const bool explicitly : {true, false}) {
    SCOPED_TRACE(explicitly ? "abandoned" : "destroyed");
    {
      AtomicFileWriter writer;
      ASSERT_FALSE(writer.Begin(path));
      ASSERT_FALSE(writer.Write("half of it"));
      if (explicitly) {
        writer.Abandon();
        EXPECT_FALSE(writer.IsOpen());
      }
    }
    EXPECT_EQ(Contents(path), "old");
    EXPECT_EQ(tmp.List(), std::vector<std::string>{"Online.zip"});
  }
}

// A link at the path is replaced by the file, whichever way the file is written and whatever
// modes it gets: the file the link named, here or in another folder, keeps its text and its
// mode, and a dangling link makes no file where it points.
TEST(AtomicFileWriterTest, ALinkIsReplacedByTheFileNeverWrittenThrough) {
  struct Case {
    const char* name;
    bool dangling;
    bool inPieces;
    FileModes modes;
  };
  const Case cases[] = {
      {"to a file, private", false, false, kPrivateFile},
      {"to a file, a document", false, true, DocumentModes(0644)},
      {"dangling, private", true, true, kPrivateFile},
      {"dangling, a document", true, false, DocumentModes(0640)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder tmp;
    ASSERT_EQ(mkdir((tmp / "elsewhere").c_str(), 0700), 0);
    const std::string named = tmp / "elsewhere/secret";
    if (!c.dangling) {
      ASSERT_FALSE(WriteFileAtomic(named, "the user's own text"));
      ASSERT_EQ(chmod(named.c_str(), 0604), 0);
    }
    const std::string path = tmp / "list.xpl";
    ASSERT_EQ(symlink(named.c_str(), path.c_str()), 0);
    const std::error_code ec = c.inPieces ? WriteInPieces(path, "the new text", c.modes)
                                          : WriteFileAtomic(path, "the new text", c.modes);
    ASSERT_FALSE(ec) << ec.message();
    const struct stat written = Entry(path);
    EXPECT_TRUE(S_ISREG(written.st_mode)) << "the link is still there";
    EXPECT_EQ(written.st_mode & 07777, c.modes.newFile) << "the mode of a new file";
    EXPECT_EQ(Contents(path), "the new text");
    if (c.dangling) {
      EXPECT_EQ(Entry(named).st_mode, 0u) << "a file was made where the link pointed";
    } else {
      EXPECT_EQ(Contents(named), "the user's own text");
      EXPECT_EQ(Entry(named).st_mode & 07777, 0604u);
    }
    EXPECT_EQ(tmp.List(), (std::vector<std::string>{"elsewhere", "list.xpl"}));
  }
}

// The player's own files are the user's alone whatever mode they had; a document keeps the mode
// it has, and a new one gets the mode it is given.
TEST(AtomicFileWriterTest, PrivateFilesAre0600AndDocumentsKeepTheirMode) {
  struct Case {
    const char* name;
    mode_t existing;  // 0: no file there
    FileModes modes;
    mode_t expected;
  };
  const Case cases[] = {
      {"new private file", 0, kPrivateFile, 0600},
      {"private file that was 0644", 0644, kPrivateFile, 0600},
      {"private file that was 0666", 0666, kPrivateFile, 0600},
      {"new document", 0, DocumentModes(0644), 0644},
      {"document that was 0640", 0640, DocumentModes(0644), 0640},
      {"document that was 0600", 0600, DocumentModes(0664), 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool inPieces : {false, true}) {
      test::TempFolder tmp;
      const std::string path = tmp / "file";
      if (c.existing) {
        ASSERT_FALSE(WriteFileAtomic(path, "old"));
        ASSERT_EQ(chmod(path.c_str(), c.existing), 0);
      }
      ASSERT_FALSE(inPieces ? WriteInPieces(path, "new", c.modes)
                            : WriteFileAtomic(path, "new", c.modes));
      EXPECT_EQ(Entry(path).st_mode & 07777, c.expected) << (inPieces ? "in pieces" : "whole");
      EXPECT_EQ(Contents(path), "new");
    }
  }
}

}  // namespace
}  // namespace vk2
