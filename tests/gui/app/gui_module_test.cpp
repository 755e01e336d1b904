// The module vk2_gui as the runtime loads it: what its application class hands out, and when.
#include <gtest/gtest.h>

#include "component/module/runtime_loader.h"
#include "foundation/util/result.h"
#include "interfaces/gui/app_window_list.h"
#include "interfaces/gui/gui_application.h"
#include "interfaces/ids.h"
#include "interfaces/prefs_dialog_provider.h"
#include "interfaces/runtime/class_enumerator.h"
#include "interfaces/runtime/gui_service.h"
#include "tests/support/audio_compare.h"
#include "tests/support/files.h"
#include "tests/support/runtime_sandbox.h"
#include "tests/support/tools.h"

namespace vk2::test {
namespace {

// Each test loads the runtime in SetUp and unloads it in TearDown, so the module's application
// object is created anew in every test; the sandbox names the two shared objects the runtime
// loads.
class GuiModuleTest : public ::testing::Test {
 protected:
  // ASSERT_TRUE here keeps the test body from running when the runtime does not load.
  void SetUp() override { ASSERT_TRUE(LoadRuntime()); }
  void TearDown() override { UnloadRuntime(); }

  // Creates the application class for the interface iid and adopts the returned pointer rather
  // than adding a reference; the status code is handed back so tests can check both the code and
  // whether out was left empty.
  static int32_t Make(const Guid& iid, RefPtr<MUnknown>* out) {
    void* p = nullptr;
    const int32_t r = RuntimeCreateInstance(kGuiApplicationClass, iid, &p);
    *out = RefPtr<MUnknown>::Adopt(static_cast<MUnknown*>(p));
    return r;
  }

  // Built in the fixture constructor, before SetUp, so the sandbox is in place when LoadRuntime
  // runs.
  RuntimeSandbox sandbox_{{VK2_TEST_ORU_SO, VK2_TEST_GUI_SO}};
};

TEST_F(GuiModuleTest, TheApplicationClassHandsOutItsFaces) {
  auto classes = CreateRuntimeObject<MClassEnumerator>(kRuntimeRootClass, kIID_MClassEnumerator);
  ASSERT_TRUE(classes);
  TString name;
  ASSERT_EQ(classes->GetClassName(kGuiApplicationClass, &name), 0);
  EXPECT_EQ(name, TString(u"Velkora2"));

  RefPtr<MUnknown> first, second, list, none;
  ASSERT_EQ(Make(kIID_MGuiApplication, &first), kOk);
  ASSERT_EQ(Make(kIID_MGuiApplication, &second), kOk);
  EXPECT_EQ(first.Get(), second.Get());  // one application object per module
  ASSERT_EQ(Make(kIID_MAppWindowList, &list), kOk);
  TArray<MWindowElement*> windows;
  // The pointer is typed MUnknown, so it is cast through void* to the face that was asked for with
  // kIID_MAppWindowList.
  EXPECT_EQ(static_cast<MAppWindowList*>(static_cast<void*>(list.Get()))->GetOpenWindows(&windows),
            kOk);
  EXPECT_TRUE(windows.IsEmpty());
  // The GUI main object exists only while the application is launched.
  EXPECT_EQ(Make(kIID_MGuiMain, &none), kErrOutOfMemory);
  // After a failed creation the adopted pointer is expected to stay empty.
  EXPECT_FALSE(none);
  // A different code from the GUI main object: this interface is never offered by the class, not
  // just unavailable before launch.
  EXPECT_EQ(Make(kIID_MScriptEngine, &none), kErrNoInterface);
  auto* app = static_cast<MGuiApplication*>(static_cast<void*>(first.Get()));
  EXPECT_EQ(app->Run(), kErrFailed);       // not launched
  EXPECT_EQ(app->Shutdown(), kErrFailed);  // nothing to shut down
}

TEST_F(GuiModuleTest, TheAttachedModuleHoldsTheRuntimesGuiService) {
  // One service per runtime: what each holder adds shows in its count.
  auto service = CreateRuntimeObject<MGuiService>(kServiceClass, kIID_MGuiService);
  ASSERT_TRUE(service);
  auto again = CreateRuntimeObject<MGuiService>(kServiceClass, kIID_MGuiService);
  EXPECT_EQ(again.Get(), service.Get());
  again = nullptr;
  // AddRef returns the count including the probe's own reference and Release drops it at once;
  // both readings carry the same offset, so only the module's attachment separates them.
  const uint32_t before = service->AddRef();
  service->Release();
  RefPtr<MUnknown> application;
  ASSERT_EQ(Make(kIID_MGuiApplication, &application), kOk);  // the module attaches
  const uint32_t attached = service->AddRef();
  service->Release();
  EXPECT_EQ(attached, before + 1);
}

TEST_F(GuiModuleTest, EveryPreferencePaneNamesItselfAndTheDialogDocument) {
  struct Case {
    Guid classId;
    const char16_t* name;
  };
  // All panes share one dialog document and interface name; only the module name differs per case.
  const Case cases[] = {
      {kLanguagePrefsPane, u"languagePrefs"},   {kPlaylistPrefsPane, u"playlistPrefs"},
      {kFileTypesPrefsPane, u"fileTypesPrefs"}, {kNetworkPrefsPane, u"networkPrefs"},
      {kMiscPrefsPane, u"miscPrefs"},           {kAudioOutPrefsPane, u"audioOutPrefs"},
      {kVisualPrefsPane, u"visualPrefs"},       {kNoSettingsPane, u"noSettings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(TString(c.name)).c_str());
    auto pane = CreateRuntimeObject<MPrefsDialogProvider>(c.classId, kIID_MPrefsDialogProvider);
    ASSERT_TRUE(pane);
    PrefsPaneRecord record;
    // The resource archive is staged beside the test program.
    EXPECT_TRUE(pane->GetPane(&record));
    ASSERT_NE(record.archive, nullptr);
    // The test releases the archive reference it received in the record.
    record.archive->Release();
    EXPECT_EQ(record.resourceName, TString(u"vk2dlgs.xml"));
    EXPECT_EQ(record.interfaceName, TString(u"ridurodoror/velkora2_prefs/1.0"));
    EXPECT_EQ(record.moduleName, TString(c.name));
    void* other = nullptr;
    // Pane classes do not offer the application interface.
    EXPECT_EQ(RuntimeCreateInstance(c.classId, kIID_MGuiApplication, &other), kErrNoInterface);
  }
}

}  // namespace
}  // namespace vk2::test
