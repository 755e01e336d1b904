/*
 * Checks that RuntimeCreateInstance sends each request to the hook installed by SetRuntimeHook and
 * passes the outer object through. It also checks that any failure clears the result pointer and
 * that a null result pointer is turned away without asking the hook. Once the hook is removed,
 * calls go back to the unbound runtime.
 */
#include "component/module/runtime_access.h"

#include <gtest/gtest.h>

#include "component/module/runtime_loader.h"
#include "foundation/util/result.h"

namespace vk2 {
namespace {

constexpr Guid kServedClass = {0x5e1d0001, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr Guid kServedIid = {0x5e1d0002, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};

// Answers kServedClass/kServedIid with `object`, anything else with a failure that leaves
// something behind in *out, as a careless class would.
class RecordingHook final : public RuntimeHook {
 public:
  int32_t CreateInstance(const Guid& classId, const Guid& iid, void** out,
                         MUnknown* outer) override {
    ++calls;
    lastOuter = outer;
    if (classId == kServedClass && iid == kServedIid) {
      *out = &object;
      return kOk;
    }
    *out = &object;
    return kErrNoInterface;
  }

  int calls = 0;
  MUnknown* lastOuter = nullptr;
  int object = 0;
};

class RuntimeAccessTest : public ::testing::Test {
 protected:
  // Each test depends on no runtime being bound, so removing the hook leaves only the unbound
  // path; TearDown removes the hook so it never outlives the test's local object.
  void SetUp() override { ASSERT_FALSE(IsRuntimeBound()); }
  void TearDown() override { SetRuntimeHook(nullptr); }
};

TEST_F(RuntimeAccessTest, AnInstalledHookServesEveryRequestAndLeavesNothingOnFailure) {
  RecordingHook hook;
  EXPECT_EQ(SetRuntimeHook(&hook), nullptr);
  void* out = nullptr;
  auto* outer = reinterpret_cast<MUnknown*>(&hook.object);
  EXPECT_EQ(RuntimeCreateInstance(kServedClass, kServedIid, &out, outer), kOk);
  EXPECT_EQ(out, &hook.object);
  EXPECT_EQ(hook.lastOuter, outer);

  // out starts non-null, so the null read below shows that a failure clears it even though the
  // hook wrote &object.
  out = &hook;
  EXPECT_EQ(RuntimeCreateInstance(kServedClass, kServedClass, &out), kErrNoInterface);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(hook.lastOuter, nullptr);
  // A null result pointer is refused before the hook is reached, which is why calls stays at 2.
  EXPECT_EQ(RuntimeCreateInstance(kServedClass, kServedIid, nullptr), kErrMissingArg);
  EXPECT_EQ(hook.calls, 2);
}

TEST_F(RuntimeAccessTest, RemovingTheHookGoesBackToTheUnboundRuntime) {
  RecordingHook first;
  RecordingHook second;
  SetRuntimeHook(&first);
  EXPECT_EQ(SetRuntimeHook(&second), &first);
  EXPECT_EQ(SetRuntimeHook(nullptr), &second);
  void* out = &first;
  // With no hook and no bound runtime the call fails with kErrFailed and still clears the stale
  // pointer.
  EXPECT_EQ(RuntimeCreateInstance(kServedClass, kServedIid, &out), kErrFailed);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(first.calls + second.calls, 0);
}

}  // namespace
}  // namespace vk2
