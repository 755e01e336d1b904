// A module's own named error table, beside the MediaSystem table: its messages in entry order,
// registered with the runtime's error registry by the module's objects as they are made, and
// the codes the registry gave, read by entry from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace vk2 {

class MErrorRegistry;

class ModuleErrorTable {
 public:
  // `messages` must outlive the table (string literals).
  ModuleErrorTable(const char* name, std::vector<const char*> messages);
  ModuleErrorTable(const ModuleErrorTable&) = delete;
  ModuleErrorTable& operator=(const ModuleErrorTable&) = delete;

  // Registers the table (again: the registry gives the same codes). Safe from several threads.
  void Register(MErrorRegistry* registry);
  // The code of `entry`; a generic failure (-1) before registration, never 0.
  int32_t Code(uint32_t entry) const;
  const char* Name() const { return name_; }
  uint32_t Count() const { return static_cast<uint32_t>(messages_.size()); }
  const char* Message(uint32_t entry) const;

  // The code of a failure whose cause is known only when it happens: a record reading the
  // entry's message, ": " and `detail`, so that whoever shows the code shows the cause too.
  // Each distinct text is registered once, in a table of its own ("<name> details"), leaving
  // this table's entries as they are. Past kMaxDetails texts, without a registry or without a
  // detail, the entry's own code.
  int32_t DetailedCode(MErrorRegistry* registry, uint32_t entry, const std::string& detail);
  static constexpr size_t kMaxDetails = 64;

 private:
  const char* name_;
  std::vector<const char*> messages_;
  std::vector<std::atomic<int32_t>> codes_;
  std::mutex registerMutex_;
  std::string detailsName_;
  MErrorRegistry* detailsRegistry_ = nullptr;  // the registry that knows details_
  std::deque<std::string> details_;  // registered texts; a deque keeps their storage in place
  std::vector<int32_t> detailCodes_;
};

}  // namespace vk2
