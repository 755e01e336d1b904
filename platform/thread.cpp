#include "platform/thread.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>

#include "platform/clock.h"
#include "platform/event.h"

namespace vk2 {

struct ThreadState {
  std::function<uint32_t()> entry;
  pthread_t handle{};
  std::atomic<ThreadId> id{0};
  Event started{EventReset::kManual};
  Event finished{EventReset::kManual};
  uint32_t exitCode = 0;  // written before `finished` is set
  std::mutex joinLock;    // one pthread_join, whoever joins
  bool joined = false;    // guarded by joinLock
};

namespace {

thread_local const ThreadState* tCurrent = nullptr;

void* RunThread(void* arg) {
  std::shared_ptr<ThreadState> state;
  {
    auto* handOver = static_cast<std::shared_ptr<ThreadState>*>(arg);
    state = std::move(*handOver);
    delete handOver;
  }
  tCurrent = state.get();
  state->id.store(CurrentThreadId(), std::memory_order_release);
  state->started.Set();
  state->exitCode = state->entry();
  // Whatever the entry captured is released here, on its own thread.
  state->entry = nullptr;
  state->finished.Set();
  tCurrent = nullptr;
  return nullptr;
}

// Joins a thread that has set `finished` (it has only its last steps left), once whoever
// asks first.
void JoinEnded(ThreadState& state) {
  std::lock_guard lock(state.joinLock);
  if (state.joined) return;
  pthread_join(state.handle, nullptr);
  state.joined = true;
}

// The threads this deliverable let go while they ran, until they are joined.
struct LetGoThreads {
  std::mutex lock;
  std::vector<std::shared_ptr<ThreadState>> running;  // guarded by lock
};

// Never destroyed: a thread let go may still run, and let go of itself, while the process
// exits and destroys its static objects. Kept in static storage, not on the heap, so that a
// module unmapped once its threads are joined leaves nothing behind.
LetGoThreads& LetGo() {
  union Kept {
    Kept() : threads() {}
    ~Kept() {}
    LetGoThreads threads;
  };
  static Kept kept;
  return kept.threads;
}

// Keeps `state` until it is joined; joins, outside the lock, those that have ended meanwhile.
void KeepUntilJoined(std::shared_ptr<ThreadState> state) {
  std::vector<std::shared_ptr<ThreadState>> ended;
  {
    LetGoThreads& threads = LetGo();
    std::lock_guard lock(threads.lock);
    for (auto it = threads.running.begin(); it != threads.running.end();) {
      if ((*it)->finished.Wait(0)) {
        ended.push_back(std::move(*it));
        it = threads.running.erase(it);
      } else {
        ++it;
      }
    }
    threads.running.push_back(std::move(state));
  }
  for (const auto& e : ended)
    JoinEnded(*e);
}

std::string NameOf(const ThreadState& state) {
  char name[32] = {};
  if (pthread_getname_np(state.handle, name, sizeof name) != 0) return "?";
  return name;
}

size_t StackSizeFor(size_t requested) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t size = requested < Thread::kMinStackSize ? Thread::kMinStackSize : requested;
  return (size + page - 1) / page * page;
}

}  // namespace

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    CloseHandle();
    state_ = std::move(other.state_);
  }
  return *this;
}

bool Thread::StartEntry(std::function<uint32_t()> entry, size_t stackSize) {
  if (state_ || !entry) return false;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  if (stackSize != 0 && pthread_attr_setstacksize(&attr, StackSizeFor(stackSize)) != 0) {
    pthread_attr_destroy(&attr);
    return false;
  }
  // The record is filled in before the thread exists, so the entry may use it (IsCurrent,
  // Join on itself) from its first instruction.
  state_ = std::make_shared<ThreadState>();
  state_->entry = std::move(entry);
  auto* handOver = new std::shared_ptr<ThreadState>(state_);
  const bool ok = pthread_create(&state_->handle, &attr, RunThread, handOver) == 0;
  pthread_attr_destroy(&attr);
  if (!ok) {
    delete handOver;
    state_.reset();
  }
  return ok;
}

bool Thread::Join(uint32_t* exitCode, uint32_t timeoutMs) {
  if (!state_ || IsCurrent()) return false;
  if (!state_->finished.Wait(timeoutMs)) return false;
  JoinEnded(*state_);
  if (exitCode) *exitCode = state_->exitCode;
  return true;
}

void Thread::CloseHandle() {
  if (!state_) return;
  std::shared_ptr<ThreadState> state = std::move(state_);
  {
    std::lock_guard lock(state->joinLock);
    if (state->joined) return;
  }
  // Closed on the thread itself, or while it runs: joined later. An ended one only has its
  // last steps left, so it is joined now.
  if (tCurrent != state.get() && state->finished.Wait(0)) {
    JoinEnded(*state);
    return;
  }
  KeepUntilJoined(std::move(state));
}

bool Thread::IsCurrent() const {
  return state_ && tCurrent == state_.get();
}

ThreadId Thread::Id() const {
  if (!state_) return 0;
  state_->started.Wait();
  return state_->id.load(std::memory_order_acquire);
}

bool Thread::SetPriority(ThreadPriority priority) {
  // An ended thread's id may already belong to another thread.
  if (!state_ || state_->finished.Wait(0)) return false;
  return SetThreadPriority(Id(), priority);
}

bool Thread::TrySetPriority(ThreadPriority priority) {
  if (!state_ || state_->finished.Wait(0)) return false;
  return TrySetThreadPriority(Id(), priority);
}

std::vector<std::string> JoinLetGoThreads(uint32_t timeoutMs) {
  std::vector<std::shared_ptr<ThreadState>> all;
  {
    LetGoThreads& threads = LetGo();
    std::lock_guard lock(threads.lock);
    all.swap(threads.running);
  }
  Clock& clock = SystemClock();
  const uint64_t deadline = clock.NowMs() + timeoutMs;
  std::vector<std::string> stuck;
  for (const auto& state : all) {
    // A thread let go on itself cannot wait for itself: it stays kept.
    if (tCurrent == state.get()) {
      KeepUntilJoined(state);
      continue;
    }
    const uint64_t now = clock.NowMs();
    const uint32_t left = now < deadline ? static_cast<uint32_t>(deadline - now) : 0;
    if (state->finished.Wait(left)) {
      JoinEnded(*state);
      continue;
    }
    stuck.push_back(NameOf(*state));
    std::lock_guard lock(state->joinLock);
    pthread_detach(state->handle);
    state->joined = true;  // no longer joinable
  }
  return stuck;
}

void SetCurrentThreadName(std::string_view name) {
  std::string cut(name.substr(0, 15));
  pthread_setname_np(pthread_self(), cut.c_str());
}

}  // namespace vk2
