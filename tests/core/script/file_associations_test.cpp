// File-type associations: the registry keys of the program identifier and of each extension in
// a temporary registry, and their reflection onto a temporary XDG desktop (the desktop entry and
// mimeapps.list), read back by xdg-mime.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/registry/registry_file.h"
#include "tests/core/script/support/script_case.h"
#include "tests/core/script/support/script_harness.h"
#include "tests/support/files.h"
#include "tests/support/tools.h"

namespace vk2::test {
namespace {

using registry::RootKey;

std::string ClassesValue(const std::string& key, const std::string& name) {
  std::string value = "<none>";
  registry::RegReadString(RootKey::kClassesRoot, key, name, &value);
  return value;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FileAssociationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(HaveTool("xdg-mime")) << "xdg-mime (scripts/packages.d/core-script.txt)";
    ASSERT_TRUE(harness_.Start()) << harness_.Error();
  }
  std::string MimeApps() const { return harness_.Sandbox().LibDir() + "/../config/mimeapps.list"; }
  std::string XdgDefault(const std::string& type) {
    const std::string file = harness_.Files() / "xdg-mime.out";
    test::Run({"xdg-mime", "query", "default", type}, file);
    std::string out = ReadText(file);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
      out.pop_back();
    return out;
  }
  ScriptHarness harness_;
};

TEST_F(FileAssociationsTest, TheProgramIdentifierFollowsTheProgramsPath) {
  EXPECT_EQ(ClassesValue("Velkora2.File", ""), "Velkora 2 File");
  uint64_t flags = 0;
  EXPECT_TRUE(registry::RegReadNumber(RootKey::kClassesRoot, "Velkora2.File", "EditFlags", &flags));
  EXPECT_EQ(flags, 0x10000u);
  const std::string path = harness_.ProgramPath();
  EXPECT_EQ(ClassesValue("Velkora2.File\\DefaultIcon", ""), path + ",0");
  EXPECT_EQ(ClassesValue("Velkora2.File\\shell", ""), "Open");
  EXPECT_EQ(ClassesValue("Velkora2.File\\shell\\Open\\Command", ""), "\"" + path + "\" \"%1\"");
  const std::string entry = ReadText(harness_.DataHome() + "/applications/velkora2.desktop");
  EXPECT_NE(entry.find("Exec=" + path + " %F"), std::string::npos) << entry;
  EXPECT_NE(entry.find("audio/mpeg;"), std::string::npos) << entry;
}

TEST_F(FileAssociationsTest, AnExtensionWithoutAnOwnerIsMadeAndRemovedWhole) {
  const ScriptCase cases[] = {
      {"return (files.IsFileAssociationRegistered(\"mp3\"));", "0"},
      {"return (files.RegisterFileAssociation(\"mp3\"));", "registered"},
      {"return (files.IsFileAssociationRegistered(\"MP3\"));", "1"},
      // A call without an extension never writes a key ".".
      {"return (files.RegisterFileAssociation());",
       "!RegisterFileAssociation: Invalid Parameters. See Help()"},
      {"return (files.RegisterFileAssociation(\"\"));",
       "!RegisterFileAssociation: Invalid Parameters. See Help()"},
  };
  CheckCases(harness_, cases);
  EXPECT_EQ(ClassesValue(".mp3", ""), "velkora2.file");
  EXPECT_EQ(ClassesValue(".mp3", "Velkora2_Old"), "<none>");
  EXPECT_EQ(ClassesValue(".", ""), "<none>");
  EXPECT_EQ(XdgDefault("audio/mpeg"), "velkora2.desktop");
  const ScriptCase undo[] = {
      {"return (files.UnregisterFileAssociation(\"mp3\"));", "unregistered"},
      {"return (files.IsFileAssociationRegistered(\"mp3\"));", "0"},
  };
  CheckCases(harness_, undo);
  std::string gone;
  EXPECT_FALSE(registry::RegReadString(RootKey::kClassesRoot, ".mp3", "", &gone));
  EXPECT_EQ(ReadText(MimeApps()).find("audio/mpeg="), std::string::npos) << ReadText(MimeApps());
}

// XPL files are XML to the desktop: the player takes the extension but never claims XML as a
// whole, or every XML file of the user's would open in it.
TEST_F(FileAssociationsTest, XplPlaylistsClaimNoGenericXmlType) {
  const std::string entry = ReadText(harness_.DataHome() + "/applications/velkora2.desktop");
  EXPECT_EQ(entry.find("xml"), std::string::npos) << entry;
  const ScriptCase cases[] = {
      {"return (files.RegisterFileAssociation(\"xpl\"));", "registered"},
      {"return (files.IsFileAssociationRegistered(\"xpl\"));", "1"},
  };
  CheckCases(harness_, cases);
  EXPECT_EQ(ClassesValue(".xpl", ""), "velkora2.file");
  EXPECT_EQ(ReadText(MimeApps()).find("xml"), std::string::npos) << ReadText(MimeApps());
}

TEST_F(FileAssociationsTest, APreviousOwnerIsKeptAndGivenBack) {
  ASSERT_TRUE(registry::RegWriteString(RootKey::kClassesRoot, ".ogg", "", "OtherApp.Ogg"));
  ASSERT_TRUE(
      registry::RegWriteString(RootKey::kClassesRoot, ".ogg\\OpenWithProgids", "OtherApp.Ogg", ""));
  {
    std::ofstream list(MimeApps());
    list << "[Default Applications]\naudio/ogg=other.desktop;\n";
    std::filesystem::create_directories(harness_.DataHome() + "/applications");
    std::ofstream other(harness_.DataHome() + "/applications/other.desktop");
    other << "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %F\n"
             "MimeType=audio/ogg;\n";
  }
  const ScriptCase cases[] = {
      {"return (files.RegisterFileAssociation(\"ogg\"));", "registered"},
      {"return (files.RegisterFileAssociation(\"ogg\"));", "registered"},
  };
  CheckCases(harness_, cases);
  EXPECT_EQ(ClassesValue(".ogg", ""), "velkora2.file");
  // Registering twice keeps the first owner, not ourselves.
  EXPECT_EQ(ClassesValue(".ogg", "Velkora2_Old"), "OtherApp.Ogg");
  EXPECT_EQ(XdgDefault("audio/ogg"), "velkora2.desktop") << ReadText(MimeApps());
  const ScriptCase undo[] = {
      {"return (files.UnregisterFileAssociation(\"ogg\"));", "unregistered"},
      {"return (files.IsFileAssociationRegistered(\"ogg\"));", "0"},
      // Not ours any more: nothing changes, and that is success.
      {"return (files.UnregisterFileAssociation(\"ogg\"));", "unregistered"},
      {"return (files.UnregisterFileAssociation(\"wav\"));", "unregistered"},
  };
  CheckCases(harness_, undo);
  EXPECT_EQ(ClassesValue(".ogg", ""), "OtherApp.Ogg");
  EXPECT_EQ(ClassesValue(".ogg", "Velkora2_Old"), "<none>");
  EXPECT_EQ(ClassesValue(".ogg\\OpenWithProgids", "OtherApp.Ogg"), "");
  // Unregistering an extension with no key makes none.
  std::string none;
  EXPECT_FALSE(registry::RegReadString(RootKey::kClassesRoot, ".wav", "", &none));
  EXPECT_NE(ReadText(MimeApps()).find("audio/ogg=other.desktop;\n"), std::string::npos)
      << ReadText(MimeApps());
  EXPECT_EQ(XdgDefault("audio/ogg"), "other.desktop");
}

TEST_F(FileAssociationsTest, AnOwnerSpelledInOtherCaseIsUs) {
  ASSERT_TRUE(registry::RegWriteString(RootKey::kClassesRoot, ".mp2", "", "VELKORA2.FILE"));
  EXPECT_EQ(harness_.Answer("return (files.IsFileAssociationRegistered(\"mp2\"));"), "1");
}

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

struct stat EntryAt(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) st.st_mode = 0;
  return st;
}

// A data folder others can change is not written into: another user could rewrite the entry's
// Exec line, or have planted a link that turns the write onto a file of the user's. Nothing is
// written there, and the console says why once.
TEST(DesktopFoldersTest, ADataFolderOthersCanChangeGetsNoDesktopEntry) {
  ASSERT_EQ(::geteuid(), 0u) << "planting another user's folder needs root (CI runs as root)";
  struct Case {
    const char* name;
    bool planted;  // applications/ of another user, its entry a link to a file of ours
  };
  const Case cases[] = {{"writable by every user", false},
                        {"with another user's folder and link planted", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptHarness harness;
    const std::string data = harness.DataHome();
    const std::string mine = harness.Files() / "mine.txt";
    {
      std::ofstream out(mine);
      out << "the user's own text\n";
    }
    ASSERT_EQ(::chmod(mine.c_str(), 0600), 0);
    const std::string applications = data + "/applications";
    const std::string entry = applications + "/velkora2.desktop";
    ASSERT_EQ(::chmod(data.c_str(), 0777), 0);
    if (c.planted) {
      ASSERT_EQ(::mkdir(applications.c_str(), 0755), 0);
      ASSERT_EQ(::symlink(mine.c_str(), entry.c_str()), 0);
      ASSERT_EQ(::lchown(entry.c_str(), 65534, 65534), 0);
      ASSERT_EQ(::chown(applications.c_str(), 65534, 65534), 0);
    }
    ASSERT_TRUE(harness.Start()) << harness.Error();
    EXPECT_EQ(ReadText(mine), "the user's own text\n");
    EXPECT_EQ(EntryAt(mine).st_mode & 07777, 0600u);
    if (c.planted) {
      EXPECT_TRUE(S_ISLNK(EntryAt(entry).st_mode)) << "the planted link was touched";
    } else {
      EXPECT_EQ(EntryAt(entry).st_mode, 0u) << "an entry was written where others can change it";
    }
    const std::string console = harness.Console();
    EXPECT_EQ(Count(console, "the folder " + applications + " is not used"), 1u) << console;
    EXPECT_NE(console.find("the desktop entry is not written"), std::string::npos) << console;
    // The registry keeps the program's keys all the same.
    EXPECT_EQ(ClassesValue("Velkora2.File", ""), "Velkora 2 File");
  }
}

// In folders of the user's own, a link at the entry's or at mimeapps.list's place is replaced by
// the file: the files it named keep their text.
TEST(DesktopFoldersTest, LinksAtTheDesktopFilesAreReplacedNotWrittenThrough) {
  ScriptHarness harness;
  const std::string mine = harness.Files() / "mine.txt";
  {
    std::ofstream out(mine);
    out << "the user's own text\n";
  }
  const std::string applications = harness.DataHome() + "/applications";
  const std::string entry = applications + "/velkora2.desktop";
  const std::string mimeApps = harness.Sandbox().Root() + "/config/mimeapps.list";
  std::filesystem::create_directories(applications);
  ASSERT_EQ(::symlink(mine.c_str(), entry.c_str()), 0);
  ASSERT_EQ(::symlink(mine.c_str(), mimeApps.c_str()), 0);
  ASSERT_TRUE(harness.Start()) << harness.Error();
  EXPECT_EQ(harness.Answer("return (files.RegisterFileAssociation(\"mp3\"));"), "registered");
  EXPECT_EQ(ReadText(mine), "the user's own text\n");
  for (const std::string& written : {entry, mimeApps}) {
    SCOPED_TRACE(written);
    EXPECT_TRUE(S_ISREG(EntryAt(written).st_mode)) << "still a link";
  }
  EXPECT_NE(ReadText(entry).find("Exec=" + harness.ProgramPath() + " %F"), std::string::npos);
  EXPECT_NE(ReadText(mimeApps).find("audio/mpeg=velkora2.desktop;"), std::string::npos)
      << ReadText(mimeApps);
}

// The desktop's defaults live in the configuration base folder: where others can write it,
// registering an extension leaves mimeapps.list alone and says why once.
TEST(DesktopFoldersTest, AConfigurationFolderOthersCanWriteGetsNoMimeDefaults) {
  ScriptHarness harness;
  const std::string config = harness.Sandbox().Root() + "/config";
  ASSERT_EQ(::chmod(config.c_str(), 0777), 0);
  ASSERT_TRUE(harness.Start()) << harness.Error();
  EXPECT_EQ(harness.Answer("return (files.RegisterFileAssociation(\"mp3\"));"), "registered");
  EXPECT_EQ(harness.Answer("return (files.RegisterFileAssociation(\"ogg\"));"), "registered");
  EXPECT_EQ(EntryAt(config + "/mimeapps.list").st_mode, 0u);
  const std::string console = harness.Console();
  EXPECT_EQ(Count(console, "the folder " + config + " is not used"), 1u) << console;
  EXPECT_NE(console.find("default programs for file types are left as they are"), std::string::npos)
      << console;
}

}  // namespace
}  // namespace vk2::test
