// What a recording listener heard, in arrival order, for tests that wait on other threads: the
// listener appends from whatever thread calls it; the test reads copies and waits for a
// condition over everything heard so far.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace vk2::test {

template <class Event>
class EventRecord {
 public:
  using Events = std::vector<Event>;
  static constexpr std::chrono::milliseconds kDefaultWait{20000};

  void Add(Event event) {
    {
      std::lock_guard lock(mutex_);
      events_.push_back(std::move(event));
    }
    changed_.notify_all();
  }
  // A copy of everything heard so far.
  Events All() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  size_t Size() const {
    std::lock_guard lock(mutex_);
    return events_.size();
  }
  // How many events `match` accepts.
  template <class Match>
  size_t CountIf(Match match) const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(std::count_if(events_.begin(), events_.end(), match));
  }
  // Waits until `done` holds over the events heard; false when the time ran out first.
  bool WaitFor(const std::function<bool(const Events&)>& done,
               std::chrono::milliseconds timeout = kDefaultWait) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return done(events_); });
  }
  // Waits until `count` events have arrived.
  bool WaitForSize(size_t count, std::chrono::milliseconds timeout = kDefaultWait) const {
    return WaitFor([count](const Events& events) { return events.size() >= count; }, timeout);
  }
  // Runs `edit` over the events under the lock (to take some out).
  template <class Fn>
  auto Edit(Fn edit) {
    std::lock_guard lock(mutex_);
    return edit(events_);
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  Events events_;
};

}  // namespace vk2::test
