/*
 * Keeps a module's error messages and the negative codes an error registry assigns them, along
 * with a second, growing table of messages that carry a detail known only at run time. Register
 * sends all messages as one table and stores each negative code in an atomic slot, so Code reads
 * them without the mutex. DetailedCode builds "message: detail" texts, registers the whole details
 * table again each time one is added, and caches the codes for a single registry.
 */
#include "audio/common/module_error_table.h"

#include "foundation/util/result.h"
#include "interfaces/runtime/error_registry.h"

namespace vk2 {

ModuleErrorTable::ModuleErrorTable(const char* name, std::vector<const char*> messages)
    : name_(name), messages_(std::move(messages)), codes_(messages_.size()) {
  // Every slot starts at 0, which Code reports as kErrFailed until registration succeeds.
  for (auto& code : codes_)
    code.store(0, std::memory_order_relaxed);
}

void ModuleErrorTable::Register(MErrorRegistry* registry) {
  if (!registry) return;
  std::lock_guard lock(registerMutex_);
  std::vector<ErrorRecord> records(messages_.size());
  for (size_t i = 0; i < messages_.size(); ++i)
    records[i].message = messages_[i];
  if (registry->RegisterTable(records.data(), static_cast<uint32_t>(records.size()), name_) != 0) {
    // A failed registration leaves earlier codes in place.
    return;
  }
  for (size_t i = 0; i < records.size(); ++i) {
    // Only negative codes are stored; a record the registry left non-negative keeps its previous
    // slot value.
    if (records[i].code < 0) codes_[i].store(records[i].code, std::memory_order_relaxed);
  }
}

int32_t ModuleErrorTable::Code(uint32_t entry) const {
  if (entry >= codes_.size()) return kErrFailed;
  const int32_t code = codes_[entry].load(std::memory_order_relaxed);
  return code < 0 ? code : kErrFailed;
}

int32_t ModuleErrorTable::DetailedCode(MErrorRegistry* registry, uint32_t entry,
                                       const std::string& detail) {
  if (!registry || entry >= messages_.size() || detail.empty()) return Code(entry);
  const std::string text = messages_[entry] + (": " + detail);
  std::lock_guard lock(registerMutex_);
  // Another registry (a new runtime) knows none of the texts.
  if (registry != detailsRegistry_) {
    // A different registry does not know the earlier texts, so the cache is emptied and rebuilt
    // for the new one.
    details_.clear();
    detailCodes_.clear();
    detailsRegistry_ = registry;
  }
  for (size_t i = 0; i < details_.size(); ++i) {
    if (details_[i] == text) return detailCodes_[i];
  }
  // Once 64 texts are cached, any new text falls back to the entry's plain code.
  if (details_.size() >= kMaxDetails) return Code(entry);
  details_.push_back(text);
  // The table again with one more record: the registry keeps the codes of those it knows and
  // gives the new one its own.
  std::vector<ErrorRecord> records(details_.size());
  for (size_t i = 0; i < details_.size(); ++i)
    records[i].message = details_[i].c_str();
  if (detailsName_.empty()) detailsName_ = std::string(name_) + " details";
  if (registry->RegisterTable(records.data(), static_cast<uint32_t>(records.size()),
                              detailsName_.c_str()) != 0 ||
      records.back().code >= 0) {
    // The text is dropped again, so a later call may try to register it once more.
    details_.pop_back();
    return Code(entry);
  }
  detailCodes_.push_back(records.back().code);
  return detailCodes_.back();
}

const char* ModuleErrorTable::Message(uint32_t entry) const {
  return entry < messages_.size() ? messages_[entry] : "";
}

}  // namespace vk2
