// Runs a task on the GUI layer's loop thread and waits for it, for tests that drive windows
// from the test's own thread.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "foundation/util/result.h"
#include "interfaces/gui/app.h"

namespace vk2::test {

template <class F>
void RunOnGuiLoop(MOmbrixApp* loop, F task) {
  struct Call {
    F* task;
    std::atomic<bool> done{false};
  } call{&task, {}};
  ASSERT_EQ(loop->PostToGuiThread(
                [](void* p) {
                  auto* c = static_cast<Call*>(p);
                  (*c->task)();
                  c->done = true;
                },
                &call),
            kOk);
  while (!call.done)
    std::this_thread::yield();
}

}  // namespace vk2::test
