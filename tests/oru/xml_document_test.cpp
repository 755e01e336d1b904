// XML documents: processing instructions, line numbers, changes and saving.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "component/module/runtime_loader.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/xml_document.h"
#include "tests/oru/sandbox.h"

namespace vk2::test {
namespace {

constexpr char kPlaylist[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<?xpl version=\"1.0\"?>\n"
    "<xpl>\n"
    "  <!-- items -->\n"
    "  <item url=\"a.mp3\"\n"
    "        duration=\"12.5\" scanned=\"yes\" count=\"3\">First &amp; best</item>\n"
    "  <item url=\"b.ogg\"/>\n"
    "</xpl>\n";

class XmlTest : public ::testing::Test {
 protected:
  // Each test starts from a fresh, empty document made by the runtime.
  void SetUp() override {
    ASSERT_TRUE(session_.Bound());
    doc_ = CreateRuntimeObject<MXmlDocument>(kServiceClass, kIID_MXmlDocument);
    ASSERT_TRUE(doc_);
  }
  // Root and Child wrap the raw out-pointers with Adopt, taking over the reference the call
  // returned.
  RefPtr<MXmlNode> Root() {
    MXmlNode* root = nullptr;
    EXPECT_EQ(doc_->Root(&root), 0);
    return RefPtr<MXmlNode>::Adopt(root);
  }
  static RefPtr<MXmlNode> Child(MXmlNode* node, const char16_t* name, uint32_t index = 0,
                                int32_t type = kXmlElement) {
    MXmlNode* child = nullptr;
    // Any nonzero result, including no such child, becomes a null RefPtr, so tests can check
    // presence directly.
    if (node->GetChild(name, index, type, &child) != 0) return nullptr;
    return RefPtr<MXmlNode>::Adopt(child);
  }
  static std::string Text(MXmlNode* node) {
    TString t;
    node->GetText(&t);
    return Utf8(t).c_str();
  }

  Sandbox sandbox_;
  RuntimeSession session_;
  RefPtr<MXmlDocument> doc_;
};

TEST_F(XmlTest, ProcessingInstructionsAndElementsUnderTheRoot) {
  ASSERT_EQ(doc_->Load(kPlaylist, sizeof kPlaylist - 1, 0), 0);
  auto root = Root();
  // The root is the document node itself; the top element sits under it beside the processing
  // instruction.
  EXPECT_EQ(root->GetType(), kXmlDocument);
  EXPECT_EQ(root->GetChildCount(nullptr, kXmlProcessingInstruction), 1);
  // The instruction and the element share the name xpl; the type argument picks which one is
  // meant.
  auto pi = Child(root.Get(), u"xpl", 0, kXmlProcessingInstruction);
  ASSERT_TRUE(pi);
  EXPECT_EQ(Text(pi.Get()), "version=\"1.0\"");
  auto xpl = Child(root.Get(), u"xpl");
  ASSERT_TRUE(xpl);
  EXPECT_EQ(xpl->GetChildCount(u"item", kXmlElement), 2);
  EXPECT_EQ(xpl->GetChildCount(nullptr, kXmlComment), 1);
  auto first = Child(xpl.Get(), u"item");
  // The &amp; reference is decoded in the text.
  EXPECT_EQ(Text(first.Get()), "First & best");
  // Index 2 is past the two items, so nothing comes back.
  EXPECT_FALSE(Child(xpl.Get(), u"item", 2));
  MXmlNode* parent = nullptr;
  ASSERT_EQ(first->GetParent(&parent), 0);
  EXPECT_TRUE(parent->IsSameNode(xpl.Get()));
  // GetParent hands out a raw reference that must be released here.
  parent->Release();
  // The document node has no parent and reports -5.
  EXPECT_EQ(root->GetParent(&parent), -5);
}

TEST_F(XmlTest, NodesAndAttributesKnowTheirLines) {
  ASSERT_EQ(doc_->Load(kPlaylist, sizeof kPlaylist - 1, 0), 0);
  auto root = Root();
  auto xpl = Child(root.Get(), u"xpl");
  auto first = Child(xpl.Get(), u"item");
  auto second = Child(xpl.Get(), u"item", 1);
  // Lines follow kPlaylist: the instruction on 2, xpl on 3, the first item's start tag on 5.
  EXPECT_EQ(Child(root.Get(), u"xpl", 0, kXmlProcessingInstruction)->GetLine(), 2);
  EXPECT_EQ(xpl->GetLine(), 3);
  EXPECT_EQ(first->GetLine(), 5);
  EXPECT_EQ(first->GetAttributeLine(u"url"), 5);
  // count sits on the second line of the start tag, so an attribute keeps its own line rather than
  // its element's.
  EXPECT_EQ(first->GetAttributeLine(u"count"), 6);
  EXPECT_EQ(first->GetAttributeLine(u"missing"), 0);
  EXPECT_EQ(second->GetLine(), 7);
  // Added later: no line.
  MXmlNode* added = nullptr;
  ASSERT_EQ(xpl->AddChild(u"item", nullptr, kXmlElement, &added), 0);
  // A node made after loading came from no text, so its line is 0.
  EXPECT_EQ(added->GetLine(), 0);
  added->Release();
}

TEST_F(XmlTest, ElementsKnowWhereTheyEndAndWhereTheyStandInTheParentsText) {
  // The end tags of a multi-line element are found past quoted '>' and '/>', comments, CDATA
  // and nested elements of the same name; positions count UTF-16 units of the parent's text.
  constexpr char kText[] =
      "<root>\n"
      "  <script name=\"a>/\">x\u00e9\U0001F600<include source=\"b\"/>tail\n"
      "    <!-- </script> --><![CDATA[</script>]]>\n"
      "    <script name=\"inner\">\n"
      "    </script>\n"
      "  </script>\n"
      "  <empty/>\n"
      "</root>\n";
  // Lines of kText: 1 root, 2 the outer script start with the include, 3 comment and CDATA, 4 and
  // 5 the inner script, 6 the outer end, 7 empty, 8 the root end.
  ASSERT_EQ(doc_->Load(kText, sizeof kText - 1, 0), 0);
  auto root = Child(Root().Get(), u"root");
  auto script = Child(root.Get(), u"script");
  auto include = Child(script.Get(), u"include");
  auto inner = Child(script.Get(), u"script");
  auto empty = Child(root.Get(), u"empty");
  struct Case {
    MXmlNode* node;
    int32_t first, last;
  } cases[] = {{root.Get(), 1, 8},
               {script.Get(), 2, 6},
               {include.Get(), 2, 2},
               {inner.Get(), 4, 5},
               {empty.Get(), 7, 7}};
  // The one-line include and empty start and end on the same line; the outer script ends on 6,
  // although a commented and a CDATA </script> and the inner script's end come earlier.
  for (const Case& c : cases) {
    EXPECT_EQ(c.node->GetLine(), c.first);
    EXPECT_EQ(c.node->GetLastLine(), c.last);
  }
  // "x", U+00E9 and a surrogate pair precede the include: four units.
  EXPECT_EQ(include->GetTextPosition(), 4);
  // Blank-only text is not kept as text, so it counts for nothing, as in GetText.
  EXPECT_EQ(script->GetTextPosition(), 0);
  // The document node stands in no parent's text and answers -5.
  EXPECT_EQ(Root()->GetTextPosition(), -5);
  MXmlNode* added = nullptr;
  ASSERT_EQ(root->AddChild(u"late", nullptr, kXmlElement, &added), 0);
  // An added element has no end line either.
  EXPECT_EQ(added->GetLastLine(), 0);
  added->Release();
}

TEST_F(XmlTest, TypedAttributesAreReadStrictly) {
  ASSERT_EQ(doc_->Load(kPlaylist, sizeof kPlaylist - 1, 0), 0);
  auto item = Child(Child(Root().Get(), u"xpl").Get(), u"item");
  double d = 0;
  int32_t i = 0;
  bool b = false;
  EXPECT_EQ(item->GetAttributeNumber(u"duration", &d), 0);
  EXPECT_EQ(d, 12.5);
  EXPECT_EQ(item->GetAttributeInt(u"count", &i), 0);
  EXPECT_EQ(i, 3);
  EXPECT_EQ(item->GetAttributeBool(u"scanned", &b), 0);
  EXPECT_TRUE(b);
  i = 99;
  // "12.5" is not an integer, so the strict read refuses it with -16 instead of truncating to 12.
  EXPECT_EQ(item->GetAttributeInt(u"duration", &i), -16);
  EXPECT_EQ(item->GetAttributeInt(u"absent", &i), -5);
  // Neither failure touched the output, which keeps the 99 set before.
  EXPECT_EQ(i, 99);
}

TEST_F(XmlTest, ChangesRoundTripThroughAFile) {
  // Built from an empty document: an instruction, then the xpl element holding two items.
  auto root = Root();
  MXmlNode* pi = nullptr;
  ASSERT_EQ(root->AddChild(u"xpl", u"version=\"1.0\"", kXmlProcessingInstruction, &pi), 0);
  pi->Release();
  MXmlNode* top = nullptr;
  ASSERT_EQ(root->AddChild(u"xpl", nullptr, kXmlElement, &top), 0);
  auto xpl = RefPtr<MXmlNode>::Adopt(top);
  for (const char16_t* url : {u"one.mp3", u"t\u00f6 <two>.ogg"}) {
    MXmlNode* item = nullptr;
    // The second argument becomes each item's text; the second url holds a non-ASCII letter and a
    // '<' that the save has to escape.
    ASSERT_EQ(xpl->AddChild(u"item", u"title", kXmlElement, &item), 0);
    ASSERT_EQ(item->SetAttribute(u"url", url), 0);
    item->Release();
  }
  auto second = Child(xpl.Get(), u"item", 1);
  ASSERT_EQ(second->SetText(u"renamed"), 0);
  auto first = Child(xpl.Get(), u"item");
  ASSERT_EQ(first->SetAttribute(u"gone", u"x"), 0);
  ASSERT_EQ(first->RemoveAttribute(u"gone"), 0);
  // Removing the same attribute a second time fails with -5.
  EXPECT_EQ(first->RemoveAttribute(u"gone"), -5);

  std::string path = sandbox_.Root() + "/out.xpl";
  // Saved indented and as UTF-8, then loaded into a second document to check what the file holds.
  ASSERT_EQ(doc_->Save(WideFromNarrow(path.c_str()).c_str(), 0, kXmlSaveIndent | kXmlSaveUtf8), 0);
  auto again = CreateRuntimeObject<MXmlDocument>(kServiceClass, kIID_MXmlDocument);
  ASSERT_EQ(again->LoadFile(WideFromNarrow(path.c_str()).c_str(), 0), 0);
  MXmlNode* r = nullptr;
  ASSERT_EQ(again->Root(&r), 0);
  auto root2 = RefPtr<MXmlNode>::Adopt(r);
  ASSERT_TRUE(Child(root2.Get(), u"xpl", 0, kXmlProcessingInstruction));
  auto items = Child(root2.Get(), u"xpl");
  auto item2 = Child(items.Get(), u"item", 1);
  TString url;
  ASSERT_EQ(item2->GetAttribute(u"url", &url), 0);
  // The '<' and the non-ASCII letter come back unchanged, so escaping and encoding round-trip.
  EXPECT_EQ(url.view(), std::u16string_view(u"t\u00f6 <two>.ogg"));
  EXPECT_EQ(Text(item2.Get()), "renamed");
  // Declaration, instruction, <xpl>, first item: one node per line in the indented file.
  EXPECT_EQ(item2->GetLine(), 5);
  // Only url remains on the first item; the attribute added and removed left nothing.
  EXPECT_EQ(Child(items.Get(), u"item")->GetAttributeCount(), 1);
}

TEST_F(XmlTest, RemovedNodesTurnEmptyInsteadOfDangling) {
  ASSERT_EQ(doc_->Load(kPlaylist, sizeof kPlaylist - 1, 0), 0);
  auto xpl = Child(Root().Get(), u"xpl");
  auto first = Child(xpl.Get(), u"item");
  MXmlNode* text = nullptr;
  // Holding the item's text node shows what removal does to descendants still referenced
  // elsewhere.
  ASSERT_EQ(first->GetChild(nullptr, 0, kXmlText, &text), 0);
  auto textNode = RefPtr<MXmlNode>::Adopt(text);
  ASSERT_EQ(xpl->RemoveChild(first.Get()), 0);
  EXPECT_EQ(xpl->GetChildCount(u"item", kXmlElement), 1);
  // The removed item and its text both read empty instead of showing stale content.
  EXPECT_EQ(Text(first.Get()), "");
  EXPECT_EQ(Text(textNode.Get()), "");
  EXPECT_EQ(first->GetChildCount(nullptr, kXmlAnyNode), 0);
  // Once removed the item is no longer a child, so a second removal gives -5.
  EXPECT_EQ(xpl->RemoveChild(first.Get()), -5);
  // A node of another parent is refused.
  auto second = Child(xpl.Get(), u"item");
  // The document node is not the item's parent.
  EXPECT_EQ(Root()->RemoveChild(second.Get()), -5);
}

TEST_F(XmlTest, ChildrenByIndexFollowChangesToTheList) {
  // Enough children of mixed kinds that late indexes are served from the child index.
  MXmlNode* made = nullptr;
  ASSERT_EQ(Root()->AddChild(u"xpl", nullptr, kXmlElement, &made), 0);
  auto list = RefPtr<MXmlNode>::Adopt(made);
  // Sixty rounds of three children make 180, enough for late indexes.
  constexpr int kEntries = 60;
  for (int i = 0; i < kEntries; ++i) {
    const auto n = WideFromNarrow(std::to_string(i).c_str());
    ASSERT_EQ(list->AddChild(u"Entry", n.c_str(), kXmlElement, nullptr), 0);
    ASSERT_EQ(list->AddChild(u"Other", nullptr, kXmlElement, nullptr), 0);
    ASSERT_EQ(list->AddChild(nullptr, u"note", kXmlComment, nullptr), 0);
  }
  // Walks one kind of child by index until Child finds none; comments push "c" because only their
  // number is checked.
  auto texts = [&](const char16_t* name, int32_t type) {
    std::vector<std::string> out;
    for (uint32_t i = 0;; ++i) {
      auto child = Child(list.Get(), name, i, type);
      if (!child) break;
      out.push_back(type == kXmlComment ? "c" : Text(child.Get()));
    }
    return out;
  };
  std::vector<std::string> expected;
  for (int i = 0; i < kEntries; ++i)
    expected.push_back(std::to_string(i));
  EXPECT_EQ(texts(u"Entry", kXmlElement), expected);
  EXPECT_EQ(texts(nullptr, kXmlComment).size(), static_cast<size_t>(kEntries));
  EXPECT_EQ(texts(nullptr, kXmlAnyNode).size(), static_cast<size_t>(3 * kEntries));

  // Removing, appending and rewriting text all show in the next walk.
  auto victim = Child(list.Get(), u"Entry", 40);
  ASSERT_EQ(list->RemoveChild(victim.Get()), 0);
  // expected is edited in step with the list: removing Entry 40 shifts later entries down one, so
  // index 50 now names what was entry 51.
  expected.erase(expected.begin() + 40);
  ASSERT_EQ(list->AddChild(u"Entry", u"late", kXmlElement, nullptr), 0);
  expected.push_back("late");
  auto changed = Child(list.Get(), u"Entry", 50);
  ASSERT_EQ(changed->SetText(u"rewritten"), 0);
  expected[50] = "rewritten";
  EXPECT_EQ(texts(u"Entry", kXmlElement), expected);
  // One removal and one addition leave 60 entries, so index 60 is past the end and 59 is the last.
  EXPECT_FALSE(Child(list.Get(), u"Entry", kEntries));
  EXPECT_TRUE(Child(list.Get(), u"Entry", kEntries - 1));
}

TEST_F(XmlTest, MalformedTextFailsWithALineAndLeavesAnEmptyDocument) {
  const char bad[] = "<a>\n<b>\n</a>\n";
  EXPECT_EQ(doc_->Load(bad, sizeof bad - 1, 0), -16);
  TString error;
  int32_t line = 0;
  ASSERT_EQ(doc_->GetError(&error, &line), 0);
  EXPECT_EQ(line, 3);
  EXPECT_FALSE(error.IsEmpty());
  // The failed load leaves the document with no children.
  EXPECT_EQ(Root()->GetChildCount(nullptr, kXmlAnyNode), 0);
  // A file that cannot be opened gives -7, not the parse error -16.
  EXPECT_EQ(doc_->LoadFile(u"/nonexistent/file.xml", 0), -7);
}

// The parser would decode these into a nul that cuts the text short, so what was read and
// saved would differ from the document; references in undecoded sections stay harmless.
TEST_F(XmlTest, NulCharacterReferencesAreRefusedWithTheirLine) {
  struct Case {
    const char* text;
    int32_t line;  // 0: the document loads
  };
  const Case cases[] = {
      {"<a>\n&#0;</a>", 2},
      {"<a>\n\n&#x00;</a>", 3},
      {"<a x=\"&#0000;\"/>", 1},
      {"<a>&#x100000000;</a>", 1},  // wraps to zero as the parser decodes it
      {"<a><!-- &#0; --><![CDATA[&#0;]]><?p &#0;?>&#48;&#x;&#0</a>", 0},
      {"<a x=\"<?\">&#x00;</a>", 1},  // markup-like text inside a value starts nothing
      {"<a x='<!--'\ny=\"&#0;\"/>", 2},
      // A document type ends where its "<!" openings are closed, whatever its brackets say.
      {"<!DOCTYPE a [<!ENTITY e \"x\">d>\n<a>&#00;&e;</a>", 2},
      {"<!DOCTYPE a [<!ENTITY e \"&#0;\">\n<!-- &#0; --><?p &#0;?>]><a/>", 0},
      {"<!DOCTYPE a [<![IGNORE[ &#0; <![x[ ]]> &#0; ]]>]><a/>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The length is counted up to the first nul, so each case is loaded without its terminator.
    const int32_t result = doc_->Load(c.text, std::char_traits<char>::length(c.text), 0);
    if (c.line == 0) {
      EXPECT_EQ(result, 0);
      continue;
    }
    EXPECT_EQ(result, -16);
    TString error;
    int32_t line = 0;
    ASSERT_EQ(doc_->GetError(&error, &line), 0);
    EXPECT_EQ(line, c.line);
    // The message itself must name the nul, not only carry a line.
    EXPECT_NE(std::string(Utf8(error).c_str()).find("nul"), std::string::npos);
  }
}

// Text of blanks alone is layout to the parser; held as references it is text, and a save
// writes it so that it reads back, in any format, while text that looks like the writer's own
// stand-in stays as it was.
TEST_F(XmlTest, TextOfBlanksAloneSurvivesASaveAndLoad) {
  const char text[] =
      "<a x=\"vk2blank0vk2blank\">&#9;<b>vk2blank1vk2blank</b><c>&#32;&#10;</c><d>\n</d></a>";
  // Each pass runs once plain and once indented.
  for (uint32_t flags : {0u, static_cast<uint32_t>(kXmlSaveIndent)}) {
    SCOPED_TRACE(flags);
    ASSERT_EQ(doc_->Load(text, sizeof text - 1, 0), 0);
    NarrowString written;
    ASSERT_EQ(doc_->SaveToMemory(&written, flags), 0);
    // Loading the saved text and saving again must give identical output, so the save is stable
    // over a second round.
    ASSERT_EQ(doc_->Load(written.c_str(), written.Length(), 0), 0);
    NarrowString again;
    ASSERT_EQ(doc_->SaveToMemory(&again, flags), 0);
    EXPECT_EQ(std::string(again.c_str()), std::string(written.c_str()));
    auto a = Child(Root().Get(), u"a");
    ASSERT_TRUE(a);
    // The tab written as a reference is kept as text, unlike raw blanks.
    EXPECT_EQ(Text(a.Get()), "\t");
    EXPECT_EQ(Text(Child(a.Get(), u"b").Get()), "vk2blank1vk2blank");
    EXPECT_EQ(Text(Child(a.Get(), u"c").Get()), " \n");
    // d held only a raw newline, which the parser drops as layout, so d has no children.
    EXPECT_EQ(Child(a.Get(), u"d")->GetChildCount(nullptr, kXmlAnyNode), 0);
    TString x;
    ASSERT_EQ(a->GetAttribute(u"x", &x), 0);
    EXPECT_EQ(x.view(), std::u16string_view(u"vk2blank0vk2blank"));
  }
}

TEST_F(XmlTest, CarriageReturnsInTextSurviveASaveAndLoad) {
  // Carriage returns written as references, in text and in an attribute value.
  const char text[] = "<a x=\"&#13;\">one&#13;two</a>";
  ASSERT_EQ(doc_->Load(text, sizeof text - 1, 0), 0);
  NarrowString written;
  ASSERT_EQ(doc_->SaveToMemory(&written, 0), 0);
  ASSERT_EQ(doc_->Load(written.c_str(), written.Length(), 0), 0);
  auto a = Child(Root().Get(), u"a");
  ASSERT_TRUE(a);
  // XML line-end handling turns a raw carriage return into a newline, so these only come back as
  // \r if the save writes them in a form that survives loading.
  EXPECT_EQ(Text(a.Get()), "one\rtwo");
  TString x;
  ASSERT_EQ(a->GetAttribute(u"x", &x), 0);
  EXPECT_EQ(x.view(), std::u16string_view(u"\r"));
}

TEST_F(XmlTest, Utf16TextIsRead) {
  // Starts with a byte order mark and is passed as UTF-16 code units.
  const char16_t text[] = u"\xFEFF<a x=\"\u00e9\">\n<b/></a>";
  // sizeof text - 2 drops the two bytes of the terminating char16_t, leaving the length in bytes.
  ASSERT_EQ(doc_->Load(text, sizeof text - 2, 0), 0);
  auto a = Child(Root().Get(), u"a");
  ASSERT_TRUE(a);
  TString x;
  ASSERT_EQ(a->GetAttribute(u"x", &x), 0);
  EXPECT_EQ(x.view(), std::u16string_view(u"\u00e9"));
  EXPECT_EQ(Child(a.Get(), u"b")->GetLine(), 2);
}

}  // namespace
}  // namespace vk2::test
