/*
 * Tests FileStream over a caller's memory block and over files. A memory block may be read-only,
 * writable only within its size, or grown through a callback. Reads and writes stop at the end,
 * and bad seeks return -1 without moving the position. On files the tests check shared contents
 * that are released by count, refused names, refused pipes and devices, and 64-bit seeks past the
 * end.
 */
#include "platform/file_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/named_pipe_watch.h"
#include "tests/support/temp_folder.h"

namespace vk2 {
namespace {

using test::TempFolder;

void Touch(const std::string& path, const std::string& text = "x") {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(FileStream, MemoryReadStopsAtTheEnd) {
  uint8_t block[4] = {1, 2, 3, 4};
  FileStream s;
  // Opened with true, the block refuses writes, as the last check shows.
  s.OpenMemory(block, 4, true);
  uint8_t out[8] = {};
  uint64_t got = 0;
  // A read that runs past the end returns what there was and succeeds; the next read, at the end,
  // fails with zero bytes.
  EXPECT_TRUE(s.Read(out, 8, &got));
  EXPECT_EQ(got, 4u);
  EXPECT_FALSE(s.Read(out, 1, &got));
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(s.Seek(-1, SeekOrigin::kEnd), 3);
  EXPECT_TRUE(s.Read(out, 8, &got));
  EXPECT_EQ(got, 1u);
  EXPECT_EQ(out[0], 4);
  // A seek before the start fails with -1, as does one with an unknown origin, and the position
  // stays at 4.
  EXPECT_EQ(s.Seek(-1, SeekOrigin::kBegin), -1);
  EXPECT_EQ(s.Seek(0, static_cast<SeekOrigin>(7)), -1);
  EXPECT_EQ(s.Seek(0, SeekOrigin::kCurrent), 4);
  uint64_t written = 0;
  EXPECT_FALSE(s.Write(out, 1, &written));
}

TEST(FileStream, MemoryWriteWithoutGrowthIsClippedAtTheEnd) {
  uint8_t block[4] = {};
  FileStream s;
  s.OpenMemory(block, 4, false);
  s.Seek(2, SeekOrigin::kBegin);
  uint64_t written = 0;
  // From offset 2 only two of the four bytes fit, so the write is clipped yet succeeds; at the end
  // nothing fits and the next write fails.
  EXPECT_TRUE(s.Write("abcd", 4, &written));
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(std::memcmp(block + 2, "ab", 2), 0);
  EXPECT_FALSE(s.Write("x", 1, &written));
}

struct Grower {
  std::vector<uint8_t> storage;
  bool allow = true;
  // Resizes storage to the requested size and hands back its data pointer; it refuses while allow
  // is false.
  static bool Grow(void* context, uint8_t** block, uint64_t, uint64_t newSize) {
    auto* self = static_cast<Grower*>(context);
    if (!self->allow) return false;
    self->storage.resize(newSize);
    *block = self->storage.data();
    return true;
  }
};

TEST(FileStream, MemoryWriteAsksTheGrowCallback) {
  Grower grower;
  grower.storage.resize(2);
  FileStream s;
  s.OpenMemory(grower.storage.data(), 2, false, &Grower::Grow, &grower);
  uint64_t written = 0;
  // The 2-byte block grows to exactly 5 bytes for "hello"; once growth is refused, the write fails
  // and the size stays 5.
  EXPECT_TRUE(s.Write("hello", 5, &written));
  EXPECT_EQ(written, 5u);
  EXPECT_EQ(std::string(grower.storage.begin(), grower.storage.end()), "hello");
  grower.allow = false;
  EXPECT_FALSE(s.Write("!", 1, &written));
  uint64_t size = 0;
  EXPECT_TRUE(s.GetSize(&size));
  EXPECT_EQ(size, 5u);
}

TEST(FileStream, FileContentsAreSharedUntilTheLastRelease) {
  TempFolder dir;
  Touch(dir / "a.txt", "contents");
  FileStream s;
  ASSERT_TRUE(s.Open(Utf16(dir / "a.txt"), kOpenRead | kOpenShareRead | kOpenExisting));
  EXPECT_EQ(s.GetName(), Utf16(dir / "a.txt"));
  const uint8_t* first = nullptr;
  const uint8_t* second = nullptr;
  uint64_t size = 0;
  ASSERT_TRUE(s.GetContents(&first, &size));
  // Both calls give the same pointer, and each call is matched by its own ReleaseContents; reading
  // afterwards still starts at offset 0.
  ASSERT_TRUE(s.GetContents(&second, &size));
  EXPECT_EQ(first, second);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(first), size), "contents");
  s.ReleaseContents();
  s.ReleaseContents();
  char buf[4];
  uint64_t got = 0;
  EXPECT_TRUE(s.Read(buf, 4, &got));
  EXPECT_EQ(std::string(buf, got), "cont");
  // A second Close fails because the stream is already closed.
  EXPECT_TRUE(s.Close());
  EXPECT_FALSE(s.Close());
}

TEST(FileStream, OpenRefusesEmptyNamesFoldersAndMissingFiles) {
  TempFolder dir;
  FileStream s;
  EXPECT_FALSE(s.Open(u"", kOpenRead | kOpenExisting));
  EXPECT_FALSE(s.Open(Utf16(dir.Path()), kOpenRead | kOpenExisting));
  EXPECT_FALSE(s.Open(Utf16(dir / "none"), kOpenRead | kOpenExisting));
  EXPECT_FALSE(s.IsOpen());
  // Failed opens leave the stream closed and without a name.
  EXPECT_TRUE(s.GetName().IsEmpty());
  Touch(dir / "there");
  // kOpenCreateNew fails when the file already exists.
  EXPECT_FALSE(s.Open(Utf16(dir / "there"), kOpenWrite | kOpenCreateNew));
}

// A playlist file that is a named pipe or a device is refused at once, for reading and for
// writing alike, rather than holding the thread that opens it or being read without end.
TEST(FileStream, OpenRefusesNamedPipesAndDevicesAtOnce) {
  TempFolder dir;
  const std::string fifo = dir / "Velkora.xpl";
  ASSERT_TRUE(test::MakeNamedPipe(fifo));
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    for (const uint32_t flags :
         {kOpenRead | kOpenShareRead | kOpenExisting, uint32_t{kOpenWrite | kOpenCreateAlways}}) {
      SCOPED_TRACE(path + " with flags " + std::to_string(flags));
      FileStream s;
      bool opened = true;
      // Each open must return within 5000 ms and must fail.
      EXPECT_TRUE(test::ReturnsWithin(5000, fifo, [&] { opened = s.Open(Utf16(path), flags); }));
      EXPECT_FALSE(opened);
      EXPECT_FALSE(s.IsOpen());
    }
  }
}

TEST(FileStream, FileWritesAndSeeksWith64BitPositions) {
  TempFolder dir;
  FileStream s;
  ASSERT_TRUE(s.Open(Utf16(dir / "w"), kOpenRead | kOpenWrite | kOpenCreateAlways));
  uint64_t written = 0;
  EXPECT_TRUE(s.Write("abcdef", 6, &written));
  EXPECT_EQ(s.Seek(-2, SeekOrigin::kEnd), 4);
  const int64_t far = int64_t{5} << 32;
  // 5 << 32 is 21474836480; the seek there succeeds, but with nothing written the size stays 6.
  EXPECT_EQ(s.Seek(far, SeekOrigin::kBegin), far);
  uint64_t size = 0;
  EXPECT_TRUE(s.GetSize(&size));
  EXPECT_EQ(size, 6u);
}

}  // namespace
}  // namespace vk2
