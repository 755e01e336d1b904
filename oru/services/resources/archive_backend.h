// Where an archive's members come from: a zip file or buffer, a folder, or members in memory.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "interfaces/runtime/resource_file.h"

struct zip;

namespace vk2::oru {

// Members larger than this are refused rather than read into memory.
inline constexpr uint64_t kMaxMemberBytes = kMaxResourceMemberBytes;
// The members read from one archive come to at most this much together (each member counted
// once, however often it is read): a small package of many highly compressed members cannot
// make its reader inflate gigabytes. Interface packages hold a few megabytes.
inline constexpr uint64_t kMaxArchiveBytes = kMaxResourcePackageBytes;
// So no one member of an archive is handed out past the smaller of the two.
inline constexpr uint64_t kMaxArchiveMemberBytes = std::min(kMaxMemberBytes, kMaxArchiveBytes);

// The bytes of one member, shared by everything that opened it.
using MemberBytes = std::shared_ptr<const std::vector<uint8_t>>;

class ArchiveBackend {
 public:
  virtual ~ArchiveBackend() = default;
  // Normalised names of the files, in archive order.
  virtual const std::vector<std::string>& Names() const = 0;
  // A member by one of the names above, read (inflated) the first time it is opened and shared
  // from then on: a member that forty windows use is inflated once. What is kept is what the
  // archive's budget counted, so at most kMaxArchiveBytes. Negative on failure, as Read.
  int32_t Open(const std::string& name, MemberBytes* data);
  // Reads a member by one of the names above, afresh each time. Negative on failure: kErrBadData
  // for a member over kMaxMemberBytes (kMaxArchiveMemberBytes where the archive keeps a budget),
  // kErrRefused for one that the members read before it leave no room for in kMaxArchiveBytes.
  virtual int32_t Read(const std::string& name, std::vector<uint8_t>* data) = 0;

 protected:
  // Counts a member of `size` bytes against kMaxArchiveBytes before it is read: 0, or
  // kErrBadData for one over kMaxArchiveMemberBytes by itself, kErrRefused for one that would go
  // past what the members counted before it left. A member already counted is free.
  int32_t Budget(const std::string& name, uint64_t size);

 private:
  std::mutex budgetMutex_;
  std::set<std::string> counted_;
  uint64_t countedBytes_ = 0;
  // Held while a member is read, so that two threads opening it read it once.
  std::mutex openMutex_;
  std::map<std::string, MemberBytes> opened_;
};

class ZipBackend final : public ArchiveBackend {
 public:
  // Null when the bytes or file are not a zip archive. `owned` keeps the buffer alive.
  static std::unique_ptr<ZipBackend> OpenFile(const std::string& path);
  static std::unique_ptr<ZipBackend> OpenMemory(const uint8_t* data, uint64_t size,
                                                std::shared_ptr<std::vector<uint8_t>> owned);
  ~ZipBackend() override;

  const std::vector<std::string>& Names() const override { return names_; }
  int32_t Read(const std::string& name, std::vector<uint8_t>* data) override;

 private:
  explicit ZipBackend(zip* archive, std::shared_ptr<std::vector<uint8_t>> owned);

  std::mutex mutex_;
  zip* archive_;
  std::shared_ptr<std::vector<uint8_t>> owned_;
  std::vector<std::string> names_;
  std::map<std::string, uint64_t> indexOf_;
};

class FolderBackend final : public ArchiveBackend {
 public:
  static std::unique_ptr<FolderBackend> Open(const std::string& path);

  const std::vector<std::string>& Names() const override { return names_; }
  int32_t Read(const std::string& name, std::vector<uint8_t>* data) override;

 private:
  explicit FolderBackend(std::string root) : root_(std::move(root)) {}
  void Scan(const std::string& relative, int depth);

  std::string root_;  // canonical
  std::vector<std::string> names_;
};

class MemoryBackend final : public ArchiveBackend {
 public:
  void Add(const std::string& name, std::vector<uint8_t> data);

  const std::vector<std::string>& Names() const override { return names_; }
  int32_t Read(const std::string& name, std::vector<uint8_t>* data) override;

 private:
  std::vector<std::string> names_;
  std::map<std::string, std::vector<uint8_t>> members_;
};

}  // namespace vk2::oru
