#include "platform/abandonable_call.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/event.h"
#include "platform/keep_mapped.h"
#include "platform/mount_table.h"
#include "platform/regular_file.h"
#include "platform/thread.h"

namespace vk2 {
namespace {

// This copy's count, until the runtime's is shared. It holds the mounts of as many waiting calls
// as the bound lets wait, and more: calls begun side by side may pass it by a few.
class LocalAccount final : public SlowCallAccount {
 public:
  constexpr LocalAccount() = default;

  void CallLeft(uint64_t mountId) override {
    std::lock_guard lock(mutex_);
    ++waiting_;
    if (mountId == 0) return;
    for (MountCount& m : mounts_) {
      if (m.calls == 0 || m.id == mountId) {
        m.id = mountId;
        ++m.calls;
        return;
      }
    }
  }
  void CallReturned(uint64_t mountId) override {
    std::lock_guard lock(mutex_);
    if (waiting_ > 0) --waiting_;
    if (mountId == 0) return;
    for (MountCount& m : mounts_) {
      if (m.calls > 0 && m.id == mountId) {
        --m.calls;
        return;
      }
    }
  }
  int WaitingCalls() override {
    std::lock_guard lock(mutex_);
    return waiting_;
  }
  bool IsMountSilent(uint64_t mountId) override {
    std::lock_guard lock(mutex_);
    for (const MountCount& m : mounts_) {
      if (m.calls > 0 && (mountId == 0 || m.id == mountId)) return true;
    }
    return false;
  }

 private:
  struct MountCount {
    uint64_t id = 0;
    int calls = 0;
  };
  std::mutex mutex_;
  int waiting_ = 0;                                          // under mutex_
  std::array<MountCount, 4 * kMaxAbandonedCalls> mounts_{};  // under mutex_
};

// Never destroyed: a call left waiting may return while the process exits.
union KeptAccount {
  constexpr KeptAccount() : account() {}
  ~KeptAccount() {}
  LocalAccount account;
};
KeptAccount g_ownAccount;

LocalAccount& TheLocalAccount() {
  return g_ownAccount.account;
}

std::atomic<SlowCallAccount*> g_account{nullptr};

SlowCallAccount& CurrentAccount() {
  SlowCallAccount* shared = g_account.load(std::memory_order_acquire);
  return shared ? *shared : TheLocalAccount();
}

// The mount `path` lies on when it may wait on a server, else 0.
uint64_t ShareMountOf(const std::string& path) {
  if (path.empty()) return 0;
  const std::optional<MountEntry> mount = MountOf(path);
  return mount && MayWaitOnAServer(mount->type) ? mount->id : 0;
}

struct CallState {
  std::function<void()> call;
  std::function<void()> undo;
  SlowCallAccount* account = nullptr;  // where a call given up on is counted
  uint64_t mountId = 0;                // the mount it is counted on
  Event done{EventReset::kManual};
  std::mutex mutex;
  bool returned = false;   // under mutex
  bool abandoned = false;  // under mutex
};

// A thread that makes the calls, one after the other. A call that answers leaves the worker
// free for the next one (a thread started for every open cost more than the open itself); one
// given up on keeps its worker, which goes back to work, or ends, once the call returns.
struct Worker {
  std::mutex mutex;
  std::condition_variable wake;
  std::shared_ptr<CallState> job;  // under mutex
  bool quit = false;               // under mutex
};

// The one worker kept waiting for a call. Never destroyed: a worker may still wait on it when
// the process ends.
struct Pool {
  std::mutex mutex;
  std::shared_ptr<Worker> idle;  // under mutex
};

Pool& ThePool() {
  static Pool* const pool = new Pool;
  return *pool;
}

// Keeps `worker` waiting for the next call, unless one waits already: then it ends.
void KeepOrEnd(const std::shared_ptr<Worker>& worker) {
  {
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    if (!pool.idle) {
      pool.idle = worker;
      return;
    }
  }
  std::lock_guard lock(worker->mutex);
  worker->quit = true;
  worker->wake.notify_one();
}

// Makes one call; answers whether it was given up on meanwhile (then its result is undone).
bool RunCall(CallState& state) {
  state.call();
  bool abandoned;
  {
    std::lock_guard lock(state.mutex);
    state.returned = true;
    abandoned = state.abandoned;
  }
  if (!abandoned) {
    state.done.Set();
    return false;
  }
  state.undo();
  state.account->CallReturned(state.mountId);
  return true;
}

void Serve(std::shared_ptr<Worker> self) {
  SetCurrentThreadName("vk2-slow-call");
  for (;;) {
    std::shared_ptr<CallState> job;
    {
      std::unique_lock lock(self->mutex);
      self->wake.wait(lock, [&] { return self->job || self->quit; });
      if (!self->job) return;
      job = std::move(self->job);
    }
    // The caller of a call that answered hands the worker back itself; after one given up
    // on, nobody else will.
    if (RunCall(*job)) KeepOrEnd(self);
  }
}

// The idle worker, or a new one; null when no thread can be had.
std::shared_ptr<Worker> TakeWorker() {
  {
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    if (pool.idle) return std::move(pool.idle);
  }
  // Kept mapped before any thread can be left in this code.
  KeepThisDeliverableMapped();
  auto worker = std::make_shared<Worker>();
  try {
    std::thread(Serve, worker).detach();
  } catch (const std::system_error&) {
    return nullptr;
  }
  return worker;
}

}  // namespace

SlowCallAccount& OwnSlowCallAccount() {
  return TheLocalAccount();
}

void UseSlowCallAccount(SlowCallAccount* account) {
  g_account.store(account, std::memory_order_release);
}

CallEnd CallAbandonablyOn(const std::string& path, Event* cancel, uint32_t limitMs,
                          std::function<void()> call, std::function<void()> undo) {
  // Cancelled already: the call is not begun at all (it would only be left waiting).
  if (cancel && cancel->Wait(0)) return CallEnd::kCancelled;
  const bool abandonable = cancel || limitMs != kInfinite;
  SlowCallAccount& account = CurrentAccount();
  if (abandonable) {
    if (account.WaitingCalls() >= kMaxAbandonedCalls) return CallEnd::kRefused;
    // The mount table is read only while a mount is told silent.
    if (!path.empty() && account.IsMountSilent(0)) {
      const uint64_t mountId = ShareMountOf(path);
      if (mountId != 0 && account.IsMountSilent(mountId)) return CallEnd::kRefused;
    }
  }
  std::shared_ptr<Worker> worker = abandonable ? TakeWorker() : nullptr;
  if (!worker) {
    // Nothing to give up on, or no thread to be had: the call waits here, as it always did.
    call();
    return CallEnd::kReturned;
  }
  auto state = std::make_shared<CallState>();
  state->call = std::move(call);
  state->undo = std::move(undo);
  state->account = &account;
  {
    std::lock_guard lock(worker->mutex);
    worker->job = state;
    worker->wake.notify_one();
  }
  Event* events[] = {&state->done, cancel};
  const int32_t woken = WaitAny(std::span<Event* const>(events, cancel ? 2 : 1), limitMs);
  // Told before the call is marked given up on: the worker reads it once the call returns.
  const uint64_t mountId = woken == 0 ? 0 : ShareMountOf(path);
  {
    std::lock_guard lock(state->mutex);
    if (!state->returned) {
      state->abandoned = true;
      state->mountId = mountId;
      account.CallLeft(mountId);
      return woken == kWaitTimeout ? CallEnd::kTimedOut : CallEnd::kCancelled;
    }
  }
  KeepOrEnd(worker);
  return CallEnd::kReturned;
}

CallEnd CallAbandonably(Event* cancel, uint32_t limitMs, std::function<void()> call,
                        std::function<void()> undo) {
  return CallAbandonablyOn(std::string(), cancel, limitMs, std::move(call), std::move(undo));
}

std::error_code OpenCancelledError() {
  return std::make_error_code(std::errc::operation_canceled);
}

std::error_code TooManyWaitingCallsError() {
  return std::make_error_code(std::errc::resource_unavailable_try_again);
}

std::error_code OpenRegularFileUnlessCancelled(const std::string& path, int flags, int* fd,
                                               Event* cancel, mode_t mode) {
  struct Opened {
    std::error_code error;
    int fd = -1;
  };
  auto opened = std::make_shared<Opened>();
  const CallEnd end = CallAbandonablyOn(
      path, cancel, kInfinite,
      [opened, path, flags, mode] {
        opened->error = OpenRegularFile(path, flags, &opened->fd, mode);
      },
      [opened] {
        if (opened->fd >= 0) ::close(opened->fd);
      });
  *fd = -1;
  if (end == CallEnd::kRefused) return TooManyWaitingCallsError();
  if (end != CallEnd::kReturned) return OpenCancelledError();
  *fd = opened->fd;
  return opened->error;
}

std::error_code StatWithin(const std::string& path, uint32_t limitMs, struct stat* st) {
  struct Looked {
    std::error_code error;
    struct stat st {};
  };
  auto looked = std::make_shared<Looked>();
  const CallEnd end = CallAbandonablyOn(
      path, nullptr, limitMs,
      [looked, path] {
        if (::stat(path.c_str(), &looked->st) != 0) {
          looked->error = std::error_code(errno, std::generic_category());
        }
      },
      [] {});
  if (end != CallEnd::kReturned) return std::make_error_code(std::errc::timed_out);
  if (!looked->error) *st = looked->st;
  return looked->error;
}

int AbandonedCallsRunning() {
  return CurrentAccount().WaitingCalls();
}

}  // namespace vk2
