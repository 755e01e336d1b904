// The module's window classes as the runtime makes them: the named windows listed in their
// category, and an equalizer window made by class that reads its bands from its own script
// object and hands a press to the script as a gain.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "component/module/runtime_loader.h"
#include "component/script/script_report.h"
#include "foundation/util/result.h"
#include "interfaces/gui/window_element.h"
#include "interfaces/ids.h"
#include "interfaces/markup/widget_type.h"
#include "interfaces/runtime/class_enumerator.h"
#include "interfaces/script/script_engine.h"
#include "interfaces/script/script_object.h"
#include "tests/support/audio_compare.h"
#include "tests/support/files.h"
#include "tests/support/runtime_sandbox.h"
#include "tests/support/tools.h"

namespace vk2::test {
namespace {

// Checks the window classes the runtime builds from the loaded modules. Each test loads the
// runtime in a sandbox and unloads it afterwards. Value runs script text on an element's script
// object, with that object as the script's self, and returns the result as text. MakeElement
// builds a standalone element from its class's widget type. One test looks up names in the GUI
// window category; the other defines an equalizer's band members in script and drives them with
// pointer queries.
class WindowClassesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadRuntime()); }
  void TearDown() override { UnloadRuntime(); }

  // The value of `script` run on `self`, as text.
  static std::string Value(MScriptEngine* engine, MScriptObject* self, const char16_t* script) {
    MScriptObject* raw = nullptr;
    // Any non-zero result from Run is reported as "<error>", so a failed script never compares
    // equal to an expected number.
    if (engine->Run(TString(script), &raw, self, self, self) != 0) return "<error>";
    auto value = RefPtr<MScriptObject>::Adopt(raw);
    TString text;
    // A null result, or one that is not a data entity, leaves the text empty, so the value is "".
    if (ScriptDataEntity* data = value ? AsDataEntity(value.Get()) : nullptr) data->GetValue(&text);
    return Utf8(text).c_str();
  }

  // An element made by its class's type object, standing alone.
  static RefPtr<MWindowElement> MakeElement(const Guid& classId) {
    RefPtr<MWidgetType> type = CreateRuntimeObject<MWidgetType>(classId, kIID_MWidgetType);
    MUnknown* made = nullptr;
    // A missing type, a failed Create or a null element all give null; Adopt takes the single
    // reference Create handed out.
    if (!type || type->Create(nullptr, &made) != kOk || !made) return nullptr;
    return RefPtr<MWindowElement>::Adopt(static_cast<MWindowElement*>(made));
  }

  RuntimeSandbox sandbox_{{VK2_TEST_ORU_SO, VK2_TEST_TESSEL_SO, VK2_TEST_GUI_SO}};
};

TEST_F(WindowClassesTest, NamedWindowsAreListedInTheirCategory) {
  auto classes = CreateRuntimeObject<MClassEnumerator>(kRuntimeRootClass, kIID_MClassEnumerator);
  ASSERT_TRUE(classes);
  uint32_t count = 0;
  // Zero means success; any other result fails the test before the count is used.
  ASSERT_EQ(classes->GetCategoryCount(kCategoryGuiWindows, &count), 0);
  std::set<std::string> names;
  for (uint32_t i = 0; i < count; ++i) {
    Guid member{};
    TString name;
    // Entries that cannot be read are skipped, not fatal.
    if (classes->GetCategoryEntry(kCategoryGuiWindows, i, &member, &name) == 0)
      names.insert(Utf8(name).c_str());
  }
  // Only presence is checked, so other windows may be listed as well.
  for (const char* name : {"menu", "console", "onlinewindow", "viewer"}) {
    EXPECT_TRUE(names.count(name)) << name;
  }
}

TEST_F(WindowClassesTest, AnEqualizerMadeByClassReadsAndSetsBandsThroughItsScript) {
  RefPtr<MWindowElement> window = MakeElement(kEqualizerElementClass);
  ASSERT_TRUE(window);
  void* s = nullptr;
  ASSERT_EQ(window->QueryInterface(kIID_MScriptObject, &s, 1, 0), kOk);
  auto script = RefPtr<MScriptObject>::Adopt(static_cast<MScriptObject*>(s));
  auto engine = CreateRuntimeObject<MScriptEngine>(kMmlModuleClass, kIID_MScriptEngine);
  ASSERT_TRUE(engine);
  // The band members are script strings set on the window's own object. There are ten bands, the
  // label is the band index, and each gain reads 0. SetBandGain stores "band=gain" in `last`, so
  // the press that follows can be read back.
  ASSERT_EQ(Value(engine.Get(), script.Get(),
                  u"sep = \"=\"; GetNumBands = \"return (10);\";"
                  u"GetBandFreqString = \"return ($params[0]);\";"
                  u"GetBandGain = \"return (0);\";"
                  u"SetBandGain = \"last = $params[0] | sep | $params[1]; return (1);\";"
                  u"return (1);"),
            "1");
  EXPECT_EQ(Value(engine.Get(), script.Get(), u"UpdateDisplay(); return (2);"), "2");

  const SizeI size{110, 100};
  // The element needs a size before presses can be mapped to bands. The expected values show the
  // press at the top of band 0 giving gain 1, and the drag to the bottom right giving band 9 at
  // gain -1.
  ASSERT_EQ(window->SetValue(kValueSize, &size, sizeof size), kOk);
  const PointI top{5, 0};
  window->Query(kQueryLeftDown, reinterpret_cast<uintptr_t>(&top), 0, 0);
  EXPECT_EQ(Value(engine.Get(), script.Get(), u"return (last);"), "0=1");
  const PointI bottom{104, 100};
  window->Query(kQueryPointerMove, reinterpret_cast<uintptr_t>(&bottom), 1, 0);
  EXPECT_EQ(Value(engine.Get(), script.Get(), u"return (last);"), "9=-1");
  window->Query(kQueryLeftUp, reinterpret_cast<uintptr_t>(&bottom), 0, 0);
  // After the release moves set nothing.
  const PointI middle{50, 50};
  // Once the button is released, the move does not call SetBandGain, so `last` keeps the value
  // from the drag.
  window->Query(kQueryPointerMove, reinterpret_cast<uintptr_t>(&middle), 0, 0);
  EXPECT_EQ(Value(engine.Get(), script.Get(), u"return (last);"), "9=-1");
}

}  // namespace
}  // namespace vk2::test
