#include "platform/abandonable_call.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/event.h"
#include "platform/regular_file.h"

namespace vk2 {
namespace {

std::atomic<int> g_abandonedRunning{0};

struct CallState {
  std::function<void()> call;
  std::function<void()> undo;
  Event done{EventReset::kManual};
  std::mutex mutex;
  bool returned = false;   // under mutex
  bool abandoned = false;  // under mutex
};

void RunCall(const std::shared_ptr<CallState>& state) {
  state->call();
  bool abandoned;
  {
    std::lock_guard lock(state->mutex);
    state->returned = true;
    abandoned = state->abandoned;
  }
  if (abandoned) {
    state->undo();
    g_abandonedRunning.fetch_sub(1, std::memory_order_acq_rel);
    return;
  }
  state->done.Set();
}

// Keeps the deliverable that holds this code (the program, the runtime or a module: each links
// its own copy) mapped to the end of the process, so that a thread left in it never runs code
// that was unloaded. Done once; later pins change nothing.
void PinThisDeliverable() {
  static const bool pinned = [] {
    Dl_info info{};
    link_map* map = nullptr;
    if (::dladdr1(reinterpret_cast<void*>(&PinThisDeliverable), &info,
                  reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
        !map) {
      return false;
    }
    // The program itself (its name is empty) is never unloaded.
    if (!map->l_name || map->l_name[0] == '\0') return true;
    // A reference of its own that is never given back, and RTLD_NODELETE on top.
    void* handle = ::dlopen(map->l_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    if (!handle) {
      std::fprintf(stderr, "velkora2: %s could not be kept loaded for a call given up on: %s\n",
                   map->l_name, ::dlerror());
    }
    return handle != nullptr;
  }();
  (void)pinned;
}

}  // namespace

bool CallUnlessCancelled(Event* cancel, std::function<void()> call, std::function<void()> undo) {
  if (!cancel) {
    call();
    return true;
  }
  auto state = std::make_shared<CallState>();
  state->call = std::move(call);
  state->undo = std::move(undo);
  // Pinned before any thread can be left behind in this code.
  PinThisDeliverable();
  try {
    std::thread(RunCall, state).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the call waits here, as it always did.
    state->call();
    return true;
  }
  Event* events[] = {&state->done, cancel};
  WaitAny(events);
  std::lock_guard lock(state->mutex);
  if (state->returned) return true;
  state->abandoned = true;
  g_abandonedRunning.fetch_add(1, std::memory_order_acq_rel);
  return false;
}

std::error_code OpenCancelledError() {
  return std::make_error_code(std::errc::operation_canceled);
}

std::error_code OpenRegularFileUnlessCancelled(const std::string& path, int flags, int* fd,
                                               Event* cancel, mode_t mode) {
  struct Opened {
    std::error_code error;
    int fd = -1;
  };
  auto opened = std::make_shared<Opened>();
  const bool returned = CallUnlessCancelled(
      cancel,
      [opened, path, flags, mode] {
        opened->error = OpenRegularFile(path, flags, &opened->fd, mode);
      },
      [opened] {
        if (opened->fd >= 0) ::close(opened->fd);
      });
  *fd = -1;
  if (!returned) return OpenCancelledError();
  *fd = opened->fd;
  return opened->error;
}

int AbandonedCallsRunning() {
  return g_abandonedRunning.load(std::memory_order_acquire);
}

}  // namespace vk2
