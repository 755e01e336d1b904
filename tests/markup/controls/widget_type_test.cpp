// The widget types: class factories, type objects, and what each window type answers to
// QueryInterface, stand-alone and aggregated.
#include <gtest/gtest.h>

#include <vector>

#include "component/object/query.h"
#include "foundation/util/result.h"
#include "interfaces/gui/controls.h"
#include "interfaces/ids.h"
#include "interfaces/markup/widget_type.h"
#include "interfaces/runtime/base_object.h"
#include "interfaces/script/script_object.h"
#include "markup/controls/widget_type_objects.h"
#include "markup/services/markup_services.h"
#include "tests/markup/window/window_fixture.h"

namespace vk2::test {
namespace {

// Asks the widget-type factory for the MWidgetType face of a class and adopts the pointer it
// returns, taking over the reference the factory handed out; any failure becomes a null pointer,
// so callers only need to test for null.
RefPtr<MWidgetType> TypeOf(const Guid& classId) {
  void* out = nullptr;
  if (markup::CreateWidgetTypeInstance(classId, kIID_MWidgetType, &out) != kOk) return nullptr;
  return RefPtr<MWidgetType>::Adopt(static_cast<MWidgetType*>(out));
}

// The GUI part each type wraps (the part an aggregating outer object brings).
struct TypeCase {
  // Class id handed to the widget-type factory.
  const Guid* classId;
  // Interface id of the GUI part that MakeOuter creates inside, and attaches to, the aggregating
  // base object.
  const Guid* partIid;
  bool button;  // answers MButton with its own face
};
// Two entries expect a button face and two expect only the window faces; the generic window and
// the text display both wrap an MWindowElement part.
const TypeCase kTypes[] = {
    {&kGenericWindowClass, &kIID_MWindowElement, false},
    {&kButtonClass, &kIID_MButton, true},
    {&kTextDisplayClass, &kIID_MWindowElement, false},
    {&kDlgCheckBoxClass, &kIID_MButton, true},
};

// Adds to the markup window fixture only a builder for an aggregating outer object.
class WidgetTypeTest : public MarkupWindowTest {
 protected:
  // A base object with the type's GUI part, as the player's own windows bring it.
  RefPtr<MBaseObject> MakeOuter(const Guid& partIid) {
    // The outer object comes from the runtime root class, and each step that fails returns null,
    // so a test can assert on a single pointer.
    RefPtr<MBaseObject> base =
        markup::CreateObject<MBaseObject>(kRuntimeRootClass, kIID_MBaseObject);
    if (!base) return nullptr;
    void* part = nullptr;
    // The part is created with base as its outer object, so it aggregates into base; a call that
    // reports success but leaves part null counts as a failure too.
    if (markup::CreateInstance(kBrintClass, partIid, &part, base.Get()) != kOk || !part)
      return nullptr;
    // held releases its creation reference when MakeOuter returns, so after AddPart the part lives
    // on only through what base keeps.
    auto held = RefPtr<MUnknown>::Adopt(static_cast<MUnknown*>(part));
    if (base->AddPart(held.Get()) != kOk) return nullptr;
    return base;
  }
};

// Each factory must refuse every interface but MWidgetType and must null the out pointer when it
// refuses; out starts as a non-null sentinel, so a factory that leaves it untouched fails the
// check.
TEST_F(WidgetTypeTest, ClassFactoriesServeOnlyTheWidgetTypeInterface) {
  for (const TypeCase& type : kTypes) {
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(markup::CreateWidgetTypeInstance(*type.classId, kIID_MWindowElement, &out),
              kErrNoInterface);
    EXPECT_EQ(out, nullptr);
    EXPECT_NE(TypeOf(*type.classId), nullptr);
  }
  // A class id the factory does not serve is refused the same way; here an interface id is passed
  // as the class id.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(markup::CreateWidgetTypeInstance(kIID_MControl, kIID_MWidgetType, &out),
            kErrNoInterface);
  EXPECT_EQ(out, nullptr);
}

// Builds each type both stand-alone and aggregated into an outer base object, then checks which
// interfaces of a fixed list answer through the object the caller would hold.
TEST_F(WidgetTypeTest, EachTypeAnswersItsInterfacesStandAloneAndAggregated) {
  for (const TypeCase& type : kTypes) {
    for (bool aggregated : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << "type " << (&type - kTypes) << (aggregated ? " aggregated" : " alone"));
      RefPtr<MWidgetType> widgetType = TypeOf(*type.classId);
      ASSERT_NE(widgetType, nullptr);
      RefPtr<MBaseObject> outer;
      RefPtr<MUnknown> made;
      if (aggregated) {
        outer = MakeOuter(*type.partIid);
        ASSERT_NE(outer, nullptr);
        ASSERT_EQ(widgetType->Create(outer.Get(), made.Put()), kOk);
      } else {
        ASSERT_EQ(widgetType->Create(nullptr, made.Put()), kOk);
      }
      ASSERT_NE(made, nullptr);
      // When the type is aggregated, every query goes through the outer object, so the control's
      // faces must be reachable through the outer object's QueryInterface.
      MUnknown* object = aggregated ? static_cast<MUnknown*>(outer.Get()) : made.Get();

      struct Asked {
        const Guid* iid;
        bool answered;
      };
      // Every type answers the two window faces, MControl and MScriptObject; only button types
      // answer MButton, and no type answers MFillBar or hands out MWidgetType through the window
      // object.
      const Asked asked[] = {{&kIID_MWindowElement, true}, {&kIID_MBrintWindow, true},
                             {&kIID_MControl, true},       {&kIID_MScriptObject, true},
                             {&kIID_MButton, type.button}, {&kIID_MFillBar, false},
                             {&kIID_MWidgetType, false}};
      for (const Asked& ask : asked) {
        void* out = reinterpret_cast<void*>(1);
        // Each successful query adds a reference that is released at once, so counts stay
        // balanced; a failed query must set out to null and not leave the sentinel.
        const int32_t r = object->QueryInterface(*ask.iid, &out, 1, 0);
        EXPECT_EQ(r == kOk, ask.answered);
        if (r == kOk) {
          static_cast<MUnknown*>(out)->Release();
        } else {
          EXPECT_EQ(out, nullptr);
        }
      }
      // The window faces are the wrapper's, not the GUI part's: slot 27 (own content) answers
      // false, where the button part alone would answer true.
      auto* window = QueryBorrowed<MWindowElement>(object, kIID_MWindowElement);
      ASSERT_NE(window, nullptr);
      EXPECT_EQ(window->HasOwnContent(), 0);
      if (type.button) {
        auto* button = QueryBorrowed<MButton>(object, kIID_MButton);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->HasOwnContent(), 0);
        // Slots 37 and on reach the part.
        EXPECT_EQ(button->SetLogicState(3, 0), kOk);
        EXPECT_EQ(button->GetLogicState(), 3);
        EXPECT_EQ(button->SetLogicState(4, 0), kErrOutOfRange);
      }
      if (type.button) {
        // SetText belongs to stand-alone buttons only.
        RefPtr<MScriptObject> member;
        // FindMember's result is compared with a bool, so it must return exactly 1 when the member
        // is found and 0 when it is not.
        EXPECT_EQ(QueryBorrowed<MScriptObject>(object, kIID_MScriptObject)
                      ->FindMember(TString(u"SetText"), member.Put(), false),
                  !aggregated);
      }
      auto* control = QueryBorrowed<MControl>(object, kIID_MControl);
      ASSERT_NE(control, nullptr);
      // Create attaches no definition; only LoadProperties does, as the last test shows.
      EXPECT_EQ(control->GetDefinition(), nullptr);
    }
  }
}

TEST_F(WidgetTypeTest, TheLastReleaseOfTheOuterObjectFreesTheControl) {
  // The live-window count is class-wide, so the test compares against the count taken at its start
  // rather than against zero.
  const int32_t before = markup::MarkupWindow::LiveCount();
  {
    RefPtr<MBaseObject> outer = MakeOuter(kIID_MButton);
    ASSERT_NE(outer, nullptr);
    RefPtr<MUnknown> inner;
    // TypeOf returns a temporary that is released at the end of this statement; the control it
    // created must outlive it.
    ASSERT_EQ(TypeOf(kButtonClass)->Create(outer.Get(), inner.Put()), kOk);
    EXPECT_EQ(markup::MarkupWindow::LiveCount(), before + 1);
    // The outer object's count covers the control's interfaces.
    RefPtr<MButton> button = Query<MButton>(outer.Get(), kIID_MButton);
    ASSERT_NE(button, nullptr);
    inner = nullptr;
    EXPECT_EQ(markup::MarkupWindow::LiveCount(), before + 1);
  }
  // Leaving the scope releases button and outer, and the control goes with the outer object's last
  // release.
  EXPECT_EQ(markup::MarkupWindow::LiveCount(), before);

  // Stand-alone, the caller's reference is the only one, so dropping it frees the control at once.
  RefPtr<MUnknown> alone;
  ASSERT_EQ(TypeOf(kButtonClass)->Create(nullptr, alone.Put()), kOk);
  EXPECT_EQ(markup::MarkupWindow::LiveCount(), before + 1);
  alone = nullptr;
  EXPECT_EQ(markup::MarkupWindow::LiveCount(), before);
}

// Reads a button from markup, then builds a fresh stand-alone button and loads that window's
// definition into it by hand.
TEST_F(WidgetTypeTest, LoadPropertiesAttachesTheDefinitionAndAnswersTheWindow) {
  ASSERT_NE(Load(R"(<window name="b" type="Button" offset="0,0,40,20">
                      <property hover="true" default_delay="300"/>
                    </window>)"),
            nullptr);
  auto iface = duv_.Definition();
  ASSERT_NE(iface, nullptr);
  RefPtr<markup::WindowDefinition> definition = iface->FindWindow(u"b");
  ASSERT_NE(definition, nullptr);
  RefPtr<MWidgetType> type = TypeOf(kButtonClass);
  RefPtr<MUnknown> made;
  ASSERT_EQ(type->Create(nullptr, made.Put()), kOk);
  auto* window = QueryBorrowed<MWindowElement>(made.Get(), kIID_MWindowElement);
  // LoadProperties returns the same window pointer it was given, and it applies the definition's
  // properties: default_delay="300" becomes the repeat delay, and hover="true" becomes the integer
  // 1.
  EXPECT_EQ(type->LoadProperties(window, definition.Get(), iface.Get()), window);
  EXPECT_EQ(QueryBorrowed<MControl>(window, kIID_MControl)->GetDefinition(),
            static_cast<MWindowDefinition*>(definition.Get()));
  auto* button = QueryBorrowed<MButton>(window, kIID_MButton);
  EXPECT_EQ(button->GetRepeatDelay(), 300);
  PropertyValue hover;
  ASSERT_EQ(window->GetProperty(kPropButtonHover, &hover), kOk);
  EXPECT_EQ(hover.integer, 1);
  // Not a markup window: nothing to load.
  EXPECT_EQ(type->LoadProperties(nullptr, definition.Get(), nullptr), nullptr);
}

}  // namespace
}  // namespace vk2::test
