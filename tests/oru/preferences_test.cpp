// Preferences: typed values in sections, kept across processes, saved atomically.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "component/module/error_entry.h"
#include "component/module/runtime_loader.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/error_registry.h"
#include "interfaces/runtime/error_tables.h"
#include "interfaces/runtime/preference_reports.h"
#include "interfaces/runtime/preference_store.h"
#include "oru/services/prefs/preference_tree.h"
#include "tests/oru/preference_helpers.h"
#include "tests/oru/sandbox.h"

namespace vk2::test {
namespace {

class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(session_.Bound()); }
  // Asks the runtime root's error registry whether code is the given entry of the preference
  // system's table.
  bool IsPrefsEntry(int32_t code, uint32_t entry) {
    auto errors = CreateRuntimeObject<MErrorRegistry>(kRuntimeRootClass, kIID_MErrorRegistry);
    return IsErrorEntry(errors.Get(), code, entry, kPreferenceSystemTable);
  }

  // Declared before session_, so the sandbox exists before the runtime starts and outlives it.
  Sandbox sandbox_;
  RuntimeSession session_;
};

// A Prep stores only when the name is absent. Over an existing value, it returns the
// kPrefsValueExists entry and changes nothing, e.g. "german" does not replace "english".
TEST_F(PreferencesTest, StoreIfAbsentKeepsAnExistingValue) {
  auto store = NewStore(u"velkora/gui");
  ASSERT_TRUE(store);
  EXPECT_EQ(store->PrepString(u"current_language", u"english"), 0);
  int32_t r = store->PrepString(u"current_language", u"german");
  EXPECT_TRUE(IsPrefsEntry(r, kPrefsValueExists));
  TString value;
  ASSERT_EQ(store->GetString(u"current_language", &value), 0);
  EXPECT_STREQ(Utf8(value).c_str(), "english");

  EXPECT_EQ(store->PrepBool(u"append", false), 0);
  EXPECT_LT(store->PrepBool(u"append", true), 0);
  bool flag = true;
  ASSERT_EQ(store->GetBool(u"append", &flag), 0);
  EXPECT_FALSE(flag);
}

// Each out value is preset to a distinctive value. A Get for a missing name, or for a string read
// as another type, must fail and leave all of them, including the list count, untouched.
TEST_F(PreferencesTest, GetLeavesTheOutValueAloneWhenAbsentOrOfAnotherType) {
  auto store = NewStore(u"player");
  ASSERT_EQ(store->SetString(u"name", u"not a number"), 0);
  TString text = u"untouched";
  int32_t number = 17;
  double real = 2.5;
  bool flag = true;
  uint32_t count = 99;
  int32_t r = store->GetString(u"missing", &text);
  EXPECT_TRUE(IsPrefsEntry(r, kPrefsValueMissing));
  EXPECT_LT(store->GetInt(u"missing", &number), 0);
  EXPECT_LT(store->GetInt(u"name", &number), 0);
  EXPECT_LT(store->GetDouble(u"name", &real), 0);
  EXPECT_LT(store->GetBool(u"name", &flag), 0);
  EXPECT_LT(store->GetDoubleList(u"name", &real, 1, &count), 0);
  EXPECT_STREQ(Utf8(text).c_str(), "untouched");
  EXPECT_EQ(number, 17);
  EXPECT_EQ(real, 2.5);
  EXPECT_TRUE(flag);
  EXPECT_EQ(count, 99u);
}

// The range a Prep gives clamps the value it stores and every later Set: 50 in [0, 31] becomes 31,
// and a Set of -4 becomes 0. A Prep over a value kept without a range still fails but attaches the
// range, so 500 reads back as 20.
TEST_F(PreferencesTest, IntRangesClampKeptAndLaterValues) {
  auto store = NewStore(u"eq");
  EXPECT_EQ(store->PrepInt(u"bands", 50, 0, 31), 0);
  int32_t v = 0;
  ASSERT_EQ(store->GetInt(u"bands", &v), 0);
  EXPECT_EQ(v, 31);
  ASSERT_EQ(store->SetInt(u"bands", -4), 0);
  ASSERT_EQ(store->GetInt(u"bands", &v), 0);
  EXPECT_EQ(v, 0);
  ASSERT_EQ(store->SetInt(u"preamp", 500), 0);
  EXPECT_LT(store->PrepInt(u"preamp", 0, -20, 20), 0) << "a kept value is no new value";
  ASSERT_EQ(store->GetInt(u"preamp", &v), 0);
  EXPECT_EQ(v, 20) << "but the range applies to it";
  // Bounds 20, -20 mean [-20, 20], so -100 becomes -20.
  EXPECT_LT(store->PrepInt(u"preamp", 0, 20, -20), 0);  // bounds in either order
  ASSERT_EQ(store->SetInt(u"preamp", -100), 0);
  ASSERT_EQ(store->GetInt(u"preamp", &v), 0);
  EXPECT_EQ(v, -20);
}

TEST_F(PreferencesTest, TypedValuesRoundTrip) {
  auto store = NewStore(u"types");
  // 1e-300 and 0.1 must come back exactly, with the same double, not a rounded one.
  const double gains[] = {1.0, -0.25, 1e-300, 12345.678};
  const Guid ids[] = {kRuntimeRootClass, kServiceClass};
  ASSERT_EQ(store->SetUnsigned(u"u", 4294967295u), 0);
  ASSERT_EQ(store->SetDouble(u"d", 0.1), 0);
  ASSERT_EQ(store->SetDoubleList(u"gains", gains, 4), 0);
  ASSERT_EQ(store->SetGuidList(u"ids", ids, 2), 0);
  ASSERT_EQ(store->SetString(u"s", u"caf\u00e9 \u266b"), 0);

  uint32_t u = 0;
  double d = 0;
  double readGains[8] = {};
  Guid readIds[1];
  uint32_t count = 0;
  TString s;
  ASSERT_EQ(store->GetUnsigned(u"u", &u), 0);
  EXPECT_EQ(u, 4294967295u);
  ASSERT_EQ(store->GetDouble(u"d", &d), 0);
  EXPECT_EQ(d, 0.1);
  // Four values read into room for eight: count reports 4.
  ASSERT_EQ(store->GetDoubleList(u"gains", readGains, 8, &count), 0);
  ASSERT_EQ(count, 4u);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(readGains[i], gains[i]);
  // A short array gets what fits and the full count.
  ASSERT_EQ(store->GetGuidList(u"ids", readIds, 1, &count), 0);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(readIds[0], kRuntimeRootClass);
  ASSERT_EQ(store->GetString(u"s", &s), 0);
  EXPECT_EQ(s.view(), std::u16string_view(u"caf\u00e9 \u266b"));
}

// Section paths and value names match regardless of case, yet they keep the case they were made
// with. A failed open, made without creating (mode 0), leaves the store on its previous section.
TEST_F(PreferencesTest, NamesAndSectionsIgnoreCase) {
  auto writer = NewStore(u"Velkora/PlaylistServer");
  ASSERT_EQ(writer->SetBool(u"SavePlaylist", true), 0);
  auto reader = NewStore();
  ASSERT_EQ(reader->OpenSection(u"velkora/playlistserver", 0), 0);
  bool flag = false;
  ASSERT_EQ(reader->GetBool(u"saveplaylist", &flag), 0);
  EXPECT_TRUE(flag);
  int32_t r = reader->OpenSection(u"velkora/nothing", 0);
  EXPECT_TRUE(IsPrefsEntry(r, kPrefsSectionMissing));
  TString name;
  ASSERT_EQ(reader->GetValueName(0, &name), 0) << "a failed open leaves the cursor";
  EXPECT_STREQ(Utf8(name).c_str(), "SavePlaylist");
}

// Whoever acts on a setting as it changes hears of each value set or removed through any store,
// with the section's path from the top, once the store's locks are let go (it reads the value
// there); a value kept as it was (a Prep over one there, a refused name) is no change.
TEST_F(PreferencesTest, ChangeListenersHearEachValueSetOrRemoved) {
  // The listener opens its own store and reads the value as text: "true" for a bool, "3" for an
  // int, "(none)" once removed.
  struct Heard final : MPreferenceChangeListener {
    std::vector<std::string> lines;
    void OnPreferenceChanged(const TString& section, const TString& name) override {
      auto store = NewStore();
      TString value = u"(none)";
      if (store->OpenSection(section.c_str(), 0) == 0) store->GetString(name.c_str(), &value);
      lines.push_back(std::string(Utf8(section).c_str()) + " " + Utf8(name).c_str() + "=" +
                      Utf8(value).c_str());
    }
  } heard;
  auto changes = CreateRuntimeObject<MPreferenceReports>(kServiceClass, kIID_MPreferenceReports);
  ASSERT_TRUE(changes);
  // 1 adds the listener, 0 removes it; removing it a second time fails.
  ASSERT_EQ(changes->AddRemoveChangeListener(&heard, 1), 0);
  auto store = NewStore(u"Velkora/PlaylistServer");
  // Heard are the set, the Prep of a new name, the removal and the Set in the top section, whose
  // path is empty. Not heard are the Prep over an existing value, the refused empty name and the
  // Set after removal.
  ASSERT_EQ(store->SetBool(u"saveplaylist", true), 0);
  EXPECT_LT(store->PrepBool(u"saveplaylist", false), 0);
  ASSERT_EQ(store->PrepString(u"other", u"x"), 0);
  EXPECT_LT(store->SetString(u"", u"x"), 0);
  ASSERT_EQ(store->RemoveValue(u"other"), 0);
  auto top = NewStore();
  ASSERT_EQ(top->SetInt(u"volume", 3), 0);
  ASSERT_EQ(changes->AddRemoveChangeListener(&heard, 0), 0);
  ASSERT_EQ(store->SetBool(u"saveplaylist", false), 0);
  EXPECT_EQ(heard.lines,
            (std::vector<std::string>{"Velkora/PlaylistServer saveplaylist=true",
                                      "Velkora/PlaylistServer other=x",
                                      "Velkora/PlaylistServer other=(none)", " volume=3"}));
  EXPECT_LT(changes->AddRemoveChangeListener(&heard, 0), 0);
}

// With a base, a relative path is opened under the base's section, so PlayerHelper becomes
// velkora/gui/PlayerHelper, made by mode 1.
TEST_F(PreferencesTest, SetBaseMakesRelativePathsStartAtTheBase) {
  auto parent = NewStore(u"velkora/gui");
  auto child = NewStore();
  ASSERT_EQ(child->SetBase(parent.Get()), 0);
  ASSERT_EQ(child->OpenSection(u"PlayerHelper", 1), 0);
  ASSERT_EQ(child->SetString(u"DisplayFormat", u"%t"), 0);
  auto check = NewStore();
  ASSERT_EQ(check->OpenSection(u"velkora/gui/playerhelper", 0), 0);
  TString v;
  ASSERT_EQ(check->GetString(u"displayformat", &v), 0);
  // A leading '/' starts at the top even with a base.
  ASSERT_EQ(child->OpenSection(u"/velkora", 0), 0);
  ASSERT_EQ(child->GetSectionName(0, &v), 0);
  EXPECT_STREQ(Utf8(v).c_str(), "gui");
}

// The first child saves explicitly. The second only sets a value and ends, so its value reaches
// the file only through the save at detach. Each child has a runtime of its own.
TEST_F(PreferencesTest, ValuesSurviveInANewProcess) {
  ASSERT_TRUE(InChildProcess([] {
    auto store = NewStore(u"velkora/gui");
    const Guid ids[] = {kServiceClass};
    return store && store->SetString(u"current_language", u"german") == 0 &&
           store->PrepInt(u"volume", 80, 0, 100) == 0 && store->SetGuidList(u"ids", ids, 1) == 0 &&
           store->Save() == 0;
  }));
  // Written at the last detach too, without an explicit save.
  ASSERT_TRUE(InChildProcess([] {
    auto store = NewStore(u"velkora/player");
    return store && store->SetBool(u"append", true) == 0;
  }));
  // This process's runtime read the file before the children wrote it: start a new one.
  UnloadRuntime();
  ASSERT_TRUE(LoadRuntime());
  auto store = NewStore();
  ASSERT_EQ(store->OpenSection(u"velkora/gui", 0), 0);
  TString language;
  int32_t volume = 0;
  Guid id;
  uint32_t count = 0;
  ASSERT_EQ(store->GetString(u"current_language", &language), 0);
  EXPECT_STREQ(Utf8(language).c_str(), "german");
  ASSERT_EQ(store->GetInt(u"volume", &volume), 0);
  EXPECT_EQ(volume, 80);
  // The [0, 100] range from the child's Prep was read back from the file, so 1000 becomes 100.
  EXPECT_EQ(store->SetInt(u"volume", 1000), 0);
  ASSERT_EQ(store->GetInt(u"volume", &volume), 0);
  EXPECT_EQ(volume, 100) << "the range was saved with the value";
  ASSERT_EQ(store->GetGuidList(u"ids", &id, 1, &count), 0);
  EXPECT_EQ(id, kServiceClass);
  bool append = false;
  ASSERT_EQ(store->OpenSection(u"/velkora/player", 0), 0);
  ASSERT_EQ(store->GetBool(u"append", &append), 0);
  EXPECT_TRUE(append);
}

// In each round a child fills a large section of 200 values of 20000 characters each, then saves
// without end, and is killed 2, 5, 8, 11 and then 14 ms after it signals it is ready. The file
// must still parse and hold marker each time, old or new.
TEST_F(PreferencesTest, AWriterKilledWhileSavingLeavesAReadableFile) {
  auto store = NewStore(u"big");
  ASSERT_EQ(store->SetString(u"marker", u"old"), 0);
  ASSERT_EQ(store->Save(), 0);
  for (int round = 0; round < 5; ++round) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    // The child never returns; SIGKILL ends it, so no exit save or destructor runs there.
    if (pid == 0) {
      auto big = NewStore(u"big");
      std::u16string text(20000, u'x');
      for (int i = 0; i < 200; ++i) {
        // Two letters from i, e.g. i = 27 gives "valuebb"; i / 26 stays below 8, so every name is
        // distinct.
        std::u16string name = u"value" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                              static_cast<char16_t>(u'a' + i / 26);
        big->SetString(name.c_str(), text.c_str());
      }
      big->SetString(u"marker", u"new");
      (void)!::write(ready[1], "r", 1);
      for (;;)
        big->Save();
    }
    char c;
    // Waiting for the byte puts the kill after the values are set, while the child is saving.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::usleep(static_cast<useconds_t>(2000 + round * 3000));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    oru::PrefSection root;
    std::string error;
    ASSERT_TRUE(oru::ParsePreferencesText(ReadTextFile(sandbox_.PrefsPath()), &root, &error))
        << error;
    oru::PrefSection* big = root.FindChild("big");
    ASSERT_NE(big, nullptr);
    ASSERT_NE(big->FindValue("marker"), nullptr);
  }
  // The killed writers' temporary files are cleared by the next save.
  ASSERT_EQ(store->Save(), 0);
  std::string listing;
  // The folder's listing is gathered in listing; a name holding ".tmp." would be a leftover
  // temporary file of a killed writer.
  RunProgram({"/bin/sh", "-c", "ls " + sandbox_.Root() + "/config/velkora2 >&2"}, &listing);
  EXPECT_EQ(listing.find(".tmp."), std::string::npos) << listing;
}

// A file that does not parse is moved to prefs.xml.bad at load, and the store starts empty:
// opening x without creating fails, and with mode 1 succeeds. The save afterwards leaves the kept
// file unchanged.
TEST_F(PreferencesTest, ADamagedFileIsKeptAsideAndTheStoreStartsEmpty) {
  UnloadRuntime();
  sandbox_.MakeFolder("config/velkora2");
  sandbox_.WriteFile("config/velkora2/prefs.xml", "<preferences><section name=\"x\">");
  ASSERT_TRUE(LoadRuntime());
  auto store = NewStore();
  EXPECT_LT(store->OpenSection(u"x", 0), 0);
  EXPECT_TRUE(FileExists(sandbox_.PrefsPath() + ".bad"));
  ASSERT_EQ(store->OpenSection(u"x", 1), 0);
  ASSERT_EQ(store->Save(), 0);
  EXPECT_EQ(ReadTextFile(sandbox_.PrefsPath() + ".bad"), "<preferences><section name=\"x\">");
}

// The settings are the user's alone, whatever mode a file left by hand or by an earlier version
// had; a link in the file's place is replaced, and what it named is left as it was.
TEST_F(PreferencesTest, TheFileIsWrittenForTheUserAloneAndNeverThroughALink) {
  // In the first pass prefs.xml is a real file of mode 0644. In the second it is a link to
  // elsewhere.xml, which must keep its text after the save.
  const char* const text = "<preferences version=\"1\"><section name=\"x\"/></preferences>\n";
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link in its place" : "a file of mode 0644");
    UnloadRuntime();
    sandbox_.MakeFolder("config/velkora2");
    const std::string named =
        sandbox_.WriteFile(link ? "elsewhere.xml" : "config/velkora2/prefs.xml", text);
    ASSERT_EQ(::chmod(named.c_str(), 0644), 0);
    if (link) {
      // Removes the file left by the first pass so the link can take its name.
      std::remove(sandbox_.PrefsPath().c_str());
      ASSERT_EQ(::symlink(named.c_str(), sandbox_.PrefsPath().c_str()), 0);
    }
    ASSERT_TRUE(LoadRuntime());
    auto store = NewStore(u"x");
    ASSERT_TRUE(store);
    ASSERT_EQ(store->SetString(u"marker", u"new"), 0);
    ASSERT_EQ(store->Save(), 0);
    struct stat st {};
    // lstat, not stat, so the entry itself is checked: it must be a regular file of mode 0600
    // exactly.
    ASSERT_EQ(::lstat(sandbox_.PrefsPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_NE(ReadTextFile(sandbox_.PrefsPath()).find("marker"), std::string::npos);
    if (link) EXPECT_EQ(ReadTextFile(named), text);
  }
}

// Without a configuration folder of the user's own the settings are kept for the run: they read
// back, but a save asked for writes nothing and says it failed, and the exit's save adds nothing
// to the one note the start gave.
TEST(PreferenceStoreTest, ASaveWithAConfigurationFolderOthersCanWriteFails) {
  Sandbox sandbox;
  const std::string config = sandbox / "config";
  // Mode 0777 lets others write to config, so config/velkora2 must not be used; stderr is captured
  // to check what is said.
  ASSERT_EQ(::chmod(config.c_str(), 0777), 0);
  testing::internal::CaptureStderr();
  {
    // The session ends at the closing brace; its detach runs the exit save of the pending
    // "french".
    RuntimeSession session;
    ASSERT_TRUE(session.Bound());
    auto store = NewStore(u"velkora/gui");
    ASSERT_TRUE(store);
    ASSERT_EQ(store->SetString(u"current_language", u"german"), 0);
    const int32_t saved = store->Save();
    auto errors = CreateRuntimeObject<MErrorRegistry>(kRuntimeRootClass, kIID_MErrorRegistry);
    // The save's result must be the kPrefsNotSaved entry.
    EXPECT_TRUE(IsErrorEntry(errors.Get(), saved, kPrefsNotSaved, kPreferenceSystemTable)) << saved;
    TString value;
    ASSERT_EQ(store->GetString(u"current_language", &value), 0);
    EXPECT_STREQ(Utf8(value).c_str(), "german") << "kept for the run";
    EXPECT_LT(store->Save(), 0) << "a second save fails as the first";
    // Left for the exit's save, which has nowhere to write either.
    ASSERT_EQ(store->SetString(u"current_language", u"french"), 0);
  }
  const std::string said = testing::internal::GetCapturedStderr();
  // Only the start's note is allowed: the failed saves add no "could not be saved" line, and
  // config must stay empty.
  EXPECT_NE(said.find("the configuration folder " + config + "/velkora2 is not used"),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("could not be saved"), std::string::npos) << said;
  EXPECT_TRUE(std::filesystem::is_empty(config)) << "nothing written where others can write";
}

TEST(PreferenceFileTest, RejectsWhatIsNotAPreferencesFile) {
  // Each must fail with a non-empty error: empty text, an unclosed root, another root element, an
  // unclosed section, and the last entry.
  const char* const bad[] = {"", "<preferences>", "<other/>", "<preferences><section name=\"a\">",
                             "\xff\xfe<"};
  for (const char* text : bad) {
    oru::PrefSection root;
    std::string error;
    EXPECT_FALSE(oru::ParsePreferencesText(text, &root, &error)) << text;
    EXPECT_FALSE(error.empty());
  }
  oru::PrefSection root;
  std::string error;
  // Unknown types and nameless entries are skipped, not fatal.
  ASSERT_TRUE(oru::ParsePreferencesText(
      "<preferences><value name=\"a\" type=\"blob\">1</value><value type=\"int\">2</value>"
      "<value name=\"b\" type=\"int\" min=\"5\" max=\"1\">3</value></preferences>",
      &root, &error));
  // Only b remains: the blob-typed value and the nameless one are dropped, and b's min 5 above max
  // 1 gives it no range.
  ASSERT_EQ(root.values.size(), 1u);
  EXPECT_FALSE(root.values[0].hasRange) << "an inverted range is not a range";
}

}  // namespace
}  // namespace vk2::test
