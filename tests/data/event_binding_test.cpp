// Every markup document the program ships or a module embeds, read below the mood as the program
// reads it: it loads without a report, and no script is bound to an event that its window's type
// never fires. The check itself is shown to catch the names such documents drifted to.
#include <gtest/gtest.h>

#include <map>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "interfaces/ids.h"
#include "tests/markup/support/duv_loading.h"
#include "tests/markup/support/event_binding_check.h"
#include "tests/markup/support/markup_fixture.h"

namespace vk2::test {
namespace {

namespace fs = std::filesystem;

constexpr char kDataFolder[] = VK2_TEST_DATA_SOURCE;
constexpr char16_t kMoodInterface[] = u"ridurodoror/default_velkora2_mood/1.0";

std::string ReadDocument(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The files beside a package's document (its images), by name, as its package holds them.
std::map<std::string, std::string> FilesBeside(const fs::path& document) {
  std::map<std::string, std::string> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(document.parent_path(), error)) {
    if (entry.is_regular_file() && entry.path().extension() == ".png")
      files[entry.path().filename().string()] = ReadDocument(entry.path());
  }
  return files;
}

// The resource archive's documents, each interface package's, and every embedded one.
std::vector<fs::path> ShippedDocuments() {
  std::vector<fs::path> documents;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(kDataFolder) / "rez")) {
    if (entry.path().extension() == ".xml") documents.push_back(entry.path());
  }
  for (const fs::directory_entry& entry :
       fs::directory_iterator(fs::path(kDataFolder) / "interfaces")) {
    documents.push_back(entry.path() / "index.mml");
  }
  std::stringstream embedded(VK2_TEST_EMBEDDED_DOCUMENTS);
  for (std::string path; std::getline(embedded, path, '|');) {
    if (!path.empty()) documents.push_back(path);
  }
  return documents;
}

// The faults of every interface of `text`, loaded below `parent`.
std::vector<std::string> DocumentFaults(const std::string& text, MInterfaceDefinition* parent,
                                        std::map<std::string, std::string> files = {}) {
  LoadedDuv duv = LoadDuv(text, u"english", parent, std::move(files));
  if (duv.result != 0) return {"the document does not load: " + duv.error};
  markup::Element root = LoadElement(text);
  std::vector<std::string> faults;
  for (const markup::Element& iface : root.Children(u"interface")) {
    const TString unique = iface.Attribute(u"unique_name");
    auto definition = duv.Definition(unique.c_str());
    if (!definition) {
      faults.push_back("no interface " + Utf8(unique));
      continue;
    }
    // Reads every window definition, so that what they report is reported now.
    TArray<TString> names;
    definition->ListWindowNames(&names, kGenericWindowClass);
    std::vector<std::string> found = UnfiredEventScripts(definition.Get(), iface);
    faults.insert(faults.end(), found.begin(), found.end());
  }
  return faults;
}

class EventBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    moodDuv_ = LoadDuv(ReadDocument(fs::path(kDataFolder) / "rez/vk2_res.xml"));
    mood_ = moodDuv_.Definition(kMoodInterface);
    ASSERT_TRUE(mood_);
  }

  InProcessMarkup services_;
  LoadedDuv moodDuv_;
  RefPtr<markup::InterfaceDefinition> mood_;
};

TEST_F(EventBindingTest, NoShippedDocumentBindsAnEventItsWindowNeverFires) {
  const std::vector<fs::path> documents = ShippedDocuments();
  // The resource archive's two, both packages, and the panes of the readers, both output
  // devices and the visuals.
  ASSERT_GE(documents.size(), 8u);
  for (const fs::path& document : documents) {
    const bool isMood = document.filename() == "vk2_res.xml";
    EXPECT_EQ(DocumentFaults(ReadDocument(document), isMood ? nullptr : mood_.Get(),
                             FilesBeside(document)),
              std::vector<std::string>())
        << document;
    // Nor does it report anything while it loads.
    EXPECT_EQ(InProcessMarkup::TakeConsole(), "") << document;
  }
}

TEST_F(EventBindingTest, TheCheckNamesEveryEventThatNothingFires) {
  const std::string document = Duv(R"(
  <window name="pane" type="Generic" offset="0,0,100,100">
    <script name="OnCreate">x = 1;</script>
    <script name="OnInit">x = 1;</script>
    <script name="ShowValue">x = 1;</script>
    <window name="devices" type="Picker" offset="0,0,10,10">
      <script name="OnSelect">x = 1;</script>
      <script name="OnItemSelected">x = 1;</script>
    </window>
    <window name="length" type="fillbar" offset="0,0,10,10">
      <script name="OnChange">x = 1;</script>
      <script name="OnPosChange">x = 1;</script>
      <script name="OnItemSelected">x = 1;</script>
    </window>
    <window name="check" type="DlgCheckBox" offset="0,0,10,10">
      <script name="OnClick">x = 1;</script>
      <script name="OnPosChange">x = 1;</script>
    </window>
    <window name="odd" type="NoSuchType" offset="0,0,10,10"/>
  </window>
)",
                                   "unique_name=\"test/drifted/1.0\"");
  LoadedDuv duv = LoadDuv(document);
  markup::Element iface = FindTag(LoadElement(document), u"interface");
  EXPECT_EQ(UnfiredEventScripts(duv.Definition(u"test/drifted/1.0").Get(), iface),
            (std::vector<std::string>{
                "line 5: window pane (Generic): OnCreate is never fired",
                "line 9: window devices (Picker): OnSelect is never fired",
                "line 13: window length (fillbar): OnChange is never fired",
                "line 13: window length (fillbar): OnItemSelected is never fired",
                "line 18: window check (DlgCheckBox): OnPosChange is never fired",
                "line 22: window odd (NoSuchType): the type is not known",
            }));
  InProcessMarkup::TakeConsole();
}

}  // namespace
}  // namespace vk2::test
