#include "platform/trusted_path.h"

#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace vk2 {
namespace {

std::error_code TrustErrno(int err) {
  return {err, std::generic_category()};
}

const char* StepKind(const struct stat& st) {
  return S_ISDIR(st.st_mode) ? "folder" : "file";
}

// Runs a getpwuid_r-like call with a buffer that grows until the entry fits.
template <class Call>
bool WithGrowingBuffer(Call call) {
  for (size_t size = 4096; size <= (1u << 20); size *= 4) {
    std::vector<char> buffer(size);
    const int err = call(buffer.data(), buffer.size());
    if (err != ERANGE) return err == 0;
  }
  return false;
}

// An access list can hand the group bits' write right to other users and groups; without one
// the group bits are the owning group's own.
bool HasAccessList(const std::string& path) {
  return ::lgetxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) > 0;
}

// The owner's private group: named as the owner, the owner's primary group, and no member
// listed but the owner.
bool IsOwnersPrivateGroup(const std::string& path, const struct stat& st) {
  if (HasAccessList(path)) return false;
  std::string owner;
  gid_t ownerGroup = 0;
  const bool userFound = WithGrowingBuffer([&](char* buffer, size_t size) {
    passwd entry{};
    passwd* found = nullptr;
    const int err = ::getpwuid_r(st.st_uid, &entry, buffer, size, &found);
    if (err != 0) return err;
    if (!found || !found->pw_name) return ENOENT;
    owner = found->pw_name;
    ownerGroup = found->pw_gid;
    return 0;
  });
  if (!userFound || ownerGroup != st.st_gid) return false;
  bool privateGroup = false;
  const bool groupFound = WithGrowingBuffer([&](char* buffer, size_t size) {
    group entry{};
    group* found = nullptr;
    const int err = ::getgrgid_r(st.st_gid, &entry, buffer, size, &found);
    if (err != 0) return err;
    if (!found || !found->gr_name) return ENOENT;
    privateGroup = owner == found->gr_name;
    for (char** member = found->gr_mem; privateGroup && member && *member; ++member)
      privateGroup = owner == *member;
    return 0;
  });
  return groupFound && privateGroup;
}

}  // namespace

std::string StepRefusal(const std::string& path, const struct stat& st, bool last) {
  const uid_t user = ::geteuid();
  if (st.st_uid != user && st.st_uid != 0) {
    return std::string("the ") + StepKind(st) + " " + path + " belongs to another user (uid " +
           std::to_string(st.st_uid) + ")";
  }
  // In a sticky folder only an entry's owner can rename or remove it.
  const bool stickyFolder = !last && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0;
  if (stickyFolder) return {};
  if ((st.st_mode & S_IWOTH) != 0)
    return std::string("the ") + StepKind(st) + " " + path + " is writable by every user";
  if ((st.st_mode & S_IWGRP) != 0 && !IsOwnersPrivateGroup(path, st)) {
    return std::string("the ") + StepKind(st) + " " + path + " is writable by its group (gid " +
           std::to_string(st.st_gid) + ")";
  }
  return {};
}

PathTrust CheckPathTrust(const std::string& path) {
  PathTrust trust;
  if (path.empty()) {
    trust.error = TrustErrno(ENOENT);
    return trust;
  }
  std::unique_ptr<char, decltype(&::free)> real(::realpath(path.c_str(), nullptr), &::free);
  if (!real) {
    trust.error = TrustErrno(errno);
    return trust;
  }
  trust.realPath = real.get();
  const std::string& full = trust.realPath;
  // "/", then every longer prefix that ends before a '/', the whole path last.
  std::vector<std::string> steps{"/"};
  for (size_t end = 2; end <= full.size(); ++end) {
    if (end == full.size() || full[end] == '/') steps.push_back(full.substr(0, end));
  }
  for (size_t i = 0; i < steps.size(); ++i) {
    struct stat st {};
    if (::lstat(steps[i].c_str(), &st) != 0) {
      trust.error = TrustErrno(errno);
      return trust;
    }
    if (S_ISLNK(st.st_mode)) {
      trust.refusal = "the path " + full + " changed while it was checked";
      return trust;
    }
    trust.refusal = StepRefusal(steps[i], st, i + 1 == steps.size());
    if (!trust.refusal.empty()) return trust;
  }
  return trust;
}

}  // namespace vk2
