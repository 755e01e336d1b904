// Thread records under contention: two threads joining one record at once both see it end,
// with its exit code, while the system joins it once. Runs under ThreadSanitizer too (label
// "stress").
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/event.h"
#include "platform/thread.h"

namespace vk2 {
namespace {

TEST(ThreadStressTest, TwoThreadsJoiningOneRecordAtOnceBothSeeItEnd) {
  for (int round = 0; round < 300; ++round) {
    Event release(EventReset::kManual);
    Thread worker;
    ASSERT_TRUE(worker.Start([&]() -> uint32_t {
      release.Wait(30'000);
      return 40 + static_cast<uint32_t>(round % 7);
    }));
    std::atomic<int> ready{0};
    uint32_t codes[2] = {0, 0};
    bool joined[2] = {false, false};
    auto join = [&](int i) {
      ready.fetch_add(1);
      // Odd rounds wait unbounded, even ones with a limit: both paths join at once.
      joined[i] = round % 2 ? worker.Join(&codes[i]) : worker.Join(&codes[i], 30'000);
    };
    std::thread a(join, 0);
    std::thread b(join, 1);
    while (ready.load() < 2)
      std::this_thread::yield();
    release.Set();
    a.join();
    b.join();
    ASSERT_TRUE(joined[0] && joined[1]) << "round " << round;
    EXPECT_EQ(codes[0], 40u + static_cast<uint32_t>(round % 7));
    EXPECT_EQ(codes[1], codes[0]);
    // And once more, from the owner.
    uint32_t again = 0;
    EXPECT_TRUE(worker.Join(&again));
    EXPECT_EQ(again, codes[0]);
  }
}

TEST(ThreadStressTest, ThreadsLetGoWhileRunningAreJoinedBeforeTheDeliverableGoes) {
  // Threads let go on themselves (as an object destroyed on its own thread does) and from
  // outside while they run; all of them end within the limit and are joined.
  std::atomic<int> ended{0};
  std::atomic<int> dropped{0};
  for (int i = 0; i < 64; ++i) {
    auto* self = new Thread;
    auto go = std::make_shared<Event>(EventReset::kManual);
    ASSERT_TRUE(self->Start([self, go, &ended, &dropped] {
      go->Wait(30'000);
      delete self;  // the record goes on its own thread
      dropped.fetch_add(1);
      std::this_thread::yield();
      ended.fetch_add(1);
    }));
    go->Set();
    Thread outside;
    ASSERT_TRUE(outside.Start([&ended] {
      std::this_thread::yield();
      ended.fetch_add(1);
    }));
    outside.Detach();
  }
  // Only a record already dropped is let go; one still held by its running thread is not
  // the joiner's to wait for yet.
  while (dropped.load() < 64)
    std::this_thread::yield();
  EXPECT_TRUE(JoinLetGoThreads(30'000).empty());
  EXPECT_EQ(ended.load(), 128);

  // One that does not end in time is named, and left to run on.
  Event named(EventReset::kManual);
  Event release(EventReset::kManual);
  Event done(EventReset::kManual);
  Thread stuck;
  ASSERT_TRUE(stuck.Start([&] {
    SetCurrentThreadName("vk2 stuck test");
    named.Set();
    release.Wait(30'000);
    done.Set();
  }));
  ASSERT_TRUE(named.Wait(30'000));
  stuck.Detach();
  const std::vector<std::string> names = JoinLetGoThreads(20);
  release.Set();
  EXPECT_EQ(names, std::vector<std::string>{"vk2 stuck test"});
  EXPECT_TRUE(done.Wait(30'000));
}

}  // namespace
}  // namespace vk2
