/*
 * Checks ThreadValueList, which keeps one value per thread, made by the given factory on that
 * thread's first GetOrCreate. GetForCurrentThread only reads the value, and ReleaseAll releases
 * every stored value and empties the list. Tests cover concurrent first use and threads started
 * after others ended. They also cover a factory that fails, a nested call during creation, and
 * reuse after ReleaseAll.
 */
#include "component/module/thread_value_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "tests/foundation/containers/counted_unknown.h"

namespace vk2 {
namespace {

using test::CountedUnknown;

// Makes numbered values and remembers what it made and what was released.
class ValueFactory {
 public:
  // Locked because the concurrent test calls the factory from eight threads at once; ids are
  // handed out as 0, 1, 2, … in making order.
  MUnknown* operator()() {
    std::lock_guard<std::mutex> lock(mutex_);
    return new CountedUnknown(made_++, &released_);
  }
  int made() const { return made_; }
  std::vector<int> released() const { return released_; }

 private:
  std::mutex mutex_;
  int made_ = 0;
  std::vector<int> released_;
};

int IdOf(MUnknown* value) {
  return static_cast<CountedUnknown*>(value)->id();
}

TEST(ThreadValueListTest, OneValuePerThreadMadeOnFirstUse) {
  ThreadValueList list;
  ValueFactory factory;
  EXPECT_EQ(list.GetForCurrentThread(), nullptr);
  MUnknown* mine = list.GetOrCreate(std::ref(factory));
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(list.GetOrCreate(std::ref(factory)), mine);
  EXPECT_EQ(list.GetForCurrentThread(), mine);
  EXPECT_EQ(factory.made(), 1);

  MUnknown* theirs = nullptr;
  // A non-null starting value, so a nullptr read proves the other thread's lookup really ran and
  // found nothing.
  MUnknown* theirsBefore = reinterpret_cast<MUnknown*>(1);
  std::thread other([&] {
    theirsBefore = list.GetForCurrentThread();
    theirs = list.GetOrCreate(std::ref(factory));
  });
  other.join();
  EXPECT_EQ(theirsBefore, nullptr);
  ASSERT_NE(theirs, nullptr);
  EXPECT_NE(theirs, mine);
  // Making a value on another thread leaves this thread's value unchanged.
  EXPECT_EQ(list.GetForCurrentThread(), mine);
  EXPECT_EQ(factory.made(), 2);

  list.ReleaseAll();
  std::vector<int> released = factory.released();
  // Sorted because the test does not fix the order in which ReleaseAll releases.
  std::sort(released.begin(), released.end());
  EXPECT_EQ(released, (std::vector<int>{0, 1}));
  EXPECT_EQ(list.GetForCurrentThread(), nullptr);
}

TEST(ThreadValueListTest, ConcurrentFirstUseGivesEachThreadItsOwnStableValue) {
  ThreadValueList list;
  ValueFactory factory;
  constexpr int kThreads = 8;
  std::vector<int> ids(kThreads, -1);
  std::atomic<bool> unstable{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      MUnknown* first = list.GetOrCreate(std::ref(factory));
      for (int i = 0; i < 200; ++i) {
        // Every later lookup must return the same value as the first one, with no new value made.
        if (list.GetOrCreate(std::ref(factory)) != first || list.GetForCurrentThread() != first) {
          unstable = true;
        }
      }
      // Each thread writes only its own slot, so the vector needs no lock.
      ids[t] = IdOf(first);
    });
  }
  for (std::thread& th : threads)
    th.join();
  EXPECT_FALSE(unstable);
  EXPECT_EQ(factory.made(), kThreads);
  EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), static_cast<size_t>(kThreads));
  list.ReleaseAll();
  EXPECT_EQ(factory.released().size(), static_cast<size_t>(kThreads));
}

// Threads run one after another: the system hands a new thread the id of one that has ended,
// but a value made for the dead thread (a service that refuses other threads) is never the new
// thread's.
TEST(ThreadValueListTest, AThreadStartedAfterAnotherEndedGetsItsOwnValue) {
  ThreadValueList list;
  ValueFactory factory;
  constexpr int kThreads = 6;
  std::vector<int> ids;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread is joined before the next one starts, so ids needs no lock and the threads never
    // overlap.
    std::thread([&] {
      EXPECT_EQ(list.GetForCurrentThread(), nullptr);
      ids.push_back(IdOf(list.GetOrCreate(std::ref(factory))));
    }).join();
  }
  EXPECT_EQ(factory.made(), kThreads);
  EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), static_cast<size_t>(kThreads));
  list.ReleaseAll();
  EXPECT_EQ(factory.released().size(), static_cast<size_t>(kThreads));
}

TEST(ThreadValueListTest, FailedCreationIsRetriedAndReentryGetsNull) {
  ThreadValueList list;
  // A factory returning null leaves nothing stored, so the next GetOrCreate on this thread calls
  // its factory again.
  EXPECT_EQ(list.GetOrCreate([]() -> MUnknown* { return nullptr; }), nullptr);
  EXPECT_EQ(list.GetForCurrentThread(), nullptr);

  std::vector<int> released;
  MUnknown* inner = reinterpret_cast<MUnknown*>(1);
  MUnknown* value = list.GetOrCreate([&]() -> MUnknown* {
    // A GetOrCreate on the same thread while a creation is under way returns null instead of
    // recursing; only the outer value 7 is kept.
    inner = list.GetOrCreate([]() -> MUnknown* { return new CountedUnknown(99, nullptr); });
    return new CountedUnknown(7, &released);
  });
  EXPECT_EQ(inner, nullptr);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(IdOf(value), 7);
  list.ReleaseAll();
  EXPECT_EQ(released, (std::vector<int>{7}));
}

TEST(ThreadValueListTest, ListIsUsableAgainAfterReleaseAll) {
  ThreadValueList list;
  ValueFactory factory;
  list.GetOrCreate(std::ref(factory));
  list.ReleaseAll();
  list.ReleaseAll();
  MUnknown* again = list.GetOrCreate(std::ref(factory));
  // Id 1 shows that the factory ran again after the double ReleaseAll, rather than an old value
  // being reused.
  EXPECT_EQ(IdOf(again), 1);
  list.ReleaseAll();
  EXPECT_EQ(factory.released(), (std::vector<int>{0, 1}));
}

}  // namespace
}  // namespace vk2
