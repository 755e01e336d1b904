// Which mount a path lies on, told from the process's mount table alone: nothing on the path is
// looked at, so the answer comes even when the path lies on a share whose server has stopped
// answering. The path is taken as written (made absolute, "." and ".." resolved by name), so a
// link into a share from elsewhere is told as lying where the link lies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vk2 {

struct MountEntry {
  uint64_t id = 0;    // the mount's number in the table; unique among the mounts there now
  std::string point;  // where it is mounted
  std::string type;   // its file system, as the table names it ("ext4", "nfs4", "fuse.sshfs")
};

// `path` made absolute against `cwd` and resolved by name: "." and ".." taken away, repeated
// and trailing slashes dropped. Nothing is looked at.
std::string AbsoluteByName(std::string_view path, std::string_view cwd);

// The mount that holds `absolutePath` in `mountinfo` (the text of /proc/self/mountinfo): the
// one whose point is the longest that contains it, the latest of those mounted on that same
// point. Nothing when the table names none.
std::optional<MountEntry> FindMount(std::string_view mountinfo, std::string_view absolutePath);

// The mount `path` lies on now (a relative path against the working folder).
std::optional<MountEntry> MountOf(const std::string& path);

// Whether a file system of this type may wait on something outside this machine for as long as
// that pleases: a network file system or one served by a program (FUSE).
bool MayWaitOnAServer(std::string_view type);

}  // namespace vk2
