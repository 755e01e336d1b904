// Preferences shared by processes: each save keeps what other processes saved meanwhile, and a
// file that cannot be read is kept, never saved over.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "component/module/runtime_loader.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/console.h"
#include "oru/services/prefs/preference_tree.h"
#include "tests/oru/preference_helpers.h"
#include "tests/oru/sandbox.h"

namespace vk2::test {
namespace {

// One-way signal between processes.
class Gate {
 public:
  // The pipe is made here, before the fork, so parent and child both hold both ends; ok_ stays
  // false if pipe fails.
  Gate() { ok_ = ::pipe(fds_) == 0; }
  ~Gate() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  bool ok() const { return ok_; }
  // Each byte written lets exactly one Pass through; the write's result is ignored.
  void Open() { (void)!::write(fds_[1], "g", 1); }
  // Blocks until a byte arrives; false on a read error or at end of file.
  bool Pass() {
    char c;
    return ::read(fds_[0], &c, 1) == 1;
  }

 private:
  int fds_[2] = {-1, -1};
  bool ok_ = false;
};

// Appends the decimal digits of n as char16_t, e.g. (u"first_", 7) gives u"first_7"; the digits
// are ASCII, so the cast keeps them.
std::u16string Numbered(const char16_t* prefix, int n) {
  std::u16string name = prefix;
  for (char c : std::to_string(n))
    name += static_cast<char16_t>(c);
  return name;
}

class PreferenceSharingTest : public ::testing::Test {
 protected:
  // Every test needs a bound runtime, and the config/velkora2 folder ready for the file.
  void SetUp() override {
    ASSERT_TRUE(session_.Bound());
    sandbox_.MakeFolder("config/velkora2");
  }
  std::string Relative(const std::string& name) const { return "config/velkora2/" + name; }

  // The value `name` of section `section` in the saved file, or "<none>".
  std::string Saved(const char* section, const char* name) {
    oru::PrefSection root;
    std::string error;
    // An unparsable file returns the parser's error text, so a failing expectation shows why.
    if (!oru::ParsePreferencesText(ReadTextFile(sandbox_.PrefsPath()), &root, &error)) return error;
    oru::PrefSection* at = root.FindChild(section);
    const oru::PrefValue* value = at ? at->FindValue(name) : nullptr;
    return value ? value->text : "<none>";
  }

  // Joins the console's kept entries, oldest first, one per line. The first index is newest + 1 -
  // count, e.g. newest 10 with count 3 reads 8, 9 and 10. The result is empty if the console
  // cannot be made or GetNewest fails.
  std::string ConsoleText() {
    auto console = CreateRuntimeObject<MConsole>(kServiceClass, kIID_MConsole);
    uint32_t newest = 0, count = 0;
    std::string all;
    if (!console || console->GetNewest(&newest, &count) != 0) return all;
    for (uint32_t i = newest + 1 - count; i <= newest; ++i) {
      TString text;
      if (console->GetEntry(&text, i, nullptr) == 0) all += std::string(Utf8(text).c_str()) + "\n";
    }
    return all;
  }

  // Declared before session_, so the sandbox is made before the runtime session starts and is
  // destroyed after it ends.
  Sandbox sandbox_;
  RuntimeSession session_;
};

// Both children load the same three values. The first then saves its own values, a subsection, a
// removal and both_set = 1. The second saves later from its older copy. Its save must merge what
// the first saved, not overwrite it.
TEST_F(PreferenceSharingTest, ASaveKeepsWhatAnotherProcessSavedSinceThisOneRead) {
  sandbox_.WriteFile(Relative("prefs.xml"),
                     "<preferences version=\"1\"><section name=\"shared\">"
                     "<value name=\"first_drops\" type=\"string\">x</value>"
                     "<value name=\"nobody_touches\" type=\"string\">y</value>"
                     "<value name=\"both_set\" type=\"int\">0</value>"
                     "</section></preferences>");
  // loaded[i]: child i tells the parent it has read the file. go[i]: the parent lets child i
  // change and save.
  Gate loaded[2], go[2];
  ASSERT_TRUE(loaded[0].ok() && loaded[1].ok() && go[0].ok() && go[1].ok());
  // Both read the file, then the first saves, then the second.
  pid_t first = StartChildProcess([&] {
    auto store = NewStore(u"shared");
    // Opened before the store is checked, so the parent is never left waiting on a child whose
    // store failed.
    loaded[0].Open();
    if (!store || !go[0].Pass()) return false;
    for (int i = 0; i < 10; ++i)
      store->SetInt(Numbered(u"first_", i).c_str(), i);
    auto own = NewStore(u"shared/first_only");
    return own && own->SetString(u"mark", u"1") == 0 && store->RemoveValue(u"first_drops") == 0 &&
           store->SetInt(u"both_set", 1) == 0 && store->Save() == 0;
  });
  pid_t second = StartChildProcess([&] {
    auto store = NewStore(u"shared");
    loaded[1].Open();
    if (!store || !go[1].Pass()) return false;
    for (int i = 0; i < 10; ++i)
      store->SetInt(Numbered(u"second_", i).c_str(), i);
    if (store->SetInt(u"both_set", 2) != 0 || store->Save() != 0) return false;
    // After the save this process sees the other's values too.
    int32_t seen = -1;
    TString none;
    return store->GetInt(u"first_7", &seen) == 0 && seen == 7 &&
           store->GetString(u"first_drops", &none) < 0;
  });
  // Both children have read the file before either may save, and the first has ended before the
  // second is let go, so the second's save always comes later.
  ASSERT_TRUE(loaded[0].Pass() && loaded[1].Pass());
  go[0].Open();
  ASSERT_TRUE(ChildSucceeded(first));
  go[1].Open();
  ASSERT_TRUE(ChildSucceeded(second));

  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(Saved("shared", ("first_" + std::to_string(i)).c_str()), std::to_string(i));
    EXPECT_EQ(Saved("shared", ("second_" + std::to_string(i)).c_str()), std::to_string(i));
  }
  EXPECT_EQ(Saved("shared", "first_drops"), "<none>") << "a removal is a change too";
  EXPECT_EQ(Saved("shared", "nobody_touches"), "y");
  // The second save set 2 and came last.
  EXPECT_EQ(Saved("shared", "both_set"), "2") << "the later save of one value wins";
  oru::PrefSection root;
  std::string error;
  ASSERT_TRUE(oru::ParsePreferencesText(ReadTextFile(sandbox_.PrefsPath()), &root, &error));
  oru::PrefSection* own = root.FindChild("shared")->FindChild("first_only");
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own->FindValue("mark"), nullptr);
}

// Three children each run 12 rounds of set-then-save at the same time; all 36 values must be in
// the file at the end.
TEST_F(PreferenceSharingTest, ProcessesSavingAtOnceLoseNoValue) {
  constexpr int kProcesses = 3;
  constexpr int kRounds = 12;
  Gate start;
  ASSERT_TRUE(start.ok());
  pid_t children[kProcesses];
  for (int p = 0; p < kProcesses; ++p) {
    // p is captured by value because the loop changes it before the child runs.
    children[p] = StartChildProcess([&, p] {
      auto store = NewStore(u"race");
      if (!store || !start.Pass()) return false;
      std::u16string prefix = Numbered(u"p", p) + u"_";
      for (int round = 0; round < kRounds; ++round) {
        if (store->SetInt(Numbered(prefix.c_str(), round).c_str(), round) != 0) return false;
        if (store->Save() != 0) return false;
      }
      return true;
    });
  }
  // One byte per child; which child takes which byte does not matter.
  for (int p = 0; p < kProcesses; ++p)
    start.Open();
  for (pid_t child : children)
    EXPECT_TRUE(ChildSucceeded(child));
  for (int p = 0; p < kProcesses; ++p) {
    for (int round = 0; round < kRounds; ++round) {
      // Builds "p<p>_<round>", e.g. "p2_11", the narrow form of the names the children made with
      // Numbered.
      std::string name =
          std::string("p").append(std::to_string(p)).append("_").append(std::to_string(round));
      EXPECT_EQ(Saved("race", name.c_str()), std::to_string(round)) << name;
    }
  }
}

// A file the store cannot read is moved aside with a console line, and the save that follows
// keeps every value this process knows.
TEST_F(PreferenceSharingTest, AFileThatCannotBeReadIsKeptAside) {
  // beforeLoad shapes the folder before the runtime reads it. beforeSave, when set, changes it
  // after the store has read the file. aside is the name the unreadable file must be kept under.
  struct Case {
    const char* what;
    std::function<void(const Sandbox&)> beforeLoad;
    std::function<void(const Sandbox&)> beforeSave;
    const char* aside;          // the name it is kept under
    const char* asideContents;  // null: a folder
  };
  const char* const kGood =
      "<preferences><section name=\"s\"><value name=\"kept\" type=\"string\">k</value>"
      "</section></preferences>";
  const char* const kDamaged = "<preferences><section name=\"s\">";
  // Returns a function that writes text into config/velkora2/<name> of the sandbox it is given.
  auto put = [](const char* name, const char* text) {
    return [=](const Sandbox& box) { box.WriteFile("config/velkora2/" + std::string(name), text); };
  };
  // First, a folder with a file inside it takes prefs.xml's place. Second, a good file is read and
  // then damaged before the save. Third, prefs.xml.bad is already taken, so the damaged file must
  // go to prefs.xml.bad.1.
  const Case cases[] = {
      {"a folder in the file's place",
       [](const Sandbox& box) {
         box.MakeFolder("config/velkora2/prefs.xml");
         box.WriteFile("config/velkora2/prefs.xml/inside", "i");
       },
       nullptr, "prefs.xml.bad", nullptr},
      {"damaged by another program after this process read it", put("prefs.xml", kGood),
       put("prefs.xml", kDamaged), "prefs.xml.bad", kDamaged},
      {"damaged, with a file kept aside earlier",
       [&](const Sandbox& box) {
         put("prefs.xml.bad", "earlier")(box);
         put("prefs.xml", kDamaged)(box);
       },
       nullptr, "prefs.xml.bad.1", kDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case unloads the runtime and clears the folder, so the load reads only what beforeLoad
    // left.
    UnloadRuntime();
    std::filesystem::remove_all(sandbox_.Root() + "/config/velkora2");
    sandbox_.MakeFolder("config/velkora2");
    c.beforeLoad(sandbox_);
    ASSERT_TRUE(LoadRuntime());
    auto store = NewStore(u"s");
    ASSERT_TRUE(store);
    if (c.beforeSave) c.beforeSave(sandbox_);
    ASSERT_EQ(store->SetString(u"mine", u"m"), 0);
    ASSERT_EQ(store->Save(), 0);

    const std::string aside = sandbox_.Root() + "/config/velkora2/" + c.aside;
    if (c.asideContents) {
      EXPECT_EQ(ReadTextFile(aside), c.asideContents);
    } else {
      EXPECT_EQ(ReadTextFile(aside + "/inside"), "i");
    }
    // The console line must name the full path the file was kept under.
    EXPECT_NE(ConsoleText().find("kept as " + aside), std::string::npos) << ConsoleText();
    EXPECT_EQ(Saved("s", "mine"), "m");
    // Only the case that read a good file first has a "kept" value to carry into the save.
    if (c.beforeSave) {
      EXPECT_EQ(Saved("s", "kept"), "k") << "what this process read stays";
    }
  }
  // The earlier prefs.xml.bad of the last case is left as it was.
  EXPECT_EQ(ReadTextFile(sandbox_.PrefsPath() + ".bad"), "earlier");
}

// A file of mode 0 is unreadable, but the superuser can still read it. So when the test runs as
// the superuser, the sandbox is given to kNobody and the child becomes that user before its
// runtime loads.
TEST_F(PreferenceSharingTest, AFileThisUserMayNotReadIsKeptAside) {
  UnloadRuntime();
  const char* const kTheirs =
      "<preferences><section name=\"s\"><value name=\"a\" type=\"string\">1</value>"
      "</section></preferences>";
  sandbox_.WriteFile(Relative("prefs.xml"), kTheirs);
  ASSERT_EQ(::chmod(sandbox_.PrefsPath().c_str(), 0), 0);
  // The superuser reads any file: the child gives up its rights first, before its runtime
  // starts (which uses only folders of the user it runs for), and the folders are its own.
  constexpr uid_t kNobody = 65534;
  const bool dropRights = ::geteuid() == 0;
  if (dropRights) {
    ASSERT_EQ(RunProgram({"/bin/chown", "-R", std::to_string(kNobody), sandbox_.Root()}), 0);
  }
  // The child returns false if it can still read the file, since the test would then prove
  // nothing; the '+' turns the captureless lambda into the function pointer beforeRuntime takes.
  ASSERT_TRUE(InChildProcess(
      [&] {
        if (::access(sandbox_.PrefsPath().c_str(), R_OK) == 0) return false;
        auto store = NewStore(u"s");
        return store && store->SetString(u"mine", u"m") == 0 && store->Save() == 0;
      },
      dropRights ? +[] { return ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0; } : nullptr));
  // Given back to the user of this process.
  if (dropRights) {
    ASSERT_EQ(RunProgram({"/bin/chown", "-R", std::to_string(::geteuid()), sandbox_.Root()}), 0);
  }
  ASSERT_TRUE(LoadRuntime());
  // The kept file keeps mode 0, so it is opened up for the test to read it.
  ASSERT_EQ(::chmod((sandbox_.PrefsPath() + ".bad").c_str(), 0600), 0);
  EXPECT_EQ(ReadTextFile(sandbox_.PrefsPath() + ".bad"), kTheirs);
  EXPECT_EQ(Saved("s", "mine"), "m");
}

// With prefs.xml.bad and prefs.xml.bad.1 through .99 taken, the save must fail, leave the damaged
// file as it is and say on the console that it was not saved over.
TEST_F(PreferenceSharingTest, AFileThatCannotBeMovedAsideIsNotSavedOver) {
  UnloadRuntime();
  const char* const kDamaged = "<preferences><value name=\"a\"";
  sandbox_.WriteFile(Relative("prefs.xml"), kDamaged);
  // Every name for keeping it aside is taken.
  sandbox_.WriteFile(Relative("prefs.xml.bad"), "older");
  for (int n = 1; n < 100; ++n)
    sandbox_.WriteFile(Relative("prefs.xml.bad." + std::to_string(n)), "older");
  ASSERT_TRUE(LoadRuntime());
  auto store = NewStore(u"s");
  ASSERT_TRUE(store);
  ASSERT_EQ(store->SetString(u"mine", u"m"), 0);
  EXPECT_LT(store->Save(), 0);
  EXPECT_EQ(ReadTextFile(sandbox_.PrefsPath()), kDamaged);
  EXPECT_NE(ConsoleText().find("not saved over"), std::string::npos) << ConsoleText();
  // Once the user clears the names, the next save keeps the file aside and goes ahead.
  std::filesystem::remove(sandbox_.PrefsPath() + ".bad");
  // The same store, with its value still pending, saves once prefs.xml.bad is free, and the
  // damaged file goes there.
  ASSERT_EQ(store->Save(), 0);
  EXPECT_EQ(ReadTextFile(sandbox_.PrefsPath() + ".bad"), kDamaged);
  EXPECT_EQ(Saved("s", "mine"), "m");
}

}  // namespace
}  // namespace vk2::test
