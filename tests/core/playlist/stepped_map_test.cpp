// The playlist's indexes grow in steps: no insertion moves the whole map, and every entry stays
// findable (and its value in place) while the entries move.
#include "core/playlist/stepped_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>

namespace vk2::test {
namespace {

using SteppedIds = SteppedMap<uint32_t, uint32_t>;

TEST(SteppedMap, AFullTableMovesAFewEntriesPerInsertion) {
  SteppedIds map(64);
  for (uint32_t k = 0; k < 64; ++k)
    map[k] = k;
  EXPECT_EQ(map.Unmoved(), 0u);
  uint32_t* first = map.Find(0);
  ASSERT_NE(first, nullptr);

  // The insertion that finds the table full leaves the old entries where they are but for a
  // couple; each one after moves a couple more, until none are left.
  map[64] = 64;
  EXPECT_EQ(map.Unmoved(), 64u - SteppedIds::kMovesPerInsert);
  for (uint32_t k = 65; map.Unmoved() > 0; ++k) {
    const size_t before = map.Unmoved();
    map[k] = k;
    EXPECT_EQ(map.Unmoved(), before - SteppedIds::kMovesPerInsert);
    for (uint32_t old = 0; old <= k; ++old) {
      const uint32_t* value = map.Find(old);
      ASSERT_NE(value, nullptr) << old;
      EXPECT_EQ(*value, old);
    }
  }
  // Entries move as nodes: a value's address survives the move.
  EXPECT_EQ(map.Find(0), first);
  // The next growth comes only when the new table, twice the old one, is full.
  while (map.Size() < 128)
    map[static_cast<uint32_t>(map.Size())] = 0;
  EXPECT_EQ(map.Unmoved(), 0u);
  map[1000] = 0;
  EXPECT_EQ(map.Unmoved(), 128u - SteppedIds::kMovesPerInsert);
}

TEST(SteppedMap, AgreesWithAPlainMapThroughManyGrowths) {
  SteppedMap<std::u16string, int> map(4);
  std::map<std::u16string, int> model;
  std::mt19937 random(7);
  for (int step = 0; step < 20000; ++step) {
    const std::u16string key = u"k" + std::u16string(1, static_cast<char16_t>(random() % 3000));
    switch (random() % 3) {
      case 0:
        map[key] += 1;
        model[key] += 1;
        break;
      case 1:
        EXPECT_EQ(map.Erase(key), model.erase(key) > 0);
        break;
      default: {
        const int* value = map.Find(key);
        auto it = model.find(key);
        ASSERT_EQ(value != nullptr, it != model.end());
        if (value) {
          EXPECT_EQ(*value, it->second);
        }
      }
    }
    ASSERT_EQ(map.Size(), model.size());
  }
  std::map<std::u16string, int> seen;
  map.ForEach([&](const std::u16string& key, int value) { seen.emplace(key, value); });
  EXPECT_EQ(seen, model);
}

}  // namespace
}  // namespace vk2::test
