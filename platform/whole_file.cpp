/*
 * Reads a regular file whole into a string under a byte limit, and replaces a file atomically by
 * driving an AtomicFileWriter through Begin, Write and Commit in that order. RemoveDeadTemporaries
 * hands IsAtomicWriteTemporary to RemoveUnclaimedFiles to sweep a folder.
 */
#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/atomic_file_writer.h"
#include "platform/file_claim.h"
#include "platform/regular_file.h"

namespace vk2 {
namespace {

std::error_code Errno(int err) {
  return {err, std::generic_category()};
}

// Closes on every path out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::error_code ReadWholeFile(const std::string& path, std::string* contents, uint64_t maxBytes) {
  int opened = -1;
  if (std::error_code ec = OpenRegularFile(path, O_RDONLY, &opened)) return ec;
  Fd fd(opened);
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return Errno(errno);
  // The size from fstat is checked before any byte is read: with maxBytes 100, a 150-byte file
  // returns EFBIG at once.
  if (static_cast<uint64_t>(st.st_size) > maxBytes) return Errno(EFBIG);
  std::string data;
  data.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      // A read interrupted by a signal is retried, not failed.
      if (errno == EINTR) continue;
      return Errno(errno);
    }
    // End of file ends the loop; only then is `contents` replaced, so every error return leaves it
    // untouched.
    if (n == 0) break;
    // A file that grows while it is read is held to the same limit.
    if (data.size() + static_cast<uint64_t>(n) > maxBytes) return Errno(EFBIG);
    data.append(buffer, static_cast<size_t>(n));
  }
  *contents = std::move(data);
  return {};
}

std::error_code WriteFileAtomic(const std::string& path, std::string_view contents,
                                FileModes modes) {
  AtomicFileWriter writer;
  if (std::error_code ec = writer.Begin(path, modes)) return ec;
  if (std::error_code ec = writer.Write(contents)) return ec;
  return writer.Commit();
}

size_t RemoveDeadTemporaries(const std::string& folder) {
  return RemoveUnclaimedFiles(folder, IsAtomicWriteTemporary);
}

}  // namespace vk2
