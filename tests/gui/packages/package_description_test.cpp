// A package's stored description as the enumerator writes it and reads it back: fields,
// frames and remotes in order, defaults for what is missing, counts that do not match the
// elements, and removal of one interface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "component/module/runtime_loader.h"
#include "foundation/util/result.h"
#include "gui/packages/package_description.h"
#include "interfaces/ids.h"
#include "tests/gui/packages/support/package_fixture.h"

namespace vk2::test {
namespace {

// Passed to ReadDescription as the lookup for missing fields; it wraps the key in angle brackets,
// so the default for key default_skin/author reads back as "<default_skin/author>" and a test can
// see which key was asked for.
TString DefaultFor(const char16_t* key) {
  return TString(u"<").ConcatText(key).ConcatText(u">");
}

class PackageDescriptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The document is created through the runtime, so the fixture must have loaded it first; a
    // failed assert here stops the test before any body runs.
    ASSERT_TRUE(fixture_.Ready());
    document_ = CreateRuntimeObject<MXmlDocument>(kServiceClass, kIID_MXmlDocument);
    ASSERT_TRUE(document_);
  }
  // The description node of a stored text ("<package .../>").
  RefPtr<MXmlNode> Parse(const std::string& text) {
    RefPtr<MXmlNode> root, node;
    // Any failing step (load, root, or no `package` child of the root) records a failure showing
    // the text and yields null, which is why every caller asserts on the result.
    if (document_->Load(text.data(), text.size(), 0) != kOk || document_->Root(root.Put()) != kOk ||
        root->GetChild(u"package", 0, kXmlElement, node.Put()) != kOk) {
      ADD_FAILURE() << text;
      return nullptr;
    }
    return node;
  }
  std::string Text() {
    NarrowString text;
    document_->SaveToMemory(&text, 0);
    // The element as written, without the declaration the writer puts first.
    const std::string whole = text.c_str();
    // Cutting at the first "<package" drops everything before the element, so comparisons see only
    // the element itself.
    return whole.substr(whole.find("<package"));
  }
  std::vector<std::string> Names(MXmlNode* description) {
    std::vector<std::string> names;
    // Reads with package path /p.zip and the bracketed defaults, keeping just the unique names so
    // each case compares as a plain list.
    for (const InterfaceRecord& record : ReadDescription(description, u"/p.zip", &DefaultFor))
      names.push_back(Utf8(record.uniqueName));
    return names;
  }

  PackageFixture fixture_;
  RefPtr<MXmlDocument> document_;
};

TEST_F(PackageDescriptionTest, WhatIsWrittenReadsBackAsTheSameRecords) {
  RefPtr<MXmlNode> description =
      Parse("<package path=\"/p.zip\" stamp=\"kept\" interfacecount=\"9\"><old/></package>");
  ASSERT_TRUE(description);
  // Clearing drops the stale `old` child and the count but keeps path and stamp; the count comes
  // back only through SetDescribedCount, after the other attributes.
  ClearDescription(description.Get());
  InterfaceRecord full;
  full.identifier = 77;
  full.path = u"/elsewhere/p.zip";
  full.cosmeticName = u"Cosmetic \"quoted\" & <marked>";
  full.uniqueName = u"FullyDescribed";
  full.version = u"1.2";
  full.author = u"Author";
  full.urlTitle = u"Home";
  full.url = u"http://example.invalid/";
  // The largest 32-bit unsigned value, so writing and reading must not truncate it or change its
  // sign.
  full.mmlVersion = 4294967295u;
  full.frames = {{u"mini", u"mini_window"}, {u"main", u""}};
  full.remotes = {{u"remote", u"remote_window"}};
  InterfaceRecord bare;
  bare.uniqueName = u"BareInterface1";
  // Each call appends one `interface` element in call order. All eight attributes are written in a
  // fixed order even when empty, and the identifier is not written at all.
  DescribeInterface(description.Get(), full);
  DescribeInterface(description.Get(), bare);
  SetDescribedCount(description.Get(), 3);  // one definition read was refused and not described
  // In the cosmetic name, the quote, ampersand and less-than are escaped while '>' stays as it is.
  EXPECT_EQ(Text(),
            "<package path=\"/p.zip\" stamp=\"kept\" interfacecount=\"3\"><interface "
            "MML_Version=\"4294967295\" author=\"Author\" url_title=\"Home\" "
            "url=\"http://example.invalid/\" cosmetic_name=\"Cosmetic &quot;quoted&quot; &amp; "
            "&lt;marked>\" unique_name=\"FullyDescribed\" path=\"/elsewhere/p.zip\" "
            "version=\"1.2\"><frame name=\"mini\" window=\"mini_window\"/><frame name=\"main\" "
            "window=\"\"/><remote name=\"remote\" window=\"remote_window\"/></interface><interface "
            "MML_Version=\"0\" author=\"\" url_title=\"\" url=\"\" cosmetic_name=\"\" "
            "unique_name=\"BareInterface1\" path=\"\" version=\"\"/></package>");

  const std::vector<InterfaceRecord> read =
      ReadDescription(description.Get(), u"/p.zip", &DefaultFor);
  // The count says 3 but only two elements exist, so the elements limit the result to two records.
  ASSERT_EQ(read.size(), 2u);
  // 77 was never stored, so it reads back as 0.
  EXPECT_EQ(read[0].identifier, 0u);
  EXPECT_EQ(Utf8(read[0].path), "/elsewhere/p.zip");
  EXPECT_EQ(Utf8(read[0].cosmeticName), "Cosmetic \"quoted\" & <marked>");
  EXPECT_EQ(Utf8(read[0].url), "http://example.invalid/");
  EXPECT_EQ(read[0].mmlVersion, 4294967295u);
  ASSERT_EQ(read[0].frames.size(), 2u);
  EXPECT_EQ(Utf8(read[0].frames[0].name), "mini");
  EXPECT_EQ(Utf8(read[0].frames[1].name), "main");
  EXPECT_EQ(Utf8(read[0].frames[1].window), "");  // kept as stored
  ASSERT_EQ(read[0].remotes.size(), 1u);
  EXPECT_EQ(Utf8(read[0].remotes[0].window), "remote_window");
  // Empty fields take the defaults; an empty path the package's.
  EXPECT_EQ(Utf8(read[1].path), "/p.zip");
  // Each default key is "default_skin/" followed by the attribute's name.
  EXPECT_EQ(Utf8(read[1].author), "<default_skin/author>");
  EXPECT_EQ(Utf8(read[1].urlTitle), "<default_skin/url_title>");
  EXPECT_EQ(Utf8(read[1].url), "<default_skin/url>");
  EXPECT_EQ(Utf8(read[1].cosmeticName), "<default_skin/cosmetic_name>");
  EXPECT_EQ(Utf8(read[1].version), "<default_skin/version>");
  EXPECT_TRUE(read[1].frames.empty());
}

TEST_F(PackageDescriptionTest, TheCountAndTheElementsPresentBothLimitTheInterfacesRead) {
  const std::string two =
      "<interface unique_name=\"FirstStored01\"/><interface unique_name=\"SecondStored1\"/>";
  struct Case {
    std::string count;  // the attribute, or none
    std::vector<std::string> names;
  };
  // A count above the number of elements stops at the elements, as with 5 giving two. A missing,
  // negative or non-numeric count gives no records.
  const Case cases[] = {
      {"", {}},  // no count: a reading that never ended
      {"interfacecount=\"1\"", {"FirstStored01"}},
      {"interfacecount=\"2\"", {"FirstStored01", "SecondStored1"}},
      {"interfacecount=\"5\"", {"FirstStored01", "SecondStored1"}},
      {"interfacecount=\"4294967295\"", {}},  // not a count the enumerator writes
      {"interfacecount=\"-3\"", {}},
      {"interfacecount=\"two\"", {}},
  };
  for (const Case& c : cases) {
    // With no count the text is "<package >", which still parses.
    RefPtr<MXmlNode> description = Parse("<package " + c.count + ">" + two + "</package>");
    ASSERT_TRUE(description);
    EXPECT_EQ(Names(description.Get()), c.names) << c.count;
  }
  RefPtr<MXmlNode> missing =
      Parse("<package interfacecount=\"1\"><interface author=\"x\"/></package>");
  // An element is still read when it has no unique_name; the name then takes its default like any
  // other field.
  const std::vector<InterfaceRecord> read = ReadDescription(missing.Get(), u"/p.zip", &DefaultFor);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(Utf8(read[0].uniqueName), "<default_skin/unique_name>");
}

TEST_F(PackageDescriptionTest, RemovalTakesTheFirstInterfaceOfThatNameAndClearingTakesAll) {
  RefPtr<MXmlNode> description = Parse(
      "<package path=\"/p.zip\" interfacecount=\"3\"><interface unique_name=\"SameName00001\" "
      "version=\"1\"/><interface unique_name=\"OtherName0001\"/><interface "
      "unique_name=\"samename00001\" version=\"2\"/></package>");
  ASSERT_TRUE(description);
  // The match ignores case: "SAMENAME00001" removes the first element, version 1, and leaves the
  // lowercase one, version 2, at index 1 after OtherName0001.
  EXPECT_TRUE(RemoveDescribedInterface(description.Get(), u"SAMENAME00001"));
  const std::vector<InterfaceRecord> read =
      ReadDescription(description.Get(), u"/p.zip", &DefaultFor);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(Utf8(read[1].version), "2");
  // A name with no element removes nothing and answers false.
  EXPECT_FALSE(RemoveDescribedInterface(description.Get(), u"NotDescribed01"));
  ClearDescription(description.Get());
  // Clearing removes the count and every child, so the element becomes empty and self-closing.
  EXPECT_EQ(Text(), "<package path=\"/p.zip\"/>");
}

}  // namespace
}  // namespace vk2::test
