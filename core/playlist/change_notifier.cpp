/*
 * Delivers playlist change lists to registered listeners on one worker thread. Queue appends a
 * list under the mutex and wakes the worker. Run takes the lists in arrival order and calls each
 * listener, handing the list itself only to those that asked for details. Stop marks the shared
 * State as stopping and empties the queue, then joins the worker, or detaches it when called on
 * the worker itself.
 */
#include "core/playlist/change_notifier.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "component/object/registration_list.h"
#include "foundation/util/result.h"

namespace vk2 {

struct ChangeNotifier::State {
  struct Entry {
    MPlaylistListener* listener;
    bool wantsDetails;
    // One entry per listener, whatever its flag.
    bool operator==(const Entry& o) const { return listener == o.listener; }
  };

  std::mutex mutex;  // the queue
  std::condition_variable changed;
  std::deque<std::unique_ptr<PlaylistChangeList>> queue;
  // Atomic because listener calls read it without the mutex, so a Stop can cut a delivery short
  // between two listeners.
  std::atomic<bool> stopping{false};
  RegistrationList<Entry> listeners;
};

ChangeNotifier::ChangeNotifier() : state_(std::make_shared<State>()) {}

ChangeNotifier::~ChangeNotifier() {
  Stop();
}

bool ChangeNotifier::Start() {
  if (worker_.IsStarted()) return true;
  return worker_.Start([state = state_] {
    SetCurrentThreadName("vk2-playlist");
    Run(state);
  });
}

void ChangeNotifier::Run(const std::shared_ptr<State>& state) {
  State& s = *state;
  std::unique_lock lock(s.mutex);
  for (;;) {
    s.changed.wait(lock, [&] { return s.stopping || !s.queue.empty(); });
    if (s.stopping) break;
    std::unique_ptr<PlaylistChangeList> list = std::move(s.queue.front());
    s.queue.pop_front();
    // Listeners run without the mutex, so a Queue from another thread, or from inside OnChange,
    // does not block on it.
    lock.unlock();
    s.listeners.Fire([&](const State::Entry& entry) {
      if (s.stopping) return;
      entry.listener->OnChange(entry.wantsDetails ? list.get() : nullptr);
    });
    lock.lock();
  }
  s.queue.clear();
}

int32_t ChangeNotifier::AddRemove(MPlaylistListener* listener, bool add, bool wantsDetails) {
  if (!listener) return kErrMissingArg;
  if (add) return state_->listeners.Add({listener, wantsDetails});
  // From a delivery on the worker this does not wait for that delivery.
  return state_->listeners.RemoveAndWait({listener, false});
}

void ChangeNotifier::Queue(std::unique_ptr<PlaylistChangeList> list) {
  if (!list) return;
  std::lock_guard lock(state_->mutex);
  if (state_->stopping) return;
  state_->queue.push_back(std::move(list));
  state_->changed.notify_all();
}

void ChangeNotifier::Stop() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    state_->queue.clear();
    state_->changed.notify_all();
  }
  // From the worker a join would wait on itself; the worker lets go instead and ends once it next
  // sees stopping.
  if (OnWorker()) {
    worker_.Detach();
  } else {
    worker_.Join();
    worker_.CloseHandle();
  }
}

}  // namespace vk2
