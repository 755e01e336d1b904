// Opening a file that must be a regular one. A named pipe without a writer, a device or a file
// another program swapped in for one would otherwise stop the opening thread for as long as it
// pleases, or be read without end: the open never waits (O_NONBLOCK), the type is taken from the
// opened descriptor itself (nothing can be swapped in between a check and the open), and only a
// regular file's descriptor is handed out, blocking again.
#pragma once

#include <sys/types.h>

#include <string>
#include <system_error>

namespace vk2 {

// The error for what is there but is not a regular file (a named pipe, a device, a socket):
// its message says so in words.
std::error_code NotARegularFileError();

// Opens `path` with `flags` (O_CLOEXEC is added; `mode` for O_CREAT) and answers the descriptor
// in *fd, or an error and -1: errno's for a failed open, is_a_directory for a folder, and
// NotARegularFileError() for anything else that is not a regular file.
std::error_code OpenRegularFile(const std::string& path, int flags, int* fd, mode_t mode = 0600);

}  // namespace vk2
