// Visual plug-ins are native code: the handler loads one only from a file and folders that no
// user but this one and root can change, reached through its real path, and names every refused
// file in the console with the reason. Giving a file to another user needs root (CI runs as
// root).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "component/object/com_object.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/console.h"
#include "tests/support/temp_folder.h"
#include "tests/visual/visual_test_support.h"

namespace vk2::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr char kAdvice[] =
    ". Plug-ins load only from files and folders owned by you or root that no other user can "
    "write.";

class RecordingConsole final : public ComObject<RecordingConsole, Face<MConsole, kIID_MConsole>> {
 public:
  explicit RecordingConsole(std::vector<std::pair<int32_t, std::string>>* lines) : lines_(lines) {}
  int32_t AddRemoveListener(MConsoleListener*, int32_t) override { return kOk; }
  int32_t Write(int32_t level, const char16_t* text, int32_t) override {
    lines_->emplace_back(level, Utf8(TString(text)).c_str());
    return kOk;
  }
  int32_t PrintfArgs(int32_t, const char16_t*, FormatArgs) override { return kOk; }
  int32_t GetNewest(uint32_t*, uint32_t*) override { return kErrNotFound; }
  int32_t GetEntry(TString*, uint32_t, int32_t*) override { return kErrNotFound; }
  int32_t SetDiskLogging(bool) override { return kOk; }

 private:
  std::vector<std::pair<int32_t, std::string>>* lines_;
};

bool Loaded(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

// A handler whose console lines are kept, over a private temporary folder to put plug-ins in.
class PluginTrustTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::chmod(tmp_.Path().c_str(), 0700), 0);
    f_.runtime.Registry().AddClass(kServiceClass, [this](const Guid& iid, void** out) {
      if (!(iid == kIID_MConsole)) return kErrNoInterface;
      return (new RecordingConsole(&console_))->QueryInterface(iid, out, 1, 0);
    });
  }

  std::string Folder(const std::string& name, mode_t mode) {
    const std::string path = tmp_ / name;
    EXPECT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
    return path;
  }
  // A copy of the recording plug-in, a library of its own once loaded.
  std::string Copy(const std::string& name, mode_t mode) {
    const std::string path = tmp_ / name;
    fs::copy_file(PluginPath("g1_recorder.vvp"), path);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
    return path;
  }
  std::string Refused(const std::string& file, const std::string& reason) {
    return "Visual plug-in '" + file + "' refused: " + reason + kAdvice;
  }

  TempFolder tmp_;
  HostFixture f_;
  std::vector<std::pair<int32_t, std::string>> console_;
};

TEST_F(PluginTrustTest, APlugInOthersCouldChangeIsRefusedUnloadedAndNamedInTheConsole) {
  ASSERT_EQ(::geteuid(), 0u) << "this test gives a plug-in to another user and needs root";
  Folder("open", 0777);
  Folder("shared", 01777);
  Folder("safe", 0755);
  struct Case {
    const char* file;
    mode_t mode;
    uid_t owner;
    const char* kind;  // of the step named in the reason
    const char* step;
    const char* reason;
  };
  const Case cases[] = {
      {"open/x.vvp", 0755, 0, "folder", "open", " is writable by every user"},
      {"shared/x.vvp", 0755, kNobody, "file", "shared/x.vvp",
       " belongs to another user (uid 65534)"},
      {"safe/x.vvp", 0777, 0, "file", "safe/x.vvp", " is writable by every user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    console_.clear();
    const std::string file = Copy(c.file, c.mode);
    ASSERT_EQ(::chown(file.c_str(), c.owner, c.owner), 0);
    EXPECT_EQ(f_.host->AddFile(Utf16(file)), kErrAccessDenied);
    EXPECT_EQ(f_.host->GetCount(), 0u);
    EXPECT_FALSE(Loaded(file)) << "no code of the file ran";
    const std::string reason = std::string("the ") + c.kind + " " + (tmp_ / c.step) + c.reason;
    EXPECT_EQ(
        console_,
        (std::vector<std::pair<int32_t, std::string>>{{kConsoleWarning, Refused(file, reason)}}));
    // Removing it by name loads nothing either.
    EXPECT_EQ(f_.host->RemoveVisualFile(Utf16(file).c_str()), kErrNotFound);
    EXPECT_FALSE(Loaded(file));
  }
  // The same plug-in in a folder made private loads.
  console_.clear();
  const std::string mine = Copy("safe/mine.vvp", 0755);
  EXPECT_EQ(f_.host->AddFile(Utf16(mine)), kOk);
  EXPECT_TRUE(Loaded(mine));
  EXPECT_TRUE(console_.empty());
}

TEST_F(PluginTrustTest, AVisualsPathOthersCanWriteLoadsNothing) {
  const std::string open = Folder("open", 0777);
  const std::string first = Copy("open/a.vvp", 0755);
  Folder("open/sub", 0755);
  const std::string second = Copy("open/sub/b.vvp", 0755);
  RefPtr<MPreferenceStore> prefs = f_.runtime.Registry().NewPreferences();
  prefs->SetString(u"visuals_path", Utf16(open).c_str());
  ASSERT_EQ(f_.host->ScanVisualsPath(prefs.Get()), kOk);
  EXPECT_EQ(f_.host->GetCount(), 0u);
  EXPECT_FALSE(Loaded(first));
  EXPECT_FALSE(Loaded(second));
  const std::string reason = "the folder " + open + " is writable by every user";
  EXPECT_EQ(console_, (std::vector<std::pair<int32_t, std::string>>{
                          {kConsoleWarning, Refused(first, reason)},
                          {kConsoleWarning, Refused(second, reason)}}));
}

TEST_F(PluginTrustTest, ALinkIsFollowedAndTheFileItNamesIsWhatIsCheckedAndLoaded) {
  const std::string open = Folder("open", 0777);
  const std::string built = PluginPath("g1_recorder.vvp");
  // A link where anyone can write, to the built plug-in: the file loads under the link's name.
  const std::string toBuilt = open + "/to_built.vvp";
  ASSERT_EQ(::symlink(built.c_str(), toBuilt.c_str()), 0);
  ASSERT_EQ(f_.host->AddFile(Utf16(toBuilt)), kOk);
  EXPECT_TRUE(f_.ByName(Utf16(toBuilt).c_str()));
  // One file, however it is reached.
  EXPECT_EQ(f_.host->AddFile(Utf16(built)), kErrAlreadyPresent);
  EXPECT_EQ(f_.host->GetCount(), 1u);
  // A link in a safe folder, to a copy where anyone can write: refused for the folder it is in.
  const std::string exposed = Copy("open/exposed.vvp", 0755);
  const std::string safe = Folder("safe", 0700);
  const std::string toExposed = safe + "/to_exposed.vvp";
  ASSERT_EQ(::symlink(exposed.c_str(), toExposed.c_str()), 0);
  EXPECT_EQ(f_.host->AddFile(Utf16(toExposed)), kErrAccessDenied);
  EXPECT_FALSE(Loaded(exposed));
  EXPECT_EQ(console_,
            (std::vector<std::pair<int32_t, std::string>>{
                {kConsoleWarning,
                 Refused(toExposed, "the folder " + open + " is writable by every user")}}));
  EXPECT_EQ(f_.host->GetCount(), 1u);
}

}  // namespace
}  // namespace vk2::test
