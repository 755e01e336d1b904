// The status listener list from several threads: broadcasts and the telling of the current text
// to a new listener run one at a time, so every listener hears the records in one order and a
// new one never keeps an older text than the list's; removal never waits for them, and a
// listener removed is never told again once its removal returned. Which records become the
// current text, and what a listener may do with the list while it is told.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/util/ref_ptr.h"
#include "foundation/util/result.h"
#include "gui/script_base/status_listener_list.h"
#include "interfaces/gui/listener_list.h"

namespace vk2::gui {
namespace {

class CallListener final : public MStatusListener {
 public:
  std::function<void(const StatusRecord&)> onStatus;
  void OnStatus(const StatusRecord& record, bool) override {
    if (onStatus) onStatus(record);
  }
};

// While a listener is told, another thread removes a listener at once, and its adding and
// broadcasting wait until the call under way has ended, so that they reach every listener after it.
TEST(StatusListenerList, AnotherThreadRemovesAtOnceAndAddsAndBroadcastsAfterTheCallUnderWay) {
  for (bool quiet : {false, true}) {
    SCOPED_TRACE(quiet);
    RefPtr<MListenerList> list(new ListenerList(nullptr, quiet));
    CallListener gone;
    CallListener other;
    std::mutex otherMutex;
    std::vector<TString> otherHeard;
    other.onStatus = [&](const StatusRecord& record) {
      std::lock_guard lock(otherMutex);
      otherHeard.push_back(record.text);
    };
    CallListener teller;
    std::future<int32_t> work;
    bool heldUp = false;
    teller.onStatus = [&](const StatusRecord& record) {
      if (record.text != u"go") return;
      auto removal =
          std::async(std::launch::async, [&] { return list->AddRemoveListener(&gone, 0); });
      ASSERT_EQ(removal.wait_for(std::chrono::seconds(60)), std::future_status::ready);
      EXPECT_EQ(removal.get(), kOk);
      work = std::async(std::launch::async, [&] {
        EXPECT_EQ(list->AddRemoveListener(&other, 1), kOk);
        return list->Post(u"inside", kStatusProgress);
      });
      // It cannot end before this call does, however long the call lasts.
      heldUp = work.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout;
    };
    ASSERT_EQ(list->AddRemoveListener(&gone, 1), kOk);
    ASSERT_EQ(list->AddRemoveListener(&teller, 1), kOk);
    list->Post(u"go", kStatusProgress);
    EXPECT_TRUE(heldUp);
    ASSERT_TRUE(work.valid());
    ASSERT_EQ(work.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(work.get(), kOk);
    // The current text when added (none was set), then "inside".
    EXPECT_EQ(otherHeard,
              quiet ? std::vector<TString>{u"inside"} : (std::vector<TString>{u"", u"inside"}));
    EXPECT_EQ(list->AddRemoveListener(&gone, 0), kErrMissingArg);
    EXPECT_EQ(list->AddRemoveListener(&other, 0), kOk);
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

std::string Narrow(const TString& s) {
  return Utf8(s).c_str();
}

// Keeps every text it is told, from any thread.
class TextListener final : public MStatusListener {
 public:
  void OnStatus(const StatusRecord& record, bool) override {
    std::lock_guard lock(mutex_);
    texts_.push_back(Narrow(record.text));
  }
  std::vector<std::string> Texts() {
    std::lock_guard lock(mutex_);
    return texts_;
  }
  std::string Last() {
    std::lock_guard lock(mutex_);
    return texts_.empty() ? std::string() : texts_.back();
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> texts_;
};

StatusRecord Record(uint32_t kind, uint32_t subKind, const char16_t* text) {
  StatusRecord record;
  record.kind = kind;
  record.subKind = subKind;
  record.text = text;
  return record;
}

// Whatever its kind, a record of sub-kind 0 becomes the current text that a new listener is told;
// any other sub-kind leaves it.
TEST(StatusListenerList, ARecordOfSubKindZeroBecomesTheCurrentTextWhateverItsKind) {
  constexpr uint32_t kSendersOwnKind = 7;
  struct Case {
    uint32_t kind;
    uint32_t subKind;
    const char* told;  // what a listener added afterwards hears
  } cases[] = {
      {kStatusText, kStatusCurrent, "after"},
      {kStatusValue, kStatusCurrent, "after"},
      {kSendersOwnKind, 0, "after"},
      {kStatusText, kStatusProgress, "before"},
      {kStatusValue, kStatusProgress, "before"},
      {kStatusText, kStatusError, "before"},
      {kSendersOwnKind, 2, "before"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", sub-kind " << c.subKind);
    RefPtr<MListenerList> list(new ListenerList(nullptr, false));
    list->Post(u"before", kStatusCurrent);
    TextListener present;
    ASSERT_EQ(list->AddRemoveListener(&present, 1), kOk);
    list->Broadcast(Record(c.kind, c.subKind, u"after"));
    EXPECT_EQ(present.Texts(), (std::vector<std::string>{"before", "after"}));
    TextListener added;
    ASSERT_EQ(list->AddRemoveListener(&added, 1), kOk);
    EXPECT_EQ(added.Texts(), std::vector<std::string>{c.told});
    list->AddRemoveListener(&present, 0);
    list->AddRemoveListener(&added, 0);
  }
}

// The telling of the current text to a new listener is not overtaken by a broadcast from
// another thread: the listener, told "old", lets a broadcast of "new" come for a while before it
// takes "old" in; the broadcast must wait for that, so "new" is what the listener keeps.
TEST(StatusListenerList, ABroadcastFromAnotherThreadWaitsUntilANewListenerHeardTheCurrentText) {
  RefPtr<MListenerList> list(new ListenerList(nullptr, false));
  list->Post(u"old", kStatusCurrent);
  class GatedListener final : public MStatusListener {
   public:
    void OnStatus(const StatusRecord& record, bool) override {
      std::unique_lock lock(mutex);
      if (record.text == u"old") {
        telling = true;
        changed.notify_all();
        // A broadcast overtaking this call would come now.
        changed.wait_for(lock, std::chrono::milliseconds(200), [&] { return sawNew; });
      } else {
        sawNew = true;
        changed.notify_all();
      }
      heard.push_back(Utf8(record.text).c_str());
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool telling = false;
    bool sawNew = false;
    std::vector<std::string> heard;
  } listener;
  std::thread broadcaster([&] {
    {
      std::unique_lock lock(listener.mutex);
      if (!listener.changed.wait_for(lock, std::chrono::seconds(60),
                                     [&] { return listener.telling; }))
        return;
    }
    list->Post(u"new", kStatusCurrent);
  });
  ASSERT_EQ(list->AddRemoveListener(&listener, 1), kOk);
  broadcaster.join();
  EXPECT_EQ(listener.heard, (std::vector<std::string>{"old", "new"}));
  EXPECT_EQ(list->AddRemoveListener(&listener, 0), kOk);
}

// A listener added while another thread broadcasts a new current text hears either the new
// text at once, or the old one and then the new one: it never keeps the old one.
TEST(StatusListenerList, ANewListenerNeverKeepsAnOlderTextThanABroadcastRacingIt) {
  constexpr int kRounds = 3000;
  RefPtr<MListenerList> list;
  std::vector<std::unique_ptr<TextListener>> listeners(kRounds);
  std::barrier start(2);
  std::barrier done(2);
  std::thread broadcaster([&] {
    for (int i = 0; i < kRounds; ++i) {
      start.arrive_and_wait();
      list->Post(u"new", kStatusCurrent);
      done.arrive_and_wait();
    }
  });
  int stale = 0;
  std::string firstStale;
  for (int i = 0; i < kRounds; ++i) {
    list = RefPtr<MListenerList>(new ListenerList(nullptr, false));
    list->Post(u"old", kStatusCurrent);
    listeners[i] = std::make_unique<TextListener>();
    start.arrive_and_wait();
    list->AddRemoveListener(listeners[i].get(), 1);
    done.arrive_and_wait();
    const std::vector<std::string> heard = listeners[i]->Texts();
    if (heard != std::vector<std::string>{"new"} &&
        heard != (std::vector<std::string>{"old", "new"})) {
      if (stale++ == 0)
        firstStale = "round " + std::to_string(i) + ": " + testing::PrintToString(heard);
    }
    list->AddRemoveListener(listeners[i].get(), 0);
  }
  broadcaster.join();
  EXPECT_EQ(stale, 0) << firstStale;
}

// While it is told, a listener may broadcast and add another listener on its own thread: both
// run in place, after the call's own record.
TEST(StatusListenerList, AListenerMayBroadcastAndAddListenersWhileItIsTold) {
  RefPtr<MListenerList> list(new ListenerList(nullptr, false));
  TextListener added;
  class Busy final : public MStatusListener {
   public:
    MListenerList* list = nullptr;
    MStatusListener* toAdd = nullptr;
    std::vector<std::string> heard;
    void OnStatus(const StatusRecord& record, bool) override {
      heard.push_back(Narrow(record.text));
      if (Narrow(record.text) != "go") return;
      list->Post(u"from inside", kStatusCurrent);
      EXPECT_EQ(list->AddRemoveListener(toAdd, 1), kOk);
    }
  } busy;
  busy.list = list.Get();
  busy.toAdd = &added;
  ASSERT_EQ(list->AddRemoveListener(&busy, 1), kOk);
  list->Post(u"go", kStatusProgress);
  EXPECT_EQ(busy.heard, (std::vector<std::string>{"", "go", "from inside"}));
  // Told the current text, set just before it was added.
  EXPECT_EQ(added.Texts(), std::vector<std::string>{"from inside"});
  list->Post(u"after", kStatusProgress);
  EXPECT_EQ(added.Texts(), (std::vector<std::string>{"from inside", "after"}));
  EXPECT_EQ(list->AddRemoveListener(&busy, 0), kOk);
  EXPECT_EQ(list->AddRemoveListener(&added, 0), kOk);
}

}  // namespace
}  // namespace vk2::gui
