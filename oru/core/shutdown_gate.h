// The runtime's shutdown gate (interfaces/runtime/shutdown_gate.h): counts the work inside and
// lets the shutdown wait for it. One object for the process, reopened by each runtime state.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "component/object/com_object.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/shutdown_gate.h"

namespace vk2::oru {

class ShutdownGate final : public ComObject<ShutdownGate, Face<MShutdownGate, kIID_MShutdownGate>> {
 public:
  // The process's gate.
  static ShutdownGate& Get() {
    static ShutdownGate gate;
    return gate;
  }

  int32_t Enter() override {
    std::lock_guard lock(mutex_);
    if (closed_) return 0;
    ++inside_;
    return 1;
  }
  int32_t Leave() override {
    {
      std::lock_guard lock(mutex_);
      if (inside_ == 0) return 0;
      --inside_;
    }
    left_.notify_all();
    return 1;
  }

  // A new runtime state lets work in again.
  void Open() {
    std::lock_guard lock(mutex_);
    closed_ = false;
  }
  // Lets no more work in and waits, at most `timeoutMs`, for the work inside to leave. The
  // number still inside then (0 when all left).
  uint32_t CloseAndWait(uint32_t timeoutMs) {
    std::unique_lock lock(mutex_);
    closed_ = true;
    left_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return inside_ == 0; });
    return inside_;
  }

 private:
  ShutdownGate() : ComObject(Lifetime::kOwnedElsewhere) {}

  std::mutex mutex_;
  std::condition_variable left_;
  uint32_t inside_ = 0;  // guarded by mutex_
  bool closed_ = false;  // guarded by mutex_
};

}  // namespace vk2::oru
