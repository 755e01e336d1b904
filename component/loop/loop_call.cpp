/*
 * Runs a function on a loop thread and blocks the caller until it has run or the bound has passed.
 * CallOnLoop and RunCall share one reference-counted Call, and its mutex guards a state that moves
 * from waiting to running to done. If the caller stops waiting first, the state moves to given up
 * instead. Each side notifies the condition variable after it changes the state.
 */
#include "component/loop/loop_call.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

namespace vk2 {
namespace {

enum class CallState { kWaiting, kRunning, kDone, kGivenUp };

struct Call {
  std::function<void()> work;
  std::mutex mutex;
  std::condition_variable changed;
  CallState state = CallState::kWaiting;
};

void RunCall(void* context) {
  // The heap-held shared_ptr posted as context is owned and freed here, so the post's copy is
  // released whether or not the work runs.
  std::unique_ptr<std::shared_ptr<Call>> holder(static_cast<std::shared_ptr<Call>*>(context));
  const std::shared_ptr<Call> call = *holder;
  {
    std::lock_guard lock(call->mutex);
    if (call->state == CallState::kGivenUp) {
      call->work = nullptr;  // what it carries is let go here, on the loop
      return;
    }
    call->state = CallState::kRunning;
  }
  call->changed.notify_all();
  call->work();
  call->work = nullptr;
  {
    std::lock_guard lock(call->mutex);
    call->state = CallState::kDone;
  }
  call->changed.notify_all();
}

}  // namespace

LoopCallResult CallOnLoop(const LoopPostEntry& post, std::function<void()> work,
                          std::chrono::milliseconds bound) {
  auto call = std::make_shared<Call>();
  call->work = std::move(work);
  auto* holder = new (std::nothrow) std::shared_ptr<Call>(call);
  if (!holder) return LoopCallResult::kRefused;
  if (!post || post(&RunCall, holder) < 0) {
    delete holder;
    return LoopCallResult::kRefused;
  }
  std::unique_lock lock(call->mutex);
  const bool taken =
      call->changed.wait_for(lock, bound, [&] { return call->state != CallState::kWaiting; });
  if (!taken) {
    call->state = CallState::kGivenUp;
    return LoopCallResult::kGivenUp;
  }
  // Started: the work may refer to what the caller holds, so it is waited for to its end.
  call->changed.wait(lock, [&] { return call->state == CallState::kDone; });
  return LoopCallResult::kRan;
}

}  // namespace vk2
