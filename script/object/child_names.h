// The children of a script node by name: the first child added under a name is the one found.
// Most nodes (a call's frame, a small object) have a handful of names; those are kept in a short
// list searched by hash, which costs no allocation per name. Past a few dozen the names move to
// a hash table for good.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/text/tstring.h"
#include "interfaces/script/script_object.h"
#include "script/object/tstring_hasher.h"

namespace vk2 {

class ChildNames {
 public:
  // Null when no child has that name.
  MScriptObject* Find(const TString& name, size_t hash) const;
  MScriptObject* Find(const TString& name) const { return Find(name, HashName(name)); }
  // False (nothing changed) when the name is taken.
  bool Add(const TString& name, MScriptObject* child) { return Add(name, HashName(name), child); }
  bool Add(const TString& name, size_t hash, MScriptObject* child);
  // Forgets the name under which `child` is found; false when it has none.
  bool RemoveChild(MScriptObject* child);
  bool HasChild(MScriptObject* child) const;
  // Forgets `name` and answers the child it found, or null.
  MScriptObject* Take(const TString& name);
  void Clear();
  // Calls f(name, child) for every name, in no particular order.
  template <class F>
  void ForEach(F&& f) const {
    if (table_) {
      for (const auto& [name, child] : *table_)
        f(name, child);
      return;
    }
    for (const Entry& entry : list_)
      f(entry.name, entry.child);
  }

 private:
  static constexpr size_t kListMax = 24;
  struct Entry {
    TString name;
    size_t hash;
    MScriptObject* child;
  };
  using Table = std::unordered_map<TString, MScriptObject*, TStringHasher, TStringEqual>;

  std::vector<Entry> list_;
  std::unique_ptr<Table> table_;  // once made, it holds every name and list_ stays empty
};

}  // namespace vk2
