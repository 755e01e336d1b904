// The markup engine's services as the tessel module takes them from the runtime: error texts
// from the runtime's error registry, and one image service per drawing thread, kept from its
// first use to the module's last detach. The test program attaches as a module does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "component/module/module_glue.h"
#include "component/module/runtime_loader.h"
#include "foundation/util/result.h"
#include "interfaces/graphics/image.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/entry_points.h"
#include "interfaces/runtime/error_registry.h"
#include "interfaces/runtime/resource_file.h"
#include "markup/definition/interface_loader_object.h"
#include "markup/services/markup_services.h"
#include "tests/oru/sandbox.h"

namespace vk2::test {
namespace {

const ModuleDefinition kModule{{}};

class RuntimeMarkupServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ModuleDllAttach(kModule, kAttachReason), 1);
    attached_ = true;
  }
  void TearDown() override {
    if (attached_) ModuleDllAttach(kModule, kDetachReason);
  }

  Sandbox sandbox_;
  bool attached_ = false;
};

std::string Text(const TString& text) {
  return std::string(Utf8(text).c_str());
}

// Loads `name` from `package` with a new loader, in English: the result, the error text in
// `error`.
int32_t LoadFrom(MResourceFile* package, const char* name, std::string* error) {
  RefPtr<markup::InterfaceLoader> loader = markup::InterfaceLoader::Make();
  LoadContext context;
  context.language = u"english";
  TString text;
  const int32_t result = loader->LoadFromPackage(package, name, &context, &text, nullptr);
  *error = Text(text);
  return result;
}

TEST_F(RuntimeMarkupServicesTest, ErrorTextsAreTheRuntimesMessages) {
  const ErrorRecord* record = ModuleErrorRegistry()->GetRecord(kErrBadData, 0);
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->message, nullptr);
  EXPECT_EQ(Text(markup::ErrorText(kErrBadData)), record->message);
  EXPECT_FALSE(markup::ErrorText(kErrNotFound).IsEmpty());
  EXPECT_TRUE(markup::ErrorText(-987654).IsEmpty()) << "a code nobody registered";
}

// What a user reads when an interface file is not XML: the runtime's reason, not "unknown
// error".
TEST_F(RuntimeMarkupServicesTest, ADocumentThatIsNotXmlIsReportedWithTheRuntimesText) {
  sandbox_.MakeFolder("package");
  sandbox_.WriteFile("package/broken.duv", "<?duv version=\"0.5\"?>\n<duv><interface>\n<oops");
  auto package = CreateRuntimeObject<MResourceFile>(kServiceClass, kIID_MResourceFile);
  ASSERT_TRUE(package);
  const std::string folder = sandbox_.Root() + "/package";
  ASSERT_TRUE(package->OpenFile(std::u16string(folder.begin(), folder.end()).c_str()));
  std::string reported;
  EXPECT_EQ(LoadFrom(package.Get(), "broken.duv", &reported), kErrBadData);
  EXPECT_EQ(reported.rfind(ModuleErrorRegistry()->GetRecord(kErrBadData, 0)->message, 0), 0u)
      << reported;
  EXPECT_EQ(reported.find("unknown error"), std::string::npos) << reported;
  EXPECT_NE(reported.find("broken.duv, line "), std::string::npos) << reported;
}

// A document found but refused for its size names the limit that refused it: one larger than a
// package hands out by itself, or a small one after other members took the package's budget.
// Before, the first named the 512 MiB a member may hold (a package never hands out more than
// 256), the second claimed the small document was larger than 256 MiB.
TEST_F(RuntimeMarkupServicesTest, AnOversizedDocumentIsReportedWithTheLimitThatRefusedIt) {
  struct Case {
    const char* what;
    uint64_t documentBytes;
    uint64_t openedBefore;  // a member opened before the document, 0 for none
    const char* said;
  };
  const Case cases[] = {
      {"a document past both limits", uint64_t{600} << 20, 0,
       "\"index.mml\" was not read: it is larger than 256 MiB, the most a package hands out."},
      {"a document past the package's budget", uint64_t{300} << 20, 0,
       "\"index.mml\" was not read: it is larger than 256 MiB, the most a package hands out."},
      {"a small document after a member that took the budget", 6, uint64_t{256} << 20,
       "\"index.mml\" was not read: the members read before it took the 256 MiB a package "
       "hands out."},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Sparse files: the sizes cost no disk.
    const std::string folder = "package" + std::to_string(n++);
    sandbox_.MakeFolder(folder);
    const std::string root = sandbox_.Root() + "/" + folder;
    sandbox_.WriteFile(folder + "/index.mml", "<mml/>");
    ASSERT_EQ(::truncate((root + "/index.mml").c_str(), static_cast<off_t>(c.documentBytes)), 0);
    auto package = CreateRuntimeObject<MResourceFile>(kServiceClass, kIID_MResourceFile);
    ASSERT_TRUE(package);
    if (c.openedBefore) {
      sandbox_.WriteFile(folder + "/big.bin", "");
      ASSERT_EQ(::truncate((root + "/big.bin").c_str(), static_cast<off_t>(c.openedBefore)), 0);
    }
    ASSERT_TRUE(package->OpenFile(std::u16string(root.begin(), root.end()).c_str()));
    if (c.openedBefore) {
      RefPtr<MResourceStream> big;
      ASSERT_EQ(package->OpenResource("big.bin", big.Put()), kOk);
    }
    std::string error;
    EXPECT_EQ(LoadFrom(package.Get(), "index.mml", &error), kErrBadData);
    EXPECT_EQ(error, c.said);
  }
}

// Each drawing thread makes its image service once and keeps it (with its scratch surface);
// another thread, also one started after an earlier one ended, gets its own, which serves it.
TEST_F(RuntimeMarkupServicesTest, EachDrawingThreadKeepsOneImageService) {
  RefPtr<MThreadImageService> mine = markup::ImageService();
  ASSERT_TRUE(mine);
  EXPECT_EQ(markup::ImageService().Get(), mine.Get());
  RefPtr<MMaskImage> mask;
  EXPECT_EQ(mine->CreateMask(8, 8, mask.Put()), kOk);

  std::vector<MThreadImageService*> seen{mine.Get()};
  for (int t = 0; t < 3; ++t) {
    std::thread([&] {
      RefPtr<MThreadImageService> theirs = markup::ImageService();
      ASSERT_TRUE(theirs);
      EXPECT_EQ(markup::ImageService().Get(), theirs.Get());
      RefPtr<MMaskImage> theirMask;
      EXPECT_EQ(theirs->CreateMask(4, 4, theirMask.Put()), kOk) << "thread " << t;
      for (MThreadImageService* earlier : seen)
        EXPECT_NE(theirs.Get(), earlier) << "thread " << t;
      seen.push_back(theirs.Get());
    }).join();
  }
  EXPECT_EQ(markup::ImageService().Get(), mine.Get());
}

}  // namespace
}  // namespace vk2::test
