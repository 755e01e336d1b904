// Displays launched, ended by Esc and stopped from other threads at once: every session ends,
// every thread is joined, and at most one display runs per device throughout.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "foundation/util/result.h"
#include "tests/visual/control/fullscreen_test_platform.h"

namespace vk2::test {
namespace {

TEST(FullscreenServiceStress, LaunchesQuitsAndStopsRaceSafely) {
  HostFixture f;
  ASSERT_EQ(f.host->AddFile(Utf16(PluginPath("g1_recorder.vvp"))), kOk);
  auto platform = std::make_shared<TestPlatform>(&f);
  RefPtr<FullscreenService> service = FullscreenService::Make(platform, nullptr);
  ASSERT_TRUE(service);
  std::atomic<bool> done{false};
  // Moves the clock and presses Esc on every display still open, at a steady pace. It holds the
  // platform's lock only to pick up new displays and visits only the open ones: a ticker that
  // spun over every display ever made under that lock starved the launches that need it.
  std::thread ticker([&] {
    std::vector<std::shared_ptr<HeadlessFullscreenBackend>> open;
    size_t seen = 0;
    while (!done) {
      {
        std::lock_guard lock(platform->mutex);
        for (; seen < platform->backends.size(); ++seen)
          open.push_back(platform->backends[seen]);
      }
      platform->clock.Advance(17);
      std::erase_if(open, [](const auto& b) { return b->State().closed; });
      for (const auto& b : open)
        b->Inject(FullscreenAction::kQuit);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  int launched = 0;
  for (int i = 0; i < 200; ++i) {
    const int32_t r = service->Launch(TString(), TString());
    EXPECT_TRUE(r == kOk || r == kErrAlreadyPresent) << r;
    if (r == kOk) ++launched;
    EXPECT_LE(service->RunningCount(), 1u) << "one display per device";
    if (i % 50 == 49) service->StopAll();
  }
  service->StopAll();
  done = true;
  ticker.join();
  EXPECT_GT(launched, 0);
  EXPECT_EQ(service->RunningCount(), 0u);
}

}  // namespace
}  // namespace vk2::test
