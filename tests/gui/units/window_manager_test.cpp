/*
 * Tests how WindowManager keeps its list of open windows and when it quits. ClosingWindow writes
 * each posted command into a shared diary and takes itself off the manager's list when told to
 * close. ManagerFixture builds a manager whose quit hook counts calls and opens such windows into
 * it. The tests check that the quit hook runs once, when the last window leaves. They also check
 * the order in which the manager sends commands to all windows and closes them at deinit, and that
 * a start without a resource file fails with a logged message.
 */
#include "gui/windows/window_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "component/object/com_object.h"
#include "foundation/util/result.h"
#include "interfaces/gui/window_element.h"

namespace vk2::gui {
namespace {

// A window that closes when it is asked to: it leaves the manager's list, as a window does.
class ClosingWindow final : public ComObject<ClosingWindow, SilentFace<MWindowElement>> {
 public:
  // The manager and diary are borrowed, so both must outlive the window; the name labels its diary
  // entries.
  ClosingWindow(WindowManager* manager, std::vector<std::string>* diary, std::string name)
      : manager_(manager), diary_(diary), name_(std::move(name)) {}

  // The inner calls lead to the object's own interface lookup and reference count.
  int32_t InnerQueryInterface(const Guid& iid, void** out, uint32_t a, uint32_t r) override {
    return QueryInterface(iid, out, a, r);
  }
  uint32_t InnerAddRef() override { return AddRef(); }
  uint32_t InnerRelease() override { return Release(); }
  int32_t PostCommand(uint32_t code, int32_t, int32_t, uintptr_t data, MWindowElement*, uint32_t,
                      uint32_t) override {
    // Each command is noted as "name code/data", the exact text the tests compare against.
    diary_->push_back(name_ + " " + std::to_string(code) + "/" + std::to_string(data));
    // Leaving the list on close is what lets the manager see its last window go and run the quit
    // hook.
    if (code == kWindowCommandClose) manager_->RemoveWindow(this);
    return 0;
  }
  // The members from here on do nothing and return 0 or null; only PostCommand matters to these
  // tests.
  int32_t CancelCommands(uint32_t, int32_t, int32_t, uintptr_t, uint32_t, MWindowElement*,
                         uint32_t) override {
    return 0;
  }
  int32_t AttachChild(MWindowElement*, int32_t) override { return 0; }
  int32_t DetachChild(MWindowElement*) override { return 0; }
  int32_t Paint(MCanvas*, const PaintRecord*) override { return 0; }
  int32_t HitCode(const PointI*) override { return 0; }
  int32_t Invalidate(const RectI*) override { return 0; }
  int32_t MapPoint(PointI*, MWindowElement*) override { return 0; }
  int32_t Region(MMaskImage*, int32_t, int32_t) override { return 0; }
  int32_t SetFocus(int32_t) override { return 0; }
  int32_t GetProperty(const char16_t*, PropertyValue*) override { return 0; }
  int32_t GetValue(uint32_t, void*, uint32_t) override { return 0; }
  int32_t Notify(uint32_t, uintptr_t) override { return 0; }
  int32_t ChildNotify(uint32_t, MWindowElement*, uintptr_t) override { return 0; }
  int32_t SetValue(uint32_t, const void*, uint32_t) override { return 0; }
  int32_t Query(uint32_t, uintptr_t, uintptr_t, uintptr_t) override { return 0; }
  int32_t CapturePointer(int32_t) override { return 0; }
  int32_t ChildCount() override { return 0; }
  MWindowElement* ChildAt(int32_t) override { return nullptr; }
  int32_t HoldUpdates(int32_t) override { return 0; }
  int32_t AdoptCreator(MWindowElement*) override { return 0; }
  int32_t HasOwnContent() override { return 0; }
  int32_t GetHost(MHostWindow**) override { return 0; }
  int32_t DestroyWindow() override { return 0; }
  int32_t AddDockPoint(MDockPoint*, int32_t) override { return 0; }
  int32_t ClearDockPoints() override { return 0; }
  int32_t RegionChanged() override { return 0; }
  MWindowElement* Sibling(int32_t) override { return nullptr; }
  int32_t PostTask(void (*)(void*), void*) override { return 0; }
  int32_t SetProperty(const char16_t*, int32_t, const PropertyValue*) override { return 0; }
  int32_t RemoveProperty(const char16_t*) override { return 0; }

 private:
  // With a private destructor the window can only end through Release, so callers hold it in a
  // RefPtr.
  ~ClosingWindow() override = default;
  WindowManager* manager_;
  std::vector<std::string>* diary_;
  std::string name_;
};

// diary and quits are declared before manager, so they already exist when the manager is built
// with a hook that captures this.
struct ManagerFixture {
  std::vector<std::string> diary;
  int quits = 0;
  // Hooks in order: a log hook taking level and text, one taking a text, the quit hook counted in
  // quits, and two left empty.
  WindowManager manager{u"/nowhere", WindowManager::Hooks{
                                         [](int32_t, const TString&) {},
                                         [](const TString&) {},
                                         [this] { ++quits; },
                                         {},
                                         {},
                                     }};
  // The caller's RefPtr keeps the window alive after it leaves the manager's list.
  RefPtr<MWindowElement> Open(const std::string& name) {
    RefPtr<MWindowElement> window(new ClosingWindow(&manager, &diary, name));
    manager.AddWindow(window.Get());
    return window;
  }
};

TEST(WindowManager, ClosingTheLastWindowEndsTheApplication) {
  ManagerFixture f;
  RefPtr<MWindowElement> main = f.Open("main");
  RefPtr<MWindowElement> playlist = f.Open("playlist");
  playlist->PostCommand(kWindowCommandClose, 0, 0, 0, nullptr, 0, 0);
  EXPECT_EQ(f.quits, 0);                   // one of two closed
  f.manager.RemoveWindow(playlist.Get());  // removed once only
  EXPECT_EQ(f.quits, 0);
  // main is now the only window left, so closing it runs the quit hook exactly once.
  main->PostCommand(kWindowCommandClose, 0, 0, 0, nullptr, 0, 0);
  EXPECT_EQ(f.quits, 1);
  EXPECT_TRUE(f.manager.GetOpenWindows().empty());
}

TEST(WindowManager, WindowsAreMinimizedAndClosedNewestFirst) {
  ManagerFixture f;
  f.Open("a");
  f.Open("b");
  f.manager.SendToAll(kWindowCommandMinimize, 1);
  TArray<MWindowElement*> open;
  // Each copied pointer carries a reference, which the loop below releases.
  f.manager.CopyOpenWindows(&open);
  EXPECT_EQ(open.Count(), 2u);
  for (MWindowElement* w : open)
    w->Release();
  // Deinit closes every window still open; each close removes that window, which empties the list
  // and runs the quit hook.
  f.manager.VelkoraAppDeinit();
  // The first two entries come from SendToAll with data 1 and reach a, then b. The last two are
  // the closes sent at deinit, which reach b before a.
  EXPECT_EQ(f.diary, (std::vector<std::string>{"a 1344/1", "b 1344/1", "b 128/0", "a 128/0"}));
  EXPECT_EQ(f.quits, 1);
  EXPECT_TRUE(f.manager.GetOpenWindows().empty());
}

// The path "/nowhere" holds no resource file, so the start must fail.
TEST(WindowManager, AMissingResourceFileFailsTheInterfaceStart) {
  std::vector<std::string> log;
  WindowManager manager(u"/nowhere",
                        WindowManager::Hooks{
                            [&](int32_t level, const TString& text) {
                              // Each log call is noted as "level text" so the test can compare it
                              // with one string.
                              log.push_back(std::to_string(level) + " " + Utf8(text).c_str());
                            },
                            [](const TString&) {},
                            [] {},
                            {},
                            {},
                        });
  EXPECT_FALSE(manager.VelkoraAppInit());
  // The one message is logged at level 7.
  EXPECT_EQ(log, std::vector<std::string>{"7 Fatal error: Resource file missing.\n"});
  // After the failed start, AnimationDuration reads 1000.
  EXPECT_EQ(manager.AnimationDuration(), 1000);
}

}  // namespace
}  // namespace vk2::gui
