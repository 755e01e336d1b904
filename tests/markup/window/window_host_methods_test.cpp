// Window methods that reach the host or the virtual area: always-on-top, minimising, the
// measured frame rate, virtual size and pan with their tweens, and the definition's dock points
// docking two windows.
#include <gtest/gtest.h>

#include <string>

#include "oru/gui/host/host_window_object.h"
#include "oru/gui/window/window_part.h"
#include "tests/markup/window/window_fixture.h"

namespace vk2::test {
namespace {

// A top-level window with one child; OnExtro stores its first parameter as the member extro.
const char* const kHostDocument = R"(
  <window name="main" offset="0,0,200,100">
    <script name="OnExtro">extro = $params[0];</script>
    <window name="view" offset="10,10,110,60"/>
  </window>)";

class WindowHostMethodsTest : public MarkupWindowTest {
 protected:
  // Each test starts with main created, one turn run, its only child in view_, and an empty
  // console.
  void SetUp() override {
    ASSERT_NE(Load(kHostDocument), nullptr);
    main_ = Create(u"main");
    ASSERT_NE(main_, nullptr);
    Turn();
    ASSERT_EQ(main_->ChildCount(), 1);
    view_ = RefPtr<MWindowElement>(main_->ChildAt(0));
    ClearConsole();
  }
  // Run a script on main or on view, answering the result as ScriptValueText renders it.
  std::string Main(const std::string& script) { return Run(main_.Get(), script); }
  std::string View(const std::string& script) { return Run(view_.Get(), script); }
  brint::HeadlessWindow BackendWindow() { return BackendWindowOf(main_.Get()); }

  RefPtr<MWindowElement> main_;
  RefPtr<MWindowElement> view_;
};

TEST_F(WindowHostMethodsTest, AlwaysOnTopAndMinimiseReachTheTopLevelWindow) {
  Main("SetAlwaysOntop(1);");
  // Each setter is followed by a step before the backend is checked.
  Step(1);
  EXPECT_TRUE(BackendWindow().alwaysOnTop);
  // The string "false" is read as false, like the number 0.
  Main("SetAlwaysOntop(\"false\");");
  Step(1);
  EXPECT_FALSE(BackendWindow().alwaysOnTop);

  // A child's call acts on its top-level window.
  View("MinimizeWindow(\"true\");");
  Step(1);
  EXPECT_TRUE(BackendWindow().minimized);
  Main("MinimizeWindow(0);");
  Step(1);
  EXPECT_FALSE(BackendWindow().minimized);

  int32_t status = 0;
  // With no argument the call reports to the console and leaves the window as it was.
  Run(main_.Get(), "MinimizeWindow();", &status);
  EXPECT_FALSE(ConsoleText().empty()) << "a missing argument is reported";
  EXPECT_FALSE(BackendWindow().minimized);
}

TEST_F(WindowHostMethodsTest, ActualFrameRateCountsTheFramesOfTheLastSecond) {
  // After 1100 ms with nothing drawn, the last second holds no frames.
  Step(1100);
  EXPECT_EQ(Main("return (GetActualFPS());"), "0.000000") << "nothing drawn for a second";

  // An opacity tween repaints on every frame; the loop turns once a frame at 20 per second.
  Main("SetDesiredFPS(20); SetOpacity(0.5, 0, 2000);");
  // 30 steps of 50 ms cover 1.5 s, so the last second holds about 20 frames; the bounds 19 to 21
  // allow for frames at the edges of that second.
  for (int i = 0; i < 30; ++i)
    Step(50);
  const std::string rate = Main("return (GetActualFPS());");
  EXPECT_GE(std::stod(rate), 19.0) << rate;
  EXPECT_LE(std::stod(rate), 21.0) << rate;
  EXPECT_EQ(rate.substr(rate.find('.')), ".000000") << "six decimals";
  // The child answers exactly the same text as main.
  EXPECT_EQ(View("return (GetActualFPS());"), rate) << "a child answers its host's rate";
}

TEST_F(WindowHostMethodsTest, VirtualSizeAndPanTweenOnTheClock) {
  // The child is 100x50 from offset 10,10,110,60, and that is its virtual size until one is set.
  ASSERT_EQ(View("return (GetVirtSize());"), "{100, 50}") << "the size until one is given";
  ASSERT_EQ(View("return (GetPan());"), "{0, 0}");

  // Target, delay 0, duration 200.
  View("SetVirtSize({300, 250}, 0, 200);");
  // Step(0) starts the tween; at 100 ms it is half way: (100 + 300) / 2 = 200 and (50 + 250) / 2 =
  // 150.
  Step(0);
  Step(100);
  EXPECT_EQ(View("return (GetVirtSize());"), "{200, 150}");
  Step(100);
  EXPECT_EQ(View("return (GetVirtSize());"), "{300, 250}");
  EXPECT_EQ(View("return (GetSize());"), "{100, 50}") << "the window keeps its size";

  // Delay 50, duration 100: no change until 50 ms, (40, 20) at 100 ms, the target at 150 ms.
  View("SetPan({80, 40}, 50, 100);");
  Step(0);
  Step(50);
  EXPECT_EQ(View("return (GetPan());"), "{0, 0}") << "starts 50 ms later";
  Step(50);
  EXPECT_EQ(View("return (GetPan());"), "{40, 20}");
  Step(50);
  EXPECT_EQ(View("return (GetPan());"), "{80, 40}");

  // A new pan cancels the pending one.
  View("SetPan({0, 0}, 100, 100); SetPan({10, 10});");
  // By 300 ms the delayed pan would have finished, yet the immediate one set last holds.
  Step(1);
  Step(300);
  EXPECT_EQ(View("return (GetPan());"), "{10, 10}");
}

// bar has a master point at its top-right (alignment 1,0); pad has a slave point at its top-left
// and one with no type 10 above its bottom-left. pad's hit style makes all of it a drag area.
const char* const kDockDocument = R"(
  <window name="bar" offset="0,0,100,100">
    <dock_point name="edge" offset="0,0" alignment="1,0" type="MASTER"/>
    <script name="OnDockMaster">docked = $params[0];</script>
  </window>
  <window name="pad" offset="0,0,100,100" hitstyle="drag">
    <dock_point name="left" offset="0,0" alignment="0,0" type="SLAVE"/>
    <dock_point name="low" offset="0,-10" alignment="0,1"/>
    <script name="OnDockSlave">docked = $params[0];</script>
    <script name="OnUndockSlave">undocked = $params[0];</script>
  </window>
  <hitstyle name="drag" default_hitcode="DRAG"/>)";

TEST_F(MarkupWindowTest, DefinitionDockPointsAreInstalledAndDockWindows) {
  ASSERT_NE(Load(kDockDocument), nullptr);
  auto bar = Create(u"bar");
  auto pad = Create(u"pad");
  ASSERT_TRUE(bar && pad);
  // Moves pad to x 300, away from bar, before the drag.
  Run(pad.Get(), "SetLocation({300, 0});");
  Step(20);

  // Installed on the GUI part from the last point of each kind to the first.
  brint::WindowPart* part = brint::WindowPart::FromElement(pad.Get());
  ASSERT_NE(part, nullptr);
  ASSERT_EQ(part->DockPoints().size(), 2u);
  DockPointRecord record;
  ASSERT_EQ(part->DockPoints()[0].first->GetRecord(&record), 0);
  EXPECT_EQ(std::u16string(record.name), u"low");
  EXPECT_EQ(record.offsetY, -10);
  // From alignment "0,1".
  EXPECT_EQ(record.alignY, 1.0);
  EXPECT_FALSE(part->DockPoints()[0].second) << "a slave point by default";
  ASSERT_EQ(part->DockPoints()[1].first->GetRecord(&record), 0);
  EXPECT_EQ(std::u16string(record.name), u"left");
  EXPECT_FALSE(part->DockPoints()[1].second);
  brint::WindowPart* barPart = brint::WindowPart::FromElement(bar.Get());
  ASSERT_NE(barPart, nullptr);
  ASSERT_EQ(barPart->DockPoints().size(), 1u);
  EXPECT_TRUE(barPart->DockPoints()[0].second) << "a master point";

  // Dragging the pad's top-left near the bar's top-right corner docks them.
  MHostWindow* host = nullptr;
  pad->GetValue(kValueHost, &host, sizeof host);
  ASSERT_NE(host, nullptr);
  const uint32_t w = static_cast<brint::HostWindowObject*>(host)->BackendWindow();
  // The press at (5, 5) falls in pad's DRAG hit area, so the following move drags the window.
  backend_->Press(w, 5, 5);
  Turn();
  // Aims pad's top-left at screen (106, 4): with pad at x 300 and the grip 5 px in, x is 106 + 5 -
  // 300 = -189 relative to the window.
  backend_->MoveTo(w, 106 + 5 - 300, 4 + 5);
  Turn();
  RectI screen;
  // Read before the release, so the snap already happens during the drag.
  host->GetScreenRect(&screen);
  backend_->ReleaseButton(w, 5, 5);
  Turn();
  // Dropped 6 px right of and 4 px below bar's top-right corner, pad lands exactly at (100, 0).
  EXPECT_EQ(screen.left, 100) << "snapped to the master point";
  EXPECT_EQ(screen.top, 0);
  // Each side's dock script receives the name of the other side's point.
  EXPECT_EQ(Member(pad.Get(), u"docked"), "edge");
  EXPECT_EQ(Member(bar.Get(), u"docked"), "left");
}

}  // namespace
}  // namespace vk2::test

namespace vk2::test {
namespace {

TEST_F(WindowHostMethodsTest, EveryPropertyTweensOnTheClock) {
  struct Case {
    const char* set;
    const char* get;
    const char* start;    // the value before any tween
    const char* target;   // argument of the setter
    const char* halfway;  // at 100 of 200 ms, linear
  };
  // Each tween has no delay and lasts 200 ms; halfway values are linear, e.g. zoom from 1 to 3 is
  // 2 at 100 ms.
  const Case cases[] = {
      {"SetAngle", "GetAngle", "0.000000", "90", "45.000000"},
      {"SetAnimTime", "GetAnimTime", "0.000000", "1", "0.500000"},
      {"SetZoom", "GetZoom", "1.000000", "3", "2.000000"},
      {"SetOpacity", "GetOpacity", "1.000000", "0", "0.500000"},
  };
  for (const Case& c : cases) {
    const std::string get = std::string("return (") + c.get + "());";
    EXPECT_EQ(View(get), c.start) << c.get;
    View(std::string(c.set) + "(" + c.target + ", 0, 200);");
    Step(0);
    Step(100);
    EXPECT_EQ(View(get), c.halfway) << c.set;
    Step(100);
    // Compared as numbers, because the target is written as an integer but read back with six
    // decimals.
    EXPECT_EQ(std::stod(View(get)), std::stod(c.target)) << c.set;
    // Without a duration the value is set on the next turn.
    View(std::string(c.set) + "(" + c.start + ");");
    Step(1);
    EXPECT_EQ(View(get), c.start) << c.set;
  }
}

TEST_F(WindowHostMethodsTest, DisableAndEnableAtTheirTimeAndExtroBroadcasts) {
  uint32_t state = 0;
  // Disable acts on the next turn; Enable(100) acts 100 ms later.
  View("Disable(); Enable(100);");
  Step(1);
  view_->GetValue(kValueStateFlags, &state, sizeof state);
  EXPECT_EQ(state & kStateEnabled, 0u) << "disabled at once";
  Step(100);
  view_->GetValue(kValueStateFlags, &state, sizeof state);
  EXPECT_NE(state & kStateEnabled, 0u) << "enabled 100 ms later";

  // StartExtro passes its argument to OnExtro as $params[0] before Run returns, with no turn
  // needed.
  Run(main_.Get(), "StartExtro(70);");
  EXPECT_EQ(Member(main_.Get(), u"extro"), "70");
}

// A window takes the pointer where its hit style answers ACTIVE; without one it is transparent.
const char* const kInputDocument = R"(
  <hitstyle name="active" default_hitcode="ACTIVE"/>
  <window name="pad" offset="0,0,80,60" hitstyle="active">
    <imagestyle name="background" fill="#FF0000"/>
    <script name="OnInit">trail = "";</script>
    <script name="OnMouseOver">trail = trail | "over,";</script>
    <script name="OnMouseTopOver">trail = trail | "top-over,";</script>
    <script name="OnLeftButtonDown">trail = trail | "down " | $params[0]["x"] | ",";</script>
    <script name="OnLeftButtonUp">trail = trail | "up,";</script>
    <script name="OnClick">trail = trail | "click,";</script>
    <script name="OnRightButtonDown">trail = trail | "right-down,";</script>
    <script name="OnRightButtonUp">trail = trail | "right-up,";</script>
    <script name="OnMouseTopExit">trail = trail | "top-exit,";</script>
    <script name="OnMouseExit">trail = trail | "exit,";</script>
  </window>)";

TEST_F(MarkupWindowTest, SyntheticInputFiresTheWindowEventsInOrder) {
  ASSERT_NE(Load(kInputDocument), nullptr);
  auto pad = Create(u"pad");
  ASSERT_NE(pad, nullptr);
  // Lets the new host settle before any input arrives.
  Step(20);
  MHostWindow* host = nullptr;
  pad->GetValue(kValueHost, &host, sizeof host);
  ASSERT_NE(host, nullptr);
  const uint32_t w = static_cast<brint::HostWindowObject*>(host)->BackendWindow();

  // Moving in fires top-over before over.
  backend_->MoveTo(w, 12, 14);
  Turn();
  backend_->Click(w, 12, 14);
  Turn();
  // Button 2 is the right button, as the expected trail shows.
  backend_->Click(w, 20, 20, 2);
  Turn();
  // (200, 200) is outside the 80x60 window, so exit fires before top-exit.
  backend_->MoveTo(w, 200, 200);
  Turn();
  // down carries the left click's x, 12; the right click fires no OnClick.
  EXPECT_EQ(Member(pad.Get(), u"trail"),
            "top-over,over,down 12,up,click,right-down,right-up,exit,top-exit,")
      << ConsoleText();
}

}  // namespace
}  // namespace vk2::test
