#include "foundation/containers/guid_hash_table.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/text/tstring.h"

namespace vk2 {
namespace {

// A key in the bucket that the top byte of Data1 picks at 256 buckets; `n` tells keys apart in
// the other fields.
Guid KeyIn(uint8_t topByte, uint32_t n) {
  Guid g;
  g.data1 = (static_cast<uint32_t>(topByte) << 24) | (n & 0xFFFFFFu);
  g.data2 = static_cast<uint16_t>(n);
  g.data3 = 0x4000;
  g.data4[7] = static_cast<uint8_t>(n * 7);
  return g;
}

// Every key in `keys` is found with its value (the index times 10) and no other key is.
template <class Table>
void ExpectExactly(const Table& table, const std::vector<Guid>& keys, const char* when) {
  ASSERT_EQ(table.Count(), keys.size()) << when;
  for (size_t i = 0; i < keys.size(); ++i) {
    const uint32_t* v = table.Find(keys[i]);
    ASSERT_NE(v, nullptr) << when << ": key " << i;
    EXPECT_EQ(*v, i * 10) << when << ": key " << i;
  }
  size_t seen = 0;
  for (auto* n = table.Next(nullptr); n; n = table.Next(n))
    ++seen;
  EXPECT_EQ(seen, keys.size()) << when << ": iteration";
}

TEST(GuidHashTableTest, BucketCountAndShiftFollowTheRequest) {
  struct Case {
    uint32_t requested, buckets, shift;
  };
  for (const Case& c : {Case{256, 256, 24}, Case{100, 64, 26}, Case{2, 2, 31}, Case{1, 2, 31},
                        Case{0, 2, 31}, Case{65536, 65536, 16}}) {
    GuidHashTable<uint32_t> table(c.requested);
    EXPECT_EQ(table.BucketCount(), c.buckets) << c.requested;
    EXPECT_EQ(table.Shift(), c.shift) << c.requested;
  }
  GuidHashTable<uint32_t> table;
  EXPECT_EQ(table.BucketCount(), 256u);
  EXPECT_EQ(table.BucketIndexOf(KeyIn(0xAB, 12345)), 0xABu) << "the top byte of Data1";
}

// Many keys in one bucket: it grows before the 3rd, 7th, 11th... entry, and every key stays
// findable after each growth, after removals from its middle and ends, and after refilling.
TEST(GuidHashTableTest, OneBucketGrowsByTheRuleAndKeepsEveryKey) {
  GuidHashTable<uint32_t> table;
  std::vector<Guid> keys;
  for (uint32_t i = 0; i < 23; ++i) {
    keys.push_back(KeyIn(0x42, i));
    ASSERT_TRUE(table.Set(keys.back(), i * 10));
    // Entries added to a bucket of n entries with n mod 4 = 2 (2, 6, 10...) grow it first.
    const uint32_t expectedGrowths = (i + 1 + 1) / 4;
    EXPECT_EQ(table.BucketGrowths(), expectedGrowths) << "after entry " << i + 1;
    ExpectExactly(table, keys, "while adding");
  }
  EXPECT_EQ(table.BucketLength(0x42), 23u);
  EXPECT_EQ(table.BucketLength(0x43), 0u);

  // Middle, first and last go; the bucket closes up behind each.
  for (size_t i : {11u, 0u, 20u, 5u}) {
    ASSERT_TRUE(table.Remove(keys[i]));
    keys.erase(keys.begin() + static_cast<ptrdiff_t>(i));
    for (size_t k = 0; k < keys.size(); ++k)
      ASSERT_TRUE(table.Set(keys[k], static_cast<uint32_t>(k * 10)));  // renumber the values
    ExpectExactly(table, keys, "after a removal");
  }
  // Shrink to a few and grow again: the bucket's room follows its length both ways.
  while (keys.size() > 2) {
    ASSERT_TRUE(table.Remove(keys.back()));
    keys.pop_back();
  }
  for (uint32_t i = 100; i < 112; ++i) {
    keys.push_back(KeyIn(0x42, i));
    ASSERT_TRUE(table.Set(keys.back(), static_cast<uint32_t>((keys.size() - 1) * 10)));
  }
  ExpectExactly(table, keys, "after refilling");

  for (const Guid& k : keys)
    ASSERT_TRUE(table.Remove(k));
  EXPECT_EQ(table.Count(), 0u);
  EXPECT_EQ(table.BucketLength(0x42), 0u);
  EXPECT_EQ(table.Next(nullptr), nullptr);
  EXPECT_FALSE(table.Remove(keys[0]));
}

TEST(GuidHashTableTest, SetOverwritesAndKeysDifferInEveryField) {
  GuidHashTable<uint32_t> table;
  const Guid base = KeyIn(0x10, 1);
  ASSERT_TRUE(table.Set(base, 1));
  ASSERT_TRUE(table.Set(base, 2));
  EXPECT_EQ(table.Count(), 1u);
  EXPECT_EQ(*table.Find(base), 2u);
  // Neighbours in the same bucket that differ from `base` in one field only.
  Guid d1 = base, d2 = base, d3 = base, d4 = base;
  d1.data1 ^= 1;
  d2.data2 ^= 1;
  d3.data3 ^= 1;
  d4.data4[7] ^= 1;
  for (const Guid& g : {d1, d2, d3, d4}) {
    EXPECT_EQ(table.Find(g), nullptr);
    EXPECT_FALSE(table.Remove(g));
  }
  ASSERT_TRUE(table.Set(d4, 4));
  EXPECT_TRUE(table.Remove(base));
  ASSERT_NE(table.Find(d4), nullptr) << "a neighbour in the same bucket stays findable";
  EXPECT_EQ(*table.Find(d4), 4u);
}

// Iteration walks the buckets in order, crossing empty ones, and a rebuild with fewer buckets
// keeps every entry under its new bucket index.
TEST(GuidHashTableTest, IterationAndRebuildKeepEveryEntry) {
  GuidHashTable<uint32_t> table;
  std::vector<Guid> keys;
  for (uint32_t i = 0; i < 60; ++i) {
    keys.push_back(KeyIn(static_cast<uint8_t>((i * 37) % 251), i));
    ASSERT_TRUE(table.Set(keys.back(), i * 10));
  }
  ExpectExactly(table, keys, "spread");
  uint32_t lastBucket = 0;
  for (auto* n = table.Next(nullptr); n; n = table.Next(n)) {
    EXPECT_GE(table.BucketIndexOf(n->key), lastBucket);
    lastBucket = table.BucketIndexOf(n->key);
  }
  ASSERT_TRUE(table.Build(16));
  EXPECT_EQ(table.Shift(), 28u);
  ExpectExactly(table, keys, "after rebuilding to 16 buckets");
  uint32_t inBuckets = 0;
  for (uint32_t b = 0; b < 16; ++b)
    inBuckets += table.BucketLength(b);
  EXPECT_EQ(inBuckets, 60u);
  GuidHashTable<uint32_t>::Node stranger(keys[0], 0);
  EXPECT_EQ(table.Next(&stranger), nullptr) << "a node of no table ends the walk";
}

// A value that records its destruction and checks that its entry has left the table by then.
struct Watched {
  Watched(GuidHashTable<Watched>* t, Guid k, int* d) : table(t), key(k), deaths(d) {}
  Watched(Watched&& o) noexcept
      : table(o.table), key(o.key), deaths(std::exchange(o.deaths, nullptr)) {}
  Watched& operator=(Watched&& o) noexcept {
    Die();
    table = o.table;
    key = o.key;
    deaths = std::exchange(o.deaths, nullptr);
    return *this;
  }
  ~Watched() { Die(); }
  void Die() {
    if (!deaths) return;
    ++*deaths;
    // The table must be consistent and no longer hold this key.
    EXPECT_EQ(table->Find(key), nullptr);
    deaths = nullptr;
  }
  GuidHashTable<Watched>* table;
  Guid key;
  int* deaths;
};

TEST(GuidHashTableTest, ValuesAreDestroyedOnceAfterTheirEntryLeaves) {
  int deaths = 0;
  {
    GuidHashTable<Watched> table;
    for (uint32_t i = 0; i < 9; ++i) {
      const Guid k = KeyIn(static_cast<uint8_t>(i % 3), i);
      ASSERT_TRUE(table.Set(k, Watched(&table, k, &deaths)));
    }
    EXPECT_EQ(deaths, 0);
    ASSERT_TRUE(table.Remove(KeyIn(1, 4)));
    EXPECT_EQ(deaths, 1);
    table.RemoveAll();
    EXPECT_EQ(deaths, 9);
    EXPECT_EQ(table.Count(), 0u);
    const Guid k = KeyIn(7, 1);
    ASSERT_TRUE(table.Set(k, Watched(&table, k, &deaths)));
  }
  EXPECT_EQ(deaths, 10) << "the table's destruction destroys what it still holds";
}

// A value kind of its own, so that no other test's tables share this pool.
struct PoolProbe {
  uint32_t n = 0;
};

TEST(GuidNodePoolTest, OnePoolPerKindLivesWithItsTablesAndKeepsOneSpareBlock) {
  using Table = GuidHashTable<PoolProbe>;
  EXPECT_EQ(Table::SharedPool(), nullptr);
  {
    Table a;
    GuidNodePool<PoolProbe>* pool = Table::SharedPool();
    ASSERT_NE(pool, nullptr);
    {
      Table b;
      EXPECT_EQ(Table::SharedPool(), pool) << "tables of one kind share the pool";
      EXPECT_NE(static_cast<void*>(GuidHashTable<uint32_t>::SharedPool()), static_cast<void*>(pool))
          << "each kind has its own";
      // 128 nodes fill a block; the 129th opens a second, the free list growing by 128.
      std::vector<Guid> keys;
      for (uint32_t i = 0; i < 129; ++i) {
        keys.push_back(KeyIn(static_cast<uint8_t>(i), i));
        ASSERT_TRUE((i % 2 ? a : b).Set(keys.back(), PoolProbe{i}));
        if (i == 127) {
          EXPECT_EQ(pool->BlockCount(), 1u);
          EXPECT_EQ(pool->FreeListCapacity(), 128u);
        }
      }
      EXPECT_EQ(pool->BlockCount(), 2u);
      EXPECT_EQ(pool->FreeListCapacity(), 256u);

      // The 129th node's block empties and stays as the spare, serving the next node.
      ASSERT_TRUE(b.Remove(keys[128]));
      EXPECT_EQ(pool->BlockCount(), 2u);
      ASSERT_TRUE(b.Set(keys[128], PoolProbe{128}));
      EXPECT_EQ(pool->BlockCount(), 2u);
      for (uint32_t i = 0; i < 129; ++i)
        ASSERT_EQ((i % 2 ? a : b).Find(keys[i])->n, i);

      // Emptying the first block as well frees the older spare: one block is left.
      ASSERT_TRUE(b.Remove(keys[128]));
      for (uint32_t i = 0; i < 128; ++i)
        ASSERT_TRUE((i % 2 ? a : b).Remove(keys[i]));
      EXPECT_EQ(pool->BlockCount(), 1u);
      ASSERT_TRUE(a.Set(keys[0], PoolProbe{0}));
      EXPECT_EQ(pool->BlockCount(), 1u);
    }
    EXPECT_EQ(Table::SharedPool(), pool) << "a still uses the pool";
  }
  EXPECT_EQ(Table::SharedPool(), nullptr) << "the last table of the kind deletes the pool";
  Table again;
  ASSERT_NE(Table::SharedPool(), nullptr) << "a new table makes a fresh pool";
  EXPECT_EQ(Table::SharedPool()->BlockCount(), 0u);
}

TEST(GuidHashTableTest, TextValuesShareTheStoredString) {
  GuidHashTable<TString> table;
  const Guid k = KeyIn(3, 3);
  ASSERT_TRUE(table.Set(k, TString(u"first")));
  ASSERT_TRUE(table.Set(k, TString(u"second")));
  EXPECT_EQ(*table.Find(k), TString(u"second"));
  TString copy = *table.Find(k);
  copy.Append(u"!");
  EXPECT_EQ(*table.Find(k), TString(u"second")) << "a copy that is written leaves the table's";
}

}  // namespace
}  // namespace vk2
