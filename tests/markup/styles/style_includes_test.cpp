// Image styles and shapes that include each other: shared parts still load, and includes that
// fan out or loop cost a bounded amount of work with one report, not one per cut-off include.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "markup/report/error_sink.h"
#include "tests/markup/styles/style_fixture.h"
#include "tests/markup/support/counting_node.h"

namespace vk2::test {
namespace {

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

// The section and primitive tags of image styles and of shapes, and how many primitives the
// group named `name` of a document holds.
struct Kind {
  const char* section;
  const char* primitive;
  size_t (*count)(const StyleDocument&, const char16_t*);
};

const Kind kKinds[] = {
    {"imagestyle", "color_fill",
     [](const StyleDocument& doc, const char16_t* name) {
       RefPtr<markup::ImageStyleGroup> style = doc.Style(name);
       return style ? style->Primitives().size() : 0u;
     }},
    {"shape", "shape_rect",
     [](const StyleDocument& doc, const char16_t* name) {
       RefPtr<markup::ShapeGroup> shape = doc.Shape(name);
       return shape ? shape->Count() : 0u;
     }},
};

std::string Section(const Kind& kind, const std::string& name, const std::string& inner) {
  return "<" + std::string(kind.section) + " name=\"" + name + "\">" + inner + "</" + kind.section +
         ">\n";
}

std::string Includes(const std::string& source, int times) {
  std::string text;
  for (int i = 0; i < times; ++i)
    text += "<include source=\"" + source + "\"/>";
  return text;
}

class StyleIncludesTest : public ::testing::Test {
 protected:
  InProcessMarkup services_;
};

TEST_F(StyleIncludesTest, AGroupIncludedAlongTwoPathsIsNoCircle) {
  for (const Kind& kind : kKinds) {
    const std::string prim = std::string("<") + kind.primitive + "/>";
    StyleDocument doc(Section(kind, "d", prim + prim) + Section(kind, "b", Includes("d", 1)) +
                      Section(kind, "c", Includes("d", 1)) +
                      Section(kind, "a", Includes("b", 1) + Includes("c", 1) + prim));
    InProcessMarkup::TakeConsole();
    EXPECT_EQ(kind.count(doc, u"a"), 5u) << kind.section;
    EXPECT_EQ(InProcessMarkup::TakeConsole(), "") << kind.section;
  }
}

TEST_F(StyleIncludesTest, AGroupIncludingItselfIsRefusedOncePerInclude) {
  // Before, every include was read again down to the nesting limit: 2^16 reads and reports.
  for (const Kind& kind : kKinds) {
    // The includes on lines of their own: a sink keeps one of identical reports.
    StyleDocument doc(Section(
        kind, "s",
        std::string("<") + kind.primitive + "/>" + Includes("s", 1) + "\n" + Includes("s", 1)));
    InProcessMarkup::TakeConsole();
    EXPECT_EQ(kind.count(doc, u"s"), 1u) << kind.section;
    const std::string console = InProcessMarkup::TakeConsole();
    EXPECT_EQ(Occurrences(console, "circular reference"), 2u) << kind.section;
  }
}

TEST_F(StyleIncludesTest, IncludesThatFanOutStopAtTheStepLimitWithOneReport) {
  // Each group includes the one before three times: 3^9 primitives read in full before.
  for (const Kind& kind : kKinds) {
    std::string body = Section(kind, "g0", std::string("<") + kind.primitive + "/>");
    for (int i = 1; i <= 9; ++i)
      body += Section(kind, "g" + std::to_string(i), Includes("g" + std::to_string(i - 1), 3));
    StyleDocument doc(body);
    InProcessMarkup::TakeConsole();
    EXPECT_LE(kind.count(doc, u"g9"), static_cast<size_t>(markup::kMaxStyleSteps)) << kind.section;
    const std::string console = InProcessMarkup::TakeConsole();
    const std::string report =
        "take more than " + std::to_string(markup::kMaxStyleSteps) + " steps";
    EXPECT_EQ(Occurrences(console, report), 1u) << kind.section << console;
  }
}

TEST_F(StyleIncludesTest, WhatAReadDrawsIsCountedOnce) {
  // The step limit stops includes that fan out, not styles a person sees are small. Before, an
  // include charged the included group's primitives again at every level (300 primitives three
  // includes deep loaded nothing), and each primitive naming a shape read the shape again (300
  // primitives naming a two-primitive shape loaded 256).
  const std::string fill = "<color_fill/>";
  const std::string rect = "<shape_rect/>";
  std::string fanOut = Section(kKinds[0], "g0", fill);
  for (int i = 1; i <= 11; ++i)
    fanOut += Section(kKinds[0], "g" + std::to_string(i), Includes("g" + std::to_string(i - 1), 2));
  std::string namingShape;
  for (int i = 0; i < 300; ++i)
    namingShape += "<color_fill shape=\"two\"/>";
  struct Case {
    const char* what;
    const Kind& kind;
    std::string body;
    const char16_t* name;
    size_t primitives;  // 0: at most kMaxStyleSteps
    size_t reports;
  };
  const auto deep = [&](const Kind& kind, const std::string& primitive) {
    std::string primitives;
    for (int i = 0; i < 300; ++i)
      primitives += primitive;
    return Section(kind, "d0", primitives) + Section(kind, "d1", Includes("d0", 1)) +
           Section(kind, "d2", Includes("d1", 1)) + Section(kind, "d3", Includes("d2", 1));
  };
  const Case cases[] = {
      {"300 image primitives three includes deep", kKinds[0], deep(kKinds[0], fill), u"d3", 300, 0},
      {"300 shape primitives three includes deep", kKinds[1], deep(kKinds[1], rect), u"d3", 300, 0},
      {"300 primitives naming one two-primitive shape", kKinds[0],
       "<shape name=\"two\">" + rect + rect + "</shape>" + Section(kKinds[0], "s", namingShape),
       u"s", 300, 0},
      {"one primitive included twice by each of 11 levels (2048)", kKinds[0], fanOut, u"g11", 0, 1},
  };
  const std::string report = "take more than " + std::to_string(markup::kMaxStyleSteps) + " steps";
  for (const Case& c : cases) {
    StyleDocument doc(c.body);
    InProcessMarkup::TakeConsole();
    const size_t count = c.kind.count(doc, c.name);
    if (c.primitives)
      EXPECT_EQ(count, c.primitives) << c.what;
    else
      EXPECT_LE(count, static_cast<size_t>(markup::kMaxStyleSteps)) << c.what;
    EXPECT_EQ(Occurrences(InProcessMarkup::TakeConsole(), report), c.reports) << c.what;
  }
}

TEST_F(StyleIncludesTest, ChildrenPastTheStepLimitAreNotLookedAt) {
  // A style of 5,000 children no primitive knows, read for each of 20 windows: before, every
  // read fetched all 5,000 (2,000 windows over 200,000 children gave no answer in 120 s). Now a
  // read stops at the step limit, says so once, and the rest of the section goes unread.
  std::string unknown;
  for (int i = 0; i < 5000; ++i)
    unknown += "<mystery/>";
  StyleDocument doc(Section(kKinds[0], "big", unknown + "<color_fill/>"));
  RefPtr<MMarkupDefinition> record;
  ASSERT_EQ(doc.definition->GetImageStyle(u"big", record.Put()), 0);
  auto fetches = std::make_shared<FetchCount>();
  const markup::Element counted = CountingElement(markup::RecordElement(record.Get()), fetches);
  constexpr int kWindows = 20;
  markup::ErrorSinkScope sink;
  for (int i = 0; i < kWindows; ++i) {
    RefPtr<markup::ImageStyleGroup> style = markup::LoadImageStyle(doc.Scope(), counted);
    ASSERT_TRUE(style);
    EXPECT_TRUE(style->Primitives().empty());
  }
  EXPECT_LE(fetches->children, static_cast<uint64_t>(kWindows) * (markup::kMaxStyleSteps + 2));
  const std::string reports = Utf8(sink.Text());
  EXPECT_EQ(Occurrences(reports, "take more than"), 1u) << "the same report is kept once";
}

TEST_F(StyleIncludesTest, AMissingIncludeIsReportedOnceHoweverOftenItsStyleIsRead) {
  // Every read of a style that includes a missing one reported it again into the definition's
  // read: a 5 KB package whose styles were read by many windows kept gigabytes of the same
  // report.
  for (const Kind& kind : kKinds) {
    StyleDocument doc(Section(kind, "a", Includes("missing", 2) + "\n" + Includes("missing", 1)) +
                      Section(kind, "b", Includes("a", 1) + Includes("missing", 1)));
    markup::ErrorSinkScope sink;
    for (int i = 0; i < 50; ++i) {
      kind.count(doc, u"a");
      kind.count(doc, u"b");
    }
    const std::string reports = Utf8(sink.Text());
    // Includes on three lines: each line's report once.
    EXPECT_EQ(Occurrences(reports, "Not found."), 3u) << kind.section << reports;
  }
}

}  // namespace
}  // namespace vk2::test
