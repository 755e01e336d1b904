// A hash map that grows in steps. A plain hash map rehashes every entry at once when it grows,
// which for a playlist of a million items holds the playlist's lock for a large fraction of a
// second in the middle of one addition. Here, when the table is full, its entries stay where
// they are and a table of twice the size takes the new ones; every insertion then moves a
// couple of the old entries over, so the old table is empty long before the new one fills.
// No single call does work proportional to the whole map (the new table's buckets are one
// allocation). Lookups and removals look in both tables.
#pragma once

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <utility>

namespace vk2 {

template <class K, class V, class Hash = std::hash<K>>
class SteppedMap {
 public:
  using Map = std::unordered_map<K, V, Hash>;
  // Old entries moved to the new table per insertion while the map grows: enough that the old
  // table empties before the new one (twice the old size) is full.
  static constexpr size_t kMovesPerInsert = 2;
  static constexpr size_t kMinCapacity = 64;

  explicit SteppedMap(size_t capacity = kMinCapacity) : initial_(capacity) { Grow(capacity); }

  size_t Size() const { return current_.size() + growing_.size(); }
  bool Empty() const { return Size() == 0; }
  // Entries still in the old table (none unless the map is growing).
  size_t Unmoved() const { return growing_.size(); }

  V* Find(const K& key) {
    auto it = current_.find(key);
    if (it != current_.end()) return &it->second;
    if (growing_.empty()) return nullptr;
    auto old = growing_.find(key);
    return old == growing_.end() ? nullptr : &old->second;
  }
  const V* Find(const K& key) const { return const_cast<SteppedMap*>(this)->Find(key); }

  // The value under `key`, made (value-initialised) when absent. References stay valid until
  // the entry is erased: entries move between the tables as nodes, never as copies.
  V& operator[](const K& key) {
    if (V* found = Find(key)) return *found;
    if (current_.size() >= capacity_) StartGrowing();
    MoveSome();
    return current_.emplace(key, V()).first->second;
  }

  // True when the key was there.
  bool Erase(const K& key) {
    if (current_.erase(key) > 0) return true;
    return !growing_.empty() && growing_.erase(key) > 0;
  }

  // Empties the map and gives back its tables, as it was when made.
  void Clear() {
    current_ = Map();
    growing_ = Map();
    Grow(initial_);
  }

  template <class F>
  void ForEach(F&& f) const {
    for (const auto& [key, value] : current_)
      f(key, value);
    for (const auto& [key, value] : growing_)
      f(key, value);
  }

 private:
  void Grow(size_t capacity) {
    capacity_ = capacity < kMinCapacity ? kMinCapacity : capacity;
    current_.reserve(capacity_);
  }

  void StartGrowing() {
    // Only reached with the old table empty: the moves empty it before the new one fills.
    growing_ = std::move(current_);
    current_ = Map();
    Grow(2 * capacity_);
  }

  void MoveSome() {
    for (size_t i = 0; i < kMovesPerInsert && !growing_.empty(); ++i)
      current_.insert(growing_.extract(growing_.begin()));
  }

  size_t initial_;
  Map current_;
  Map growing_;
  // Entries current_ takes without rehashing.
  size_t capacity_ = 0;
};

}  // namespace vk2
