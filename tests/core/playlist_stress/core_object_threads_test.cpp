// The media core object from several threads at once: its name and its callback sinks share the
// core's one lock, while its event thread starts and ends. ThreadSanitizer reports any of them
// touched outside that lock; a lost or doubled sink shows in the counts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "core/module/media_core.h"
#include "foundation/util/result.h"

namespace vk2::test {
namespace {

using namespace std::chrono_literals;

MediaCoreEnvironment QuietEnvironment() {
  MediaCoreEnvironment environment;
  environment.playlists.makePreferences = [] { return RefPtr<MPreferenceStore>(); };
  environment.playlists.log = [](const RegistryLine&) {};
  environment.players.makePreferences = [] { return RefPtr<MPreferenceStore>(); };
  environment.players.log = [](const RegistryLine&) {};
  environment.makePreferences = [] { return RefPtr<MPreferenceStore>(); };
  return environment;
}

TEST(MediaCoreThreadsTest, NameAndCallbackSinksChangeFromManyThreadsAtOnce) {
  RefPtr<MediaCore> core(new MediaCore(QuietEnvironment()));
  constexpr int kThreads = 4;
  std::atomic<bool> stop{false};
  std::vector<std::future<int>> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.push_back(std::async(std::launch::async, [&, t] {
      const TString own = Utf16("core " + std::to_string(t));
      int faults = 0;
      while (!stop.load()) {
        core->SetName(own);
        TString name;
        if (core->GetName(&name) != kOk || !std::string(Utf8(name).c_str()).starts_with("core "))
          ++faults;
        MMediaCoreNotify* sinks[3] = {};
        for (auto& sink : sinks) {
          if (core->RegisterCallbackSink(&sink, 1, 0, 0, 0, 1) != kOk || !sink) ++faults;
        }
        for (auto& sink : sinks) {
          if (!sink) continue;
          if (core->UnregisterCallbackSink(sink) != kOk) ++faults;
          // A second unregistering finds nothing: the sink was taken off exactly once.
          if (core->UnregisterCallbackSink(sink) != kErrNotFound) ++faults;
          sink->Release();
        }
      }
      return faults;
    }));
  }
  std::this_thread::sleep_for(1s);
  stop.store(true);
  for (auto& worker : workers) {
    ASSERT_EQ(worker.wait_for(60s), std::future_status::ready) << "a worker hangs";
    EXPECT_EQ(worker.get(), 0);
  }
  // A sink still registered when the core goes is let go by it.
  MMediaCoreNotify* kept = nullptr;
  ASSERT_EQ(core->RegisterCallbackSink(&kept, 1, 0, 0, 0, 1), kOk);
  core = nullptr;
  ASSERT_NE(kept, nullptr);
  kept->Release();
}

}  // namespace
}  // namespace vk2::test
