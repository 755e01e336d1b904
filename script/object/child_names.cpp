/*
 * Implements ChildNames' two stores: before the table exists, lookups, adds and removals go
 * through the short list; afterwards they go through the hash table. Add moves every name into the
 * table on the first add past kListMax entries, then empties and shrinks the list, so from then on
 * only the table is used.
 */
#include "script/object/child_names.h"

#include <utility>

namespace vk2 {

MScriptObject* ChildNames::Find(const TString& name, size_t hash) const {
  if (table_) {
    auto it = table_->find(HashedName{name, hash});
    return it != table_->end() ? it->second : nullptr;
  }
  for (const Entry& entry : list_) {
    // The cheap hash comparison comes first, and the text is compared only on a hash match.
    if (entry.hash == hash && entry.name == name) return entry.child;
  }
  return nullptr;
}

bool ChildNames::Add(const TString& name, size_t hash, MScriptObject* child) {
  // emplace never replaces an existing key, so a taken name leaves the table unchanged and answers
  // false.
  if (table_) return table_->emplace(name, child).second;
  if (Find(name, hash)) return false;
  if (list_.size() < kListMax) {
    if (list_.empty()) list_.reserve(4);
    list_.push_back(Entry{name, hash, child});
    return true;
  }
  auto table = std::make_unique<Table>();
  // For example, the 25th name finds 24 in the list; the table reserves 48 and receives all 25.
  table->reserve(list_.size() * 2);
  for (Entry& entry : list_)
    table->emplace(std::move(entry.name), entry.child);
  table->emplace(name, child);
  list_.clear();
  list_.shrink_to_fit();
  table_ = std::move(table);
  return true;
}

// Names are the keys, so finding a child means a linear scan over values; only the first match is
// removed.
bool ChildNames::RemoveChild(MScriptObject* child) {
  if (table_) {
    for (auto it = table_->begin(); it != table_->end(); ++it) {
      if (it->second == child) {
        table_->erase(it);
        return true;
      }
    }
    return false;
  }
  for (auto it = list_.begin(); it != list_.end(); ++it) {
    if (it->child == child) {
      list_.erase(it);
      return true;
    }
  }
  return false;
}

bool ChildNames::HasChild(MScriptObject* child) const {
  bool found = false;
  ForEach([&](const TString&, MScriptObject* value) { found = found || value == child; });
  return found;
}

MScriptObject* ChildNames::Take(const TString& name) {
  if (table_) {
    auto it = table_->find(name);
    if (it == table_->end()) return nullptr;
    MScriptObject* child = it->second;
    table_->erase(it);
    return child;
  }
  // The list stores hashes and needs this one computed; the table hashes the name itself.
  const size_t hash = HashName(name);
  for (auto it = list_.begin(); it != list_.end(); ++it) {
    if (it->hash == hash && it->name == name) {
      MScriptObject* child = it->child;
      list_.erase(it);
      return child;
    }
  }
  return nullptr;
}

void ChildNames::Clear() {
  list_.clear();
  table_.reset();
}

}  // namespace vk2
