// The registry stand-in: its file format, and one file shared by many processes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/registry/registry_file.h"
#include "platform/registry/registry_format.h"
#include "tests/oru/sandbox.h"

namespace vk2::test {
namespace {

using registry::ParseRegistryText;
using registry::RegistryKey;
using registry::ValueType;

// The string value mixes non-ASCII bytes, markup characters, quotes and control whitespace. The
// numbers are the largest dword and qword, there is a value with an empty name and a key with no
// values. Parsing the formatted text must give an equal tree, and formatting that tree again must
// give the same text.
TEST(RegistryFormatTest, RoundTripKeepsNamesTypesAndOrder) {
  RegistryKey root;
  RegistryKey& oru = root.Make({"HKEY_CLASSES_ROOT", "ORU"});
  oru.SetString("sharedpath", "/opt/v\xC3\xA9lkora <2> & \"x\"\n\ttab\r");
  oru.SetNumber("count", ValueType::kDword, 4294967295u);
  oru.SetNumber("stamp", ValueType::kQword, 18446744073709551615ull);
  oru.SetString("", "default value");
  // {B} is made before {A}, so keeping that order shows creation order is preserved rather than
  // sorted.
  root.Make({"HKEY_CLASSES_ROOT", "CLSID", "{B}"});
  root.Make({"HKEY_CLASSES_ROOT", "CLSID", "{A}"}).SetString("module", "/lib/a.so");
  std::string text = registry::FormatRegistryText(root);
  RegistryKey back;
  std::string error;
  ASSERT_TRUE(ParseRegistryText(text, &back, &error)) << error << "\n" << text;
  EXPECT_TRUE(back == root);
  EXPECT_EQ(registry::FormatRegistryText(back), text);
}

TEST(RegistryFormatTest, KeysAndValuesIgnoreCaseAndRepeatedKeysMerge) {
  RegistryKey root;
  std::string error;
  // Two sibling keys that differ only in case, "Oru" and "ORU", are merged into one key holding
  // both values.
  ASSERT_TRUE(ParseRegistryText(
      "<?xml version=\"1.0\"?>\n<!-- hand edited -->\n<registry version=\"1\">"
      "<key name=\"HKEY_CLASSES_ROOT\"><key name=\"Oru\"><value name=\"A\">1</value></key>"
      "<key name=\"ORU\"><value name=\"b\" type=\"dword\">2</value></key></key></registry>",
      &root, &error))
      << error;
  const RegistryKey* oru = root.Find({"hkey_classes_root", "oru"});
  ASSERT_NE(oru, nullptr);
  // The merged key keeps the spelling of the first occurrence, while lookups ignore case.
  EXPECT_EQ(oru->Name(), "Oru");
  ASSERT_NE(oru->FindValue("a"), nullptr);
  ASSERT_NE(oru->FindValue("B"), nullptr);
  EXPECT_EQ(oru->FindValue("B")->number, 2u);
}

TEST(RegistryFormatTest, BadFilesAreRefusedWithALine) {
  // Among the cases, -1 and 4294967296 (2^32) fall outside the dword range.
  const char* const bad[] = {
      "",
      "<registry>",
      "<other/>",
      "<registry><key/></registry>",
      "<registry><key name=\"a\"></registry>",
      "<registry><key name=\"a\"><value name=\"x\" type=\"dword\">-1</value></key></registry>",
      ("<registry><key name=\"a\"><value name=\"x\" type=\"dword\">4294967296</value></key>"
       "</registry>"),
      "<registry><key name=\"a\"><value name=\"x\" type=\"blob\"/></key></registry>",
      "<registry><key name=\"a\" color=\"red\"/></registry>",
      "<registry><key name=\"a\"><value name=\"x\">&bogus;</value></key></registry>",
      "<registry><key name=\"a\"><value name=\"x\">&#0;</value></key></registry>",
      "<registry><key name=\"a\"><value name=\"x\"><b/></value></key></registry>",
      "<registry/><registry/>",
      "<registry>\n<!-- never closed",
  };
  for (const char* text : bad) {
    RegistryKey root;
    // The root is given a child first, so the check below proves that a failed parse leaves it
    // empty rather than keeping old or partly parsed keys.
    root.Child("left over");
    std::string error;
    EXPECT_FALSE(ParseRegistryText(text, &root, &error)) << text;
    // rfind with position 0 only matches at the start, so this checks that the error text begins
    // with "line ".
    EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    EXPECT_TRUE(root.Children().empty());
  }
  // Found by fuzzing: a NUL inside a name, which could not be written back.
  RegistryKey withNul;
  std::string nulError;
  // The explicit length lets the bytes after the embedded NUL reach the parser; the literal alone
  // would stop at it.
  EXPECT_FALSE(ParseRegistryText(std::string("<registry><key name=\"a\0b\"/></registry>", 35),
                                 &withNul, &nulError));
  // 1000 nested keys, none of them ever closed.
  std::string deep;
  for (int i = 0; i < 1000; ++i)
    deep += "<key name=\"k\">";
  RegistryKey root;
  std::string error;
  EXPECT_FALSE(ParseRegistryText("<registry>" + deep, &root, &error));
}

TEST(RegistryFileTest, ChangesByAnotherWriterAreSeen) {
  Sandbox sandbox;
  std::string path = sandbox.Root() + "/reg.xml";
  // Two objects on one path act as two separate writers of the same file.
  registry::RegistryFile mine(path);
  registry::RegistryFile theirs(path);
  // The generation is taken before the other writer's update, and it must have grown once mine
  // reads again.
  uint64_t generation = mine.Generation();
  ASSERT_TRUE(theirs.Update([](RegistryKey& root) {
    root.Make({"HKEY_CLASSES_ROOT", "ORU"}).SetString("sharedpath", "/x/oru.so");
    return true;
  }));
  std::string seen;
  ASSERT_TRUE(mine.Read([&](const RegistryKey& root) {
    const RegistryKey* oru = root.Find({"HKEY_CLASSES_ROOT", "ORU"});
    if (oru && oru->FindValue("sharedpath")) seen = oru->FindValue("sharedpath")->text;
  }));
  EXPECT_EQ(seen, "/x/oru.so");
  EXPECT_GT(mine.Generation(), generation);
  // An update that changes nothing writes nothing.
  auto stamp = StampOf(path);
  ASSERT_TRUE(mine.Update([](RegistryKey&) { return true; }));
  EXPECT_EQ(StampOf(path), stamp);
}

TEST(RegistryFileTest, ADamagedFileIsKeptAsideBeforeTheNextWrite) {
  Sandbox sandbox;
  // The file is truncated in the middle of a tag.
  std::string path = sandbox.WriteFile("reg.xml", "<registry><key name=");
  registry::RegistryFile file(path);
  bool reached = false;
  // Read fails but still calls the callback with an empty tree; reached is true only if the
  // callback ran and saw no children.
  EXPECT_FALSE(file.Read([&](const RegistryKey& root) { reached = root.Children().empty(); }));
  EXPECT_TRUE(reached);
  ASSERT_TRUE(file.Update([](RegistryKey& root) {
    root.Make({"HKEY_CLASSES_ROOT", "ORU"}).SetString("x", "y");
    return true;
  }));
  // Before writing, the update keeps the damaged text in path + ".bad"; afterwards reading
  // succeeds.
  EXPECT_EQ(ReadTextFile(path + ".bad"), "<registry><key name=");
  EXPECT_TRUE(file.Read([](const RegistryKey&) {}));
}

TEST(RegistryFileTest, ParallelProcessesLoseNoWrite) {
  Sandbox sandbox;
  std::string path = sandbox.Root() + "/reg.xml";
  constexpr int kWriters = 6;
  constexpr int kWrites = 15;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    // Each child process opens its own RegistryFile and writes 15 values into a key of its own. It
    // ends with _exit, which skips exit handlers and static destructors copied from the test
    // process.
    pid_t pid = ::fork();
    if (pid == 0) {
      registry::RegistryFile file(path);
      bool ok = true;
      for (int i = 0; i < kWrites; ++i) {
        // ok comes after the call so every update still runs after an earlier one has failed.
        ok = file.Update([&](RegistryKey& root) {
          root.Make({"HKEY_CLASSES_ROOT", "writer" + std::to_string(w)})
              .SetNumber(std::string("n").append(std::to_string(i)), ValueType::kDword,
                         static_cast<uint64_t>(i));
          return true;
        }) && ok;
      }
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  RegistryKey root;
  std::string error;
  ASSERT_TRUE(ParseRegistryText(ReadTextFile(path), &root, &error)) << error;
  for (int w = 0; w < kWriters; ++w) {
    const RegistryKey* key = root.Find({"HKEY_CLASSES_ROOT", "writer" + std::to_string(w)});
    ASSERT_NE(key, nullptr);
    // Each writer's key must hold all 15 values, so no process's update was lost to another's.
    EXPECT_EQ(key->Values().size(), static_cast<size_t>(kWrites));
  }
}

TEST(RegistryFileTest, DefaultPathFollowsTheEnvironment) {
  Sandbox sandbox;
  // Without VK2_REGISTRY set, the default path is the sandbox's registry file.
  EXPECT_EQ(registry::DefaultRegistryPath(), sandbox.RegistryPath());
  ::setenv("VK2_REGISTRY", (sandbox.Root() + "/explicit.xml").c_str(), 1);
  EXPECT_EQ(registry::DefaultRegistryPath(), sandbox.Root() + "/explicit.xml");
  // The key path uses backslashes between levels. The read below, in a different case, finds it,
  // and deleting "ORU" removes "Sub" along with it.
  ASSERT_TRUE(registry::RegWriteString(registry::RootKey::kClassesRoot, "ORU\\Sub", "v", "1"));
  EXPECT_TRUE(FileExists(sandbox.Root() + "/explicit.xml"));
  std::string v;
  EXPECT_TRUE(registry::RegReadString(registry::RootKey::kClassesRoot, "oru\\sub", "V", &v));
  EXPECT_TRUE(registry::RegDeleteKey(registry::RootKey::kClassesRoot, "ORU"));
  EXPECT_FALSE(registry::RegReadString(registry::RootKey::kClassesRoot, "oru\\sub", "V", &v));
  ::unsetenv("VK2_REGISTRY");
}

}  // namespace
}  // namespace vk2::test
