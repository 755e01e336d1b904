// Whether what lies at a path may be trusted with code or private data: no user but this one
// and root can have put it there or can change it. The path's links are resolved first; then the
// real path is checked from "/" down to the entry itself, each step owned by the user or by root
// and writable by no other user.
//
// Writable by another user means the mode's "other" write bit, or its group write bit unless the
// group is the owner's private group (named as the owner, with no other member listed, and no
// access list widening it). A folder with the sticky bit set (as /tmp) may be writable by all: its
// entries can be renamed or removed only by their owners, and the next step on the path must be
// owned by the user or by root anyway. The entry at the end gets no such leave.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <system_error>

namespace vk2 {

struct PathTrust {
  std::string realPath;   // the path with every link resolved; empty when it could not be
  std::error_code error;  // why the path could not be resolved or read (no such file, ...)
  std::string refusal;    // empty when trusted, else why not, in words for the user
  bool Trusted() const { return !error && refusal.empty(); }
};

// Checks `path` as the user the process runs as (its effective uid).
PathTrust CheckPathTrust(const std::string& path);

// Why one step of a checked path is not to be trusted, or empty when it is. `last`: the entry
// at the end of the path, for which the sticky bit is no excuse.
std::string StepRefusal(const std::string& path, const struct stat& st, bool last);

}  // namespace vk2
