// Generic windows made from markup on the headless GUI layer: events run the markup's scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "component/object/com_object.h"
#include "component/object/query.h"
#include "interfaces/gui/listener_list.h"
#include "interfaces/gui/window_observer.h"
#include "interfaces/ids.h"
#include "markup/window/window_factory.h"
#include "script/runtime/script_module.h"
#include "tests/markup/window/window_fixture.h"

namespace vk2::test {
namespace {

// Two scripts share the name OnClick so a test can see which one runs, and the child's OnInit lets
// the tests check that the child window was built.
const char* const kDocument = R"(
  <window name="main" offset="0,0,100,80" min_size="20,20">
    <property hoverhint="Main window"/>
    <script name="OnInit">inits = 1; clicked = 0; tops = 0;</script>
    <script name="OnClick">clicked = clicked + 1;</script>
    <script name="OnClick">clicked = clicked + 100;</script>
    <script name="OnRightButtonDown">rx = $params[0]["x"]; ry = $params[0]["y"];</script>
    <script name="OnMouseTopOver">tops = tops + 1;</script>
    <script name="OnDestroy">destroyed = 1;</script>
    <window name="child" offset="10,10,50,50">
      <script name="OnInit">inited = 1;</script>
    </window>
  </window>)";

// The top window's hint listener: records each hint with the number of OnMouseTopOver runs
// seen at that moment.
class HintListener final : public ComObject<HintListener, Face<MListenerList, kIID_MListenerList>> {
 public:
  // Keeps a raw pointer, so the window must stay alive for as long as Post can be called.
  explicit HintListener(MWindowElement* window) : window_(window) {}
  // Only Post matters to these tests; the other list calls do nothing and return 0.
  int32_t AddRemoveListener(MStatusListener*, int32_t) override { return 0; }
  int32_t Broadcast(const StatusRecord&) override { return 0; }
  int32_t Post(const TString& text, uint32_t level) override {
    // A post at kStatusProgress level is recorded with " now".
    const bool now = level == kStatusProgress;
    // Reads tops from the window's script at the moment of the post, so the record shows whether
    // OnMouseTopOver had run yet, or "none" if tops is not defined.
    RefPtr<MScriptObject> tops;
    QueryBorrowed<MScriptObject>(window_, kIID_MScriptObject)
        ->FindMember(TString(u"tops"), tops.Put(), false);
    shown.push_back(Utf8(text) + (now ? " now" : "") + " after " +
                    (tops ? ScriptValueText(tops.Get()) : std::string("none")));
    return 0;
  }
  // Each entry holds the hint text, " now" for a progress-level post, and the value of tops at
  // that time.
  std::vector<std::string> shown;

 private:
  MWindowElement* window_;
};

// Loads the document, creates main and calls Turn, after which the tests expect OnInit to have
// run.
class GenericWindowTest : public MarkupWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NE(Load(kDocument), nullptr);
    main_ = Create(u"main");
    ASSERT_NE(main_, nullptr);
    Turn();
  }
  RefPtr<MWindowElement> main_;
};

TEST_F(GenericWindowTest, OnInitRunsOnceTheWholeTreeExists) {
  // The console text is printed on failure.
  EXPECT_EQ(Member(main_.Get(), u"inits"), "1") << ConsoleText();
  // The child's OnInit ran first (parents first would also do; the tree exists either way).
  RefPtr<MScriptObject> child;
  // The child is found by name through the main window's script object.
  ASSERT_TRUE(ScriptOf(main_.Get())->FindChild(TString(u"child"), child.Put()));
  EXPECT_NE(child, nullptr);
  EXPECT_EQ(main_->ChildCount(), 1);
  EXPECT_NE(markup::InterfaceOfWindow(main_.Get()), nullptr);
}

// Each click adds 1 only, giving 2 after two clicks rather than 202, so only the first OnClick
// runs.
TEST_F(GenericWindowTest, ClickRunsTheFirstScriptOfThatName) {
  main_->Notify(kNotifyClick, 0);
  main_->Notify(kNotifyClick, 0);
  EXPECT_EQ(Member(main_.Get(), u"clicked"), "2");
}

TEST_F(GenericWindowTest, RightButtonDownPassesThePoint) {
  const PointI at{7, 9};
  // The point is passed by address in the first parameter, and the handler reads it as
  // $params[0]["x"] and ["y"]; Query returns 1 when a handler ran.
  EXPECT_EQ(main_->Query(kQueryRightDown, reinterpret_cast<uintptr_t>(&at), 0, 0), 1);
  EXPECT_EQ(Member(main_.Get(), u"rx"), "7") << ConsoleText();
  EXPECT_EQ(Member(main_.Get(), u"ry"), "9");
  // No handler for the release: nothing fired.
  EXPECT_EQ(main_->Query(kQueryRightUp, reinterpret_cast<uintptr_t>(&at), 0, 0), 0);
}

// min_size 20,20 raises a 10x10 request to 20x20 in both axes.
TEST_F(GenericWindowTest, SizeRequestsKeepTheMinimumSize) {
  SizeI size{10, 10};
  main_->Notify(kNotifySizeRequest, reinterpret_cast<uintptr_t>(&size));
  EXPECT_EQ(size, (SizeI{20, 20}));
  size = SizeI{500, 30};
  main_->Notify(kNotifySizeRequest, reinterpret_cast<uintptr_t>(&size));
  EXPECT_EQ(size, (SizeI{500, 30}));  // no maximum given
}

// Pointer-top 1, 0, 1 gives two entries, each posted while tops was still 0 and then 1, so the
// hint arrives before OnMouseTopOver runs; after both, tops is 2.
TEST_F(GenericWindowTest, HoverHintReachesTheTopWindowBeforeOnMouseTopOver) {
  auto* base = QueryBorrowed<MBaseObject>(main_.Get(), kIID_MBaseObject);
  ASSERT_NE(base, nullptr);
  RefPtr<HintListener> listener(new HintListener(main_.Get()));
  // The listener joins the window's base object as a part, through its MListenerList face.
  ASSERT_EQ(base->AddPart(static_cast<MListenerList*>(listener.Get())), 0);
  main_->Notify(kNotifyPointerTop, 1);
  // Leaving the top (0) posts no hint, so only two entries appear.
  main_->Notify(kNotifyPointerTop, 0);
  main_->Notify(kNotifyPointerTop, 1);
  ASSERT_EQ(listener->shown.size(), 2u);
  EXPECT_EQ(listener->shown[0], "Main window now after 0");
  EXPECT_EQ(listener->shown[1], "Main window now after 1");
  EXPECT_EQ(Member(main_.Get(), u"tops"), "2");
}

// Registration is checked by uid in the script engine both before and after destruction.
TEST_F(GenericWindowTest, DestroyingRunsOnDestroyAndUnregisters) {
  TString uid;
  ScriptOf(main_.Get())->GetUid(&uid);
  RefPtr<MScriptObject> found;
  ASSERT_TRUE(ScriptModule::Engine()->FindObject(uid, found.Put()));
  // Our reference to the script object is dropped before the window is destroyed.
  found = nullptr;
  main_->DestroyWindow();
  Turn();
  EXPECT_FALSE(ScriptModule::Engine()->FindObject(uid, found.Put()));
  // main_ still holds the window, so its script members stay readable after destruction.
  EXPECT_EQ(Member(main_.Get(), u"destroyed"), "1");
}

// Counts the destructions it hears of.
class DestroyCounter final
    : public ComObject<DestroyCounter, Face<MWindowObserver, kIID_MWindowObserver>> {
 public:
  // Counts the calls and keeps the last window, so a test can check both "once" and "which".
  void WindowDestroyed(MWindowElement* window) override {
    ++heard;
    last = window;
  }
  int heard = 0;
  MWindowElement* last = nullptr;
};

// A click must not count; DestroyWindow followed by Turn must count exactly once and name main_.
TEST_F(GenericWindowTest, AnObserverPartHearsTheWindowsDestructionOnce) {
  auto* base = QueryBorrowed<MBaseObject>(main_.Get(), kIID_MBaseObject);
  ASSERT_NE(base, nullptr);
  RefPtr<DestroyCounter> counter(new DestroyCounter());
  ASSERT_EQ(base->AddPart(static_cast<MWindowObserver*>(counter.Get())), 0);
  main_->Notify(kNotifyClick, 0);
  EXPECT_EQ(counter->heard, 0);
  main_->DestroyWindow();
  Turn();
  EXPECT_EQ(counter->heard, 1);
  EXPECT_EQ(counter->last, main_.Get());
}

// Aggregates a generic window for main's first child into an outer root object and checks that
// reference counts go to the outer object.
TEST_F(GenericWindowTest, AnAggregatedWindowSharesItsOutersCountAndRunsItsDefinition) {
  void* p = nullptr;
  // p carries one reference from the runtime, adopted on the next line.
  ASSERT_EQ(RuntimeCreateInstance(kRuntimeRootClass, kIID_MBaseObject, &p), 0);
  auto outer = RefPtr<MBaseObject>::Adopt(static_cast<MBaseObject*>(p));
  auto definition = duv_.Definition();
  // Children()[0] is the "child" window of the document.
  auto child = definition->FindWindow(u"main")->Children()[0];
  MUnknown* inner = nullptr;
  ASSERT_EQ(definition->AggregateWidget(outer.Get(), kGenericWindowClass, child.Get(), &inner), 0);
  auto* control = QueryBorrowed<MControl>(outer, kIID_MControl);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->GetDefinition(), static_cast<MWindowDefinition*>(child.Get()));
  // AddRef returns the new count n; the control's AddRef makes it n + 1, and the outer Release
  // then returns n again, so both calls counted on one object.
  const uint32_t before = outer->AddRef();
  control->AddRef();
  EXPECT_EQ(outer->Release(), before);  // the control's AddRef counted on the outer object
  control->Release();

  auto* element = QueryBorrowed<MWindowElement>(outer, kIID_MWindowElement);
  ASSERT_NE(element, nullptr);
  // kNotifyInit is sent by hand here, and the child's OnInit sets inited.
  element->Notify(kNotifyInit, 0);
  EXPECT_EQ(Member(element, u"inited"), "1");
  // A class that is no window type.
  MUnknown* none = nullptr;
  // An unsupported class gives a nonzero result and leaves none null.
  EXPECT_NE(definition->AggregateWidget(outer.Get(), kScrollBarStyleClass, nullptr, &none), 0);
  EXPECT_EQ(none, nullptr);
  // inner holds the reference the aggregation returned and is released last.
  inner->Release();
}

// A DRAG hit style gives kHitDrag at a point inside; without one the point gives kHitNone until an
// extra hit code is set on the definition.
TEST_F(MarkupWindowTest, HitCodesComeFromTheHitStyleWithTheExtraCode) {
  ASSERT_NE(Load(R"(<window name="grab" offset="0,0,30,30" hitstyle="DRAG"/>
                    <window name="plain" offset="0,0,30,30"/>)"),
            nullptr);
  auto grab = Create(u"grab");
  auto plain = Create(u"plain");
  ASSERT_NE(grab, nullptr);
  ASSERT_NE(plain, nullptr);
  const PointI at{5, 5};
  EXPECT_EQ(grab->HitCode(&at), kHitDrag);
  EXPECT_EQ(plain->HitCode(&at), kHitNone);  // no hit style: the point passes through
  auto* control = QueryBorrowed<MControl>(plain, kIID_MControl);
  ASSERT_NE(control, nullptr);
  // The extra code is set on plain's definition, and plain's next HitCode returns it.
  control->GetDefinition()->SetExtraHitCode(kHitActive);
  EXPECT_EQ(plain->HitCode(&at), kHitActive);
  // HasNoLook is 1 for plain, which has no image styles.
  EXPECT_EQ(control->HasNoLook(), 1);
}

// knob gives both drag limits with their fractions; free gives neither.
TEST_F(MarkupWindowTest, WindowsTakeTheDragLimitsOfTheirDefinitions) {
  ASSERT_NE(Load(R"(<window name="main" offset="0,0,100,80">
                      <window name="knob" offset="0,0,10,10" drag_min_offset="2,3"
                              drag_max_offset="-10,1e12" drag_max_alignment="1,0"/>
                      <window name="free" offset="0,0,10,10"/>
                    </window>)"),
            nullptr);
  auto main = Create(u"main");
  ASSERT_NE(main, nullptr);
  Turn();
  ASSERT_EQ(main->ChildCount(), 2);
  DragLimits knob, free;
  // ChildAt follows document order: knob first, then free.
  ASSERT_EQ(main->ChildAt(0)->GetValue(kValueDragLimits, &knob, sizeof knob), 0);
  ASSERT_EQ(main->ChildAt(1)->GetValue(kValueDragLimits, &free, sizeof free), 0);
  EXPECT_NE(knob.minimum.given, 0);
  EXPECT_EQ(knob.minimum.offset, (PointI{2, 3}));
  EXPECT_EQ(knob.minimum.fraction[0], 0.0);
  EXPECT_NE(knob.maximum.given, 0);
  // An offset past any screen is held in range rather than overflowing.
  EXPECT_EQ(knob.maximum.offset, (PointI{-10, 1 << 30}));
  EXPECT_EQ(knob.maximum.fraction[0], 1.0);
  EXPECT_EQ(knob.maximum.fraction[1], 0.0);
  EXPECT_EQ(free.minimum.given, 0);
  EXPECT_EQ(free.maximum.given, 0);
}

}  // namespace
}  // namespace vk2::test
