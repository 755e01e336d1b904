// Colour definitions by name: a reference finds the first colour of that name in document order
// (forward, nested in a window, or in another interface of the file), whatever the size of the
// package; a large package loads with every reference resolved.
#include <gtest/gtest.h>

#include <string>

#include "tests/markup/support/duv_loading.h"
#include "tests/markup/support/markup_fixture.h"

namespace vk2::test::colour_definitions {
namespace {

class ColourDefinitionsTest : public ::testing::Test {
 protected:
  InProcessMarkup services_;
};

TEST_F(ColourDefinitionsTest, AReferenceFindsTheFirstColourOfItsNameInDocumentOrder) {
  LoadedDuv duv = LoadDuv(
      "<?mml version=\"0.5\"?>\n<mml>\n<interface unique_name=\"t\">\n"
      "<color name=\"forward\">LATER:r</color>\n"
      "<color name=\"nested\">deep</color>\n"
      "<color name=\"twice\">#000010</color>\n"
      "<color name=\"twice\">#000020</color>\n"
      "<color name=\"first\">Twice</color>\n"
      "<color name=\"outside\">elsewhere</color>\n"
      "<color name=\"missing\">nowhere</color>\n"
      "<window name=\"w\"><color name=\"deep\">#123456</color></window>\n"
      "<color name=\"later\">#FF8040</color>\n"
      "</interface>\n"
      "<interface unique_name=\"u\"><color name=\"elsewhere\">#0000AB</color></interface>\n"
      "</mml>\n");
  ASSERT_EQ(duv.result, 0);
  auto def = duv.Definition(u"t");
  ASSERT_TRUE(def);
  struct Case {
    const char16_t* name;
    int32_t result;
    uint32_t color;
  };
  const Case cases[] = {
      {u"forward", 0, 0x00FF0000u}, {u"nested", 0, 0xFF123456u},  {u"first", 0, 0xFF000010u},
      {u"FIRST", 0, 0xFF000010u},   {u"outside", 0, 0xFF0000ABu}, {u"missing", -4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    uint32_t color = 0;
    const int32_t r = def->GetColor(c.name, &color);
    EXPECT_EQ(r == 0, c.result == 0);
    if (r == 0) {
      EXPECT_EQ(color, c.color);
    }
  }
}

TEST_F(ColourDefinitionsTest, APackageOfManyColourReferencesLoadsWhole) {
  // Every other colour names the one before it; the rest are literals.
  constexpr int kCount = 20000;
  std::string body;
  for (int i = 0; i < kCount; ++i) {
    body += "<color name=\"c" + std::to_string(i) + "\">";
    body += i % 2 ? "C" + std::to_string(i - 1) : "#" + std::to_string(100000 + i);
    body += "</color>\n";
  }
  LoadedDuv duv = LoadDuv(Duv(body));
  ASSERT_EQ(duv.result, 0);
  auto def = duv.Definition();
  uint32_t color = 0;
  ASSERT_EQ(def->GetColor(u"c19999", &color), 0);
  EXPECT_EQ(color, 0xFF119998u);
  ASSERT_EQ(def->GetColor(u"C12345", &color), 0);
  EXPECT_EQ(color, 0xFF112344u);
}

}  // namespace
}  // namespace vk2::test::colour_definitions
