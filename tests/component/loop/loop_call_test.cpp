// Work waited for on a loop thread: it runs there, a refused post leaves it to the caller, and
// a loop that never takes it up lets the caller go without ever running it later.
#include "component/loop/loop_call.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace vk2 {
namespace {

using namespace std::chrono_literals;

// A loop's post queue, served on demand by whichever thread calls Serve.
class PostQueue {
 public:
  LoopPostEntry Entry() {
    return [this](void (*callback)(void*), void* context) {
      {
        std::lock_guard lock(mutex_);
        posts_.emplace_back(callback, context);
      }
      posted_.notify_all();
      return 0;
    };
  }
  // Waits (with a generous bound) for a post, then runs every queued one.
  bool ServeOnePost() {
    std::unique_lock lock(mutex_);
    if (!posted_.wait_for(lock, 60s, [&] { return !posts_.empty(); })) return false;
    ServeLocked(lock);
    return true;
  }
  void Serve() {
    std::unique_lock lock(mutex_);
    ServeLocked(lock);
  }

 private:
  void ServeLocked(std::unique_lock<std::mutex>& lock) {
    auto posts = std::move(posts_);
    posts_.clear();
    lock.unlock();
    for (auto& [callback, context] : posts)
      callback(context);
    lock.lock();
  }
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::pair<void (*)(void*), void*>> posts_;
};

TEST(LoopCallTest, WorkRunsOnTheServingThreadAndTheCallerWaitsForIt) {
  PostQueue loop;
  std::thread::id ranOn;
  std::thread server([&] { EXPECT_TRUE(loop.ServeOnePost()); });
  EXPECT_EQ(CallOnLoop(loop.Entry(), [&] { ranOn = std::this_thread::get_id(); }),
            LoopCallResult::kRan);
  EXPECT_EQ(ranOn, server.get_id());
  server.join();
}

TEST(LoopCallTest, ARefusedPostLeavesTheWorkUnrun) {
  bool ran = false;
  const auto refuse = [](void (*)(void*), void*) { return -1; };
  EXPECT_EQ(CallOnLoop(refuse, [&] { ran = true; }), LoopCallResult::kRefused);
  EXPECT_EQ(CallOnLoop(LoopPostEntry(), [&] { ran = true; }), LoopCallResult::kRefused);
  EXPECT_FALSE(ran);
}

TEST(LoopCallTest, WorkNotTakenUpInTimeIsGivenUpAndNeverRuns) {
  PostQueue loop;
  auto carried = std::make_shared<int>(0);
  bool ran = false;
  // Nobody serves the loop during the call, whatever the machine's speed.
  EXPECT_EQ(CallOnLoop(
                loop.Entry(), [&ran, carried] { ran = true; }, 10ms),
            LoopCallResult::kGivenUp);
  EXPECT_EQ(carried.use_count(), 2) << "the post still holds the work";
  loop.Serve();  // the loop comes back later
  EXPECT_FALSE(ran);
  EXPECT_EQ(carried.use_count(), 1) << "the late post frees what the work carried";
}

}  // namespace
}  // namespace vk2
