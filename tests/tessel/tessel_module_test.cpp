// tessel loaded as a module from a private folder, with a private copy of the runtime: what its
// entry points register and hand out, and scripts writing to the runtime's console.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "component/module/module_library.h"
#include "component/module/runtime_loader.h"
#include "component/object/com_object.h"
#include "foundation/util/ref_ptr.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/class_factory.h"
#include "interfaces/runtime/console.h"
#include "interfaces/runtime/entry_points.h"
#include "interfaces/runtime/registrar.h"
#include "interfaces/script/script_engine.h"
#include "interfaces/script/script_object.h"
#include "tests/support/runtime_sandbox.h"

namespace vk2 {
namespace {

// Private per-user folders and a runtime of its own, so the test touches nothing of the user's.
class TesselModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox_ = std::make_unique<test::RuntimeSandbox>(
        std::vector<std::string>{VK2_TEST_ORU_SO, VK2_TEST_TESSEL_SO});
    root_ = sandbox_->Root();
    // The runtime must load before the module, since the module is loaded from the sandbox's
    // private lib folder and both exports must resolve before any test runs.
    ASSERT_TRUE(LoadRuntime());
    ASSERT_EQ(LoadModule(&library_, Utf16(root_ + "/lib/tessel.so"), kModuleAttachRequired), 0);
    factory_ = reinterpret_cast<MIFactoryFn>(FindModuleExport(library_, kExportMIFactory));
    register_ = reinterpret_cast<RegisterOruFn>(FindModuleExport(library_, kExportRegisterOru));
    ASSERT_TRUE(factory_ && register_);
  }
  // Teardown runs in the reverse order of SetUp: the module is unloaded before the runtime, and
  // the sandbox's folders are removed last.
  void TearDown() override {
    UnloadModule(&library_);
    UnloadRuntime();
    sandbox_.reset();
  }

  // Asks the module's factory export for the class object of classId. A non-zero answer gives a
  // null RefPtr, and on success the returned pointer is adopted rather than referenced again.
  RefPtr<MClassFactory> ClassObject(const Guid& classId) {
    void* p = nullptr;
    if (factory_(&classId, &p) != 0) return nullptr;
    return RefPtr<MClassFactory>::Adopt(static_cast<MClassFactory*>(p));
  }

  std::unique_ptr<test::RuntimeSandbox> sandbox_;
  std::string root_;
  ModuleLibrary library_;
  MIFactoryFn factory_ = nullptr;
  RegisterOruFn register_ = nullptr;
};

// Records each RegisterClass call in order and can be told to fail one of them. The object lives
// on the test's stack, which is why it is marked as owned elsewhere.
class RecordingRegistrar final : public ComObject<RecordingRegistrar, SilentFace<MRegistrar>> {
 public:
  RecordingRegistrar() : ComObject(Lifetime::kOwnedElsewhere) {}
  int32_t RegisterModuleFile(int32_t, const char16_t*, uint32_t) override { return 0; }
  int32_t RegisterClass(int32_t, const Guid& classId, uintptr_t, const char16_t* name) override {
    classes.push_back(classId);
    // A null name is stored as "<null>" so that unnamed classes can be compared as strings.
    names.push_back(name ? Utf8(name) : "<null>");
    // failAt counts calls from 1, because the id is pushed before the size is read. With failAt =
    // 3, the third call records its class and then answers -1. The default of -1 never equals a
    // size.
    return static_cast<int32_t>(classes.size()) == failAt ? -1 : 0;
  }
  int32_t AddToCategory(int32_t, const Guid&, const Guid&, const char16_t*) override {
    ++categoryCalls;
    return 0;
  }
  int32_t SetBatch(int32_t) override { return 0; }
  int32_t Attach() override { return 0; }
  int32_t Detach() override { return 0; }

  std::vector<Guid> classes;
  std::vector<std::string> names;
  int categoryCalls = 0;
  int failAt = -1;
};

TEST_F(TesselModuleTest, RegistersItsTenClassesInOrder) {
  RecordingRegistrar registrar;
  EXPECT_EQ(register_(kRegisterMode, &registrar, 0), 0);
  const Guid expected[] = {kMmlModuleClass,  kGenericWindowClass, kButtonClass,
                           kSpinButtonClass, kTextDisplayClass,   kFillBarClass,
                           kPickerClass,     kSelectionListClass, kDlgCheckBoxClass,
                           kEditBoxClass};
  ASSERT_EQ(registrar.classes.size(), 10u);
  for (size_t i = 0; i < 10; ++i)
    EXPECT_TRUE(registrar.classes[i] == expected[i]) << i;
  // Only the first class registered, the module class, carries a name.
  EXPECT_EQ(registrar.names[0], "DUV");
  for (size_t i = 1; i < 10; ++i)
    EXPECT_EQ(registrar.names[i], "<null>");
  // No class is added to any category.
  EXPECT_EQ(registrar.categoryCalls, 0);

  RecordingRegistrar failing;
  failing.failAt = 3;
  // Registration passes the registrar's -1 back and stops at the failing class, so exactly three
  // classes are recorded.
  EXPECT_EQ(register_(kRegisterMode, &failing, 0), -1);
  EXPECT_EQ(failing.classes.size(), 3u);
}

TEST_F(TesselModuleTest, ClassObjectsHandOutTheEngineAndScriptObjects) {
  RefPtr<MClassFactory> main = ClassObject(kMmlModuleClass);
  ASSERT_TRUE(main);
  void* first = nullptr;
  void* second = nullptr;
  ASSERT_EQ(main->CreateInstance(kIID_MScriptEngine, &first, nullptr), 0);
  ASSERT_EQ(main->CreateInstance(kIID_MScriptEngine, &second, nullptr), 0);
  // Both requests return the same engine object, so each pointer holds its own reference. One is
  // adopted and the other is released by hand.
  EXPECT_EQ(first, second);
  auto engine = RefPtr<MScriptEngine>::Adopt(static_cast<MScriptEngine*>(first));
  static_cast<MScriptEngine*>(second)->Release();

  void* item = nullptr;
  ASSERT_EQ(main->CreateInstance(kIID_ScriptDataEntity, &item, nullptr), 0);
  auto data = RefPtr<MScriptObject>::Adopt(static_cast<MScriptObject*>(item));
  EXPECT_EQ(data->GetKind(), kScriptKindData);
  void* none = nullptr;
  // The data entity is handed out, but a bare script-object request is refused and leaves the out
  // pointer null.
  EXPECT_EQ(main->CreateInstance(kIID_MScriptObject, &none, nullptr), kErrNoInterface);
  EXPECT_EQ(none, nullptr);
  // The markup engine's loader, which answers -15 to every QueryInterface.
  void* loader = nullptr;
  ASSERT_EQ(main->CreateInstance(kIID_MInterfaceLoader, &loader, nullptr), 0);
  ASSERT_NE(loader, nullptr);
  // The loader refuses even its own interface.
  EXPECT_EQ(static_cast<MUnknown*>(loader)->QueryInterface(kIID_MInterfaceLoader, &none, 1, 0),
            kErrNoInterface);
  static_cast<MUnknown*>(loader)->Release();

  // A widget class object answers MWidgetType only.
  RefPtr<MClassFactory> button = ClassObject(kButtonClass);
  ASSERT_TRUE(button);
  // A widget class object does not hand out the engine.
  EXPECT_EQ(button->CreateInstance(kIID_MScriptEngine, &none, nullptr), kErrNoInterface);
  EXPECT_EQ(none, nullptr);
  for (const Guid* widgetClass :
       {&kGenericWindowClass, &kButtonClass, &kTextDisplayClass, &kDlgCheckBoxClass}) {
    RefPtr<MClassFactory> factory = ClassObject(*widgetClass);
    ASSERT_TRUE(factory);
    void* type = nullptr;
    ASSERT_EQ(factory->CreateInstance(kIID_MWidgetType, &type, nullptr), 0);
    ASSERT_NE(type, nullptr);
    static_cast<MUnknown*>(type)->Release();
  }
  Guid unknown = MakeGuid("00000000-0000-0000-0000-000000000001");
  // An unknown class id is refused by the factory export itself, before any class object exists,
  // and its out pointer stays null.
  EXPECT_EQ(factory_(&unknown, &none), kErrNoInterface);
  EXPECT_EQ(none, nullptr);
}

TEST_F(TesselModuleTest, ScriptsWriteToTheRuntimeConsole) {
  RefPtr<MClassFactory> main = ClassObject(kMmlModuleClass);
  void* p = nullptr;
  ASSERT_EQ(main->CreateInstance(kIID_MScriptEngine, &p, nullptr), 0);
  auto engine = RefPtr<MScriptEngine>::Adopt(static_cast<MScriptEngine*>(p));
  // The console is the runtime's shared service, so the entries the engine writes show up here.
  auto console = CreateRuntimeObject<MConsole>(kServiceClass, kIID_MConsole);
  ASSERT_TRUE(console);
  EXPECT_EQ(
      engine->Run(u"::console.write(\"hello from a script\");", nullptr, nullptr, nullptr, nullptr),
      0);
  // Division by zero fails the run with -9 and also logs an error entry to the console.
  EXPECT_EQ(engine->Run(u"$x = 1 / 0;", nullptr, nullptr, nullptr, nullptr), -9);
  uint32_t newest = 0, count = 0;
  ASSERT_EQ(console->GetNewest(&newest, &count), 0);
  // At least two entries are needed so that newest - 1 names an entry written by this test.
  ASSERT_GE(count, 2u);
  TString text;
  int32_t level = 0;
  // The entries are read from newest backwards. If newest is 7, entry 6 holds the script's write
  // and entry 7 holds the divide error, so the write was logged first.
  ASSERT_EQ(console->GetEntry(&text, newest - 1, &level), 0);
  EXPECT_EQ(Utf8(text), "hello from a script");
  EXPECT_EQ(level, kConsoleNotice);
  ASSERT_EQ(console->GetEntry(&text, newest, &level), 0);
  EXPECT_NE(Utf8(text).find("Divide by zero."), std::string::npos);
  EXPECT_EQ(level, kConsoleError);
}

}  // namespace
}  // namespace vk2
