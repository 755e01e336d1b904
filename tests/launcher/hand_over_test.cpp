// A later start's hand-over against a window in this process: an answer that comes late never
// makes the list go over twice, and a window that closes before it takes a list is looked for
// again.
#include "launcher/hand_over.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "launcher/command_line.h"
#include "launcher/launcher_window.h"
#include "platform/instance/message_window.h"
#include "tests/platform/instance/private_run_folder.h"
#include "tests/support/program_runs.h"

namespace vk2::launcher {
namespace {

constexpr int kHandOverWayOutMs = 60'000;

TEST(HandOverTest, AListUnansweredInTimeGoesOverOnceAndIsNeverSentAgain) {
  test::PrivateRunFolder run;
  auto window = instance::MessageWindow::Create(kWindowClass, kWindowTitle);
  ASSERT_NE(window, nullptr);
  std::mutex mutex;
  std::vector<std::string> lists;
  // The first list waits for its answer far longer than the sender does, like a player that
  // is stopped or busy.
  std::atomic<bool> slow{true};
  ASSERT_TRUE(window->Serve([&](const instance::WindowMessage& m) -> int64_t {
    if (m.message == instance::kWmCopyData) {
      std::lock_guard lock(mutex);
      lists.emplace_back(m.data);
    }
    if (slow.exchange(false)) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    return 0;
  }));
  HandOverTiming timing;
  timing.answerMs = 300;
  EXPECT_EQ(HandOver(std::string("a.wav\0", 6), timing), HandOverResult::kUnanswered);
  // Whatever was sent before this is handled before it is answered.
  auto probe = instance::WindowLink::Find(kWindowClass, kWindowTitle);
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->Send(instance::kWmUser, 0, 0, {}, kHandOverWayOutMs), 0);
  std::lock_guard lock(mutex);
  EXPECT_EQ(lists, std::vector<std::string>{std::string("a.wav\0", 6)});
}

TEST(HandOverTest, AWindowThatClosesUnansweredIsLookedForAgain) {
  test::PrivateRunFolder run;
  std::atomic<int> calls{0};
  auto closing = instance::MessageWindow::Create(kWindowClass, kWindowTitle);
  ASSERT_NE(closing, nullptr);
  // A window on its way out: it closes connections without running anything.
  ASSERT_TRUE(closing->ServeDeferred(
      [](const instance::WindowMessage&, const instance::Reply& reply) { reply(std::nullopt); }));
  HandOverTiming timing;
  timing.tries = 3;
  timing.pauseMs = 10;
  EXPECT_EQ(HandOver(std::string("b.wav\0", 6), timing), HandOverResult::kNoInstance);
  closing.reset();
  auto window = instance::MessageWindow::Create(kWindowClass, kWindowTitle);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->Serve([&](const instance::WindowMessage&) -> int64_t {
    calls.fetch_add(1);
    return 0;
  }));
  EXPECT_EQ(HandOver(std::string("b.wav\0", 6), timing), HandOverResult::kDelivered);
  EXPECT_EQ(calls.load(), 1);
}

}  // namespace
}  // namespace vk2::launcher
