// `GuidHashTable`: a table from GUID keys to values of one kind, with its nodes from that kind's
// `GuidNodePool`.
//
// A key's bucket is its first 32-bit word shifted right by the table's shift, so with 256 buckets
// (shift 24) the top byte of Data1 picks it: GUIDs made at random spread evenly, and the cost of
// a look-up is one shift and a short walk. Buckets are heap arrays of node pointers ended by a
// null word and then the bucket's own index, which lets iteration move on to the next bucket. A
// new bucket has room for four words; before an entry joins a bucket of n entries with
// n mod 4 = 2 the bucket is reallocated to n + 7 words, so buckets grow without limit in steps
// that keep reallocation rare.
//
// The nodes of every table of one value kind come from one pool per module, made by the first
// table of the kind and deleted with the last. The pool is locked; a table is not, its owner
// uses it from one thread.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "foundation/containers/block_pool.h"
#include "foundation/util/guid.h"

namespace vk2 {

template <class T>
struct GuidHashNode {
  GuidHashNode(const Guid& k, T v) : key(k), value(std::move(v)) {}
  Guid key;
  T value;
};

// 128 nodes to a block; the free list grows by one block's worth as blocks come, both lists by
// 640 when full.
template <class T>
using GuidNodePool = BlockPool<GuidHashNode<T>, 128, 640, 128>;

template <class T>
class GuidHashTable {
 public:
  using Node = GuidHashNode<T>;
  static constexpr uint32_t kDefaultBucketCount = 256;

  // `bucketCount` as for Build. Without memory for the buckets the table stays empty and every
  // Set fails.
  explicit GuidHashTable(uint32_t bucketCount = kDefaultBucketCount) : pool_(AcquirePool()) {
    Build(bucketCount);
  }
  ~GuidHashTable() {
    RemoveAll();
    std::free(buckets_);
    ReleasePool();
  }
  GuidHashTable(const GuidHashTable&) = delete;
  GuidHashTable& operator=(const GuidHashTable&) = delete;

  // Rebuilds the table with `bucketCount` buckets (rounded down to a power of two, at least 2)
  // and every entry in it; false, the table unchanged, when memory runs out.
  bool Build(uint32_t bucketCount) {
    uint32_t count = 2;
    uint32_t shift = 31;
    while (count <= bucketCount / 2) {
      count <<= 1;
      --shift;
    }
    auto* fresh = static_cast<Word**>(std::calloc(count, sizeof(Word*)));
    if (!fresh) return false;
    for (uint32_t b = 0; b < bucketCount_; ++b) {
      if (!buckets_[b]) continue;
      for (Word* w = buckets_[b]; w->node; ++w) {
        const uint32_t index = w->node->key.data1 >> shift;
        if (!AddToBucket(fresh, index, w->node)) {
          FreeBuckets(fresh, count);
          return false;
        }
      }
    }
    FreeBuckets(buckets_, bucketCount_);
    buckets_ = fresh;
    bucketCount_ = count;
    shift_ = shift;
    return true;
  }

  // The value stored under `key`, or null.
  T* Find(const Guid& key) {
    Word* slot = FindSlot(key);
    return slot ? &slot->node->value : nullptr;
  }
  const T* Find(const Guid& key) const { return const_cast<GuidHashTable*>(this)->Find(key); }

  // Stores `value` under `key`, replacing the value of a present key. False when memory runs
  // out: the table is then unchanged and `value` dropped.
  bool Set(const Guid& key, T value) {
    if (Word* slot = FindSlot(key)) {
      slot->node->value = std::move(value);
      return true;
    }
    if (bucketCount_ == 0) return false;
    Node* node = pool_->Alloc(key, std::move(value));
    if (!node) return false;
    if (!AddToBucket(buckets_, BucketIndexOf(key), node)) {
      pool_->Free(node);
      return false;
    }
    ++count_;
    return true;
  }

  // Removes the entry under `key`; true when there was one. The value is destroyed after the
  // entry has left the table, so its teardown may use the table.
  bool Remove(const Guid& key) {
    Word* slot = FindSlot(key);
    if (!slot) return false;
    Node* node = slot->node;
    const uint32_t index = BucketIndexOf(key);
    // Close the gap, carrying the terminator and the index word down.
    Word* w = slot;
    for (; w[1].node; ++w)
      w[0] = w[1];
    w[0] = w[1];
    w[1] = w[2];
    if (!buckets_[index][0].node) {
      std::free(buckets_[index]);
      buckets_[index] = nullptr;
    }
    --count_;
    pool_->Free(node);
    return true;
  }

  // Iteration: Next(null) is the first node, Next(n) the one after n, null at the end; in bucket
  // order, so the order follows the keys' first words. Set on an absent key and Remove end an
  // iteration.
  const Node* Next(const Node* node) const {
    uint32_t b = 0;
    if (bucketCount_ == 0) return nullptr;
    if (node) {
      const Word* w = buckets_[BucketIndexOf(node->key)];
      if (!w) return nullptr;
      while (w->node && w->node != node)
        ++w;
      if (!w->node) return nullptr;  // not a node of this table
      if (w[1].node) return w[1].node;
      b = static_cast<uint32_t>(w[2].index) + 1;
    }
    for (; b < bucketCount_; ++b) {
      if (buckets_[b]) return buckets_[b][0].node;
    }
    return nullptr;
  }

  // Removes every entry, bucket by bucket; each bucket leaves the table before its values are
  // destroyed.
  void RemoveAll() {
    for (uint32_t b = 0; b < bucketCount_; ++b) {
      Word* bucket = std::exchange(buckets_[b], nullptr);
      if (!bucket) continue;
      for (Word* w = bucket; w->node; ++w)
        --count_;
      for (Word* w = bucket; w->node; ++w)
        pool_->Free(w->node);
      std::free(bucket);
    }
  }

  uint32_t Count() const { return count_; }
  uint32_t BucketCount() const { return bucketCount_; }
  uint32_t Shift() const { return shift_; }
  uint32_t BucketIndexOf(const Guid& key) const { return bucketCount_ ? key.data1 >> shift_ : 0; }
  // Entries in bucket `index`, and how often buckets were reallocated to grow (diagnostics).
  uint32_t BucketLength(uint32_t index) const {
    return index < bucketCount_ && buckets_[index] ? LengthOf(buckets_[index]) : 0;
  }
  uint32_t BucketGrowths() const { return growths_; }

  // The module's node pool of this value kind while a table of the kind exists, else null.
  static GuidNodePool<T>* SharedPool() {
    std::lock_guard<std::mutex> lock(poolMutex_);
    return sharedPool_;
  }

 private:
  // A bucket word: a node pointer, or, after the null terminator, the bucket's index.
  union Word {
    Node* node;
    uintptr_t index;
  };

  static GuidNodePool<T>* AcquirePool() {
    std::lock_guard<std::mutex> lock(poolMutex_);
    if (poolUsers_++ == 0) sharedPool_ = new GuidNodePool<T>;
    return sharedPool_;
  }
  static void ReleasePool() {
    std::lock_guard<std::mutex> lock(poolMutex_);
    if (--poolUsers_ == 0) delete std::exchange(sharedPool_, nullptr);
  }

  static uint32_t LengthOf(const Word* bucket) {
    uint32_t n = 0;
    while (bucket[n].node)
      ++n;
    return n;
  }

  Word* FindSlot(const Guid& key) const {
    if (bucketCount_ == 0) return nullptr;
    Word* w = buckets_[BucketIndexOf(key)];
    if (!w) return nullptr;
    for (; w->node; ++w) {
      if (GuidEquals(w->node->key, key)) return w;
    }
    return nullptr;
  }

  // Appends `node` to bucket `index` of `buckets`; false when memory runs out.
  bool AddToBucket(Word** buckets, uint32_t index, Node* node) {
    Word* bucket = buckets[index];
    const uint32_t n = bucket ? LengthOf(bucket) : 0;
    if (!bucket || n % 4 == 2) {
      auto* grown = static_cast<Word*>(std::realloc(bucket, (bucket ? n + 7 : 4) * sizeof(Word)));
      if (!grown) return false;
      if (bucket) ++growths_;
      bucket = grown;
      buckets[index] = bucket;
    }
    bucket[n].node = node;
    bucket[n + 1].node = nullptr;
    bucket[n + 2].index = index;
    return true;
  }

  static void FreeBuckets(Word** buckets, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
      std::free(buckets[i]);
    std::free(buckets);
  }

  static inline std::mutex poolMutex_;
  static inline uint32_t poolUsers_ = 0;
  static inline GuidNodePool<T>* sharedPool_ = nullptr;

  GuidNodePool<T>* pool_;
  uint32_t shift_ = 32;
  uint32_t bucketCount_ = 0;
  uint32_t count_ = 0;
  Word** buckets_ = nullptr;
  uint32_t growths_ = 0;
};

}  // namespace vk2
