// The class registry: registering module files, creating classes by id, categories, the
// runtime registering the modules beside it, and the registry seen by the next process.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "component/module/runtime_loader.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/class_enumerator.h"
#include "interfaces/runtime/registrar.h"
#include "oru/core/class_registry.h"
#include "oru/core/module_table.h"
#include "platform/registry/registry_file.h"
#include "platform/registry/registry_format.h"
#include "tests/oru/modules/test_module_api.h"
#include "tests/oru/sandbox.h"

namespace vk2::test {
namespace {

// Returns a RefPtr that the tests check for truth to tell whether creation succeeded; a null
// result counts as failure everywhere below.
template <class T>
RefPtr<T> Create(const Guid& classId, const Guid& iid) {
  return CreateRuntimeObject<T>(classId, iid);
}

// Gathers a category's class ids in the enumerator's index order. If no enumerator can be created,
// or the count call returns nonzero, the result is an empty list. An entry whose lookup fails is
// skipped, so the list can be shorter than the count.
std::vector<Guid> CategoryMembers(const Guid& category) {
  std::vector<Guid> members;
  auto classes = Create<MClassEnumerator>(kRuntimeRootClass, kIID_MClassEnumerator);
  if (!classes) return members;
  uint32_t count = 0;
  if (classes->GetCategoryCount(category, &count) != 0) return members;
  for (uint32_t i = 0; i < count; ++i) {
    Guid id;
    // The name is not wanted here, so nullptr is passed in its place.
    if (classes->GetCategoryEntry(category, i, &id, nullptr) == 0) members.push_back(id);
  }
  return members;
}

// Mode 1 registers and mode 0 unregisters, as the tests use it. -100 is this helper's own status
// for "no registrar could be created", kept apart from the statuses the registrar returns.
int32_t Register(const std::string& path, int32_t mode = 1) {
  auto registrar = Create<MRegistrar>(kRuntimeRootClass, kIID_MRegistrar);
  if (!registrar) return -100;
  return registrar->RegisterModuleFile(mode, WideFromNarrow(path.c_str()).c_str(), 0);
}

// Members are initialized in declaration order, so sandbox_ exists before modules_ asks it to make
// the folder.
class RegistrarTest : public ::testing::Test {
 protected:
  Sandbox sandbox_;
  std::string modules_ = sandbox_.MakeFolder("modules");
};

// A configuration folder that is not the user's own (here: every user may write where it lies)
// is not used, and the registrations live in memory for the run: modules are registered, their
// classes created and their categories listed all the same, nothing is written there, and why
// the folder is not used is said once.
TEST_F(RegistrarTest, WithAConfigurationFolderOthersCanWriteRegistrationsAreKeptForTheRun) {
  const std::string config = sandbox_ / "config";
  // Mode 0777 makes the folder writable by every user, which is the condition the expected note
  // names.
  ASSERT_EQ(::chmod(config.c_str(), 0777), 0);
  std::string alpha = sandbox_.CopyModule("vk2test_alpha.so", modules_);
  // Capture starts before the session, so notes printed while the runtime starts are caught too.
  testing::internal::CaptureStderr();
  {
    RuntimeSession session;
    ASSERT_TRUE(session.Bound());
    EXPECT_EQ(Register(alpha), 0);
    EXPECT_TRUE(Create<MTestProbe>(kAlphaProbeClass, kIID_MTestProbe));
    // Alpha puts two classes into the test category (see the expected list in the enlistmod test).
    EXPECT_EQ(CategoryMembers(kTestCategory).size(), 2u);
    ASSERT_EQ(Register(alpha, 0), 0);
    EXPECT_TRUE(CategoryMembers(kTestCategory).empty()) << "unregistered";
  }
  const std::string said = testing::internal::GetCapturedStderr();
  // Each search starts one past the last match, so every occurrence is counted. Registering,
  // creating, listing and unregistering must still produce exactly one note.
  size_t notes = 0;
  for (size_t at = said.find("is not used"); at != std::string::npos;
       at = said.find("is not used", at + 1))
    ++notes;
  EXPECT_EQ(notes, 1u) << said;
  EXPECT_NE(said.find("the configuration folder " + config + "/velkora2 is not used: the folder " +
                      config + " is writable by every user"),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("cannot write the class registry"), std::string::npos) << said;
  EXPECT_TRUE(std::filesystem::is_empty(config)) << "nothing written where others can write";
}

TEST_F(RegistrarTest, RegisteredModuleIsLoadedAskedForItsClassesAndUnloaded) {
  std::string alpha = sandbox_.CopyModule("vk2test_alpha.so", modules_);
  {
    RuntimeSession session;
    ASSERT_TRUE(session.Bound());
    EXPECT_TRUE(IsRuntimeFirstUser());
    ASSERT_EQ(Register(alpha), 0);

    auto probe = Create<MTestProbe>(kAlphaProbeClass, kIID_MTestProbe);
    ASSERT_TRUE(probe);
    // Loaded once by the runtime and attached once. Its attach called back into the runtime,
    // before its own classes were registered.
    EXPECT_EQ(probe->AttachCount(), 1);
    // Zero members seen at attach shows that the attach callback ran before any of the module's
    // classes were registered.
    EXPECT_EQ(probe->MembersSeenAtAttach(), 0);
    EXPECT_EQ(probe->LiveObjects(), 1);

    auto classes = Create<MClassEnumerator>(kRuntimeRootClass, kIID_MClassEnumerator);
    TString path, name;
    ASSERT_EQ(classes->GetClassModule(kAlphaProbeClass, &path), 0);
    EXPECT_STREQ(Utf8(path).c_str(), oru::CanonicalPath(alpha).c_str());
    ASSERT_EQ(classes->GetClassName(kAlphaPartClass, &name), 0);
    EXPECT_STREQ(Utf8(name).c_str(), "Alpha part");
    // -5 is the status for something not found. The same value comes back for an entry index past
    // the end and for removing a listener that is not there.
    EXPECT_EQ(classes->GetClassModule(kUnservedClass, &path), -5);

    // The output is preset to a nonzero value, so the check below proves that a failed creation
    // clears it.
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_LT(RuntimeCreateInstance(kUnservedClass, kIID_MTestProbe, &out), 0);
    EXPECT_EQ(out, nullptr);
    // The class is known but the interface is not one it serves; that also fails and clears the
    // output.
    EXPECT_LT(RuntimeCreateInstance(kAlphaProbeClass, kIID_MTestPart, &out), 0);
    EXPECT_EQ(out, nullptr);
  }
  // The runtime went with the session, and the module with it: neither is mapped any more.
  EXPECT_FALSE(IsRuntimeBound());
  // With RTLD_NOLOAD, dlopen returns null unless the library is already mapped, so null here means
  // it was unloaded.
  EXPECT_EQ(::dlopen(alpha.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  EXPECT_EQ(::dlopen(sandbox_.RuntimePath().c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST_F(RegistrarTest, OneClassObjectPerClassForTheRuntimesLife) {
  std::string alpha = sandbox_.CopyModule("vk2test_alpha.so", modules_);
  RuntimeSession session;
  ASSERT_EQ(Register(alpha), 0);
  auto first = Create<MTestProbe>(kAlphaProbeClass, kIID_MTestProbe);
  ASSERT_TRUE(first);
  // This is the baseline. Five more creations of the same class must not ask the module's factory
  // again, because the class object is kept for the runtime's life.
  int32_t requests = first->FactoryRequests();
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(Create<MTestProbe>(kAlphaProbeClass, kIID_MTestProbe));
  EXPECT_EQ(first->FactoryRequests(), requests);
  // Another class of the module is a class object of its own.
  void* part = nullptr;
  // A different class of the same module costs exactly one more factory request.
  ASSERT_EQ(RuntimeCreateInstance(kAlphaPartClass, kIID_MTestPart, &part), 0);
  // The raw pointer holds one reference, which is released by hand here.
  static_cast<MUnknown*>(part)->Release();
  EXPECT_EQ(first->FactoryRequests(), requests + 1);
}

TEST_F(RegistrarTest, ConcurrentFirstCreationsShareTheClassObject) {
  std::string alpha = sandbox_.CopyModule("vk2test_alpha.so", modules_);
  RuntimeSession session;
  ASSERT_EQ(Register(alpha), 0);
  std::vector<std::thread> threads;
  // 8 threads times 20 creations each gives the 160 expected below.
  std::atomic<int> made{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      for (int k = 0; k < 20; ++k)
        made += Create<MTestPart>(kAlphaPartClass, kIID_MTestPart) ? 1 : 0;
    });
  }
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(made.load(), 160);
  auto probe = Create<MTestProbe>(kAlphaProbeClass, kIID_MTestProbe);
  // One MIFactory call from registration order aside: one per class.
  EXPECT_EQ(probe->FactoryRequests(), 2);
  EXPECT_EQ(probe->LiveObjects(), 1);
}

TEST_F(RegistrarTest, CategoriesKeepRegistrationOrderAcrossModules) {
  std::string alpha = sandbox_.CopyModule("vk2test_alpha.so", modules_);
  std::string beta = sandbox_.CopyModule("vk2test_beta.so", modules_);
  RuntimeSession session;
  ASSERT_EQ(Register(beta), 0);
  ASSERT_EQ(Register(alpha), 0);
  // Beta was registered first, so its member comes first; alpha's two members follow in alpha's
  // own order.
  std::vector<Guid> expected = {kBetaProbeClass, kAlphaPartClass, kAlphaProbeClass};
  EXPECT_EQ(CategoryMembers(kTestCategory), expected);
  // Registering again changes nothing: members keep their places.
  ASSERT_EQ(Register(beta), 0);
  EXPECT_EQ(CategoryMembers(kTestCategory), expected);

  auto classes = Create<MClassEnumerator>(kRuntimeRootClass, kIID_MClassEnumerator);
  TString name;
  Guid id;
  // Index 1 in the expected list is alpha's part class.
  ASSERT_EQ(classes->GetCategoryEntry(kTestCategory, 1, &id, &name), 0);
  EXPECT_STREQ(Utf8(name).c_str(), "Alpha part");
  // With three members, indexes run from 0 to 2, so index 3 is past the end.
  EXPECT_EQ(classes->GetCategoryEntry(kTestCategory, 3, &id, &name), -5);
  // The count is preset to 99 to show that the call writes 0 for a category with no members.
  uint32_t count = 99;
  ASSERT_EQ(classes->GetCategoryCount(kUnservedClass, &count), 0);
  EXPECT_EQ(count, 0u);

  // Unregistering a module takes its classes and members out.
  ASSERT_EQ(Register(alpha, 0), 0);
  EXPECT_EQ(CategoryMembers(kTestCategory), std::vector<Guid>{kBetaProbeClass});
  // The creation must fail before anything is written, since no output pointer is given.
  EXPECT_LT(RuntimeCreateInstance(kAlphaPartClass, kIID_MTestPart, nullptr), 0);
}

TEST_F(RegistrarTest, FilesThatAreNotModulesAreRefused) {
  // A text file, two modules and a path that does not exist: each registration must fail, and none
  // of them adds a category member.
  std::string text = sandbox_.WriteFile("modules/readme.so", "not a module");
  std::string plain = sandbox_.CopyModule("vk2test_plain.so", modules_);
  std::string refusing = sandbox_.CopyModule("vk2test_refusing.so", modules_);
  RuntimeSession session;
  EXPECT_NE(Register(text), 0);
  EXPECT_NE(Register(plain), 0);
  EXPECT_NE(Register(refusing), 0);
  EXPECT_NE(Register(sandbox_.Root() + "/modules/missing.so"), 0);
  EXPECT_TRUE(CategoryMembers(kTestCategory).empty());
}

// A registration's context is good only on the thread running that registration: a class
// registered with it from any other thread, or with a context no registration stands behind,
// is refused and registers nothing, while the module's own registration goes on.
TEST_F(RegistrarTest, ClassRegistrationOffTheRegisteringThreadIsRefused) {
  std::string alpha = sandbox_.CopyModule("vk2test_alpha.so", modules_);
  RuntimeSession session;
  ASSERT_EQ(Register(alpha), 0);
  auto probe = Create<MTestProbe>(kAlphaProbeClass, kIID_MTestProbe);
  ASSERT_TRUE(probe);
  EXPECT_LT(probe->ForeignThreadRegistration(), 0) << "registered from the module's own thread";

  auto registrar = Create<MRegistrar>(kRuntimeRootClass, kIID_MRegistrar);
  ASSERT_TRUE(registrar);
  // Neither 0 nor an arbitrary 0x1000 belongs to a running registration. SCOPED_TRACE tags any
  // failure with the context that caused it.
  for (uintptr_t context : {uintptr_t{0}, uintptr_t{0x1000}}) {
    SCOPED_TRACE(context);
    EXPECT_LT(registrar->RegisterClass(1, kForeignThreadClass, context, u"Stray"), 0);
  }

  auto classes = Create<MClassEnumerator>(kRuntimeRootClass, kIID_MClassEnumerator);
  TString path;
  // The refused class is absent, while alpha's own classes stayed registered.
  EXPECT_EQ(classes->GetClassModule(kForeignThreadClass, &path), -5);
  EXPECT_EQ(classes->GetClassModule(kAlphaPartClass, &path), 0);
}

// Counts each notification; the test reads the count after each registration call.
class ChangeCounter : public MRegistryChangeListener {
 public:
  void OnRegistryChanged() override { ++changes; }
  int changes = 0;
};

TEST_F(RegistrarTest, ChangeListenersHearRegistrations) {
  std::string beta = sandbox_.CopyModule("vk2test_beta.so", modules_);
  RuntimeSession session;
  auto classes = Create<MClassEnumerator>(kRuntimeRootClass, kIID_MClassEnumerator);
  ChangeCounter counter;
  // Mode 1 adds and mode 0 removes. Adding the same listener twice gives -6; removing it twice
  // gives -5.
  ASSERT_EQ(classes->AddRemoveChangeListener(&counter, 1), 0);
  EXPECT_EQ(classes->AddRemoveChangeListener(&counter, 1), -6);
  ASSERT_EQ(Register(beta), 0);
  EXPECT_EQ(counter.changes, 1);
  ASSERT_EQ(Register(beta), 0);
  EXPECT_EQ(counter.changes, 1) << "an unchanged registration is no change";
  ASSERT_EQ(classes->AddRemoveChangeListener(&counter, 0), 0);
  EXPECT_EQ(classes->AddRemoveChangeListener(&counter, 0), -5);
}

TEST_F(RegistrarTest, ModulesBesideTheRuntimeRegisterThemselves) {
  // The module is placed in the runtime's own library folder and is never passed to Register.
  std::string alpha = sandbox_.CopyModule("vk2test_alpha.so", sandbox_.LibDir());
  {
    RuntimeSession session;
    auto probe = Create<MTestProbe>(kAlphaProbeClass, kIID_MTestProbe);
    ASSERT_TRUE(probe) << "no registration step was needed";
  }
  std::string canonical = oru::CanonicalPath(alpha);
  // The registry is read after the session has ended, which shows that the self-registration was
  // stored and not only held in memory.
  oru::ClassRegistry registry(registry::DefaultRegistry());
  std::optional<oru::ModuleStamp> first = registry.RegisteredStamp(canonical);
  ASSERT_TRUE(first);

  // A module changed on disk is registered again; an unchanged one is not.
  {
    // Appending 64 zero bytes changes the file's size, so its stamp no longer matches the stored
    // one.
    std::ofstream grow(alpha, std::ios::app | std::ios::binary);
    grow << std::string(64, '\0');
  }
  {
    RuntimeSession session;
    uint32_t count = 0;
    auto classes = Create<MClassEnumerator>(kRuntimeRootClass, kIID_MClassEnumerator);
    ASSERT_EQ(classes->GetCategoryCount(kTestCategory, &count), 0);
    // The count is still 2, so registering again replaced the module's members instead of adding
    // duplicates.
    EXPECT_EQ(count, 2u);
  }
  std::optional<oru::ModuleStamp> second = registry.RegisteredStamp(canonical);
  ASSERT_TRUE(second);
  // The stored size grew by exactly the 64 bytes that were appended.
  EXPECT_EQ(second->size, first->size + 64);
}

// ---- Across processes, through the registration tool ----------------------------------------

TEST_F(RegistrarTest, EnlistmodRegistersForTheNextProcess) {
  std::string alpha = sandbox_.CopyModule("vk2test_alpha.so", modules_);
  std::string errors;
  // The tool runs as a separate process; its error output is collected into errors and must be
  // empty.
  ASSERT_EQ(RunProgram({VK2_TEST_ENLISTMOD, alpha}, &errors), 0);
  EXPECT_EQ(errors, "");
  ASSERT_TRUE(FileExists(sandbox_.RegistryPath()));

  RuntimeSession session;
  auto probe = Create<MTestProbe>(kAlphaProbeClass, kIID_MTestProbe);
  ASSERT_TRUE(probe);
  // A fresh process sees alpha's members in registration order without registering anything
  // itself.
  std::vector<Guid> expected = {kAlphaPartClass, kAlphaProbeClass};
  EXPECT_EQ(CategoryMembers(kTestCategory), expected);
}

TEST_F(RegistrarTest, ParallelEnlistmodRunsLeaveAValidRegistry) {
  std::string alpha = sandbox_.CopyModule("vk2test_alpha.so", modules_);
  std::string beta = sandbox_.CopyModule("vk2test_beta.so", modules_);
  std::vector<std::thread> runs;
  std::atomic<int> failures{0};
  for (int i = 0; i < 6; ++i) {
    // i is captured by value so each thread keeps its own number. Odd runs register alpha and even
    // runs beta, three runs of each.
    runs.emplace_back([&, i] {
      if (RunProgram({VK2_TEST_ENLISTMOD, i % 2 ? alpha : beta}) != 0) ++failures;
    });
  }
  for (auto& t : runs)
    t.join();
  EXPECT_EQ(failures.load(), 0);
  registry::RegistryKey tree;
  std::string error;
  // The file must still parse after concurrent runs, meaning no two writes were interleaved into
  // it.
  ASSERT_TRUE(registry::ParseRegistryText(ReadTextFile(sandbox_.RegistryPath()), &tree, &error))
      << error;
  RuntimeSession session;
  EXPECT_TRUE(Create<MTestProbe>(kAlphaProbeClass, kIID_MTestProbe));
  EXPECT_TRUE(Create<MTestProbe>(kBetaProbeClass, kIID_MTestProbe));
  // The 3 members are beta's one plus alpha's two, each counted once despite three runs apiece.
  EXPECT_EQ(CategoryMembers(kTestCategory).size(), 3u);
}

}  // namespace
}  // namespace vk2::test
