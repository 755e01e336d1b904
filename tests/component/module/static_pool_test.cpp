// The module's load-time pool: built before any code of the module runs and usable at once.
#include <gtest/gtest.h>

#include <vector>

#include "component/module/module_glue.h"

namespace vk2 {
namespace {

TEST(ModuleStaticPoolTest, BuiltAtLoadAndUsableWithoutAttach) {
  StaticPool& pool = ModuleStaticPool();
  EXPECT_EQ(&pool, &ModuleStaticPool());
  EXPECT_EQ(ModuleAttachCount(), 0) << "no attach was needed";
  pool.ReleaseSpareBlock();
  const uint32_t blocksBefore = pool.BlockCount();
  std::vector<uint32_t*> records;
  for (uint32_t i = 0; i < 5; ++i)
    records.push_back(pool.Alloc(i));
  EXPECT_EQ(pool.BlockCount(), blocksBefore + 3) << "two records to a block";
  for (uint32_t i = 0; i < 5; ++i)
    EXPECT_EQ(*records[i], i);
  for (uint32_t* r : records)
    pool.Free(r);
  pool.ReleaseSpareBlock();
  EXPECT_EQ(pool.BlockCount(), blocksBefore);
}

}  // namespace
}  // namespace vk2
