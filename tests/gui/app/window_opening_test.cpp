// The window manager opening windows of an installed interface on the GUI layer's loop thread
// (headless backend, the runtime's markup engine): the main window, a named window, reopening
// them after an interface change, and the list emptying as they are destroyed.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "component/module/runtime_loader.h"
#include "gui/app/gui_thread.h"
#include "gui/main/gui_main_object.h"
#include "gui/online_window/online_window.h"
#include "gui/top_menu/drop_down_menu.h"
#include "gui/top_menu/top_menu_window.h"
#include "gui/viewer_window/viewer_window.h"
#include "gui/windows/window_manager.h"
#include "interfaces/graphics/font.h"
#include "interfaces/graphics/image.h"
#include "interfaces/gui/app.h"
#include "interfaces/gui/host_window.h"
#include "interfaces/gui/menus.h"
#include "interfaces/gui/window_element.h"
#include "interfaces/ids.h"
#include "interfaces/markup/window_definition.h"
#include "interfaces/runtime/preference_store.h"
#include "tests/gui/support/app_runner.h"
#include "tests/support/audio_compare.h"
#include "tests/support/files.h"
#include "tests/support/runtime_sandbox.h"
#include "tests/support/tools.h"
#include "tests/support/zip_file.h"

namespace vk2::gui {
namespace {

constexpr char kIndex[] = R"(<?mml version="0.5"?>
<mml><interface unique_name="test/opening_skin/1.0">
  <property name="Velkora2"><frame name="main" window="shell"/>
    <frame name="mini" window="small"/><frame name="empty" window="flat"/>
    <remote name="far" window="small"/></property>
  <window name="shell" offset="0,0,160,90"/>
  <window name="small" offset="0,0,60,30"/>
  <window name="flat" offset="0,0,60,0"/>
  <window name="page" offset="0,0,30,20"/>
</interface></mml>
)";

std::string AppName(MWindowElement* window) {
  PropertyValue value;
  if (window->GetProperty(kAppWindowProperty, &value) != 0 || !value.text) return "<none>";
  return Utf8(TString(value.text)).c_str();
}

class WindowOpeningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox_.Set("VK2_GUI_BACKEND", "headless");
    test::WriteFiles(folder_.Path(), {{"interfaces/skin/index.mml", kIndex}});
    ASSERT_TRUE(LoadRuntime());
    app_ = CreateRuntimeObject<MOmbrixApp>(kBrintClass, kIID_MOmbrixApp);
    ASSERT_TRUE(app_);
    ASSERT_EQ(app_->Launch(0, nullptr, nullptr, 0), 0);
    PackageServices services = RuntimePackageServices();
    const TString program = WideFromNarrow(folder_.Path().c_str());
    services.programFolder = [program] { return program; };
    services.guiPreferences = [] { return RefPtr<MPreferenceStore>(); };
    services.log = [this](int32_t level, const TString& text) { Log(level, text); };
    enumerator_ = std::make_unique<InterfaceEnumerator>(services);
    cache_ = std::make_unique<InterfaceCache>(services);
    manager_ = std::make_unique<WindowManager>(
        program, WindowManager::Hooks{[this](int32_t level, const TString& t) { Log(level, t); },
                                      [](const TString&) {},
                                      [this] { ++quits_; },
                                      {},
                                      [] { return RefPtr<MPreferenceStore>(); }});
    manager_->SetInterfaces(enumerator_.get(), cache_.get());
    ASSERT_TRUE(enumerator_->Scan()) << log_;
    ASSERT_TRUE(enumerator_->FindByName(u"test/opening_skin/1.0", &record_));
  }
  void TearDown() override {
    if (app_) {
      OnGui([&] {
        for (const RefPtr<MWindowElement>& window : manager_->GetOpenWindows())
          window->DestroyWindow();
      });
    }
    manager_.reset();
    cache_.reset();
    enumerator_.reset();
    record_ = InterfaceRecord();  // its texts were made by the runtime's modules
    if (app_) app_->Shutdown();
    app_ = nullptr;
    UnloadRuntime();
  }
  void Log(int32_t level, const TString& text) {
    log_ += std::to_string(level) + " " + Utf8(text).c_str();
  }
  void OnGui(const std::function<void()>& task) { RunOnGuiThread(app_.Get(), task); }
  // Posted commands run on a later frame of the loop.
  bool WaitOnGui(const std::function<bool()>& done) {
    for (int i = 0; i < 200; ++i) {
      bool met = false;
      OnGui([&] { met = done(); });
      if (met) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  test::RuntimeSandbox sandbox_{{VK2_TEST_ORU_SO, VK2_TEST_TESSEL_SO}};
  test::TempFolder folder_;
  RefPtr<MOmbrixApp> app_;
  std::unique_ptr<InterfaceEnumerator> enumerator_;
  std::unique_ptr<InterfaceCache> cache_;
  std::unique_ptr<WindowManager> manager_;
  InterfaceRecord record_;
  std::string log_;
  int quits_ = 0;
};

TEST_F(WindowOpeningTest, WindowsOpenByNameReopenInPlaceAndLeaveTheListWhenDestroyed) {
  OnGui([&] { EXPECT_TRUE(manager_->OpenMainWindow(nullptr)); });
  std::vector<RefPtr<MWindowElement>> open = manager_->GetOpenWindows();
  ASSERT_EQ(open.size(), 1u) << log_;
  InterfaceRecord current;
  ASSERT_TRUE(manager_->CurrentInterface(&current));
  EXPECT_EQ(current.identifier, record_.identifier);
  SizeI size;
  OnGui([&] {
    EXPECT_EQ(AppName(open[0].Get()), "main");
    open[0]->GetValue(kValueSize, &size, sizeof size);
  });
  EXPECT_EQ(size, (SizeI{160, 90}));

  RefPtr<MWindowElement> mini;
  OnGui([&] { EXPECT_TRUE(manager_->OpenWindow(u"mini", nullptr, &mini)); });
  ASSERT_TRUE(mini);
  // One cache use per window, of the one package read.
  EXPECT_EQ(cache_->UseCount(record_.identifier), 2);
  EXPECT_EQ(cache_->PackageCount(), 1u);
  // Unknown names and windows without a size open nothing.
  OnGui([&] {
    EXPECT_FALSE(manager_->OpenWindow(u"nosuch", nullptr, nullptr));
    EXPECT_FALSE(manager_->OpenWindow(u"empty", nullptr, nullptr));
  });
  EXPECT_EQ(manager_->GetOpenWindows().size(), 2u);
  EXPECT_EQ(cache_->UseCount(record_.identifier), 2);

  const PointI moved{40, 50};
  OnGui([&] { WindowManager::MoveWindowTo(mini.Get(), moved); });
  OnGui([&] { manager_->ReopenWindows(); });
  open = manager_->GetOpenWindows();
  ASSERT_EQ(open.size(), 2u) << log_;
  EXPECT_EQ(quits_, 0);  // closing to reopen never ends the program
  EXPECT_NE(open[0].Get(), mini.Get());
  EXPECT_NE(open[1].Get(), mini.Get());
  PointI at;
  OnGui([&] {
    EXPECT_EQ(AppName(open[0].Get()), "main");
    EXPECT_EQ(AppName(open[1].Get()), "mini");
    open[1]->GetValue(kValueLocation, &at, sizeof at);
  });
  EXPECT_EQ(at, moved);
  EXPECT_EQ(cache_->UseCount(record_.identifier), 2);

  OnGui([&] { open[1]->DestroyWindow(); });
  EXPECT_EQ(manager_->GetOpenWindows().size(), 1u);
  EXPECT_EQ(quits_, 0);
  OnGui([&] { open[0]->DestroyWindow(); });
  EXPECT_TRUE(manager_->GetOpenWindows().empty());
  EXPECT_EQ(quits_, 1);  // the last window closed
  EXPECT_EQ(cache_->PackageCount(), 0u);
}

TEST_F(WindowOpeningTest, AnyPackagesWindowOpensByDocumentAndWindowName) {
  const TString package = WideFromNarrow((folder_.Path() + "/interfaces/skin").c_str());
  RefPtr<MWindowElement> window;
  OnGui([&] {
    EXPECT_TRUE(manager_->OpenInterfaceWindow(&window, package, u"index.mml", u"small", nullptr));
  });
  ASSERT_TRUE(window) << log_;
  EXPECT_EQ(manager_->GetOpenWindows().size(), 1u);
  // Not a window of the current interface: it has no name to reopen by.
  OnGui([&] { EXPECT_EQ(AppName(window.Get()), "<none>"); });

  log_.clear();
  RefPtr<MWindowElement> none;
  OnGui([&] {
    EXPECT_FALSE(manager_->OpenInterfaceWindow(&none, package, u"other.mml", u"small", nullptr));
  });
  EXPECT_FALSE(none);
  EXPECT_EQ(log_, "7 Interface Parse error:\t\nError: \"other.mml\" not found in package!\n\n\n");
  EXPECT_EQ(manager_->GetOpenWindows().size(), 1u);
}

// The GUI main object's side of the program for the windows that open others inside themselves:
// the test's folder as the program's, and package windows opened by the window manager.
class OpeningHost final : public GuiMainHost {
 public:
  OpeningHost(WindowManager* manager, TString folder)
      : manager_(manager), folder_(std::move(folder)) {}
  TString ExecutableFolder() override { return folder_; }
  MScriptEngine* ScriptEngine() override { return nullptr; }
  int32_t InstallPackage(const TString&) override { return kOk; }
  int32_t LoadVisual(const TString&) override { return kOk; }
  int32_t StepVisual(bool) override { return kErrNoService; }
  int32_t OpenFilesDialog() override { return kOk; }
  int32_t MinimizeAllWindows() override { return kOk; }
  int32_t ShellOpen(const TString&) override { return 0; }
  MWindowElement* OpenInterfaceWindow(const TString& path, const TString& document,
                                      const TString& window, MWindowElement* parent,
                                      bool visible) override {
    RefPtr<MWindowElement> made;
    manager_->OpenInterfaceWindow(&made, path, document, window, parent, visible);
    return made.Detach();
  }

 private:
  WindowManager* manager_;
  TString folder_;
};

class NoCore final : public CoreAccess {
 public:
  RefPtr<MPlayer> FindPlayer(const TString&) override { return nullptr; }
  RefPtr<MPlaylist> FindPlaylist(const TString&) override { return nullptr; }
  int32_t AddTemporaryPlaylist(const TString&, TString*) override { return kErrNoService; }
  int32_t RemovePlaylist(const TString&) override { return kErrNoService; }
  int32_t LoadIntoPlaylist(const TString&, const TString&) override { return kErrNoService; }
  TString ErrorMessage(int32_t) override { return {}; }
};

// The online content package: its window is smaller than the online window, at 10,10.
constexpr char kOnlineDocument[] = R"(<?mml version="0.5"?>
<mml><interface unique_name="ridurodoror/velkora2_online/online">
  <window name="contentwindow" offset="10,10,70,40"/>
</interface></mml>
)";

// Slot 8 of the GUI main object opens a package's window inside the parent it is given, or as
// a window of its own without one, shown as its options say; the viewer and the online window
// open their content inside themselves through it.
TEST_F(WindowOpeningTest, WindowsOpenedThroughTheGuiMainObjectOpenInsideTheirParent) {
  const std::string folder = folder_.Path() + "/program";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(std::string(VK2_TEST_DATA_STAGED) + "/vk2.rez", folder + "/vk2.rez");
  ASSERT_TRUE(test::WriteZipFile(folder + "/Online.zip", {{"vk2_online.xml", kOnlineDocument}}));
  // Content that is not due for a fresh copy, and no welcome screen: nothing is fetched.
  RefPtr<MPreferenceStore> prefs =
      CreateRuntimeObject<MPreferenceStore>(kServiceClass, kIID_MPreferenceStore);
  ASSERT_TRUE(prefs);
  ASSERT_EQ(prefs->OpenSection(u"onlinecontent", 1), 0);
  prefs->SetBool(u"showwelcomescreen", false);
  prefs->SetUnsigned(u"contentupdatedate", 0xFFFFFFFFu);

  OpeningHost host(manager_.get(), WideFromNarrow(folder.c_str()));
  NoCore core;
  RefPtr<GuiMainObject> main = GuiMainObject::Create(&host, &core);
  const TString package = WideFromNarrow((folder_.Path() + "/interfaces/skin").c_str());
  const auto parentOf = [](MWindowElement* window) {
    MWindowElement* parent = nullptr;
    window->GetValue(kValueParent, &parent, sizeof parent);
    return parent;
  };
  const auto open = [&](const char16_t* name, uint32_t options, MWindowElement* parent) {
    MUnknown* made = nullptr;
    main->OpenInterfaceWindow(&made, package.c_str(), u"index.mml", name, options,
                              reinterpret_cast<uintptr_t>(parent));
    // The window comes with one reference for the caller.
    return RefPtr<MWindowElement>::Adopt(static_cast<MWindowElement*>(made));
  };
  RefPtr<MWindowElement> shell;
  RefPtr<MWindowElement> inner;
  RefPtr<MWindowElement> hidden;
  OnGui([&] {
    shell = open(u"shell", kWindowStyleVisible, nullptr);
    ASSERT_TRUE(shell) << log_;
    EXPECT_EQ(parentOf(shell.Get()), nullptr);
    inner = open(u"small", kWindowStyleVisible, shell.Get());
    hidden = open(u"small", 0, shell.Get());
  });
  ASSERT_TRUE(shell && inner && hidden) << log_;
  OnGui([&] {
    EXPECT_EQ(parentOf(inner.Get()), shell.Get());
    EXPECT_EQ(parentOf(hidden.Get()), shell.Get());
  });
  // The placement's showing or hiding applies on a later turn of the loop.
  const auto shown = [](MWindowElement* window) {
    int32_t capability = 0;
    window->GetValue(kValueCapability, &capability, sizeof capability);
    return capability != 0;
  };
  EXPECT_TRUE(WaitOnGui([&] { return shown(inner.Get()) && !shown(hidden.Get()); }));

  // The viewer and the online window, placed in the shell, each open their content in
  // themselves.
  RefPtr<ViewerWindow> viewer;
  RefPtr<OnlineWindow> online;
  OnGui([&] {
    viewer = AssembleOnBase<ViewerWindow>(CompleteWindowBase(nullptr), main.Get());
    online = AssembleOnBase<OnlineWindow>(CompleteWindowBase(nullptr), main.Get());
    ASSERT_TRUE(viewer && online);
    const auto place = [&](MWindowElement* window, int32_t left) {
      PlacementRecord record;
      record.parent = shell.Get();
      record.rect.offset.left = left;
      record.rect.offset.right = left + 80;
      record.rect.offset.bottom = 90;
      record.flags = kPlaceVisible | kPlaceEnabled;
      record.mode = kPlaceModeTop;
      window->PostCommand(kCmdPlacement, 0, 0, reinterpret_cast<uintptr_t>(&record), nullptr, 0, 0);
    };
    place(static_cast<MWindowElement*>(viewer.Get()), 0);
    place(static_cast<MWindowElement*>(online.Get()), 80);
  });
  ASSERT_TRUE(viewer && online);
  const auto childOf = [&](MWindowElement* parent) {
    for (const RefPtr<MWindowElement>& window : manager_->GetOpenWindows()) {
      if (parentOf(window.Get()) == parent) return window;
    }
    return RefPtr<MWindowElement>();
  };
  RefPtr<MWindowElement> visuals;
  RefPtr<MWindowElement> content;
  for (int i = 0; i < 600 && !(visuals && content); ++i) {
    OnGui([&] {
      visuals = childOf(static_cast<MWindowElement*>(viewer.Get()));
      content = childOf(static_cast<MWindowElement*>(online.Get()));
    });
    if (!(visuals && content)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  OnGui([&] { EXPECT_TRUE(viewer->Opened()); });
  ASSERT_TRUE(visuals) << "the viewer's window did not open inside it; " << log_;
  ASSERT_TRUE(content) << "the online content did not open inside the online window; " << log_;
  OnGui([&] {
    // The online content keeps its place inside the online window; neither has a host of its
    // own.
    PointI at{-1, -1};
    content->GetValue(kValueLocation, &at, sizeof at);
    EXPECT_EQ(at, (PointI{10, 10}));
    MHostWindow* hostOf[3] = {};
    shell->GetValue(kValueHost, &hostOf[0], sizeof hostOf[0]);
    visuals->GetValue(kValueHost, &hostOf[1], sizeof hostOf[1]);
    content->GetValue(kValueHost, &hostOf[2], sizeof hostOf[2]);
    EXPECT_NE(hostOf[0], nullptr);
    EXPECT_EQ(hostOf[1], hostOf[0]);
    EXPECT_EQ(hostOf[2], hostOf[0]);
    // Both draw over what lies below them: neither has a background image here.
    uint32_t flags = 0;
    static_cast<MWindowElement*>(viewer.Get())->GetValue(kValueStateFlags, &flags, sizeof flags);
    EXPECT_EQ(flags & (kWindowFlagNoBackground | kWindowFlagComposite), kWindowFlagNoBackground);
    static_cast<MWindowElement*>(online.Get())->GetValue(kValueStateFlags, &flags, sizeof flags);
    EXPECT_EQ(flags & (kWindowFlagNoBackground | kWindowFlagComposite),
              kWindowFlagNoBackground | kWindowFlagComposite);
  });
  OnlinePassResult result;
  EXPECT_TRUE(online->WaitForWorker(30000, &result));
  EXPECT_TRUE(result.contentShown);
  EXPECT_FALSE(result.downloaded);
  OnGui([&] {
    static_cast<MWindowElement*>(viewer.Get())->DestroyWindow();
    static_cast<MWindowElement*>(online.Get())->DestroyWindow();
    viewer = nullptr;
    online = nullptr;
  });
}

// The submenu of `menu` labelled `label`, or null.
RefPtr<MMenuWindow> Submenu(MMenuWindow* menu, const char16_t* label) {
  for (int32_t i = 0; menu && i < menu->ItemCount(); ++i) {
    RefPtr<MMenuItem> item;
    TString text;
    if (menu->GetItem(i, item.Put()) != kOk || item->GetLabel(&text) != kOk || text != label)
      continue;
    RefPtr<MMenuWindow> submenu;
    if (item->GetSubmenu(submenu.Put()) == kOk) return submenu;
  }
  return nullptr;
}

// The top menu lists the interfaces it is given each time it is built, and is built again when
// the GUI main object says the installed interfaces changed; unstyled, its drop-downs are the
// plain translucent grey.
TEST_F(WindowOpeningTest, TheTopMenuListsTheInterfacesAgainWhenTheyChange) {
  OpeningHost host(manager_.get(), WideFromNarrow(folder_.Path().c_str()));
  NoCore core;
  RefPtr<GuiMainObject> main = GuiMainObject::Create(&host, &core);
  std::mutex mutex;
  std::vector<InterfaceRecord> installed;
  const auto record = [](uint32_t id, const char16_t* name, bool framed) {
    InterfaceRecord r;
    r.identifier = id;
    r.cosmeticName = name;
    if (framed) r.frames.push_back(WindowPair{u"main", u"shell"});
    r.remotes.push_back(WindowPair{u"far", u"small"});
    return r;
  };
  installed.push_back(record(7, u"First", true));
  const auto sources = [&] {
    TopMenuSources s;
    s.label = [](const char16_t* key) { return TString(key); };
    std::lock_guard hold(mutex);
    s.interfaces = installed;
    return s;
  };
  const TString package = WideFromNarrow((folder_.Path() + "/interfaces/skin").c_str());
  RefPtr<MWindowElement> shell;
  RefPtr<TopMenuWindow> menu;
  OnGui([&] {
    ASSERT_TRUE(manager_->OpenInterfaceWindow(&shell, package, u"index.mml", u"shell", nullptr));
    menu = AssembleOnBase<TopMenuWindow>(CompleteWindowBase(nullptr), sources, main.Get());
    ASSERT_TRUE(menu);
    PlacementRecord top;
    top.parent = shell.Get();
    top.rect.offset.bottom = 22;
    top.rect.alignment.right = 1;
    top.flags = kPlaceVisible | kPlaceEnabled;
    top.mode = kPlaceModeTop;
    static_cast<MWindowElement*>(menu.Get())
        ->PostCommand(kCmdPlacement, 0, 0, reinterpret_cast<uintptr_t>(&top), nullptr, 0, 0);
  });
  ASSERT_TRUE(menu) << log_;
  const auto counts = [&] {
    std::array<int32_t, 3> n{-1, -1, -1};
    OnGui([&] {
      RefPtr<MMenuWindow> file = Submenu(menu->Bar(), u"file");
      const char16_t* lists[3] = {u"file.skins", u"file.remotes", u"file.allwindows"};
      for (size_t i = 0; i < 3; ++i) {
        if (RefPtr<MMenuWindow> list = Submenu(file.Get(), lists[i])) n[i] = list->ItemCount();
      }
    });
    return n;
  };
  EXPECT_EQ(counts(), (std::array<int32_t, 3>{1, 1, 2}));
  OnGui([&] {
    RefPtr<MMenuWindow> file = Submenu(menu->Bar(), u"file");
    ASSERT_TRUE(file);
    PropertyValue fill;
    ASSERT_EQ(file->Element()->GetProperty(kPropMenuBackground, &fill), kOk);
    EXPECT_EQ(static_cast<uint32_t>(fill.integer), kPlainDropDownFill);
    // Without a style the bar has neither a background nor item images of its own.
    uint32_t flags = 0;
    static_cast<MWindowElement*>(menu.Get())->GetValue(kValueStateFlags, &flags, sizeof flags);
    EXPECT_EQ(flags & (kWindowFlagSeeThrough | kWindowFlagComposite),
              kWindowFlagSeeThrough | kWindowFlagComposite);
  });

  // An interface without frames adds only its remote; the list changes off the loop, as an
  // installation does.
  {
    std::lock_guard hold(mutex);
    installed.push_back(record(9, u"Second", true));
    installed.push_back(record(11, u"Remote only", false));
  }
  main->NotifyListeners(kInterfacesChanged);
  std::array<int32_t, 3> now{};
  for (int i = 0; i < 600; ++i) {
    now = counts();
    if (now == std::array<int32_t, 3>{2, 3, 5}) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(now, (std::array<int32_t, 3>{2, 3, 5}));

  // A destroyed menu no longer listens.
  OnGui([&] { static_cast<MWindowElement*>(menu.Get())->DestroyWindow(); });
  main->NotifyListeners(kInterfacesChanged);
  OnGui([&] { menu = nullptr; });
}

// The top menu is as high when the display first lays it out, before the window is made and
// given its font, as ever after: the bars below it do not move down at the first change of page.
TEST_F(WindowOpeningTest, TheTopMenuIsAsHighBeforeItIsMadeAsAfter) {
  RefPtr<MImageService> images =
      CreateRuntimeObject<MImageService>(kImageServiceClass, kIID_MImageService);
  ASSERT_TRUE(images);
  FontDescription description;
  description.face = u"DejaVu Sans";
  description.size = 20;
  MFont* made = nullptr;
  ASSERT_GE(images->GetFont(&description, &made), 0);
  ASSERT_NE(made, nullptr);
  const RefPtr<MFont> font = RefPtr<MFont>::Adopt(made);
  FontMetrics metrics;
  ASSERT_EQ(font->GetMetrics(&metrics), kOk);
  // A line of the font and a margin of four above and below; far from the height without one.
  const int32_t high = metrics.lineHeight + 8;
  ASSERT_GT(high, 26);
  const auto sources = [] {
    TopMenuSources s;
    s.label = [](const char16_t* key) { return TString(key); };
    return s;
  };
  const TString package = WideFromNarrow((folder_.Path() + "/interfaces/skin").c_str());
  RefPtr<MWindowElement> shell;
  RefPtr<TopMenuWindow> menu;
  int32_t before = 0;
  OnGui([&] {
    ASSERT_TRUE(manager_->OpenInterfaceWindow(&shell, package, u"index.mml", u"shell", nullptr));
    menu = AssembleOnBase<TopMenuWindow>(CompleteWindowBase(nullptr), sources, nullptr,
                                         [&font] { return font.Get(); });
    ASSERT_TRUE(menu);
    before = menu->PageSize();
    PlacementRecord top;
    top.parent = shell.Get();
    top.rect.alignment.right = 1;
    top.flags = kPlaceVisible | kPlaceEnabled;
    top.mode = kPlaceModeTop;
    static_cast<MWindowElement*>(menu.Get())
        ->PostCommand(kCmdPlacement, 0, 0, reinterpret_cast<uintptr_t>(&top), nullptr, 0, 0);
  });
  ASSERT_TRUE(menu) << log_;
  ASSERT_TRUE(WaitOnGui([&] { return menu->Bar() != nullptr; })) << "the menu was never made";
  int32_t after = 0;
  OnGui([&] { after = menu->PageSize(); });
  EXPECT_EQ(before, high);
  EXPECT_EQ(after, high);
  OnGui([&] { static_cast<MWindowElement*>(menu.Get())->DestroyWindow(); });
  OnGui([&] { menu = nullptr; });
}

// A named window opened inside another window opens there again after an interface change.
TEST_F(WindowOpeningTest, AReopenedWindowKeepsItsParent) {
  const TString package = WideFromNarrow((folder_.Path() + "/interfaces/skin").c_str());
  RefPtr<MWindowElement> host;
  RefPtr<MWindowElement> inner;
  OnGui([&] {
    ASSERT_TRUE(manager_->OpenInterfaceWindow(&host, package, u"index.mml", u"shell", nullptr));
    manager_->SetDefaultInterface(record_);
    ASSERT_TRUE(manager_->OpenWindow(u"mini", host.Get(), &inner));
    manager_->ReopenWindows();
  });
  ASSERT_TRUE(inner) << log_;
  std::vector<RefPtr<MWindowElement>> open = manager_->GetOpenWindows();
  ASSERT_EQ(open.size(), 2u) << log_;
  EXPECT_NE(open[1].Get(), inner.Get());
  MWindowElement* parent = nullptr;
  OnGui([&] {
    EXPECT_EQ(AppName(open[1].Get()), "mini");
    open[1]->GetValue(kValueParent, &parent, sizeof parent);
  });
  EXPECT_EQ(parent, host.Get());
}

// A window reopened after a change of interface stays where it was. Within one interface it
// keeps the size it was given; in another it opens at that interface's own size, for which its
// controls are laid out.
TEST_F(WindowOpeningTest, AWindowReopenedInAnotherInterfaceTakesThatInterfacesSize) {
  test::WriteFiles(folder_.Path(), {{"interfaces/other/index.mml", R"(<?mml version="0.5"?>
<mml><interface unique_name="test/other_skin/1.0">
  <property name="Velkora2"><frame name="main" window="wide"/></property>
  <window name="wide" offset="0,0,300,200"/>
</interface></mml>
)"}});
  ASSERT_TRUE(enumerator_->Scan()) << log_;
  InterfaceRecord other;
  ASSERT_TRUE(enumerator_->FindByName(u"test/other_skin/1.0", &other));
  OnGui([&] {
    manager_->SetDefaultInterface(record_);
    ASSERT_TRUE(manager_->OpenWindow(u"main", nullptr, nullptr));
  });
  ASSERT_EQ(manager_->GetOpenWindows().size(), 1u) << log_;
  const PointI moved{40, 50};
  const SizeI given{170, 95};
  OnGui([&] {
    WindowManager::MoveWindowTo(manager_->GetOpenWindows()[0].Get(), moved);
    manager_->GetOpenWindows()[0]->SetValue(kValueSize, &given, sizeof given);
  });
  struct Step {
    const InterfaceRecord* to;
    SizeI size;
  };
  for (const Step& step :
       {Step{&record_, given}, Step{&other, SizeI{300, 200}}, Step{&record_, SizeI{160, 90}}}) {
    OnGui([&] {
      manager_->SetDefaultInterface(*step.to);
      manager_->ReopenWindows();
    });
    const std::vector<RefPtr<MWindowElement>> open = manager_->GetOpenWindows();
    ASSERT_EQ(open.size(), 1u) << log_;
    PointI at;
    SizeI size;
    OnGui([&] {
      open[0]->GetValue(kValueLocation, &at, sizeof at);
      open[0]->GetValue(kValueSize, &size, sizeof size);
    });
    EXPECT_EQ(at, moved) << Utf8(step.to->uniqueName).c_str();
    EXPECT_EQ(size, step.size) << Utf8(step.to->uniqueName).c_str();
  }
}

// Scripts' LaunchRemote opens the remote windows an interface lists, not its frames.
TEST_F(WindowOpeningTest, RemoteWindowsOpenFromTheRemoteList) {
  RefPtr<MWindowElement> remote;
  OnGui([&] {
    EXPECT_FALSE(manager_->OpenRemoteWindow(record_, u"mini", nullptr, nullptr));
    EXPECT_FALSE(manager_->OpenWindowOf(record_, u"far", nullptr, nullptr));
    EXPECT_TRUE(manager_->OpenRemoteWindow(record_, u"far", nullptr, &remote));
  });
  ASSERT_TRUE(remote) << log_;
  SizeI size;
  OnGui([&] { remote->GetValue(kValueSize, &size, sizeof size); });
  EXPECT_EQ(size, (SizeI{60, 30}));
  EXPECT_EQ(manager_->GetOpenWindows().size(), 1u);
}

// Scripts' LaunchWindow: a window of an interface named by its type (a definition identifier,
// or the type name the document maps to one), made as the class given or else as that type.
TEST_F(WindowOpeningTest, WindowsAreMadeByTypeAndNameAndAsTheClassGiven) {
  constexpr Guid kNoWidget = MakeGuid("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
  struct Case {
    const char* label;
    std::optional<Guid> definition;
    std::optional<Guid> classId;
    const char16_t* name;
    const char16_t* typeName;
    bool opens;
    const char* log;
  };
  const Case cases[] = {
      {"type name", {}, {}, u"small", u"Generic", true, ""},
      {"definition id", kGenericWindowClass, {}, u"small", u"", true, ""},
      {"class as the type", {}, kGenericWindowClass, u"page", u"Generic", true, ""},
      {"unknown type name",
       {},
       {},
       u"small",
       u"NoSuchType",
       false,
       "7 Unable to create window type: \"small\" for creation.\n"},
      {"no window of that type",
       kNoWidget,
       {},
       u"small",
       u"",
       false,
       "7 Unable to find window \"small\" for creation.\n"},
      {"unknown name",
       {},
       {},
       u"nosuch",
       u"Generic",
       false,
       "7 Unable to find window \"nosuch\" for creation.\n"},
      {"class with no widget",
       {},
       kNoWidget,
       u"small",
       u"Generic",
       false,
       "7 Unable to create window type: \"small\" for creation.\n"},
  };
  size_t open = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    log_.clear();
    RefPtr<MWindowElement> window;
    OnGui([&] {
      EXPECT_EQ(
          manager_->CreateWindowOf(record_, c.definition, c.classId, c.name, c.typeName, &window),
          c.opens);
    });
    EXPECT_EQ(log_, c.log);
    EXPECT_EQ(static_cast<bool>(window), c.opens);
    if (c.opens) ++open;
    EXPECT_EQ(manager_->GetOpenWindows().size(), open);
    // Only the windows that stand hold a use of the document.
    EXPECT_EQ(cache_->UseCount(record_.identifier), static_cast<int32_t>(open));
  }
}

// The display's pages: an element made from the current interface's document is placed again
// under a parent from its definition, with the caller's placement.
TEST_F(WindowOpeningTest, AChildElementIsPlacedAgainFromItsDefinition) {
  RefPtr<MWindowElement> main;
  OnGui([&] {
    manager_->SetDefaultInterface(record_);
    EXPECT_TRUE(manager_->OpenWindow(u"main", nullptr, &main));
  });
  ASSERT_TRUE(main) << log_;
  RefPtr<MWindowElement> page;
  OnGui([&] {
    EXPECT_TRUE(manager_->CreateChildElement(&page, u"page", kGenericWindowClass, main.Get()));
  });
  ASSERT_TRUE(page);
  AnchoredRectI strip;
  strip.offset.left = -40;
  strip.alignment.left = strip.alignment.right = strip.alignment.bottom = 1.0;
  RefPtr<MWindowElement> placed;
  OnGui([&] {
    // The class must be the one the definition gives; an unknown name places nothing.
    EXPECT_FALSE(manager_->PlaceChildElement(&placed, u"page", kGenericOutputClass, main.Get(),
                                             page.Get(), strip, kWindowStyleVisible,
                                             kPlaceModeBottom));
    EXPECT_FALSE(manager_->PlaceChildElement(&placed, u"nosuch", kGenericWindowClass, main.Get(),
                                             page.Get(), strip, kWindowStyleVisible,
                                             kPlaceModeBottom));
    EXPECT_FALSE(placed);
    EXPECT_TRUE(manager_->PlaceChildElement(&placed, u"page", kGenericWindowClass, main.Get(),
                                            page.Get(), strip, kWindowStyleVisible,
                                            kPlaceModeBottom));
  });
  EXPECT_EQ(placed.Get(), page.Get());
  // A right strip 40 pixels wide over the whole height of the 160 x 90 main window.
  EXPECT_TRUE(WaitOnGui([&] {
    std::array<int32_t, 4> offset{};
    SizeI size;
    page->GetValue(kValueOffset, offset.data(), sizeof offset);
    page->GetValue(kValueSize, &size, sizeof size);
    return offset == std::array<int32_t, 4>{-40, 0, 0, 0} && size == SizeI{40, 90};
  }));
  MWindowElement* parent = nullptr;
  OnGui([&] {
    page->GetValue(kValueParent, &parent, sizeof parent);
    EXPECT_EQ(main->ChildCount(), 1);  // placed again, not made twice
  });
  EXPECT_EQ(parent, main.Get());
  // No new window joined the open ones, and every document use went back but main's.
  EXPECT_EQ(manager_->GetOpenWindows().size(), 1u);
  EXPECT_EQ(cache_->UseCount(record_.identifier), 1);
}

}  // namespace
}  // namespace vk2::gui
