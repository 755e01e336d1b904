// RegistrationList: add once, remove once, fire over a copy outside the lock (oldest or newest
// first, or over what was taken), and removal that waits for a fire that may still call it.
#include "component/object/registration_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vk2 {
namespace {

struct Registration {
  int receiver;
  uint32_t key;
  bool operator==(const Registration&) const = default;
};

TEST(RegistrationListTest, AddsOnceRemovesOnceAndFiresInOrder) {
  RegistrationList<Registration> list;
  struct Step {
    bool add;
    Registration entry;
    int32_t result;
  };
  const Step steps[] = {
      {true, {1, 0}, 0},   {true, {2, 0}, 0},  {true, {1, 0}, -6},  // same pair twice
      {true, {1, 5}, 0},                                            // same receiver, other key
      {false, {3, 0}, -5}, {false, {2, 0}, 0}, {false, {2, 0}, -5},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(s.add ? list.Add(s.entry) : list.Remove(s.entry), s.result)
        << s.add << " " << s.entry.receiver << "/" << s.entry.key;
  }
  std::vector<Registration> called;
  list.Fire([&](const Registration& r) { called.push_back(r); });
  EXPECT_EQ(called, (std::vector<Registration>{{1, 0}, {1, 5}}));
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_TRUE(list.Contains({1, 5}));
}

TEST(RegistrationListTest, CallbacksMayChangeTheListWhileItFires) {
  RegistrationList<Registration> list;
  list.Add({1, 0});
  list.Add({2, 0});
  std::vector<int> called;
  list.Fire([&](const Registration& r) {
    called.push_back(r.receiver);
    if (r.receiver == 1) {
      EXPECT_EQ(list.RemoveAndWait({1, 0}), 0);  // its own fire does not hold it up
      EXPECT_EQ(list.Remove({2, 0}), 0);
      EXPECT_EQ(list.Add({3, 0}), 0);
    }
  });
  // The fire runs over the copy taken when it began, less what was removed meanwhile.
  EXPECT_EQ(called, (std::vector<int>{1}));
  called.clear();
  list.Fire([&](const Registration& r) { called.push_back(r.receiver); });
  EXPECT_EQ(called, (std::vector<int>{3}));
}

TEST(RegistrationListTest, RemoveAndWaitReturnsOnlyAfterAFireUnderWayEnded) {
  RegistrationList<Registration> list;
  list.Add({1, 0});
  std::promise<void> entered;
  std::promise<void> proceed;
  std::shared_future<void> proceedFuture = proceed.get_future().share();
  std::atomic<bool> fireEnded{false};
  std::thread firing([&] {
    list.Fire([&](const Registration&) {
      entered.set_value();
      proceedFuture.wait();
      fireEnded = true;
    });
  });
  entered.get_future().wait();

  auto removal = std::async(std::launch::async, [&] { return list.RemoveAndWait({1, 0}); });
  EXPECT_EQ(removal.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  // Plain removal and new registrations are not held up by the fire.
  EXPECT_EQ(list.Add({2, 0}), 0);
  EXPECT_EQ(list.Remove({2, 0}), 0);
  proceed.set_value();
  EXPECT_EQ(removal.get(), 0);
  EXPECT_TRUE(fireEnded);
  firing.join();

  int calls = 0;
  list.Fire([&](const Registration&) { ++calls; });
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(list.RemoveAndWait({1, 0}), -5);
}

TEST(RegistrationListTest, EachFireOrderAndWhatItDoesWithOneRemovedMeanwhile) {
  // Entry 2 removes entry 1 while it is called; entry 3 adds entry 4.
  struct Case {
    const char* fire;
    std::vector<int> called;
  };
  const Case cases[] = {
      {"oldest first", {1, 2, 3}},
      {"newest first", {3, 2}},    // 1 was removed before its turn came
      {"taken", {1, 2, 3}},        // every entry taken when the fire began
      {"taken after", {2, 3, 4}},  // the next fire sees what changed
  };
  RegistrationList<Registration> list;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fire);
    const std::string fire = c.fire;
    if (fire != "taken after") {
      for (int r : {1, 2, 3, 4})
        list.Remove({r, 0});
      for (int r : {1, 2, 3})
        list.Add({r, 0});
    }
    std::vector<int> called;
    auto call = [&](const Registration& r) {
      called.push_back(r.receiver);
      if (r.receiver == 2) list.Remove({1, 0});
      if (r.receiver == 3) list.Add({4, 0});
    };
    if (fire == "oldest first") list.Fire(call);
    if (fire == "newest first") list.FireNewestFirst(call);
    if (fire == "taken" || fire == "taken after") {
      list.FireTaken([](const Registration& r) { return r; }, call);
    }
    EXPECT_EQ(called, c.called);
  }
}

TEST(RegistrationListTest, WhatAFireTookIsDroppedBeforeItEnds) {
  RegistrationList<Registration> list;
  list.Add({1, 0});
  std::weak_ptr<int> held;
  list.FireTaken(
      [&](const Registration& r) {
        auto taken = std::make_shared<int>(r.receiver);
        held = taken;
        return taken;
      },
      [&](const std::shared_ptr<int>& taken) {
        EXPECT_EQ(*taken, 1);
        EXPECT_FALSE(held.expired());
      });
  EXPECT_TRUE(held.expired());
}

// A fire on another thread is held inside entry 1's call. Removing entry 2 waits only when that
// fire may still call it: a taken fire calls it next, a plain one leaves it out.
TEST(RegistrationListTest, RemoveAndWaitWaitsOnlyForAFireThatMayStillCallTheEntry) {
  for (bool taken : {false, true}) {
    SCOPED_TRACE(taken);
    RegistrationList<Registration> list;
    list.Add({1, 0});
    list.Add({2, 0});
    std::promise<void> entered;
    std::promise<void> proceed;
    std::shared_future<void> proceedFuture = proceed.get_future().share();
    std::vector<int> called;
    auto call = [&](const Registration& r) {
      called.push_back(r.receiver);
      if (r.receiver != 1) return;
      entered.set_value();
      proceedFuture.wait();
    };
    std::thread firing([&] {
      if (taken) {
        list.FireTaken([](const Registration& r) { return r; }, call);
      } else {
        list.Fire(call);
      }
    });
    entered.get_future().wait();
    auto removal = std::async(std::launch::async, [&] { return list.RemoveAndWait({2, 0}); });
    if (taken) {
      EXPECT_EQ(removal.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    } else {
      EXPECT_EQ(removal.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    }
    proceed.set_value();
    EXPECT_EQ(removal.get(), 0);
    firing.join();
    EXPECT_EQ(called, taken ? (std::vector<int>{1, 2}) : (std::vector<int>{1}));
  }
}

// An entry whose name lies on the heap, so that comparing with a destroyed copy reads freed
// memory (caught by AddressSanitizer). The copy of the one named kHeld that a fire destroys on
// the armed thread holds that destruction until the test lets it go.
struct NamedEntry {
  static constexpr const char* kThrows = "listener that throws in the fire";
  static constexpr const char* kHeld = "listener held in its destruction";

  std::string name;
  bool operator==(const NamedEntry& other) const { return name == other.name; }

  NamedEntry(const char* n) : name(n) {}  // NOLINT: entries are written as their names
  NamedEntry(const NamedEntry&) = default;
  NamedEntry& operator=(const NamedEntry&) = default;
  ~NamedEntry() {
    if (name != kHeld || armed != std::this_thread::get_id()) return;
    armed = std::thread::id();
    heldDestruction->set_value();
    letGo->wait_for(std::chrono::seconds(30));
  }

  static inline std::atomic<std::thread::id> armed{};
  static inline std::promise<void>* heldDestruction = nullptr;
  static inline std::shared_future<void>* letGo = nullptr;
};

TEST(RegistrationListTest, AListenerThatThrowsLeavesNoPointerIntoTheFiresCopy) {
  static_assert(sizeof("listener that throws in the fire") ==
                sizeof("listener held in its destruction"));
  RegistrationList<NamedEntry> list;
  ASSERT_EQ(list.Add(NamedEntry::kThrows), 0);
  ASSERT_EQ(list.Add(NamedEntry::kHeld), 0);
  std::promise<void> held;
  std::promise<void> letGo;
  std::shared_future<void> letGoFuture = letGo.get_future().share();
  NamedEntry::heldDestruction = &held;
  NamedEntry::letGo = &letGoFuture;

  std::atomic<bool> thrown{false};
  std::thread firing([&] {
    try {
      list.Fire([&](const NamedEntry& e) {
        if (e.name != NamedEntry::kThrows) return;
        NamedEntry::armed = std::this_thread::get_id();
        throw std::runtime_error("listener failed");
      });
    } catch (const std::runtime_error&) {
      thrown = true;
    }
  });
  // The fire's copy is being destroyed: the throwing entry's copy is gone, the held one not
  // yet. A removal on another thread looks at what the fire is calling now.
  auto destroying = held.get_future();
  ASSERT_EQ(destroying.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  auto removal =
      std::async(std::launch::async, [&] { return list.RemoveAndWait(NamedEntry::kHeld); });
  EXPECT_EQ(removal.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  letGo.set_value();
  firing.join();
  EXPECT_EQ(removal.get(), 0);
  EXPECT_TRUE(thrown);

  // The list goes on working.
  std::vector<std::string> called;
  list.Fire([&](const NamedEntry& e) { called.push_back(e.name); });
  EXPECT_EQ(called, std::vector<std::string>{NamedEntry::kThrows});
  NamedEntry::heldDestruction = nullptr;
  NamedEntry::letGo = nullptr;
}

}  // namespace
}  // namespace vk2
