#include "audio/common/module_error_table.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/util/result.h"
#include "interfaces/runtime/error_registry.h"
#include "tests/fixtures/audio/test_registry.h"

namespace vk2 {
namespace {

std::string MessageOf(MErrorRegistry* registry, int32_t code) {
  const ErrorRecord* record = registry->GetRecord(code, 0);
  return record && record->message ? record->message : "";
}

// A failure known only when it happens is told with its cause, under a code of its own; the
// table's own entries keep their codes and texts.
TEST(ModuleErrorTableTest, ADetailedCodeReadsAsTheEntryFollowedByItsCause) {
  RefPtr<MErrorRegistry> registry = test::MakeTestErrorRegistry();
  ModuleErrorTable table("Detail Test", {"the output failed", "the output was lost"});
  table.Register(registry.Get());
  const int32_t plain = table.Code(1);
  ASSERT_LT(plain, 0);

  const int32_t server = table.DetailedCode(registry.Get(), 1, "the server went away");
  const int32_t device = table.DetailedCode(registry.Get(), 1, "the device was unplugged");
  EXPECT_EQ(MessageOf(registry.Get(), server), "the output was lost: the server went away");
  EXPECT_EQ(MessageOf(registry.Get(), device), "the output was lost: the device was unplugged");
  EXPECT_NE(server, device);
  EXPECT_NE(server, plain);
  EXPECT_EQ(table.DetailedCode(registry.Get(), 1, "the server went away"), server);
  EXPECT_EQ(table.Code(1), plain);
  EXPECT_EQ(MessageOf(registry.Get(), plain), "the output was lost");

  // Without a cause, a registry or a known entry: the entry's own code.
  EXPECT_EQ(table.DetailedCode(registry.Get(), 1, ""), plain);
  EXPECT_EQ(table.DetailedCode(nullptr, 1, "the server went away"), plain);
  EXPECT_EQ(table.DetailedCode(registry.Get(), 7, "x"), kErrFailed);
}

TEST(ModuleErrorTableTest, DetailedTextsAreBounded) {
  RefPtr<MErrorRegistry> registry = test::MakeTestErrorRegistry();
  ModuleErrorTable table("Bounded Detail Test", {"the output failed"});
  table.Register(registry.Get());
  for (size_t i = 0; i < ModuleErrorTable::kMaxDetails; ++i) {
    EXPECT_NE(table.DetailedCode(registry.Get(), 0, "cause " + std::to_string(i)), table.Code(0));
  }
  EXPECT_EQ(table.DetailedCode(registry.Get(), 0, "one cause too many"), table.Code(0));
  EXPECT_NE(table.DetailedCode(registry.Get(), 0, "cause 3"), table.Code(0));
}

}  // namespace
}  // namespace vk2
