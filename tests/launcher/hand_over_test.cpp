// A later start's hand-over against a window in this process: an answer that comes late never
// makes the list go over twice, a window that closes before it takes a list is looked for
// again, and a window whose queue of waiting connections stays full is a busy player.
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
#include "platform/instance/local_socket.h"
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

// A window that takes no connection (not served, its queue filled) is waited on once for all the
// tries, and nothing goes over: a try that found it busy does not start the wait afresh.
TEST(HandOverTest, AWindowWhoseQueueStaysFullIsBusyAfterOneWait) {
  test::PrivateRunFolder run;
  auto window = instance::MessageWindow::Create(kWindowClass, kWindowTitle);
  ASSERT_NE(window, nullptr);
  std::vector<instance::UniqueFd> queued;
  for (std::error_code error; !error;) {
    instance::UniqueFd fd;
    error = instance::ConnectTo(window->Path(), &fd, 200);
    if (error) {
      ASSERT_EQ(error, std::errc::timed_out) << error.message();
    }
    queued.push_back(std::move(fd));
    ASSERT_LT(queued.size(), 100'000u) << "the queue never filled";
  }
  HandOverTiming timing;
  timing.connectMs = 300;
  // Far more than the way out, were each try to wait on its own.
  timing.tries = 1'000;
  timing.pauseMs = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(HandOver(std::string("c.wav\0", 6), timing), HandOverResult::kBusy);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kHandOverWayOutMs));
  // Served now: what is queued is taken in turn, and nothing of the busy hand-over is there.
  std::atomic<int> lists{0};
  ASSERT_TRUE(window->Serve([&](const instance::WindowMessage& m) -> int64_t {
    if (m.message == instance::kWmCopyData) lists.fetch_add(1);
    return 0;
  }));
  queued.clear();
  auto probe = instance::WindowLink::Find(kWindowClass, kWindowTitle, nullptr, kHandOverWayOutMs);
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->Send(instance::kWmUser, 0, 0, {}, kHandOverWayOutMs), 0);
  EXPECT_EQ(lists.load(), 0);
}

}  // namespace
}  // namespace vk2::launcher
