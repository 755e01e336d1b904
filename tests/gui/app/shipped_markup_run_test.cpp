// The shipped markup run in the application as the program runs it (headless, with the media core,
// the default player and its audio modules behind the scripts): every pane the settings window
// can show and every frame of each interface package is opened and has each of its event
// scripts raised (but the one that ends the program), and no script reports an error. The audio
// modules' panes show the modules' settings when they open and write a change back at once, and
// what they wrote is stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "component/module/runtime_loader.h"
#include "component/object/query.h"
#include "component/script/script_report.h"
#include "gui/prefs_tree/preference_tree.h"
#include "interfaces/gui/app.h"
#include "interfaces/gui/gui_application.h"
#include "interfaces/ids.h"
#include "interfaces/markup/interface_loader.h"
#include "interfaces/prefs_dialog_provider.h"
#include "interfaces/runtime/console.h"
#include "interfaces/runtime/resource_file.h"
#include "interfaces/script/script_engine.h"
#include "interfaces/script/script_object.h"
#include "platform/environment.h"
#include "tests/gui/support/loop_call.h"
#include "tests/markup/support/event_script_runner.h"
#include "tests/support/audio_compare.h"
#include "tests/support/files.h"
#include "tests/support/runtime_sandbox.h"
#include "tests/support/tools.h"

namespace vk2::test {
namespace {

constexpr char16_t kMood[] = u"ridurodoror/default_velkora2_mood/1.0";
// The level the script engine writes its error reports at.
constexpr int32_t kScriptErrorLevel = 7;

// A window to hold panes, as the settings window's container holds them.
constexpr char kHolder[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<?mml version="0.5"?>
<mml><interface unique_name="test/pane_holder/1.0">
  <window name="holder" type="Generic" offset="0,0,640,480"/>
</interface></mml>
)";

std::string Text(const TString& text) {
  return Utf8(text).c_str();
}

std::string ProgramFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

class ShippedMarkupRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* sub : {"/run", "/home", "/holder"})
      std::filesystem::create_directories(folder_.Path() + sub);
    sandbox_.Set("XDG_RUNTIME_DIR", folder_.Path() + "/run");
    sandbox_.Set("HOME", folder_.Path() + "/home");
    sandbox_.Set("VK2_GUI_BACKEND", "headless");
    sandbox_.Set("VK2_NONINTERACTIVE", "1");
    sandbox_.Set("VK2_AUDIO_BACKEND", "capture");
    ASSERT_NO_FATAL_FAILURE(Launch());
  }

  void TearDown() override { Stop(); }

  // The application as the program starts it, reading the shipped data of the build's program
  // folder, where this test runs from.
  void Launch() {
    ASSERT_TRUE(LoadRuntime());
    app_ = CreateRuntimeObject<MGuiApplication>(kGuiApplicationClass, kIID_MGuiApplication);
    ASSERT_TRUE(app_);
    TArray<TString> tokens;
    tokens.Append(Utf16(ProgramFolder() + "/velkora2"));
    ASSERT_EQ(app_->Launch(&tokens, 0, nullptr), kOk) << ConsoleSince(0);
    loop_ = CreateRuntimeObject<MOmbrixApp>(kBrintClass, kIID_MOmbrixApp);
    engine_ = CreateRuntimeObject<MScriptEngine>(kMmlModuleClass, kIID_MScriptEngine);
    console_ = CreateRuntimeObject<MConsole>(kServiceClass, kIID_MConsole);
    ASSERT_TRUE(loop_ && engine_ && console_);
  }

  // Closes what the test opened and shuts the application down, which stores the settings.
  void Stop() {
    if (!app_) return;
    OnLoop([this] {
      for (RefPtr<MWindowElement>& window : windows_)
        window->DestroyWindow();
      windows_.clear();
      documents_.clear();
    });
    engine_ = nullptr;
    console_ = nullptr;
    app_->Shutdown();
    app_ = nullptr;
    loop_ = nullptr;
    UnloadRuntime();
  }

  template <class F>
  void OnLoop(F task) {
    RunOnGuiLoop(loop_.Get(), std::move(task));
  }

  uint32_t ConsoleEnd() {
    uint32_t newest = 0, count = 0;
    if (!console_ || console_->GetNewest(&newest, &count) < 0 || count == 0) return 0;
    return newest + 1;
  }

  // The console's entries from index `first` on; with `errorsOnly`, those of script errors.
  std::string ConsoleSince(uint32_t first, bool errorsOnly = false) {
    std::string text;
    for (uint32_t index = first; console_ && index < ConsoleEnd(); ++index) {
      TString entry;
      int32_t level = 0;
      if (console_->GetEntry(&entry, index, &level) < 0) continue;
      if (!errorsOnly || level == kScriptErrorLevel) text += Text(entry);
    }
    return text;
  }

  // Loads `file` of the archive or folder `path` below `parent`; the loader is kept.
  RefPtr<MInterfaceDefinition> LoadDocument(const std::string& path, const char* file,
                                            const char16_t* name, MInterfaceDefinition* parent) {
    auto archive = CreateRuntimeObject<MResourceFile>(kServiceClass, kIID_MResourceFile);
    if (!archive || !archive->OpenFile(Utf16(path).c_str())) return nullptr;
    return LoadFrom(archive.Get(), file, name, parent);
  }

  RefPtr<MInterfaceDefinition> LoadFrom(MResourceFile* archive, const char* file,
                                        const char16_t* name, MInterfaceDefinition* parent) {
    auto loader = CreateRuntimeObject<MInterfaceLoader>(kMmlModuleClass, kIID_MInterfaceLoader);
    if (!loader) return nullptr;
    LoadContext context;
    context.language = u"english";
    if (loader->LoadFromPackage(archive, file, &context, nullptr, parent) < 0) return nullptr;
    MInterfaceDefinition* found = nullptr;
    if (loader->GetByName(name, &found) < 0 || !found) return nullptr;
    documents_.push_back(loader);
    return RefPtr<MInterfaceDefinition>::Adopt(found);
  }

  RefPtr<MInterfaceDefinition> Mood() {
    return LoadDocument(ProgramFolder() + "/vk2.rez", "vk2_res.xml", kMood, nullptr);
  }

  // Makes `window` of `definition` under `parent` (a window of its own when null) and lets its
  // start run; null when it cannot be made.
  MWindowElement* Open(MInterfaceDefinition* definition, const char16_t* window,
                       MWindowElement* parent = nullptr) {
    MWindowElement* made = nullptr;
    OnLoop([&] {
      WindowCreateRequest request;
      request.windowName = window;
      request.parent = parent;
      if (definition->CreateWindowEx(&request, &made) < 0) made = nullptr;
      if (made) windows_.push_back(RefPtr<MWindowElement>::Adopt(made));
    });
    OnLoop([] {});
    return made;
  }

  MWindowElement* Holder() {
    if (holder_) return holder_;
    std::ofstream(folder_.Path() + "/holder/index.mml") << kHolder;
    RefPtr<MInterfaceDefinition> definition =
        LoadDocument(folder_.Path() + "/holder", "index.mml", u"test/pane_holder/1.0", nullptr);
    holder_ = definition ? Open(definition.Get(), u"holder") : nullptr;
    return holder_;
  }

  // A pane as the settings window shows it: the document its provider names, read below the
  // interface, and the window of the provider's module name made in a container.
  MWindowElement* OpenPane(MPrefsDialogProvider* provider, MInterfaceDefinition* parent,
                           std::string* what = nullptr) {
    PrefsPaneRecord pane;
    if (!provider->GetPane(&pane)) return nullptr;
    auto archive = RefPtr<MUnknown>::Adopt(pane.archive);
    auto* resources = QueryBorrowed<MResourceFile>(archive.Get(), kIID_MResourceFile);
    if (what) *what = Text(pane.interfaceName) + " " + Text(pane.moduleName);
    RefPtr<MInterfaceDefinition> definition =
        resources ? LoadFrom(resources, Text(pane.resourceName).c_str(), pane.interfaceName.c_str(),
                             parent)
                  : nullptr;
    return definition ? Open(definition.Get(), pane.moduleName.c_str(), Holder()) : nullptr;
  }

  MWindowElement* OpenModulePane(const char16_t* module, MInterfaceDefinition* parent) {
    PreferenceTree tree;
    tree.Build();
    const PreferenceNode* node = Find(tree.GetRoot(), module);
    if (!node) return nullptr;
    auto provider =
        CreateRuntimeObject<MPrefsDialogProvider>(node->identifier, kIID_MPrefsDialogProvider);
    return provider ? OpenPane(provider.Get(), parent) : nullptr;
  }

  static const PreferenceNode* Find(const PreferenceNode& node, const char16_t* name) {
    auto provider =
        CreateRuntimeObject<MPrefsDialogProvider>(node.identifier, kIID_MPrefsDialogProvider);
    if (provider) {
      PrefsPaneRecord pane;
      if (provider->GetPane(&pane)) {
        if (pane.archive) pane.archive->Release();
        if (pane.moduleName.Equals(name, false)) return &node;
      }
    }
    for (const PreferenceNode& child : node.children) {
      if (const PreferenceNode* found = Find(child, name)) return found;
    }
    return nullptr;
  }

  // The child of `window` named `name`, or null.
  MWindowElement* Child(MWindowElement* window, const char16_t* name) {
    MWindowElement* found = nullptr;
    OnLoop([&] {
      for (int32_t i = 0; window && !found && i < window->ChildCount(); ++i) {
        MWindowElement* child = window->ChildAt(i);
        const char16_t* childName = nullptr;
        child->GetValue(kValueName, &childName, sizeof childName);
        if (childName && TString(childName).Equals(TString(name))) found = child;
      }
    });
    return found;
  }

  // What `script` returns, run on `window` as its own object ("<error>" when it fails).
  std::string Run(MWindowElement* window, const std::string& script) {
    std::string text = "<error>";
    OnLoop([&] {
      void* s = nullptr;
      if (!window || window->QueryInterface(kIID_MScriptObject, &s, 1, 0) != kOk) return;
      auto self = RefPtr<MScriptObject>::Adopt(static_cast<MScriptObject*>(s));
      MScriptObject* raw = nullptr;
      if (engine_->Run(Utf16(script), &raw, self.Get(), self.Get(), self.Get()) != 0) return;
      auto value = RefPtr<MScriptObject>::Adopt(raw);
      TString result;
      if (ScriptDataEntity* data = value ? AsDataEntity(value.Get()) : nullptr)
        data->GetValue(&result);
      text = Text(result);
    });
    return text;
  }

  // A module setting as the panes read it.
  std::string Setting(const std::string& module, const std::string& name) {
    return Run(Holder(),
               "return (:velkora.players.default.settings." + module + ".Get(\"" + name + "\"));");
  }
  void SetSetting(const std::string& module, const std::string& name, const std::string& value) {
    ASSERT_EQ(Run(Holder(), ":velkora.players.default.settings." + module + ".Set(\"" + name +
                                "\", " + value + "); return (1);"),
              "1");
  }

  // What a drag does to a bar: its position moves, and then it tells its window.
  void Drag(MWindowElement* bar, int32_t position) {
    ASSERT_EQ(Run(bar, "SetIntPos(" + std::to_string(position) + "); return (GetIntPos());"),
              std::to_string(position));
    OnLoop([&] { bar->Notify(kNotifyPosChange, static_cast<uintptr_t>(position)); });
  }
  // What a click does to a check box: its state flips, and then it tells its window.
  void Toggle(MWindowElement* box) {
    Run(box, "SetButtonState(1 - GetButtonState(), false);");
    OnLoop([&] { box->Notify(kNotifyClick, 0); });
  }
  // Whether `window` takes input, once it has come to `expected` (a window carries out Enable
  // and Disable on a later turn of its loop) or a generous time has passed.
  bool Enabled(MWindowElement* window, bool expected) {
    bool enabled = !expected;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (enabled != expected && std::chrono::steady_clock::now() < deadline) {
      uint32_t state = 0;
      OnLoop([&] { window->GetValue(kValueStateFlags, &state, sizeof state); });
      enabled = (state & kStateEnabled) != 0;
      if (enabled != expected) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return enabled;
  }

  // The text of the stored value `name` in the first section named `section` of the per-user
  // preference file; empty when there is none.
  static std::string StoredValue(const std::string& section, const std::string& name) {
    std::ifstream in(*GetEnv("XDG_CONFIG_HOME") + "/velkora2/prefs.xml");
    std::stringstream read;
    read << in.rdbuf();
    const std::string text = read.str();
    const size_t at = text.find("<section name=\"" + section + "\"");
    const size_t value = at == std::string::npos ? at : text.find("name=\"" + name + "\"", at);
    if (value == std::string::npos) return "";
    const size_t start = text.find('>', value) + 1;
    return text.substr(start, text.find('<', start) - start);
  }

  TempFolder folder_;
  RuntimeSandbox sandbox_{{VK2_TEST_ORU_SO, VK2_TEST_TESSEL_SO, VK2_TEST_GUI_SO, VK2_TEST_CORE_SO,
                           VK2_TEST_VISUAL_SO, VK2_TEST_AUDIOSYS_SO, VK2_TEST_GENERICOUT_SO,
                           VK2_TEST_IO_SO, VK2_TEST_DSOUND_SO, VK2_TEST_WAVEOUT_SO,
                           VK2_TEST_DSPS_SO, VK2_TEST_WAVE_SO}};
  RefPtr<MGuiApplication> app_;
  RefPtr<MOmbrixApp> loop_;
  RefPtr<MScriptEngine> engine_;
  RefPtr<MConsole> console_;
  std::vector<RefPtr<MInterfaceLoader>> documents_;
  std::vector<RefPtr<MWindowElement>> windows_;
  MWindowElement* holder_ = nullptr;
};

// A script that ends the program is not raised: the run would end with it.
bool EndsTheProgram(const TString& text) {
  return Text(text).find(":velkora.Exit(") != std::string::npos;
}

// The frames an interface package names in its "Velkora2" block.
std::vector<TString> FrameWindows(MInterfaceDefinition* definition) {
  std::vector<TString> windows;
  MXmlNode* raw = nullptr;
  if (definition->GetProperty(u"Velkora2", &raw) != 0 || !raw) return windows;
  auto frames = RefPtr<MXmlNode>::Adopt(raw);
  const int32_t count = frames->GetChildCount(u"frame", kXmlElement);
  for (int32_t i = 0; i < count; ++i) {
    MXmlNode* frame = nullptr;
    if (frames->GetChild(u"frame", static_cast<uint32_t>(i), kXmlElement, &frame) != 0) continue;
    TString window;
    frame->GetAttribute(u"window", &window);
    frame->Release();
    windows.push_back(window);
  }
  return windows;
}

void CollectPanes(const PreferenceNode& node, std::vector<Guid>* classes) {
  classes->push_back(node.identifier);
  for (const PreferenceNode& child : node.children)
    CollectPanes(child, classes);
}

TEST_F(ShippedMarkupRunTest, EveryPaneAndFrameRunsItsEventScriptsWithoutAScriptError) {
  // The start ran the init script, the resource archive's global init and the main window.
  EXPECT_EQ(ConsoleSince(0, true), "");
  RefPtr<MInterfaceDefinition> mood = Mood();
  ASSERT_TRUE(mood);
  PreferenceTree tree;
  tree.Build();
  std::vector<Guid> classes;
  CollectPanes(tree.GetRoot(), &classes);
  // The visuals' pane is not a node of the tree: its class is a visual, asked for by the visual
  // windows.
  classes.push_back(kVisualHandlerClass);
  std::vector<std::string> raised;
  std::vector<std::string> panes;
  for (const Guid& classId : classes) {
    auto provider = CreateRuntimeObject<MPrefsDialogProvider>(classId, kIID_MPrefsDialogProvider);
    if (!provider) continue;
    const uint32_t first = ConsoleEnd();
    std::string what;
    MWindowElement* pane = OpenPane(provider.Get(), mood.Get(), &what);
    if (what.empty()) continue;
    panes.push_back(what);
    ASSERT_NE(pane, nullptr) << what;
    OnLoop([&] {
      const std::vector<std::string> events = RaiseEventScripts(pane);
      raised.insert(raised.end(), events.begin(), events.end());
    });
    OnLoop([] {});
    EXPECT_EQ(ConsoleSince(first, true), "") << what;
  }
  // Every package's frames, below the mood as the program opens them.
  for (const char* package : {"default", "minimal"}) {
    const std::string path = ProgramFolder() + "/interfaces/" + package + ".zip";
    const std::u16string name =
        u"velkora2/" + std::u16string(Utf16(package).c_str()) + u"_skin/1.0";
    RefPtr<MInterfaceDefinition> skin = LoadDocument(path, "index.mml", name.c_str(), mood.Get());
    ASSERT_TRUE(skin) << package;
    for (const TString& frame : FrameWindows(skin.Get())) {
      const uint32_t first = ConsoleEnd();
      MWindowElement* window = Open(skin.Get(), frame.c_str());
      ASSERT_NE(window, nullptr) << package << " " << Text(frame);
      OnLoop([&] {
        const std::vector<std::string> events = RaiseEventScripts(window, EndsTheProgram);
        raised.insert(raised.end(), events.begin(), events.end());
      });
      OnLoop([] {});
      EXPECT_EQ(ConsoleSince(first, true), "") << package << " " << Text(frame);
    }
  }
  // The audio modules' panes and the visuals' are among them, and their events were raised.
  std::string all;
  for (const std::string& pane : panes)
    all += pane + "\n";
  for (const char* pane : {"velkora2_ioprefs/1.0 FileReader", "velkora2_ioprefs/1.0 URLReader",
                           "velkora2_directsoundprefs/1.0 DirectSoundOutput",
                           "velkora2_waveoutprefs/1.0 waveOutOutput", "Velkora1VisPostEffect"}) {
    EXPECT_NE(all.find(pane), std::string::npos) << pane << " not among\n" << all;
  }
  for (const char* event : {"devicepicker.OnItemSelected", "buffersize.OnPosChange",
                            "RealtimeCheckbox.OnClick", "chunkbar.OnPosChange", "prebar.OnInit"}) {
    EXPECT_NE(std::find(raised.begin(), raised.end(), event), raised.end()) << event;
  }
}

TEST_F(ShippedMarkupRunTest, TheReaderPanesShowTheReadersSettingsAndTheirBarsFollowTheCheckBoxes) {
  ASSERT_NO_FATAL_FAILURE(SetSetting("FileReader", "readbufferenabled", "1"));
  ASSERT_NO_FATAL_FAILURE(SetSetting("FileReader", "readbuffersize", "65536"));
  ASSERT_NO_FATAL_FAILURE(SetSetting("FileReader", "readbufferchunk", "16384"));
  ASSERT_NO_FATAL_FAILURE(SetSetting("URLReader", "diskbuffer", "0"));
  ASSERT_NO_FATAL_FAILURE(SetSetting("URLReader", "buffersize", "131072"));
  ASSERT_NO_FATAL_FAILURE(SetSetting("URLReader", "prebuffer", "0.25"));
  RefPtr<MInterfaceDefinition> mood = Mood();
  ASSERT_TRUE(mood);
  const uint32_t first = ConsoleEnd();

  MWindowElement* files = OpenModulePane(u"FileReader", mood.Get());
  ASSERT_NE(files, nullptr);
  MWindowElement* buffering = Child(files, u"buffering");
  MWindowElement* size = Child(files, u"sizebar");
  MWindowElement* chunks = Child(files, u"chunkbar");
  ASSERT_TRUE(buffering && size && chunks);
  EXPECT_EQ(Run(buffering, "return (GetButtonState());"), "1");
  EXPECT_EQ(Run(size, "return (GetIntPos() | \"/\" | GetMin() | \"-\" | GetMax());"), "64/8-256");
  EXPECT_EQ(Run(chunks, "return (GetIntPos() | \"/\" | GetMin() | \"-\" | GetMax());"), "4/2-32");
  EXPECT_TRUE(Enabled(size, true));
  EXPECT_TRUE(Enabled(chunks, true));
  // The buffer shrinks with its chunk count kept; then the most chunks of the smallest buffer.
  struct Step {
    MWindowElement* bar;
    int32_t position;
    const char* size;
    const char* chunk;
  };
  for (const Step& step :
       {Step{size, 8, "8192", "2048"}, Step{chunks, 32, "8192", "256"},
        Step{size, 256, "262144", "8192"}, Step{chunks, 2, "262144", "131072"}}) {
    ASSERT_NO_FATAL_FAILURE(Drag(step.bar, step.position));
    EXPECT_EQ(Setting("FileReader", "readbuffersize"), step.size) << step.position;
    EXPECT_EQ(Setting("FileReader", "readbufferchunk"), step.chunk) << step.position;
  }
  Toggle(buffering);
  EXPECT_EQ(Setting("FileReader", "readbufferenabled"), "0");
  EXPECT_FALSE(Enabled(size, false));
  EXPECT_FALSE(Enabled(chunks, false));

  MWindowElement* streams = OpenModulePane(u"URLReader", mood.Get());
  ASSERT_NE(streams, nullptr);
  MWindowElement* disk = Child(streams, u"diskbuffer");
  MWindowElement* streamSize = Child(streams, u"sizebar");
  MWindowElement* prebuffer = Child(streams, u"prebar");
  ASSERT_TRUE(disk && streamSize && prebuffer);
  EXPECT_EQ(Run(disk, "return (GetButtonState());"), "0");
  EXPECT_EQ(Run(streamSize, "return (GetIntPos() | \"/\" | GetMin() | \"-\" | GetMax());"),
            "128/8-256");
  EXPECT_EQ(Run(prebuffer, "return (GetIntPos() | \"/\" | GetMin() | \"-\" | GetMax());"),
            "25/0-100");
  EXPECT_FALSE(Enabled(streamSize, false));
  EXPECT_FALSE(Enabled(prebuffer, false));
  Toggle(disk);
  EXPECT_EQ(Setting("URLReader", "diskbuffer"), "1");
  EXPECT_TRUE(Enabled(streamSize, true));
  EXPECT_TRUE(Enabled(prebuffer, true));
  ASSERT_NO_FATAL_FAILURE(Drag(streamSize, 16));
  EXPECT_EQ(Setting("URLReader", "buffersize"), "16384");
  ASSERT_NO_FATAL_FAILURE(Drag(prebuffer, 60));
  EXPECT_EQ(Setting("URLReader", "prebuffer"), "0.600000");
  EXPECT_EQ(ConsoleSince(first, true), "");

  mood = nullptr;  // the runtime's object, before the runtime goes
  Stop();
  EXPECT_EQ(StoredValue("FileReader", "readbufferchunk"), "131072");
  EXPECT_EQ(StoredValue("URLReader", "buffersize"), "16384");
}

struct DevicePane {
  const char* module;
  bool floatingPoint;
};

class DevicePaneTest : public ShippedMarkupRunTest,
                       public ::testing::WithParamInterface<DevicePane> {};

TEST_P(DevicePaneTest, ShowsTheModulesSettingsAndWritesEachChangeBackAtOnce) {
  const DevicePane& c = GetParam();
  const std::string module = c.module;
  ASSERT_NO_FATAL_FAILURE(SetSetting(module, "bufferlength", "0.75"));
  ASSERT_NO_FATAL_FAILURE(SetSetting(module, "realtimepriority", "1"));
  if (c.floatingPoint) {
    ASSERT_NO_FATAL_FAILURE(SetSetting(module, "enablefloatingpoint", "1"));
  }
  const std::string current = Setting(module, "curoutputdevice");
  const std::string count = Setting(module, "numoutputdevices");
  ASSERT_NE(count, "0");
  RefPtr<MInterfaceDefinition> mood = Mood();
  ASSERT_TRUE(mood);
  const uint32_t first = ConsoleEnd();
  MWindowElement* pane = OpenModulePane(Utf16(module).c_str(), mood.Get());
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(ConsoleSince(first, true), "");

  MWindowElement* picker = Child(pane, u"devicepicker");
  MWindowElement* bar = Child(pane, u"buffersize");
  MWindowElement* realtime = Child(pane, u"RealtimeCheckbox");
  ASSERT_TRUE(picker && bar && realtime);
  // Opened: every device listed, the current one chosen; the length in milliseconds.
  EXPECT_EQ(Run(picker, "$n = 0; foreach ($item in GetItems()) { $n = $n + 1; } return ($n);"),
            count);
  EXPECT_EQ(Run(picker, "$item = GetCurrentItem(); return ($item[\"text\"]);"), current);
  EXPECT_EQ(Run(bar, "return (GetIntPos() | \"/\" | GetMin() | \"-\" | GetMax());"), "750/25-2000");
  EXPECT_EQ(Run(realtime, "return (GetButtonState());"), "1");
  MWindowElement* floating = Child(pane, u"FloatingpointCheckbox");
  EXPECT_EQ(floating != nullptr, c.floatingPoint);
  if (floating) {
    EXPECT_EQ(Run(floating, "return (GetButtonState());"), "1");
  }

  // Changed: the module has the new value at once.
  ASSERT_NO_FATAL_FAILURE(Drag(bar, 1200));
  EXPECT_EQ(Setting(module, "bufferlength"), "1.200000");
  ASSERT_NO_FATAL_FAILURE(Drag(bar, 25));
  EXPECT_EQ(Setting(module, "bufferlength"), "0.025000");
  Toggle(realtime);
  EXPECT_EQ(Setting(module, "realtimepriority"), "0");
  if (floating) {
    Toggle(floating);
    EXPECT_EQ(Setting(module, "enablefloatingpoint"), "0");
  }
  // Choosing the last device makes it the module's device.
  const std::string last =
      Run(picker, "$item = GetItem(" + count + " - 1); return ($item[\"text\"]);");
  Run(picker, "SetCurrentItemIndex(" + count + " - 1);");
  OnLoop([&] { picker->Notify(kNotifyItemChosen, std::stoul(count) - 1); });
  EXPECT_EQ(Setting(module, "curoutputdevice"), last);
  EXPECT_EQ(ConsoleSince(first, true), "");

  // What the pane wrote is among the player's stored settings once the program ends.
  mood = nullptr;  // the runtime's object, before the runtime goes
  Stop();
  const std::string stored = StoredValue(module, "bufferlength");
  EXPECT_EQ(stored.substr(0, 5), "0.025") << stored;
}
INSTANTIATE_TEST_SUITE_P(Devices, DevicePaneTest,
                         ::testing::Values(DevicePane{"DirectSoundOutput", true},
                                           DevicePane{"waveOutOutput", false}),
                         [](const ::testing::TestParamInfo<DevicePane>& info) {
                           return std::string(info.param.module);
                         });

}  // namespace
}  // namespace vk2::test
