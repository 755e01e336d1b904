/*
 * Implements LocalFile on a POSIX descriptor, with fd_ at -1 meaning closed. Open drops any
 * earlier descriptor first, ReadAt uses pread so no shared file offset moves, and Size asks fstat.
 */
#include "audio/readers/file/local_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/abandonable_call.h"

namespace vk2 {

bool LocalFile::Open(const std::string& path, std::error_code* why, Event* cancel) {
  Close();
  // An empty path is refused with this error without calling the opener.
  std::error_code ec = std::make_error_code(std::errc::no_such_file_or_directory);
  int fd = -1;
  if (!path.empty()) ec = OpenRegularFileUnlessCancelled(path, O_RDONLY, &fd, cancel);
  if (why) *why = ec;
  if (ec) return false;
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  fd_ = fd;
  return true;
}

void LocalFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int64_t LocalFile::ReadAt(int64_t offset, void* buffer, size_t length) {
  if (fd_ < 0 || offset < 0) return -1;
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < length) {
    // Loops because pread may return fewer bytes than asked; each pass reads at offset plus what
    // is already done.
    const ssize_t n = ::pread(fd_, out + done, length - done, offset + static_cast<int64_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      // A failure after some bytes gives the partial count, so -1 means nothing was read.
      return done > 0 ? static_cast<int64_t>(done) : -1;
    }
    // Zero means end of file: the count comes back short.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

int64_t LocalFile::Size() const {
  if (fd_ < 0) return -1;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

}  // namespace vk2
