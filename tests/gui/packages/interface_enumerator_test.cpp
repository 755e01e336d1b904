// Interface packages: found under the interface folder as zip archives and folders, indexed by
// unique name, checked, installed, described and removed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "component/module/runtime_loader.h"
#include "gui/packages/interface_enumerator.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/preference_store.h"
#include "tests/gui/packages/support/package_fixture.h"

namespace vk2::test {
namespace {

// Converts a runtime string to std::string through its UTF-8 form, so that gtest can compare it
// with literals and print it on failure.
std::string N(const TString& text) {
  return Utf8(text).c_str();
}

std::string AttributeOf(MXmlNode* node, const char16_t* name) {
  TString value;
  // A nonzero result from GetAttribute means the attribute is absent. It then yields "(none)",
  // which no expected value in these tests uses, so a missing attribute fails the comparison
  // visibly instead of matching an empty string.
  return node->GetAttribute(name, &value) == 0 ? N(value) : "(none)";
}

// The unique names a stored description lists, in its order.
std::vector<std::string> DescribedNames(MXmlNode* description) {
  std::vector<std::string> names;
  const int32_t count = description->GetChildCount(u"interface", kXmlElement);
  for (int32_t i = 0; i < count; ++i) {
    RefPtr<MXmlNode> child;
    // A child that GetChild fails to return, with a nonzero result, is skipped rather than
    // recorded, so the result can be shorter than the count read above.
    if (description->GetChild(u"interface", static_cast<uint32_t>(i), kXmlElement, child.Put()) ==
        0) {
      names.push_back(AttributeOf(child.Get(), u"unique_name"));
    }
  }
  return names;
}

// Overwrites a file in place with as many other bytes and puts its time back, so that it looks
// untouched to anyone who does not open it, and cannot be read by anyone who does.
void Spoil(const std::string& path) {
  // Both the write time and the size are read before the file is opened, because writing changes
  // the time. The same size keeps anything that compares size and time from noticing the change.
  const auto time = std::filesystem::last_write_time(path);
  const auto size = std::filesystem::file_size(path);
  {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file << std::string(size, 'x');
  }
  std::filesystem::last_write_time(path, time);
}

// Four entries in document order: main, one with an empty name, mini, and a remote. The scan test
// expects the frames as [mini, main]: reversed, with the unnamed one dropped, and the remote kept
// in its own list.
const char kFrames[] =
    "<property name=\"Velkora2\">"
    "<frame name=\"main\" window=\"main_window\"/>"
    "<frame name=\"\" window=\"skipped\"/>"
    "<frame name=\"mini\" window=\"mini_window\"/>"
    "<remote name=\"remote\" window=\"remote_window\"/>"
    "</property>\n";

class InterfaceEnumeratorTest : public ::testing::Test {
 protected:
  // An ASSERT in SetUp ends the test before its body runs, so no test works on a fixture that
  // failed to prepare its folders and services.
  void SetUp() override { ASSERT_TRUE(fixture_.Ready()); }
  std::string InFolder(const std::string& name) const {
    return fixture_.InterfaceFolder() + "/" + name;
  }
  // Returns unique names in the order GetIds hands out identifiers. Every listed identifier must
  // also resolve through FindById, so a stale id shows up as a failed expectation here.
  std::vector<std::string> Names(InterfaceEnumerator& list) {
    std::vector<uint32_t> ids;
    list.GetIds(&ids);
    std::vector<std::string> names;
    for (uint32_t id : ids) {
      InterfaceRecord record;
      EXPECT_TRUE(list.FindById(id, &record));
      names.push_back(N(record.uniqueName));
    }
    return names;
  }
  PackageFixture fixture_;
};

TEST_F(InterfaceEnumeratorTest, ScanFindsZipAndFolderPackagesAndIndexesTheirInterfaces) {
  const std::string zip = PackageFixture::MakeZip(
      InFolder("classic.zip"),
      {{"index.mml",
        IndexText({{"ClassicInterface", "author=\"Someone\" MML_version=\"3\"", kFrames},
                   {"tooshort", "", ""}})}});
  const std::string folder = PackageFixture::MakeFolder(
      InFolder("modern"), {{"index.mml", IndexText({{"ModernInterface1", "", ""}})}});
  PackageFixture::MakeFolder(InFolder("not_a_package"), {{"readme.txt", "x"}});
  // Loose files at the top of the interface folder and a folder without index.mml are not
  // packages. The count in the log stays at two.
  PackageFixture::MakeFolder(fixture_.InterfaceFolder(), {{"notes.txt", "not a package"}});
  // The second argument is the first identifier handed out. Here it is 100, so the expected
  // identifiers below are 100 and 102.
  InterfaceEnumerator list(fixture_.Services(), 100);
  ASSERT_TRUE(list.Scan());
  const std::string log = fixture_.TakeLog();
  EXPECT_NE(log.find("2:2 Interface(s) found\n"), std::string::npos) << log;
  // "tooshort" has 8 characters, at or under the 12-character limit. It is refused with a warning,
  // and only two interfaces make it into the list.
  EXPECT_NE(log.find("6:warning: Interface unique_name \"tooshort\" is not suitable (<= 12 "
                     "chars)!  This interface was not added.\n"),
            std::string::npos)
      << log;
  // The refused definition leaves no gap in the names, only in the identifiers.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"ClassicInterface", "ModernInterface1"}));

  // Identifiers count up per definition read, refused ones included.
  InterfaceRecord record;
  // The lookup uses a lowercase spelling of "ClassicInterface", so name lookup ignores case.
  ASSERT_TRUE(list.FindByName(u"classicinterface", &record));
  EXPECT_EQ(record.identifier, 100u);
  EXPECT_EQ(N(record.path), zip);
  EXPECT_EQ(N(record.author), "Someone");
  EXPECT_EQ(record.mmlVersion, 3u);
  // Empty fields take the language's defaults.
  EXPECT_EQ(N(record.cosmeticName), "<default_interface/cosmetic_name>");
  EXPECT_EQ(N(record.version), "<default_interface/version>");
  // Frames and remotes: last first, those without a name or window left out.
  ASSERT_EQ(record.frames.size(), 2u);
  EXPECT_EQ(N(record.frames[0].name), "mini");
  EXPECT_EQ(N(record.frames[1].window), "main_window");
  ASSERT_EQ(record.remotes.size(), 1u);
  EXPECT_EQ(N(record.remotes[0].window), "remote_window");
  for (int32_t word : record.time)
    EXPECT_EQ(word, 0);
  // Worked through: ClassicInterface took 100, the refused "tooshort" consumed 101, and
  // ModernInterface1 in the folder got 102. So 101 resolves to nothing.
  ASSERT_TRUE(list.FindById(102, &record));
  EXPECT_EQ(N(record.path), folder);
  EXPECT_FALSE(list.FindById(101, &record));
  // An empty name never matches, even though some records have empty fields.
  EXPECT_FALSE(list.FindByName(u"", &record));

  // The default interface folder was stored as the preference.
  RefPtr<MPreferenceStore> prefs = fixture_.Services().guiPreferences();
  ASSERT_TRUE(prefs);
  TString stored;
  // A negative result from GetString means the value was not stored. Zero or more is taken as
  // success.
  ASSERT_GE(prefs->GetString(u"interface_path", &stored), 0);
  EXPECT_EQ(N(stored), fixture_.InterfaceFolder());

  // The zip's description counts the refused interface too.
  RefPtr<MXmlNode> description = fixture_.Description(zip);
  ASSERT_TRUE(description);
  // The stored description records what the index held, not what was accepted. Refused definitions
  // stay in it, so a later run can refuse them again without opening the package.
  EXPECT_EQ(AttributeOf(description.Get(), u"interfacecount"), "2");
  EXPECT_EQ(DescribedNames(description.Get()),
            (std::vector<std::string>{"ClassicInterface", "tooshort"}));
}

TEST_F(InterfaceEnumeratorTest, ScanListsEveryPackageExtensionTheHandOverInstalls) {
  // Written in reverse, found in the order of the extension list.
  const char* const extensions[] = {"VelkoraInterface", "vif", "package", "VGF", "zip", "daf"};
  for (const char* extension : extensions) {
    PackageFixture::MakeZip(
        InFolder(std::string("skin.") + extension),
        {{"index.mml", IndexText({{std::string("interface_of_") + extension, "", ""}})}});
  }
  InterfaceEnumerator list(fixture_.Services(), 1);
  ASSERT_TRUE(list.Scan());
  EXPECT_EQ(Names(list),
            (std::vector<std::string>{"interface_of_daf", "interface_of_zip", "interface_of_VGF",
                                      "interface_of_package", "interface_of_vif",
                                      "interface_of_VelkoraInterface"}));
}

TEST_F(InterfaceEnumeratorTest, UniqueNamesNeedThirteenCharactersAndMustBeUnique) {
  PackageFixture::MakeZip(InFolder("names.zip"),
                          {{"index.mml", IndexText({{"twelve_chars", "", ""},
                                                    {"thirteen_char", "", ""},
                                                    {"THIRTEEN_CHAR", "author=\"second\"", ""}})}});
  InterfaceEnumerator list(fixture_.Services(), 1);
  ASSERT_TRUE(list.Scan());
  EXPECT_EQ(Names(list), (std::vector<std::string>{"thirteen_char"}));
  const std::string log = fixture_.TakeLog();
  EXPECT_NE(log.find("\"twelve_chars\" is not suitable"), std::string::npos) << log;
  EXPECT_NE(log.find("Interface unique_name \"THIRTEEN_CHAR\" is not unique!  This interface was "
                     "not added.\n"),
            std::string::npos)
      << log;
}

TEST_F(InterfaceEnumeratorTest, BadPackagesAreLoggedAndTheScanGoesOn) {
  struct Case {
    std::string name;
    std::string expected;
  };
  const std::string missing = PackageFixture::MakeZip(InFolder("noindex.zip"), {{"a.txt", "x"}});
  // A file with a package extension but arbitrary contents. It is reported as an invalid format,
  // not as a missing index.
  PackageFixture::MakeFolder(fixture_.InterfaceFolder(), {{"broken.zip", "not a zip at all"}});
  PackageFixture::MakeZip(InFolder("bad.zip"), {{"index.mml", "<mml><unclosed></mml>"}});
  // An index past what one package hands out (a sparse file) is said to be so, not missing.
  PackageFixture::MakeFolder(InFolder("large"), {{"index.mml", ""}});
  // 300 << 20 bytes is 300 MiB, past the 256 MiB limit named in the expected message. resize_file
  // extends the file without writing data, so the test does not fill the disk.
  std::filesystem::resize_file(InFolder("large/index.mml"), std::uintmax_t{300} << 20);
  InterfaceEnumerator list(fixture_.Services(), 1);
  // Scan returns false here because none of the four packages yields an interface. Each failure is
  // still logged and the scan visits every package.
  EXPECT_FALSE(list.Scan());
  const std::string log = fixture_.TakeLog();
  const Case cases[] = {
      {"noindex.zip", "DUV Parse error\t\n index.mml not found in package!\n"},
      {"broken.zip", "invalid package format\n"},
      {"bad.zip", "DUV Parse error\t\n"},
      {"large", "DUV Parse error\t\n\"index.mml\" was not read: it is larger than 256 MiB"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(log.find("6:warning: failed to add interface from " + InFolder(c.name) + " -- " +
                       c.expected),
              std::string::npos)
        << c.name << "\n"
        << log;
  }
  EXPECT_NE(log.find("7:Error: - no interfaces found\n"), std::string::npos) << log;
  // Failures() keeps the same text that was logged, including the path and reason, for later
  // display.
  EXPECT_NE(N(list.Failures()).find("bad.zip -- DUV Parse error"), std::string::npos);
  // LoadPackage on a path that does not exist adds nothing, returns 0, and logs its own reason.
  EXPECT_EQ(list.LoadPackage(WideFromNarrow(InFolder("gone.zip").c_str()), nullptr), 0u);
  EXPECT_NE(fixture_.TakeLog().find("gone.zip -- package does not exist\n"), std::string::npos);
  (void)missing;
}

TEST_F(InterfaceEnumeratorTest, InstallAddsPackagesAndFoldersAndTellsTheUserInterface) {
  const std::string single =
      PackageFixture::MakeZip(fixture_.Elsewhere() / "single.package",
                              {{"index.mml", IndexText({{"SinglePackage1", "", ""}})}});
  const std::string batch = fixture_.Elsewhere() / "batch";
  std::filesystem::create_directories(batch);
  PackageFixture::MakeZip(batch + "/one.zip",
                          {{"index.mml", IndexText({{"BatchZipOne123", "", ""}})}});
  PackageFixture::MakeFolder(batch + "/two",
                             {{"index.mml", IndexText({{"BatchFolderTwo", "", ""}})}});
  // The batch folder also holds a plain text file. It is ignored, so installing the folder adds
  // exactly the zip and the sub-folder: 2.
  PackageFixture::MakeFolder(batch, {{"readme.txt", "not a package"}});
  InterfaceEnumerator list(fixture_.Services(), 1);
  EXPECT_EQ(list.InstallPackage(WideFromNarrow(single.c_str())), 1u);
  // Installs() counts how often the user interface was told about an install. It rises once per
  // InstallPackage call, not once per interface.
  EXPECT_EQ(fixture_.Installs(), 1);
  EXPECT_EQ(list.InstallPackage(WideFromNarrow(batch.c_str())), 2u);
  EXPECT_EQ(fixture_.Installs(), 2);
  // An empty path adds nothing but still notifies: the count goes from 2 to 3.
  EXPECT_EQ(list.InstallPackage(TString()), 0u);
  EXPECT_EQ(fixture_.Installs(), 3);
  EXPECT_EQ(Names(list),
            (std::vector<std::string>{"SinglePackage1", "BatchZipOne123", "BatchFolderTwo"}));
  const std::string empty = fixture_.Elsewhere() / "empty";
  std::filesystem::create_directories(empty);
  // Clears earlier log text, so the exact comparison below sees only this install's warning.
  fixture_.TakeLog();
  EXPECT_EQ(list.InstallPackage(WideFromNarrow(empty.c_str())), 0u);
  // A folder with no packages gives a warning with an empty reason after the separator.
  EXPECT_EQ(fixture_.TakeLog(), "6:warning: failed to add interface from " + empty + " -- \n");
}

TEST_F(InterfaceEnumeratorTest, APackageReadAgainReplacesItselfOnlyWhenItChanged) {
  const std::string path = PackageFixture::MakeZip(
      fixture_.Elsewhere() / "update.zip",
      {{"index.mml", IndexText({{"UpdatingSkin01", "version=\"1\"", ""}})}});
  // Moves the file's time back, so the rewrite below gives it a different time from the one
  // recorded at the first install.
  PackageFixture::SetAge(path, -100);
  InterfaceEnumerator list(fixture_.Services(), 1);
  const TString wide = WideFromNarrow(path.c_str());
  ASSERT_EQ(list.InstallPackage(wide), 1u);
  // Unchanged: its own duplicate, refused.
  EXPECT_EQ(list.InstallPackage(wide), 0u);
  EXPECT_NE(fixture_.TakeLog().find("is not unique!  This interface was not added."),
            std::string::npos);
  // Rewritten: replaces the record it made before, under a new identifier.
  PackageFixture::MakeZip(path,
                          {{"index.mml", IndexText({{"UpdatingSkin01", "version=\"2\"", ""}})}});
  ASSERT_EQ(list.InstallPackage(wide), 1u);
  EXPECT_NE(fixture_.TakeLog().find("is not unique!  Replacing older interface."),
            std::string::npos);
  InterfaceRecord record;
  ASSERT_TRUE(list.FindByName(u"UpdatingSkin01", &record));
  EXPECT_EQ(N(record.version), "2");
  // The rewrite took identifier 3. The replacement keeps no old identifier, and Count() stays 1.
  EXPECT_EQ(record.identifier, 3u);
  EXPECT_EQ(list.Count(), 1u);

  // Another package of the same name: the later file wins, an older one is refused.
  const std::string older = PackageFixture::MakeZip(
      fixture_.Elsewhere() / "older.zip",
      {{"index.mml", IndexText({{"UpdatingSkin01", "version=\"0\"", ""}})}});
  // Set older than the record in the list, so the list keeps its record and this install adds 0.
  PackageFixture::SetAge(older, -1000);
  EXPECT_EQ(list.InstallPackage(WideFromNarrow(older.c_str())), 0u);
  const std::string newer = PackageFixture::MakeZip(
      fixture_.Elsewhere() / "newer.zip",
      {{"index.mml", IndexText({{"UpdatingSkin01", "version=\"9\"", ""}})}});
  // Set newer than the current record, so this one replaces it. Version 9 is then found under the
  // same name.
  PackageFixture::SetAge(newer, 1000);
  EXPECT_EQ(list.InstallPackage(WideFromNarrow(newer.c_str())), 1u);
  ASSERT_TRUE(list.FindByName(u"UpdatingSkin01", &record));
  EXPECT_EQ(N(record.version), "9");
  EXPECT_EQ(list.Count(), 1u);
}

TEST_F(InterfaceEnumeratorTest, MembersReachingOutsideThePackageAreNeverRead) {
  // A hostile archive: its unsafe members are not part of the package, and reading it writes
  // nothing anywhere.
  const std::string path = PackageFixture::MakeZip(
      InFolder("hostile.zip"), {{"index.mml", IndexText({{"HostileButValid", "", ""}})},
                                {"../escaped.mml", IndexText({{"EscapedInterface", "", ""}})},
                                {"/absolute.mml", "x"}});
  // An empty path would mean the archive could not be made, and every check below would be
  // meaningless.
  ASSERT_FALSE(path.empty());
  // The program folder's write time is taken before the scan, so that creating or removing any
  // file in it during the scan can be detected.
  const auto before = std::filesystem::last_write_time(fixture_.ProgramFolder());
  InterfaceEnumerator list(fixture_.Services(), 1);
  ASSERT_TRUE(list.Scan());
  EXPECT_EQ(Names(list), (std::vector<std::string>{"HostileButValid"}));
  // The member named with a leading "../" would land in the program folder if it were extracted
  // relative to the package. Its absence there is checked directly.
  EXPECT_FALSE(std::filesystem::exists(fixture_.ProgramFolder() + "/escaped.mml"));
  EXPECT_EQ(std::filesystem::last_write_time(fixture_.ProgramFolder()), before);
  RefPtr<MResourceFile> archive = fixture_.Services().newArchive();
  ASSERT_TRUE(archive->OpenFile(WideFromNarrow(path.c_str()).c_str()));
  NarrowString name;
  std::vector<std::string> members;
  // Lists members until GetMemberName returns nonzero. Only index.mml appears, so the reader
  // exposes neither the parent-relative member nor the absolute one.
  for (uint32_t i = 0; archive->GetMemberName(i, &name) == 0; ++i)
    members.push_back(name.c_str());
  EXPECT_EQ(members, (std::vector<std::string>{"index.mml"}));
}

TEST_F(InterfaceEnumeratorTest, RemovalsByIdNameAndFolder) {
  PackageFixture::MakeZip(
      InFolder("a.zip"),
      {{"index.mml", IndexText({{"FirstInterface", "", ""}, {"SecondInterface", "", ""}})}});
  PackageFixture::MakeFolder(InFolder("b"),
                             {{"index.mml", IndexText({{"ThirdInterface", "", ""}})}});
  const std::string outside =
      PackageFixture::MakeZip(fixture_.Elsewhere() / "c.package",
                              {{"index.mml", IndexText({{"FourthInterface", "", ""}})}});
  InterfaceEnumerator list(fixture_.Services(), 1);
  ASSERT_TRUE(list.Scan());
  ASSERT_EQ(list.InstallPackage(WideFromNarrow(outside.c_str())), 1u);

  InterfaceRecord first;
  ASSERT_TRUE(list.FindByName(u"FirstInterface", &first));
  // The second argument true also rewrites the package's stored description. Afterwards the
  // description lists only SecondInterface from a.zip.
  EXPECT_TRUE(list.RemoveById(first.identifier, true));
  RefPtr<MXmlNode> description = fixture_.Description(N(first.path));
  ASSERT_TRUE(description);
  EXPECT_EQ(DescribedNames(description.Get()), (std::vector<std::string>{"SecondInterface"}));
  // The record is already gone, so removing it a second time reports false.
  EXPECT_FALSE(list.RemoveById(first.identifier, false));
  // The installed package was read without a description: only the record goes.
  EXPECT_FALSE(list.RemoveByName(u"fourthinterface", true));
  EXPECT_FALSE(list.FindByName(u"FourthInterface", &first));
  // With false, only the record is removed and the description is left as it is.
  EXPECT_TRUE(list.RemoveByName(u"SecondInterface", false));

  // Folder packages go with the folder too.
  EXPECT_EQ(list.RemoveInterfacesIn(WideFromNarrow(fixture_.InterfaceFolder().c_str())), 1u);
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_FALSE(fixture_.Description(InFolder("a.zip")));
  EXPECT_FALSE(fixture_.Description(InFolder("b")));
}

TEST_F(InterfaceEnumeratorTest, AScanAgainListsKnownPackagesFromTheirDescriptions) {
  PackageFixture::MakeZip(InFolder("again.zip"),
                          {{"index.mml", IndexText({{"ScannedTwice01", "", ""}})}});
  InterfaceEnumerator list(fixture_.Services(), 10);
  ASSERT_TRUE(list.Scan());
  fixture_.TakeLog();
  // ArchivesMade() counts package readings. Holding it steady across the second scan proves the
  // package was not opened again.
  const int opened = fixture_.ArchivesMade();
  // From the description, unopened; the existing record wins, silently; the reading takes an
  // identifier all the same.
  ASSERT_TRUE(list.Scan());
  EXPECT_EQ(fixture_.ArchivesMade(), opened);
  EXPECT_EQ(fixture_.TakeLog().find("is not unique"), std::string::npos);
  InterfaceRecord record;
  ASSERT_TRUE(list.FindByName(u"ScannedTwice01", &record));
  // Identifiers start at 10. The first scan gave ScannedTwice01 10, and the second scan's reading
  // consumed 11 but lost to the existing record. So the record keeps 10, and the next install gets
  // 12.
  EXPECT_EQ(record.identifier, 10u);
  EXPECT_EQ(list.Count(), 1u);
  const std::string next =
      PackageFixture::MakeZip(fixture_.Elsewhere() / "next.package",
                              {{"index.mml", IndexText({{"InstalledAfter", "", ""}})}});
  ASSERT_EQ(list.InstallPackage(WideFromNarrow(next.c_str())), 1u);
  ASSERT_TRUE(list.FindByName(u"InstalledAfter", &record));
  EXPECT_EQ(record.identifier, 12u);
}

TEST_F(InterfaceEnumeratorTest, APackageReadOnceIsListedAfterARestartWithoutBeingOpened) {
  const std::string zip = PackageFixture::MakeZip(
      InFolder("described.zip"),
      {{"index.mml",
        IndexText({{"DescribedInterface", "author=\"Author\" MML_version=\"4\"", kFrames},
                   {"AnotherDescribed", "", ""}})}});
  const std::string folder = PackageFixture::MakeFolder(
      InFolder("folder"), {{"index.mml", IndexText({{"FolderDescribed1", "", ""}})}});
  // Kept as plain text: strings the runtime made do not outlive it.
  std::vector<std::string> names;
  std::vector<std::pair<std::string, std::string>> frames;
  {
    InterfaceEnumerator first(fixture_.Services(), 1);
    ASSERT_TRUE(first.Scan());
    names = Names(first);
    InterfaceRecord read;
    ASSERT_TRUE(first.FindByName(u"DescribedInterface", &read));
    for (const WindowPair& pair : read.frames)
      frames.emplace_back(N(pair.name), N(pair.window));
  }
  const int opened = fixture_.ArchivesMade();
  // One reading per package: the zip and the folder, 2 in all.
  EXPECT_EQ(opened, 2);
  // Any reading of the zip would now fail.
  Spoil(zip);
  ASSERT_TRUE(fixture_.Restart());
  fixture_.TakeLog();
  {
    InterfaceEnumerator second(fixture_.Services(), 50);
    ASSERT_TRUE(second.Scan());
    // Nothing new is opened after the restart. All three names come back in the first run's order,
    // and the log holds only the count line, with no warnings.
    EXPECT_EQ(fixture_.ArchivesMade(), opened);
    EXPECT_EQ(Names(second), names);
    EXPECT_EQ(fixture_.TakeLog(), "2:3 Interface(s) found\n");
    InterfaceRecord listed;
    ASSERT_TRUE(second.FindByName(u"DescribedInterface", &listed));
    // Identifiers restart at the new base 50 and are not carried over from the first run.
    EXPECT_EQ(listed.identifier, 50u);
    EXPECT_EQ(N(listed.path), zip);
    EXPECT_EQ(N(listed.author), "Author");
    EXPECT_EQ(N(listed.cosmeticName), "<default_interface/cosmetic_name>");
    EXPECT_EQ(listed.mmlVersion, 4u);
    // Frames are compared against the first run's reading pair by pair, so the description keeps
    // their order, reversed and filtered, exactly as the reading produced them.
    ASSERT_EQ(listed.frames.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(N(listed.frames[i].name), frames[i].first);
      EXPECT_EQ(N(listed.frames[i].window), frames[i].second);
    }
    ASSERT_EQ(listed.remotes.size(), 1u);
    EXPECT_EQ(N(listed.remotes[0].window), "remote_window");
  }

  // Packages written since are read again, and their descriptions follow them.
  PackageFixture::MakeZip(
      zip, {{"index.mml", IndexText({{"DescribedInterface", "version=\"2\"", ""}})}});
  PackageFixture::MakeFolder(folder, {{"index.mml", IndexText({{"FolderRenamed01", "", ""}})}});
  // Sets the folder's time forward, so the folder counts as changed even though only a file inside
  // it was rewritten.
  PackageFixture::SetAge(folder, 10);
  ASSERT_TRUE(fixture_.Restart());
  InterfaceEnumerator third(fixture_.Services(), 100);
  ASSERT_TRUE(third.Scan());
  // Exactly the two changed packages are reopened: opened + 2. The folder's description now names
  // its renamed interface.
  EXPECT_EQ(fixture_.ArchivesMade(), opened + 2);
  EXPECT_EQ(Names(third), (std::vector<std::string>{"DescribedInterface", "FolderRenamed01"}));
  InterfaceRecord changed;
  ASSERT_TRUE(third.FindByName(u"DescribedInterface", &changed));
  EXPECT_EQ(N(changed.version), "2");
  EXPECT_EQ(DescribedNames(fixture_.Description(folder).Get()),
            (std::vector<std::string>{"FolderRenamed01"}));
}

TEST_F(InterfaceEnumeratorTest, TheListAfterARestartIsTheListOfTheFirstRun) {
  // Read first, replaced by a later package of the same name; a name too short; a package
  // gone before the restart.
  const std::string older = PackageFixture::MakeZip(
      InFolder("a_older.zip"),
      {{"index.mml", IndexText({{"SharedUniqueName", "version=\"1\"", ""}, {"short", "", ""}})}});
  // Makes a_older.zip older than b_newer.zip, so the first run keeps b_newer's SharedUniqueName
  // (version 2). "short" has 5 characters and is refused.
  PackageFixture::SetAge(older, -1000);
  PackageFixture::MakeZip(InFolder("b_newer.zip"),
                          {{"index.mml", IndexText({{"SharedUniqueName", "version=\"2\"", ""}})}});
  const std::string gone = PackageFixture::MakeZip(
      InFolder("c_gone.zip"), {{"index.mml", IndexText({{"GoneBeforeRestart", "", ""}})}});
  std::vector<std::string> names;
  {
    InterfaceEnumerator first(fixture_.Services(), 1);
    ASSERT_TRUE(first.Scan());
    names = Names(first);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"SharedUniqueName", "GoneBeforeRestart"}));
  std::filesystem::remove(gone);
  // GoneBeforeRestart is last in the first run's list. Dropping it gives the list expected after
  // the restart.
  names.pop_back();
  const int opened = fixture_.ArchivesMade();
  ASSERT_TRUE(fixture_.Restart());
  fixture_.TakeLog();
  InterfaceEnumerator second(fixture_.Services(), 1);
  ASSERT_TRUE(second.Scan());
  // The second run opens no package, yet reaches the same winner between the two same-named
  // packages and logs the same refusal of "short". All of it comes from the stored descriptions.
  EXPECT_EQ(fixture_.ArchivesMade(), opened);
  EXPECT_EQ(Names(second), names);
  InterfaceRecord record;
  ASSERT_TRUE(second.FindByName(u"SharedUniqueName", &record));
  EXPECT_EQ(N(record.version), "2");
  const std::string log = fixture_.TakeLog();
  EXPECT_NE(log.find("\"short\" is not suitable (<= 12 chars)!"), std::string::npos) << log;
  // The gone package's description went with it.
  EXPECT_FALSE(fixture_.Description(gone));
}

TEST_F(InterfaceEnumeratorTest, RemovalsAndInstallsUpdateTheDescriptionForTheNextStart) {
  const std::string zip = PackageFixture::MakeZip(
      InFolder("removal.zip"),
      {{"index.mml", IndexText({{"KeptInterface01", "", ""}, {"RemovedInterface", "", ""}})}});
  const std::vector<std::string> both{"KeptInterface01", "RemovedInterface"};
  {
    InterfaceEnumerator first(fixture_.Services(), 1);
    ASSERT_TRUE(first.Scan());
    // Removing with true records the removal in the description, so after the restart the package
    // is listed without RemovedInterface and without being opened.
    EXPECT_TRUE(first.RemoveByName(u"removedinterface", true));
  }
  int opened = fixture_.ArchivesMade();
  ASSERT_TRUE(fixture_.Restart());
  {
    InterfaceEnumerator second(fixture_.Services(), 1);
    ASSERT_TRUE(second.Scan());
    EXPECT_EQ(Names(second), (std::vector<std::string>{"KeptInterface01"}));
    EXPECT_EQ(fixture_.ArchivesMade(), opened);
    // Installed again: described again.
    EXPECT_EQ(second.InstallPackage(WideFromNarrow(zip.c_str())), 1u);
    EXPECT_EQ(Names(second), both);
  }
  opened = fixture_.ArchivesMade();
  ASSERT_TRUE(fixture_.Restart());
  {
    InterfaceEnumerator third(fixture_.Services(), 1);
    ASSERT_TRUE(third.Scan());
    EXPECT_EQ(Names(third), both);
    EXPECT_EQ(fixture_.ArchivesMade(), opened);
    // A forgotten folder is read again at the next start.
    EXPECT_EQ(third.RemoveInterfacesIn(WideFromNarrow(fixture_.InterfaceFolder().c_str())), 2u);
  }
  ASSERT_TRUE(fixture_.Restart());
  InterfaceEnumerator fourth(fixture_.Services(), 1);
  ASSERT_TRUE(fourth.Scan());
  EXPECT_EQ(Names(fourth), both);
  EXPECT_EQ(fixture_.ArchivesMade(), opened + 1);
}

TEST_F(InterfaceEnumeratorTest, ADamagedDescriptionFileIsRebuiltFromThePackages) {
  // Four damaged contents for the description file: an empty file, a cut-off document, a
  // well-formed document of another kind, and binary data with embedded zero bytes. The explicit
  // length keeps the zero bytes in the string.
  const std::string damages[] = {
      "",                                                                   // emptied
      "<?xml version=\"1.0\"?>\n<packages>\n  <package path=\"/x\" stamp",  // cut short
      "<preferences/>",                                                     // another document
      std::string("\x89PNG\r\n\x1a\n\0\0", 10),                             // another file
  };
  PackageFixture::MakeZip(InFolder("rebuilt.zip"),
                          {{"index.mml", IndexText({{"RebuiltInterface", "", ""}})}});
  {
    InterfaceEnumerator first(fixture_.Services(), 1);
    ASSERT_TRUE(first.Scan());
  }
  const std::string file = PackageFixture::DescriptionFile();
  for (const std::string& damage : damages) {
    SCOPED_TRACE(damage);
    const int opened = fixture_.ArchivesMade();
    // Removes the copy kept by the previous round, so the check after the restart sees only this
    // round's damage.
    std::filesystem::remove(file + ".bad");
    // The callback writes the damage while the runtime is down, before the new start reads the
    // description file.
    ASSERT_TRUE(fixture_.Restart([&] { std::ofstream(file, std::ios::binary) << damage; }));
    {
      InterfaceEnumerator again(fixture_.Services(), 1);
      ASSERT_TRUE(again.Scan());
      EXPECT_EQ(Names(again), (std::vector<std::string>{"RebuiltInterface"}));
      // With no usable description, the package must be read once more: opened + 1.
      EXPECT_EQ(fixture_.ArchivesMade(), opened + 1);
    }
    // The damaged file is kept for the user; a whole one is stored in its place when the
    // runtime ends.
    ASSERT_TRUE(fixture_.Restart());
    // The damaged content is kept byte for byte next to the file under a ".bad" suffix.
    std::ifstream kept(file + ".bad", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), damage);
    std::ifstream stored(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(stored), {}};
    EXPECT_NE(text.find("RebuiltInterface"), std::string::npos) << text;
  }
}

TEST(InterfacePackagePathTest, FoldersWithAnIndexAndKnownExtensions) {
  TempFolder folder;
  PackageFixture::MakeFolder(folder / "with", {{"index.mml", "x"}});
  PackageFixture::MakeFolder(folder / "without", {{"other.mml", "x"}});
  struct Case {
    std::string path;
    bool package;
  };
  // Extensions match regardless of case ("DAF", "Vgf"). Only the last extension of the final path
  // element counts, so "skin.package.txt" and "folder.daf/skin" are not packages. A folder is a
  // package only if it contains index.mml.
  const Case cases[] = {
      {folder / "with", true},
      {folder / "without", false},
      {"/x/skin.package", true},
      {"/x/skin.DAF", true},
      {"/x/skin.vif", true},
      {"/x/skin.VelkoraInterface", true},
      {"/x/skin.zip", true},
      {"/x/skin.Vgf", true},
      {"/x/skin.package.txt", false},
      {"/x/folder.daf/skin", false},
      {"/x/skin", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsInterfacePackagePath(WideFromNarrow(c.path.c_str())), c.package) << c.path;
  }
}

}  // namespace
}  // namespace vk2::test
