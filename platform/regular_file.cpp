#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vk2 {
namespace {

class NotRegularCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "vk2.file-type"; }
  std::string message(int) const override { return "not a regular file"; }
};

}  // namespace

std::error_code NotARegularFileError() {
  static const NotRegularCategory category;
  return {1, category};
}

std::error_code OpenRegularFile(const std::string& path, int flags, int* fd, mode_t mode) {
  *fd = -1;
  int opened;
  do {
    opened = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
  } while (opened < 0 && errno == EINTR);
  // Only a named pipe without a reader (or a device without its hardware) answers ENXIO to an
  // open that does not wait.
  if (opened < 0)
    return errno == ENXIO ? NotARegularFileError()
                          : std::error_code{errno, std::generic_category()};
  struct stat st {};
  std::error_code refusal;
  if (::fstat(opened, &st) != 0) {
    refusal = {errno, std::generic_category()};
  } else if (S_ISDIR(st.st_mode)) {
    refusal = std::make_error_code(std::errc::is_a_directory);
  } else if (!S_ISREG(st.st_mode)) {
    refusal = NotARegularFileError();
  } else if ((flags & O_NONBLOCK) == 0) {
    // Reads of a regular file do not wait on O_NONBLOCK anyway; cleared all the same, so the
    // descriptor is what the caller asked for.
    const int status = ::fcntl(opened, F_GETFL);
    if (status < 0 || ::fcntl(opened, F_SETFL, status & ~O_NONBLOCK) != 0)
      refusal = {errno, std::generic_category()};
  }
  if (refusal) {
    ::close(opened);
    return refusal;
  }
  *fd = opened;
  return {};
}

}  // namespace vk2
