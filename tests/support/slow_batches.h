// A list whose additions each hold it for a while, as a batch of thousands does on a busy
// machine: its reads wait for an addition in progress. It notes when each addition began and
// ended.
#pragma once

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/fake_playlist.h"

namespace vk2::test {

class SlowBatches final : public FakePlaylist {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kHold = std::chrono::milliseconds(80);

  int32_t AddItems(const ItemInfo* records, uint32_t count, uint32_t afterId,
                   TArray<uint32_t>* outIds) override {
    uint32_t token = 0;
    Lock(&token);
    const Clock::time_point began = Clock::now();
    std::this_thread::sleep_for(kHold);
    const int32_t r = FakePlaylist::AddItems(records, count, afterId, outIds);
    {
      std::lock_guard lock(timesMutex_);
      times_.emplace_back(began, Clock::now());
    }
    Unlock(token);
    return r;
  }

  // The times each addition was under way, in order.
  std::vector<std::pair<Clock::time_point, Clock::time_point>> AdditionTimes() {
    std::lock_guard lock(timesMutex_);
    return times_;
  }
  // The time the list was free between each addition and the next.
  std::vector<Clock::duration> Gaps() {
    std::lock_guard lock(timesMutex_);
    std::vector<Clock::duration> gaps;
    for (size_t i = 1; i < times_.size(); ++i)
      gaps.push_back(times_[i].first - times_[i - 1].second);
    return gaps;
  }

 private:
  std::mutex timesMutex_;
  std::vector<std::pair<Clock::time_point, Clock::time_point>> times_;
};

}  // namespace vk2::test
