// The enumeration service: listings of interface packages handed out with their stored
// descriptions, kept across runs of the runtime, and what it does with a damaged store.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "component/module/runtime_loader.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/console.h"
#include "interfaces/runtime/enumeration_service.h"
#include "oru/services/enumeration/package_descriptions.h"
#include "tests/oru/sandbox.h"
#include "tests/support/temp_folder.h"

namespace vk2::test {
namespace {

namespace fs = std::filesystem;

// Turns a TString into a UTF-8 std::string so tests can compare it and print it with std::string
// values.
std::string N(const TString& text) {
  return Utf8(text).c_str();
}
// Does the reverse of N. Folder paths built as std::string are passed through here to reach the
// store and the service.
TString W(const std::string& text) {
  return WideFromNarrow(text.c_str());
}

// Makes the parent folders first, so nested names such as "c/index.mml" can be written into an
// empty temp folder. Writing different text to an existing file is how tests mark a package as
// written since it was described.
void WriteText(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A file that is missing or can't be opened reads as an empty string, because the stream fails at
// once.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a reader of a package leaves: a count and one interface.
void Fill(MXmlNode* description, const char16_t* uniqueName) {
  // These are ASSERTs inside a void helper, so a failure ends only this helper and the test goes
  // on. The calling test still fails.
  RefPtr<MXmlNode> child;
  ASSERT_EQ(description->AddChild(u"interface", nullptr, kXmlElement, child.Put()), kOk);
  ASSERT_EQ(child->SetAttribute(u"unique_name", uniqueName), kOk);
  ASSERT_EQ(description->SetAttribute(u"interfacecount", u"1"), kOk);
}

// Returns "(none)" when the interface child or its attribute is absent. This lets a test tell a
// dropped or never-filled description apart from one that was filled.
std::string UniqueName(MXmlNode* description) {
  RefPtr<MXmlNode> child;
  TString name;
  if (description->GetChild(u"interface", 0, kXmlElement, child.Put()) != kOk ||
      child->GetAttribute(u"unique_name", &name) != kOk) {
    return "(none)";
  }
  return N(name);
}

// Holds only the file name and the flags, so expectations don't depend on the temp folder's path.
// The defaulted == compares both fields.
struct Listed {
  std::string name;  // file name only
  uint32_t flags;
  bool operator==(const Listed&) const = default;
};

// Lets gtest print Listed values in failure messages.
std::ostream& operator<<(std::ostream& out, const Listed& listed) {
  return out << listed.name << ":" << listed.flags;
}

// Keeps the entries in the order the store returned them, so expectations also check that order.
std::vector<Listed> Names(const std::vector<EnumerationEntry>& entries) {
  std::vector<Listed> names;
  for (const EnumerationEntry& entry : entries) {
    names.push_back({fs::path(N(entry.path)).filename().string(), entry.flags});
  }
  return names;
}

// Flags the tests expect for a package whose description is still to be read (kNew) and for one
// whose stored description still stands (kCurrent).
constexpr uint32_t kNew = kEnumEntryToRead | kEnumEntryPackage;
constexpr uint32_t kCurrent = kEnumEntryDescribed | kEnumEntryPackage;

// The fixture holds two package files with different extension case, and folder c, which holds
// index.mml. Folder d holds only other.mml and is never listed, and notes.txt is no package.
class PackageDescriptionsTest : public ::testing::Test {
 protected:
  PackageDescriptionsTest() {
    WriteText(folder_ / "a.zip", "a");
    WriteText(folder_ / "b.DAF", "b");
    WriteText(folder_ / "c/index.mml", "c");
    WriteText(folder_ / "d/other.mml", "d");
    WriteText(folder_ / "notes.txt", "e");
  }
  // Each call builds a fresh store on file_, so a later call reads back what an earlier store
  // saved. Reports arrive as "level:text" in reports_.
  oru::PackageDescriptions Store() {
    return oru::PackageDescriptions(file_, [this](int32_t level, const std::string& text) {
      reports_.push_back(std::to_string(level) + ":" + text);
    });
  }

  TempFolder folder_;
  TempFolder config_;
  // The store file sits in a velkora2 subfolder that doesn't exist until something creates it.
  std::string file_ = config_ / "velkora2/packages.xml";
  std::vector<std::string> reports_;
};

TEST_F(PackageDescriptionsTest, ListingsFindPackagesByPatternAndFolder) {
  struct Case {
    std::string location;
    uint32_t options;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"", 0, {"a.zip", "b.DAF"}},  // a folder alone: the package extensions
      {"/*.daf", 0, {"b.DAF"}},     // patterns ignore ASCII case
      {"/*", kEnumListFolders | kEnumListFoldersOnly, {"c"}},
      {"", kEnumListFolders, {"a.zip", "b.DAF", "c"}},
      {"/*.vif", 0, {}},
      {"/missing", kEnumListFolders, {}},
  };
  oru::PackageDescriptions store = Store();
  // Every entry is expected as kNew, because this store has described nothing yet.
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (const Listed& listed : Names(store.List(W(folder_.Path() + c.location), c.options))) {
      names.push_back(listed.name);
      EXPECT_EQ(listed.flags, kNew) << listed.name;
    }
    EXPECT_EQ(names, c.names) << c.location;
  }
}

TEST_F(PackageDescriptionsTest, ADescriptionIsCurrentUntilItsPackageIsWritten) {
  oru::PackageDescriptions store = Store();
  // With folders listed, the order is a.zip, b.DAF, c. That is why indexes 0 and 2 below are a and
  // c.
  const std::vector<EnumerationEntry> first = store.List(W(folder_.Path()), kEnumListFolders);
  ASSERT_EQ(first.size(), 3u);
  Fill(first[0].description.Get(), u"the_a_interface");
  Fill(first[2].description.Get(), u"the_c_interface");
  // b's reading never completed: it is read again.
  EXPECT_EQ(Names(store.List(W(folder_.Path()), kEnumListFolders)),
            (std::vector<Listed>{{"a.zip", kCurrent}, {"b.DAF", kNew}, {"c", kCurrent}}));
  EXPECT_EQ(UniqueName(store.Find(W(folder_ / "a.zip")).Get()), "the_a_interface");

  // Written since: handed out to be read, its old description gone.
  WriteText(folder_ / "a.zip", "a, longer");
  // A new file beside c's index leaves c current. Only a's own rewrite makes it new again.
  WriteText(folder_ / "c/other.png", "not the index");
  EXPECT_EQ(Names(store.Known()),
            (std::vector<Listed>{{"a.zip", kNew}, {"b.DAF", kNew}, {"c", kCurrent}}));
  EXPECT_EQ(UniqueName(store.Find(W(folder_ / "a.zip")).Get()), "(none)");
  EXPECT_EQ(UniqueName(store.Find(W(folder_ / "c")).Get()), "the_c_interface");

  // Gone, or no longer a package: its description goes.
  fs::remove(folder_ / "b.DAF");
  // Without index.mml, c is no longer a package folder, so c drops out of Known and Find returns
  // nothing.
  fs::remove(folder_ / "c/index.mml");
  EXPECT_EQ(Names(store.Known()), (std::vector<Listed>{{"a.zip", kNew}}));
  EXPECT_FALSE(store.Find(W(folder_ / "c")));
  EXPECT_TRUE(reports_.empty());
}

TEST_F(PackageDescriptionsTest, DescriptionsAreStoredAndReadBackByTheNextStore) {
  {
    oru::PackageDescriptions store = Store();
    const std::vector<EnumerationEntry> listed = store.List(W(folder_.Path()), kEnumListFolders);
    Fill(listed[2].description.Get(), u"the_c_interface");
    Fill(listed[0].description.Get(), u"the_a_interface");
    // Filling a description counts as a change, and a successful Save clears the changed state.
    EXPECT_TRUE(store.Changed());
    ASSERT_EQ(store.Save(), kOk);
    EXPECT_FALSE(store.Changed());
    // Nothing changed: nothing written.
    fs::remove(file_);
    ASSERT_EQ(store.Save(), kOk);
    EXPECT_FALSE(fs::exists(file_));
    // Filling b after the save marks the store changed again, so the next Save writes all three.
    Fill(listed[1].description.Get(), u"the_b_interface");
    ASSERT_EQ(store.Save(), kOk);
  }
  oru::PackageDescriptions again = Store();
  // In the order first described, each current and with what its reader wrote.
  const std::vector<EnumerationEntry> known = again.Known();
  EXPECT_EQ(Names(known),
            (std::vector<Listed>{{"a.zip", kCurrent}, {"b.DAF", kCurrent}, {"c", kCurrent}}));
  EXPECT_EQ(UniqueName(known[0].description.Get()), "the_a_interface");
  EXPECT_EQ(UniqueName(known[2].description.Get()), "the_c_interface");
  // The folder package's path is stored without a trailing separator.
  EXPECT_EQ(N(known[2].path), folder_ / "c");
  EXPECT_FALSE(again.Changed());
  EXPECT_TRUE(reports_.empty());
}

TEST_F(PackageDescriptionsTest, ForgettingAFolderDropsItsPackagesAndOnRequestThoseBelow) {
  WriteText(folder_ / "c/inner.zip", "inner");
  oru::PackageDescriptions store = Store();
  // Folders are listed first, then c itself, so inner.zip is known along with a, b and c.
  store.List(W(folder_.Path()), kEnumListFolders);
  store.List(W(folder_ / "c"), 0);
  ASSERT_TRUE(store.Find(W(folder_ / "c/inner.zip")));
  // The trailing "/" still matches the folder. Without recursion, only the three entries directly
  // in it go and inner.zip stays, giving 3.
  EXPECT_EQ(store.Forget(W(folder_.Path() + "/"), false), 3);
  EXPECT_EQ(Names(store.Known()), (std::vector<Listed>{{"inner.zip", kNew}}));
  // A path that only starts with the folder's name plus "x" matches no entry, so 0 are forgotten.
  EXPECT_EQ(store.Forget(W(folder_.Path() + "x"), true), 0);
  EXPECT_EQ(store.Forget(W(folder_.Path()), true), 1);
  EXPECT_TRUE(store.Known().empty());
}

TEST(PackageDescriptionsTextTest, WhatIsNotADescriptionStoreIsRefused) {
  const std::string refused[] = {
      "",
      "<packages>",
      "<?xml version=\"1.0\"?>\n<packages>\n  <package path=\"/a.zip\" stamp",
      "<preferences/>",
      "<packages/><packages/>",
      std::string("\x89PNG\r\n\x1a\n\0\0", 10),
  };
  // Each text is refused with an error message, and the store stays empty. The cases are empty
  // input, an unclosed root, a cut-off attribute, a wrong root, two roots and binary bytes.
  for (const std::string& text : refused) {
    // An empty file path is enough here, because Read works from the text it is given.
    oru::PackageDescriptions store("", [](int32_t, const std::string&) {});
    std::string error;
    EXPECT_FALSE(store.Read(text, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
    EXPECT_TRUE(store.Known().empty());
  }
  // Entries nobody can look up are dropped, the first of two with one path is kept.
  oru::PackageDescriptions store("", [](int32_t, const std::string&) {});
  std::string error;
  // Kept: the first /p package. Dropped: the package without a path, the non-package element and
  // the second /p.
  ASSERT_TRUE(
      store.Read("<packages><package stamp=\"1\"/><other path=\"/x\"/>"
                 "<package path=\"/p\" interfacecount=\"1\"><interface unique_name=\"one\"/>"
                 "</package><package path=\"/p\"/></packages>",
                 &error))
      << error;
  RefPtr<MXmlNode> kept = store.Find(u"/p");
  ASSERT_TRUE(kept);
  EXPECT_EQ(UniqueName(kept.Get()), "one");
  const std::string text = store.Text();
  EXPECT_EQ(text.find("other"), std::string::npos) << text;
  // Searches again from just past the first match, so npos means /p occurs only once in the
  // written text.
  EXPECT_EQ(text.find("package path=\"/p\"", text.find("package path=\"/p\"") + 1),
            std::string::npos)
      << text;
}

TEST_F(PackageDescriptionsTest, ADamagedFileIsReportedKeptAsideAndEveryPackageReadAgain) {
  {
    oru::PackageDescriptions store = Store();
    Fill(store.List(W(folder_ / "a.zip"), 0).at(0).description.Get(), u"the_a_interface");
    ASSERT_EQ(store.Save(), kOk);
  }
  const std::string whole = ReadText(file_);
  // Half of a saved file is a cut-off document, which the next store's read must refuse.
  const std::string cut = whole.substr(0, whole.size() / 2);
  WriteText(file_, cut);
  oru::PackageDescriptions store = Store();
  EXPECT_TRUE(store.Known().empty());
  ASSERT_EQ(reports_.size(), 1u);
  // Damage is reported once at level 7 with its line, and the file is renamed to .bad. The new
  // store starts empty, so every package is handed out as kNew.
  EXPECT_EQ(reports_[0].rfind("7:package descriptions " + file_ + " are damaged (line ", 0), 0u)
      << reports_[0];
  EXPECT_NE(reports_[0].find("kept as " + file_ + ".bad, every package is read again"),
            std::string::npos)
      << reports_[0];
  EXPECT_EQ(ReadText(file_ + ".bad"), cut);
  EXPECT_EQ(Names(store.List(W(folder_ / "a.zip"), 0)), (std::vector<Listed>{{"a.zip", kNew}}));
  ASSERT_EQ(store.Save(), kOk);
  // Saving again writes a fresh file and leaves the kept .bad copy as it was.
  EXPECT_EQ(ReadText(file_ + ".bad"), cut);
  EXPECT_NE(ReadText(file_).find("a.zip"), std::string::npos);
}

TEST(EnumerationServiceTest, EveryUserGetsOneAndItAnswersOnlyItsOwnFace) {
  Sandbox sandbox;
  RuntimeSession session;
  ASSERT_TRUE(session.Bound());
  auto first = CreateRuntimeObject<MEnumerationService>(kServiceClass, kIID_MEnumerationService);
  auto second = CreateRuntimeObject<MEnumerationService>(kServiceClass, kIID_MEnumerationService);
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  // Each create gives a separate object, yet the walk below shows they share one store.
  EXPECT_NE(first.Get(), second.Get());
  void* p = nullptr;
  EXPECT_EQ(first->QueryInterface(kIID_MEnumerationService, &p, 0, 0), kOk);
  EXPECT_EQ(p, static_cast<void*>(first.Get()));
  // The service answers its own interface id with itself and refuses others such as the console's.
  EXPECT_EQ(first->QueryInterface(kIID_MConsole, &p, 0, 0), kErrNoInterface);
}

TEST(EnumerationServiceTest, WalksHandOutEntriesAndTheRuntimeKeepsTheirDescriptions) {
  Sandbox sandbox;
  TempFolder packages;
  WriteText(packages / "one.zip", "1");
  WriteText(packages / "two.package", "2");
  const TString one = W(packages / "one.zip");
  {
    RuntimeSession session;
    ASSERT_TRUE(session.Bound());
    auto service =
        CreateRuntimeObject<MEnumerationService>(kServiceClass, kIID_MEnumerationService);
    auto other = CreateRuntimeObject<MEnumerationService>(kServiceClass, kIID_MEnumerationService);
    ASSERT_TRUE(service && other);
    // An empty location is refused, and Next then fails because no walk has begun.
    EXPECT_EQ(service->BeginListing(u"", 0), kErrMissingArg);
    EnumerationEntry entry;
    EXPECT_FALSE(service->Next(&entry));
    // Without folder listing, both package files count, so 2.
    ASSERT_EQ(service->BeginListing(W(packages.Path()).c_str(), 0), 2);
    // Each object walks on its own.
    EXPECT_EQ(other->BeginKnown(nullptr), 2);
    ASSERT_TRUE(service->Next(&entry));
    EXPECT_EQ(N(entry.path), N(one));
    EXPECT_EQ(entry.flags, kNew);
    Fill(entry.description.Get(), u"the_one_interface");
    ASSERT_TRUE(service->Next(&entry));
    EXPECT_FALSE(service->Next(&entry));
    // A failed Next leaves the entry as it was, still holding two.package.
    EXPECT_EQ(N(entry.path), packages / "two.package");
    // Every service object sees the one store.
    RefPtr<MXmlNode> description;
    ASSERT_EQ(other->GetDescription(one.c_str(), description.Put()), kOk);
    EXPECT_EQ(UniqueName(description.Get()), "the_one_interface");
    EXPECT_EQ(other->GetDescription(u"/nowhere.zip", description.Put()), kErrNotFound);
    // A lookup that fails clears the out pointer.
    EXPECT_FALSE(description);
    // Not saved by its user: stored when the runtime shuts down.
  }
  // The second session reads what the first stored at shutdown: one.zip current with its
  // interface, two.package still new.
  RuntimeSession session;
  ASSERT_TRUE(session.Bound());
  auto service = CreateRuntimeObject<MEnumerationService>(kServiceClass, kIID_MEnumerationService);
  ASSERT_EQ(service->BeginKnown(nullptr), 2);
  EnumerationEntry entry;
  ASSERT_TRUE(service->Next(&entry));
  EXPECT_EQ(entry.flags, kCurrent);
  EXPECT_EQ(UniqueName(entry.description.Get()), "the_one_interface");
  ASSERT_TRUE(service->Next(&entry));
  EXPECT_EQ(entry.flags, kNew);
  // Forgetting stores at once.
  EXPECT_EQ(service->Forget(W(packages.Path()).c_str(), 0), 2);
  EXPECT_EQ(ReadText(sandbox.Root() + "/config/velkora2/packages.xml").find("one.zip"),
            std::string::npos);
}

}  // namespace
}  // namespace vk2::test
