// The status listener list from several threads: a listener is told outside the list's lock, so
// other threads register, remove and broadcast while it runs, and a listener removed is never
// told again once its removal returned.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "foundation/util/ref_ptr.h"
#include "foundation/util/result.h"
#include "gui/script_base/status_listener_list.h"

namespace vk2::gui {
namespace {

class CallListener final : public MStatusListener {
 public:
  std::function<void(const StatusRecord&)> onStatus;
  void OnStatus(const StatusRecord& record, bool) override {
    if (onStatus) onStatus(record);
  }
};

TEST(StatusListenerList, AnotherThreadUsesTheListWhileAListenerIsTold) {
  for (bool quiet : {false, true}) {
    SCOPED_TRACE(quiet);
    RefPtr<MListenerList> list(new ListenerList(nullptr, quiet));
    CallListener other;
    std::atomic<int> otherHeard{0};
    other.onStatus = [&](const StatusRecord&) { ++otherHeard; };
    CallListener teller;
    bool done = false;
    teller.onStatus = [&](const StatusRecord& record) {
      if (record.text != u"go") return;
      auto work = std::async(std::launch::async, [&] {
        EXPECT_EQ(list->AddRemoveListener(&other, 1), kOk);
        EXPECT_EQ(list->Post(u"inside", kStatusProgress), kOk);
        return list->AddRemoveListener(&other, 0);
      });
      // A list that kept its lock while telling would hold the other thread up until this
      // listener returned.
      ASSERT_EQ(work.wait_for(std::chrono::seconds(60)), std::future_status::ready);
      EXPECT_EQ(work.get(), kOk);
      done = true;
    };
    ASSERT_EQ(list->AddRemoveListener(&teller, 1), kOk);
    list->Post(u"go", kStatusProgress);
    EXPECT_TRUE(done);
    EXPECT_EQ(otherHeard.load(), quiet ? 1 : 2);  // the current text when added, then "inside"
    EXPECT_EQ(list->AddRemoveListener(&teller, 0), kOk);
  }
}

TEST(StatusListenerList, AListenerAddedTwiceIsToldOnceAndGoesWithOneRemoval) {
  RefPtr<MListenerList> list(new ListenerList(nullptr, true));
  CallListener listener;
  int heard = 0;
  listener.onStatus = [&](const StatusRecord&) { ++heard; };
  EXPECT_EQ(list->AddRemoveListener(&listener, 1), kOk);
  EXPECT_EQ(list->AddRemoveListener(&listener, 1), kOk);
  list->Post(u"x", kStatusProgress);
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(list->AddRemoveListener(&listener, 0), kOk);
  EXPECT_EQ(list->AddRemoveListener(&listener, 0), kErrMissingArg);
  list->Post(u"y", kStatusProgress);
  EXPECT_EQ(heard, 1);
}

// Broadcasters on several threads; registrants that add a listener, remove it and free it at
// once; a listener that takes itself out and puts itself back while it is told. A freed listener
// told again shows under the address sanitizer, a lock held over a call under the thread one.
TEST(StatusListenerList, RegistrationAndBroadcastsFromManyThreads) {
  RefPtr<MListenerList> list(new ListenerList(nullptr, false));
  std::atomic<bool> stop{false};
  std::atomic<int> toldAfterRemoval{0};

  CallListener juggler;
  juggler.onStatus = [&](const StatusRecord& record) {
    // Put back, it is told the current text at once: that one it lets be.
    if (record.subKind != kStatusProgress) return;
    list->AddRemoveListener(&juggler, 0);
    list->AddRemoveListener(&juggler, 1);
  };
  ASSERT_EQ(list->AddRemoveListener(&juggler, 1), kOk);

  std::vector<std::thread> threads;
  for (int b = 0; b < 3; ++b) {
    threads.emplace_back([&, b] {
      while (!stop.load()) {
        list->Post(b == 0 ? u"current" : u"progress", b == 0 ? kStatusCurrent : kStatusProgress);
      }
    });
  }
  std::vector<std::thread> registrants;
  for (int r = 0; r < 2; ++r) {
    registrants.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        auto listener = std::make_unique<CallListener>();
        auto removed = std::make_shared<std::atomic<bool>>(false);
        listener->onStatus = [&, removed](const StatusRecord&) {
          if (removed->load()) ++toldAfterRemoval;
        };
        EXPECT_EQ(list->AddRemoveListener(listener.get(), 1), kOk);
        std::this_thread::yield();
        EXPECT_EQ(list->AddRemoveListener(listener.get(), 0), kOk);
        removed->store(true);
      }
    });
  }
  for (std::thread& t : registrants)
    t.join();
  stop = true;
  for (std::thread& t : threads)
    t.join();
  EXPECT_EQ(toldAfterRemoval.load(), 0);
  EXPECT_EQ(list->AddRemoveListener(&juggler, 0), kOk);
}

}  // namespace
}  // namespace vk2::gui
