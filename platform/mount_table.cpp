#include "platform/mount_table.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <vector>

namespace vk2 {
namespace {

// The table writes a space, a tab, a newline and a backslash in a mount point as \ and three
// octal digits.
std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size()) {
      const char a = text[i + 1], b = text[i + 2], c = text[i + 3];
      if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
        out += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
        i += 3;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// The fields of one line, split at spaces.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t at = 0;
  while (at < line.size()) {
    const size_t end = std::min(line.find(' ', at), line.size());
    if (end > at) fields.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return fields;
}

bool ParseId(std::string_view text, uint64_t* id) {
  if (text.empty() || text.size() > 19) return false;
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  *id = value;
  return true;
}

// Whether `point` is `path` or a folder above it.
bool Holds(std::string_view point, std::string_view path) {
  if (point == "/") return !path.empty() && path[0] == '/';
  return path.substr(0, point.size()) == point &&
         (path.size() == point.size() || path[point.size()] == '/');
}

}  // namespace

std::string AbsoluteByName(std::string_view path, std::string_view cwd) {
  std::vector<std::string_view> parts;
  auto add = [&parts](std::string_view text) {
    size_t at = 0;
    while (at <= text.size()) {
      const size_t end = std::min(text.find('/', at), text.size());
      const std::string_view part = text.substr(at, end - at);
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      at = end + 1;
    }
  };
  if (path.empty() || path[0] != '/') add(cwd);
  add(path);
  std::string out;
  for (const std::string_view part : parts) {
    out += '/';
    out += part;
  }
  return out.empty() ? "/" : out;
}

std::optional<MountEntry> FindMount(std::string_view mountinfo, std::string_view absolutePath) {
  std::optional<MountEntry> best;
  size_t at = 0;
  while (at < mountinfo.size()) {
    const size_t end = std::min(mountinfo.find('\n', at), mountinfo.size());
    const std::vector<std::string_view> fields = Fields(mountinfo.substr(at, end - at));
    at = end + 1;
    // ID PARENT MAJ:MIN ROOT POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS
    size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-")
      ++dash;
    uint64_t id = 0;
    if (dash + 1 >= fields.size() || !ParseId(fields[0], &id)) continue;
    std::string point = Unescape(fields[4]);
    if (!Holds(point, absolutePath)) continue;
    // A longer point lies deeper; on the same point, the later line is the mount on top.
    if (best && point.size() < best->point.size()) continue;
    best = MountEntry{id, std::move(point), std::string(fields[dash + 1])};
  }
  return best;
}

std::optional<MountEntry> MountOf(const std::string& path) {
  std::string cwd;
  if (path.empty() || path[0] != '/') {
    std::array<char, 4096> buffer{};
    if (!::getcwd(buffer.data(), buffer.size())) return std::nullopt;
    cwd = buffer.data();
  }
  // The table is read whole each time: it changes with every mount, and it is asked only while
  // a call given up on still waits.
  std::ifstream file("/proc/self/mountinfo", std::ios::binary);
  if (!file) return std::nullopt;
  const std::string table((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return FindMount(table, AbsoluteByName(path, cwd));
}

bool MayWaitOnAServer(std::string_view type) {
  if (type == "fuse" || type.starts_with("fuse.") || type == "fuseblk") return true;
  static constexpr std::string_view kNetwork[] = {
      "nfs",  "nfs4",     "cifs",      "smb3",   "smbfs", "ncpfs", "9p",
      "afs",  "ceph",     "glusterfs", "lustre", "davfs", "coda",  "ocfs2",
      "gfs2", "orangefs", "pvfs2",     "beegfs", "gpfs"};
  for (const std::string_view network : kNetwork) {
    if (type == network) return true;
  }
  return false;
}

}  // namespace vk2
