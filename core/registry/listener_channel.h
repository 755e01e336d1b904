// Delivers events to a list of listeners that are held without references.
//
// Events are posted under whatever lock the owner holds and delivered later, by `Deliver`, with
// no lock held: every event in posting order, to the listeners present when it is delivered.
// One thread delivers at a time; a thread that finds another delivering leaves its events to
// it, so nobody waits for a slow listener just to post. `Remove` returns only after a call in
// flight to that listener has finished (unless the remover is that call's own thread), so a
// listener removed is never called again and may be destroyed.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

#include "component/object/registration_list.h"
#include "foundation/util/result.h"

namespace vk2 {

template <class Listener, class Event>
class ListenerChannel {
 public:
  using DeliverFn = std::function<void(Listener*, const Event&)>;

  explicit ListenerChannel(DeliverFn deliver) : deliver_(std::move(deliver)) {}
  ListenerChannel(const ListenerChannel&) = delete;
  ListenerChannel& operator=(const ListenerChannel&) = delete;

  // kErrMissingArg for null, kErrAlreadyPresent when present.
  int32_t Add(Listener* listener) {
    if (!listener) return kErrMissingArg;
    return listeners_.Add(listener);
  }

  // kErrNotFound when absent.
  int32_t Remove(Listener* listener) { return listeners_.RemoveAndWait(listener); }

  int32_t AddRemove(Listener* listener, int32_t add) {
    return add ? Add(listener) : Remove(listener);
  }

  bool Has(Listener* listener) const { return listeners_.Contains(listener); }

  size_t Count() const { return listeners_.Count(); }

  // Queues an event; safe under any lock.
  void Post(Event event) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(event));
  }

  // Delivers what is queued. Call with no lock held.
  void Deliver() {
    std::unique_lock lock(mutex_);
    if (delivering_) return;
    delivering_ = true;
    while (!queue_.empty()) {
      Event event = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      listeners_.Fire([&](Listener* listener) { deliver_(listener, event); });
      lock.lock();
    }
    delivering_ = false;
  }

  void PostAndDeliver(Event event) {
    Post(std::move(event));
    Deliver();
  }

 private:
  const DeliverFn deliver_;
  RegistrationList<Listener*> listeners_;
  std::mutex mutex_;  // the queue
  std::deque<Event> queue_;
  bool delivering_ = false;
};

}  // namespace vk2
