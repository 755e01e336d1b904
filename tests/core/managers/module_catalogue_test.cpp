// The module catalogue over the runtime's class registry holding a real decoder module.
#include "core/managers/module_catalogue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/managers/notification_thread.h"

#include "component/module/runtime_loader.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/preference_store.h"
#include "platform/fake_clock.h"
#include "tests/support/audio_compare.h"
#include "tests/support/files.h"
#include "tests/support/runtime_sandbox.h"
#include "tests/support/tools.h"

namespace vk2::test {
namespace {

class ModuleCatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadRuntime());
    classes_ = CreateRuntimeObject<MClassEnumerator>(kRuntimeRootClass, kIID_MClassEnumerator);
    ASSERT_TRUE(classes_);
    settings_ = CreateRuntimeObject<MPreferenceStore>(kServiceClass, kIID_MPreferenceStore);
    ASSERT_TRUE(settings_);
    ASSERT_EQ(settings_->OpenSection(u"velkora/gui/player/default", 1), 0);
  }
  // Drops the runtime objects before the runtime is unloaded.
  void TearDown() override {
    classes_ = nullptr;
    settings_ = nullptr;
    UnloadRuntime();
  }

  // Returns null on a negative result; on success it adopts the reference GetModuleInstance handed
  // out, so no extra AddRef is taken.
  RefPtr<MUnknown> Instance(ModuleCatalogue& catalogue, const char16_t* module,
                            const char16_t* key) {
    MUnknown* raw = nullptr;
    if (catalogue.GetModuleInstance(module, key, settings_.Get(), &raw) < 0) return nullptr;
    return RefPtr<MUnknown>::Adopt(raw);
  }

  RuntimeSandbox sandbox_{{VK2_TEST_ORU_SO, VK2_TEST_OGG_SO}};
  // The fake clock starts at 1000 ms and ScopedClock puts it in use, so the catalogue's expiry
  // runs on time the test advances.
  FakeClock clock_{1000};
  ScopedClock scopedClock_{clock_};
  RefPtr<MClassEnumerator> classes_;
  RefPtr<MPreferenceStore> settings_;
};

TEST_F(ModuleCatalogueTest, InstancesAreKeptPerKeyUntilUnusedForFiveSeconds) {
  ModuleCatalogue catalogue(classes_);
  std::vector<TString> names;
  ASSERT_EQ(catalogue.ListModules(&names), 0);
  ASSERT_EQ(names.size(), 1u);
  MUnknown* none = nullptr;
  EXPECT_EQ(catalogue.GetModuleInstance(u"no such module", u"k", settings_.Get(), &none),
            kErrNotFound);

  RefPtr<MUnknown> a = Instance(catalogue, names[0].c_str(), u"default");
  ASSERT_TRUE(a);
  // Keys are matched without regard to case: "DEFAULT" finds the instance kept for "default".
  EXPECT_EQ(Instance(catalogue, names[0].c_str(), u"DEFAULT").Get(), a.Get());
  RefPtr<MUnknown> b = Instance(catalogue, names[0].c_str(), u"other");
  ASSERT_TRUE(b);
  EXPECT_NE(b.Get(), a.Get());
  a = nullptr;
  b = nullptr;

  // Both instances were last used at 1000. At 5000 "other" is used again. At 5999 "default" has
  // gone 4999 ms unused and is kept. At 6001 it has gone 5001 ms and is let go, while "other" has
  // gone 1001 ms. At 10001 "other" has gone 5001 ms too.
  clock_.Advance(4000);
  ASSERT_TRUE(Instance(catalogue, names[0].c_str(), u"other"));  // used again at 5000
  clock_.Advance(999);
  catalogue.OnTick();
  EXPECT_EQ(catalogue.CachedInstanceCount(), 2u) << "4999 ms unused: kept";
  clock_.Advance(2);
  catalogue.OnTick();
  EXPECT_EQ(catalogue.CachedInstanceCount(), 1u) << "5001 ms unused: let go";
  clock_.Advance(4000);
  catalogue.OnTick();
  EXPECT_EQ(catalogue.CachedInstanceCount(), 0u);
}

class ListWatcher : public MModuleListListener {
 public:
  explicit ListWatcher(ModuleCatalogue* catalogue) : catalogue_(catalogue) {}
  void OnModuleListChanged() override {
    // Reads the catalogue from inside the call: no catalogue lock is held around it.
    std::vector<TString> names;
    catalogue_->ListModules(&names);
    seen.push_back(names.size());
  }
  std::vector<size_t> seen;

 private:
  ModuleCatalogue* catalogue_;
};

// The catalogue follows the notification thread's ticks only while it keeps instances: it joins
// with the first one kept and leaves with the tick that lets the last one go, so the thread
// sleeps without a period while nothing is kept.
TEST_F(ModuleCatalogueTest, FollowsTheTicksOnlyWhileItKeepsInstances) {
  RefPtr<NotificationThread> ticks(new NotificationThread);
  // Passing the thread lets the catalogue join and leave its ticks itself; the first test has no
  // thread and calls OnTick by hand.
  ModuleCatalogue catalogue(classes_, ModuleCatalogue::kDefaultExpiryMs, ticks.Get());
  std::vector<TString> names;
  ASSERT_EQ(catalogue.ListModules(&names), 0);
  ASSERT_EQ(names.size(), 1u);
  // Nothing is kept yet, so no sleeper waits on the fake clock within 300 ms.
  EXPECT_FALSE(clock_.WaitForSleepers(1, 300)) << "ticks with nothing kept";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(Instance(catalogue, names[0].c_str(), u"default"));
    // Ticks a second apart; the sixth finds the instance unused for more than five seconds.
    for (int tick = 1; tick <= 6; ++tick) {
      ASSERT_TRUE(clock_.WaitForSleepers(1)) << "tick " << tick;
      EXPECT_EQ(catalogue.CachedInstanceCount(), 1u);
      clock_.Advance(1000);
    }
    // The last instance is let go on the notification thread, so this polls in real time, for up
    // to about five seconds, for the count to reach zero.
    for (int i = 0; i < 5000 && catalogue.CachedInstanceCount() != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(catalogue.CachedInstanceCount(), 0u);
    // Once the last instance is gone the catalogue has left the ticks, and the thread sleeps
    // without a deadline again. The second round shows it can join once more.
    EXPECT_FALSE(clock_.WaitForSleepers(1, 300)) << "ticks with nothing kept";
  }
}

TEST_F(ModuleCatalogueTest, ListenersHearEveryRebuild) {
  ModuleCatalogue catalogue(classes_);
  ListWatcher watcher(&catalogue);
  ASSERT_EQ(catalogue.AddRemoveListener(&watcher, 1), 0);
  // Adding the same listener twice is refused.
  ASSERT_EQ(catalogue.AddRemoveListener(&watcher, 1), kErrAlreadyPresent);
  catalogue.Rebuild();
  // One rebuild is heard once, and ListModules called from inside the callback sees the single
  // module.
  EXPECT_EQ(watcher.seen, std::vector<size_t>{1});
  ASSERT_EQ(catalogue.AddRemoveListener(&watcher, 0), 0);
  // A listener that was removed hears no later rebuild.
  catalogue.Rebuild();
  EXPECT_EQ(watcher.seen.size(), 1u);
}

}  // namespace
}  // namespace vk2::test
