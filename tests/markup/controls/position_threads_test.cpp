// The position value model read by a script on another thread than the window's loop (a
// timer's): the fill bar and the spin button answer the range the loop read last, the range
// their moves there are kept in, as they answer it on the loop.
#include <gtest/gtest.h>

#include <string>

#include "interfaces/gui/controls.h"
#include "markup/controls/control_properties.h"
#include "tests/markup/controls/control_input.h"

namespace vk2::test {
namespace {

class PositionThreadsTest : public ControlFixture {
 protected:
  struct Read {
    std::string min, max, pos;
    int32_t status = -99;
  };
  // GetMin, GetMax and GetIntPos of the window `name`, run on another thread.
  Read ReadOffTheLoop(const char16_t* name) {
    Read read;
    OnOtherThread([&] {
      int32_t a = -1, b = -1, c = -1;
      read.min = On(name, "return (GetMin());", &a);
      read.max = On(name, "return (GetMax());", &b);
      read.pos = On(name, "return (GetIntPos());", &c);
      read.status = a != 0 ? a : b != 0 ? b : c;
    });
    return read;
  }
};

TEST_F(PositionThreadsTest, ScriptsOffTheLoopReadTheRangeTheLoopReadLast) {
  Open(R"(<window name="fill" type="FillBar" offset="0,0,100,20">
            <imagestyle name="barempty" fill="#FF0000"/></window>
          <window name="spin" type="SpinButton" offset="100,0,120,20">
            <property min_val="10" max_val="20"/>
            <imagestyle name="state0" fill="#FF0000"/></window>)",
       120, 40);
  struct Case {
    const char* control;
    const char16_t* window;
    const char* setUp;  // run on the loop: the range 10 to 20, the position 15
  } cases[] = {
      {"fill bar", u"fill", "SetMin(10); SetMax(20); SetIntPos(15);"},
      {"spin button", u"spin", "SetIntPos(15);"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    ASSERT_NE(Child(c.window), nullptr);
    On(c.window, c.setUp);
    EXPECT_EQ(On(c.window, "return (GetMin());"), "10");
    EXPECT_EQ(On(c.window, "return (GetMax());"), "20");

    Read read = ReadOffTheLoop(c.window);
    EXPECT_EQ(read.min, "10");
    EXPECT_EQ(read.max, "20");
    EXPECT_EQ(read.pos, "15");
    EXPECT_EQ(read.status, 0);

    // A move there stays inside the range the reads answer.
    int32_t moved = -1;
    OnOtherThread([&] { On(c.window, "SetIntPos(25);", &moved); });
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(On(c.window, "return (GetIntPos());"), "20");

    // The loop changes the range and paints: the other thread reads the new one.
    markup::WriteIntegerProperty(Child(c.window), kPropPosMax, 30);
    Child(c.window)->Invalidate(nullptr);
    Pixel(1, 1);
    read = ReadOffTheLoop(c.window);
    EXPECT_EQ(read.min, "10");
    EXPECT_EQ(read.max, "30");
    EXPECT_EQ(read.status, 0);
  }
  EXPECT_EQ(ConsoleText(), "");
}

}  // namespace
}  // namespace vk2::test
