// Preferences saved on their own: a change reaches the file soon after it is made, changes close
// together in one save, on a thread of the tree's own; nobody who reads or sets a value waits
// for the disk; a save that cannot be made is told once, not at every change.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "oru/services/prefs/preference_tree.h"
#include "platform/fake_clock.h"
#include "platform/file_lock.h"
#include "tests/support/files.h"
#include "tests/support/program_runs.h"
#include "tests/support/temp_folder.h"

namespace vk2::test {
namespace {

constexpr uint32_t kDelayMs = 500;
constexpr int kPatienceMs = 20'000;  // real time, for another thread to get somewhere

void SetText(oru::PreferenceTree& tree, const std::string& section, const std::string& name,
             const std::string& text) {
  std::lock_guard lock(tree.Mutex());
  oru::PrefSection& at = tree.Root().Child(section);
  oru::PrefValue* value = at.FindValue(name);
  if (!value) {
    oru::PrefValue made;
    made.name = name;
    at.values.push_back(std::move(made));
    value = &at.values.back();
  }
  value->text = text;
  tree.MarkChanged(&at, name);
}

std::string GetText(oru::PreferenceTree& tree, const std::string& section,
                    const std::string& name) {
  std::lock_guard lock(tree.Mutex());
  oru::PrefSection* at = tree.Root().FindChild(section);
  const oru::PrefValue* value = at ? at->FindValue(name) : nullptr;
  return value ? value->text : "<none>";
}

// The value as the file holds it.
std::string Saved(const std::string& path, const std::string& section, const std::string& name) {
  oru::PrefSection root;
  std::string error;
  if (!oru::ParsePreferencesText(ReadTextFile(path), &root, &error)) return "<unreadable>";
  oru::PrefSection* at = root.FindChild(section);
  const oru::PrefValue* value = at ? at->FindValue(name) : nullptr;
  return value ? value->text : "<none>";
}

TEST(PreferenceSavingTest, ChangesReachTheFileOnTheirOwnOnceTheDelayHasPassed) {
  FakeClock clock(1000);
  ScopedClock scoped(clock);
  TempFolder folder;
  const std::string path = folder / "velkora2/prefs.xml";
  oru::PreferenceTree tree(path);
  tree.SaveChangesWithin(kDelayMs);
  SetText(tree, "player", "volume", "0.25");
  ASSERT_TRUE(clock.WaitForSleepers(1));
  clock.Advance(kDelayMs / 2);
  SetText(tree, "player", "volume", "0.5");
  SetText(tree, "gui", "language", "german");
  clock.Advance(kDelayMs / 2 - 1);
  ASSERT_TRUE(clock.WaitForSleepers(1));
  EXPECT_EQ(Saved(path, "player", "volume"), "<unreadable>") << "not before the delay";
  clock.Advance(1);
  EXPECT_TRUE(WaitUntil(kPatienceMs, [&] { return Saved(path, "gui", "language") == "german"; }));
  EXPECT_EQ(Saved(path, "player", "volume"), "0.5");
  EXPECT_TRUE(WaitUntil(kPatienceMs, [&] { return !tree.Dirty(); }));
  tree.StopSavingOnItsOwn();
  // Stopped, a change waits for a save asked for.
  SetText(tree, "player", "volume", "1");
  clock.Advance(10 * kDelayMs);
  EXPECT_TRUE(tree.Dirty());
  std::string error;
  ASSERT_TRUE(tree.Save(&error)) << error;
  EXPECT_EQ(Saved(path, "player", "volume"), "1");
}

// While a save waits for the disk (here: for the file lock another writer holds), values are
// read and set at once; what was set meanwhile stays in the tree and is saved next.
TEST(PreferenceSavingTest, NobodyWaitsForASaveUnderWayAndWhatChangedMeanwhileStays) {
  TempFolder folder;
  const std::string path = folder / "prefs.xml";
  oru::PreferenceTree tree(path);
  SetText(tree, "s", "first", "1");
  FileLock other;
  ASSERT_FALSE(other.Acquire(path + ".lock", FileLockMode::kExclusive, 1000));
  auto save = std::async(std::launch::async, [&] {
    std::string error;
    return tree.Save(&error);
  });
  // The save took the tree's changes (the tree is clean) and waits for the lock.
  ASSERT_TRUE(WaitUntil(kPatienceMs, [&] { return !tree.Dirty(); }));
  auto meanwhile = std::async(std::launch::async, [&] {
    SetText(tree, "s", "second", "2");
    SetText(tree, "s", "first", "1b");
    return GetText(tree, "s", "first");
  });
  ASSERT_EQ(meanwhile.wait_for(std::chrono::milliseconds(kPatienceMs)), std::future_status::ready)
      << "a value could not be set while a save waited";
  EXPECT_EQ(meanwhile.get(), "1b");
  other.Release();
  ASSERT_EQ(save.wait_for(std::chrono::milliseconds(kPatienceMs)), std::future_status::ready);
  EXPECT_TRUE(save.get());
  EXPECT_EQ(GetText(tree, "s", "first"), "1b") << "the save did not put back the older value";
  EXPECT_EQ(GetText(tree, "s", "second"), "2");
  EXPECT_TRUE(tree.Dirty()) << "what changed during the save waits for the next";
  std::string error;
  ASSERT_TRUE(tree.Save(&error)) << error;
  EXPECT_EQ(Saved(path, "s", "first"), "1b");
  EXPECT_EQ(Saved(path, "s", "second"), "2");
  EXPECT_FALSE(tree.Dirty());
}

// Saves that cannot be made: first the folder (a file in its place, as a full disk would refuse
// it), then the lock beside the file (a folder in its place). Each cause is told once, in words
// that name the file and the cause, however many changes fail alike; the changes stay, and the
// first save that works after is told once, the saves after it not at all.
TEST(PreferenceSavingTest, EachCauseOfAFailedSaveIsToldOnceAndSoIsTheFirstSaveThatWorksAgain) {
  FakeClock clock(1000);
  ScopedClock scoped(clock);
  TempFolder folder;
  const std::string place = folder / "velkora2";
  std::ofstream(place) << "in the way";
  const std::string path = place + "/prefs.xml";
  oru::PreferenceTree tree(path);
  std::mutex linesMutex;
  std::vector<std::string> lines;
  tree.SetReporter([&](const std::string& line) {
    std::lock_guard lock(linesMutex);
    lines.push_back(line);
  });
  // What was told of saves (reading the file at the start fails too, and says so).
  auto told = [&] {
    std::lock_guard lock(linesMutex);
    std::vector<std::string> saves;
    for (const std::string& line : lines) {
      if (line.find("The settings") == 0) saves.push_back(line);
    }
    return saves;
  };
  tree.SaveChangesWithin(kDelayMs);
  // Each change after the save before has begun is a save of its own; the saving thread sleeps
  // towards a deadline only once the save before has ended.
  int changes = 0;
  auto changeAndSave = [&] {
    SetText(tree, "s", "v", std::to_string(++changes));
    ASSERT_TRUE(clock.WaitForSleepers(1));
    clock.Advance(kDelayMs);
    ASSERT_TRUE(WaitUntil(kPatienceMs, [&] { return !tree.SavePending(); }));
  };
  const struct Stage {
    const char* name;
    std::function<void()> makeIt;
  } stages[] = {
      {"a file where the folder goes", [] {}},
      {"a folder where the lock goes",
       [&] {
         std::remove(place.c_str());
         std::filesystem::create_directories(path + ".lock");
       }},
      {"the way clear", [&] { std::filesystem::remove(path + ".lock"); }},
  };
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.name);
    stage.makeIt();
    for (int i = 0; i < 3; ++i)
      ASSERT_NO_FATAL_FAILURE(changeAndSave());
  }
  // The last save has ended once the thread sleeps towards the next.
  SetText(tree, "s", "w", "x");
  ASSERT_TRUE(clock.WaitForSleepers(1));
  const std::vector<std::string> saves = told();
  ASSERT_EQ(saves.size(), 3u) << ::testing::PrintToString(saves);
  const std::string failed = "The settings could not be saved in " + path + " (";
  const std::string tail = "): the file holds them as they were last saved.";
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(saves[i].find(failed), 0u) << saves[i];
    EXPECT_EQ(saves[i].substr(saves[i].size() - std::min(saves[i].size(), tail.size())), tail)
        << saves[i];
  }
  EXPECT_NE(saves[0], saves[1]) << "the second cause was not told";
  EXPECT_EQ(saves[2], "The settings are saved in " + path + " again.");
  EXPECT_EQ(Saved(path, "s", "v"), "9") << "the changes that failed were kept";
  tree.StopSavingOnItsOwn();
}

}  // namespace
}  // namespace vk2::test
