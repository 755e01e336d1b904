// `RegistrationList<Entry>`: the registered callbacks or listeners of an object. An entry is
// added once (-6 when already present) and removed once (-5 when absent); entries compare with
// ==. Registration adds no reference: a receiver removes itself before it goes.
//
// Every fire calls over a copy taken under the list's lock and runs outside it, so a callback
// may add or remove entries (its own included) and may block without holding up registration;
// one added is called from the next fire on.
// - Fire and FireNewestFirst leave out an entry removed by an earlier call of the same fire.
// - FireTaken calls every entry taken when it began, one removed meanwhile included: for lists
//   whose fire holds what it took (a reference, say) so that the call stays safe.
// RemoveAndWait also waits, when it removes, until no fire that other threads began before it
// is calling the entry or may still call it, so that the entry is never called after it
// returned. It does not wait for a fire on its own thread (that could not end), nor, when
// called inside a fire, for one whose thread waits in RemoveAndWait inside a fire as well (the
// two would wait for each other).
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace vk2 {

inline constexpr int32_t kErrAlreadyRegistered = -6;
inline constexpr int32_t kErrNotRegistered = -5;

template <class Entry>
class RegistrationList {
 public:
  int32_t Add(const Entry& entry) {
    std::lock_guard lock(mutex_);
    if (ContainsLocked(entry)) return kErrAlreadyRegistered;
    entries_.push_back(entry);
    return 0;
  }

  int32_t Remove(const Entry& entry) {
    std::lock_guard lock(mutex_);
    return EraseLocked(entry);
  }

  // Remove, then wait until no fire that other threads began before it may call the entry.
  int32_t RemoveAndWait(const Entry& entry) {
    std::unique_lock lock(mutex_);
    const int32_t r = EraseLocked(entry);
    if (r != 0) return r;
    const uint64_t mark = nextFire_;
    const auto self = std::this_thread::get_id();
    // Called from inside a fire, it does not wait for a fire whose thread waits here from
    // inside one too: two listeners that remove each other from fires on two threads would
    // wait for each other for ever.
    const bool inFire = std::any_of(firing_.begin(), firing_.end(),
                                    [&](const auto& fire) { return fire.second.thread == self; });
    if (inFire) {
      waiting_.push_back(self);
      fireEnded_.notify_all();
    }
    fireEnded_.wait(lock, [&] {
      for (auto it = firing_.begin(); it != firing_.end() && it->first < mark; ++it) {
        const FireState& fire = it->second;
        if (fire.thread == self) continue;
        if (inFire && std::find(waiting_.begin(), waiting_.end(), fire.thread) != waiting_.end())
          continue;
        if (fire.callsRemoved || (fire.calling && *fire.calling == entry)) return false;
      }
      return true;
    });
    if (inFire) waiting_.erase(std::find(waiting_.begin(), waiting_.end(), self));
    return 0;
  }

  // Calls `call(entry)` for every entry in registration order, outside the lock.
  template <class Call>
  void Fire(Call&& call) {
    FireEach(false, call);
  }

  // Calls `call(entry)` for every entry, the last registered first, outside the lock.
  template <class Call>
  void FireNewestFirst(Call&& call) {
    FireEach(true, call);
  }

  // Takes `take(entry)` of every entry under the lock, then calls `call(taken)` for each in
  // registration order outside it. What was taken is dropped before the fire counts as ended,
  // so a remover waiting in RemoveAndWait may free the entry once it returns.
  template <class Take, class Call>
  void FireTaken(Take&& take, Call&& call) {
    using Taken = std::decay_t<std::invoke_result_t<Take&, const Entry&>>;
    FireGuard guard{this};
    std::vector<Taken> taken;
    {
      std::lock_guard lock(mutex_);
      if (entries_.empty()) return;
      taken.reserve(entries_.size());
      for (const Entry& entry : entries_)
        taken.push_back(take(entry));
      guard.Begin(true);
    }
    for (const Taken& t : taken)
      call(t);
  }

  // The entries as they stand.
  std::vector<Entry> Snapshot() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  bool Contains(const Entry& entry) const {
    std::lock_guard lock(mutex_);
    return ContainsLocked(entry);
  }
  size_t Count() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }
  bool IsEmpty() const { return Count() == 0; }

 private:
  struct FireState {
    std::thread::id thread;
    bool callsRemoved = false;       // a FireTaken: may call a removed entry until it ends
    const Entry* calling = nullptr;  // the entry being called, in the fire's own copy
  };

  // Registers a fire under way (Begin, under the lock) and ends it when it goes.
  struct FireGuard {
    RegistrationList* list;
    FireState* state = nullptr;
    uint64_t ticket = 0;

    void Begin(bool callsRemoved) {
      ticket = list->nextFire_++;
      state = &list->firing_[ticket];
      state->thread = std::this_thread::get_id();
      state->callsRemoved = callsRemoved;
    }
    ~FireGuard() {
      if (!state) return;
      {
        std::lock_guard lock(list->mutex_);
        list->firing_.erase(ticket);
      }
      list->fireEnded_.notify_all();
    }
  };

  template <class Call>
  void FireEach(bool newestFirst, Call& call) {
    FireGuard guard{this};
    std::vector<Entry> copy;
    {
      std::lock_guard lock(mutex_);
      if (entries_.empty()) return;
      copy = entries_;
      guard.Begin(false);
    }
    if (newestFirst) std::reverse(copy.begin(), copy.end());
    for (const Entry& entry : copy) {
      {
        std::lock_guard lock(mutex_);
        // One removed by an earlier call of this fire is left out.
        if (!ContainsLocked(entry)) continue;
        guard.state->calling = &entry;
      }
      // Cleared however the call ends: a call that throws unwinds `copy`, which the mark
      // points into, before the fire ends.
      CallingMark mark{this, guard.state};
      call(entry);
    }
  }

  // The entry a fire is calling, cleared (and waiting removers told) when the call ends.
  struct CallingMark {
    RegistrationList* list;
    FireState* state;
    CallingMark(RegistrationList* l, FireState* s) : list(l), state(s) {}
    CallingMark(const CallingMark&) = delete;
    CallingMark& operator=(const CallingMark&) = delete;
    ~CallingMark() {
      {
        std::lock_guard lock(list->mutex_);
        state->calling = nullptr;
      }
      list->fireEnded_.notify_all();
    }
  };

  bool ContainsLocked(const Entry& entry) const {
    return std::find(entries_.begin(), entries_.end(), entry) != entries_.end();
  }
  int32_t EraseLocked(const Entry& entry) {
    auto it = std::find(entries_.begin(), entries_.end(), entry);
    if (it == entries_.end()) return kErrNotRegistered;
    entries_.erase(it);
    return 0;
  }

  mutable std::mutex mutex_;
  std::condition_variable fireEnded_;
  std::vector<Entry> entries_;
  std::map<uint64_t, FireState> firing_;  // fires under way, by ticket
  std::vector<std::thread::id> waiting_;  // threads waiting in RemoveAndWait inside a fire
  uint64_t nextFire_ = 0;
};

}  // namespace vk2
