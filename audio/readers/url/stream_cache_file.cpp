/*
 * Gives a download of known length a disk cache it appends to while another thread reads it back.
 * Create must succeed first: it picks an unused name, claims it, and opens one descriptor for
 * writing and a separate reader on the same path. Append publishes the new length only after every
 * byte is written, and ReadAt clamps each read to that length. Remove undoes all of Create, and
 * the destructor calls it.
 */
#include "audio/readers/url/stream_cache_file.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace vk2 {

bool StreamCacheFile::Create(const std::string& folder) {
  // A second Create first drops the earlier file and its claim.
  Remove();
  if (folder.empty()) return false;
  const std::string base = folder.back() == '/' ? folder : folder + "/";
  RemoveAbandonedCacheFiles(base);
  // Exclusive creation: a name another stream (or program) holds is skipped.
  for (uint32_t counter = 0; counter < 0x10000; ++counter) {
    char name[32];
    std::snprintf(name, sizeof(name), "vknstrm.%x", counter);
    const std::string path = base + name;
    // O_EXCL makes an existing name fail with EEXIST, and the loop moves to the next counter; any
    // other open error ends Create.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (!claim_.Take(fd, path)) {
      ::close(fd);
      continue;
    }
    writer_ = fd;
    path_ = path;
    length_.store(0, std::memory_order_release);
    // If the read side cannot open, Remove deletes the new file and releases its claim.
    if (!reader_.Open(path_)) {
      Remove();
      return false;
    }
    return true;
  }
  return false;
}

bool StreamCacheFile::Append(const void* data, size_t count) {
  if (writer_ < 0) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = write(writer_, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 or fails leaves the length unchanged, so ReadAt never sees the partly
    // written bytes.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  // Example: with length 10000, ReadAt(9000, buf, 4096) returns at most 1000 bytes.
  length_.fetch_add(static_cast<int64_t>(count), std::memory_order_acq_rel);
  return true;
}

namespace {

int64_t Available(const struct statvfs& s) {
  // f_bavail counts the blocks an unprivileged user may use, and f_frsize is the block size.
  return static_cast<int64_t>(s.f_bavail) * static_cast<int64_t>(s.f_frsize);
}

}  // namespace

int64_t StreamCacheFile::FreeBytes() const {
  struct statvfs s {};
  if (writer_ < 0 || fstatvfs(writer_, &s) != 0) return -1;
  return Available(s);
}

int64_t StreamCacheFile::FreeBytesIn(const std::string& folder) {
  struct statvfs s {};
  if (folder.empty() || statvfs(folder.c_str(), &s) != 0) return -1;
  return Available(s);
}

void StreamCacheFile::FinishWriting() {
  if (writer_ >= 0) ::close(writer_);
  writer_ = -1;
}

int64_t StreamCacheFile::ReadAt(int64_t offset, void* buffer, size_t length) {
  const int64_t have = Length();
  if (offset < 0) return -1;
  if (offset >= have) return 0;
  const size_t n =
      static_cast<size_t>(std::min<int64_t>(have - offset, static_cast<int64_t>(length)));
  return reader_.ReadAt(offset, buffer, n);
}

void StreamCacheFile::Remove() {
  FinishWriting();
  reader_.Close();
  if (!path_.empty()) unlink(path_.c_str());
  claim_.Drop();
  path_.clear();
  length_.store(0, std::memory_order_release);
}

}  // namespace vk2
