// Image styles and shapes that include each other: shared parts still load, and includes that
// fan out or loop cost a bounded amount of work with one report, not one per cut-off include.
#include <gtest/gtest.h>

#include <string>

#include "tests/markup/styles/style_fixture.h"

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
    StyleDocument doc(
        Section(kind, "s", std::string("<") + kind.primitive + "/>" + Includes("s", 2)));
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

}  // namespace
}  // namespace vk2::test
