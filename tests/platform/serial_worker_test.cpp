#include "platform/serial_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "platform/event.h"
#include "platform/thread.h"

namespace vk2 {
namespace {

TEST(SerialWorkerTest, ItemsRunInTheOrderPosted) {
  SerialWorker worker("test worker");
  std::vector<int> order;  // written only by the worker's thread
  for (int i = 0; i < 20; ++i)
    worker.Post([&order, i] { order.push_back(i); });
  ASSERT_TRUE(worker.WaitForQueued(10'000));
  std::vector<int> expected(20);
  for (int i = 0; i < 20; ++i)
    expected[i] = i;
  EXPECT_EQ(order, expected);
}

// Whoever lets the worker's owner go relies on this: once the wait returns, nothing queued
// before it still runs, and what the items held has been let go.
TEST(SerialWorkerTest, WaitingForTheQueueWaitsForTheRunningItemAndReleasesWhatItHeld) {
  SerialWorker worker("test worker");
  Event started;
  Event release;
  std::atomic<bool> released{false};
  auto held = std::make_shared<int>(0);
  worker.Post([&, held] {
    started.Set();
    release.Wait();
  });
  worker.Post([held] {});
  ASSERT_TRUE(started.Wait(10'000));

  // Bounded: the running item does not finish within the limit.
  EXPECT_FALSE(worker.WaitForQueued(50));

  Thread releaser;
  ASSERT_TRUE(releaser.Start([&] {
    released = true;
    release.Set();
    return 0u;
  }));
  EXPECT_TRUE(worker.WaitForQueued(10'000));
  EXPECT_TRUE(released);
  EXPECT_EQ(held.use_count(), 1);
  releaser.Join();
}

TEST(SerialWorkerTest, WaitingAnswersAtOnceWithoutAThreadAfterStopAndOnTheWorkersOwnThread) {
  SerialWorker idle("test worker");
  EXPECT_TRUE(idle.WaitForQueued(0));

  SerialWorker worker("test worker");
  Event done;
  std::atomic<int> fromInside{-1};
  worker.Post([&] {
    fromInside = worker.WaitForQueued(10'000) ? 1 : 0;
    done.Set();
  });
  ASSERT_TRUE(done.Wait(10'000));
  EXPECT_EQ(fromInside, 0);

  worker.Stop();
  EXPECT_TRUE(worker.WaitForQueued(0));
}

}  // namespace
}  // namespace vk2
