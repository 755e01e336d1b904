// Plug-ins that fault: the fault is caught, reported, the plug-in is not called again and its
// entry leaves the list, while the rest of the host (and the audio) goes on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "component/object/com_object.h"
#include "foundation/util/result.h"
#include "interfaces/gui/gui_application.h"
#include "interfaces/gui/listener_list.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/console.h"
#include "tests/visual/visual_test_support.h"
#include "visual/plugin/crash_guard.h"
#include "visual/plugin/crash_report.h"
#include "visual/plugin/plugin_call_lock.h"

namespace vk2::test {
namespace {

constexpr char kCrasher[] = "crash/g1_crash.vvp";
enum { kInInitialize = 1, kSegvInRender = 2, kFpeInRender = 3, kSegvUnderLockInRender = 4 };

class Reports {
 public:
  Reports() {
    previous_ =
        SetCrashObserver([this](const TString& text) { texts.push_back(Utf8(text).c_str()); });
  }
  ~Reports() { SetCrashObserver(previous_); }
  std::vector<std::string> texts;

 private:
  CrashObserver previous_;
};

TEST(VisualCrashGuard, CatchesSignalsAndExceptionsAndNests) {
  struct Case {
    const char* name;
    void (*body)();
    GuardOutcome outcome;
    int signal;
  };
  const Case cases[] = {
      {"returns", [] {}, GuardOutcome::kReturned, 0},
      {"bus error", [] { std::raise(SIGBUS); }, GuardOutcome::kCrashed, SIGBUS},
      {"illegal instruction", [] { std::raise(SIGILL); }, GuardOutcome::kCrashed, SIGILL},
      {"throws", [] { throw std::runtime_error("x"); }, GuardOutcome::kThrew, 0},
  };
  for (const Case& c : cases) {
    const GuardResult r = Guarded([&] { c.body(); });
    EXPECT_EQ(r.outcome, c.outcome) << c.name;
    EXPECT_EQ(r.signal, c.signal) << c.name;
  }
  // A fault in an inner guarded call ends only the inner one.
  bool outerWentOn = false;
  const GuardResult outer = Guarded([&] {
    const GuardResult inner = Guarded([] { std::raise(SIGSEGV); });
    outerWentOn = inner.outcome == GuardOutcome::kCrashed;
  });
  EXPECT_EQ(outer.outcome, GuardOutcome::kReturned);
  EXPECT_TRUE(outerWentOn);
  // Every thread has a guard of its own.
  GuardResult onThread;
  std::thread([&] { onThread = Guarded([] { std::raise(SIGFPE); }); }).join();
  EXPECT_EQ(onThread.signal, SIGFPE);
}

RefPtr<MVisual> AttachedCrasher(HostFixture& f, int crashAt) {
  EXPECT_EQ(f.host->AddFile(Utf16(PluginPath(kCrasher))), kOk);
  auto crashAtFn = LoadedSymbol<void (*)(int)>(kCrasher, "CrashAt");
  EXPECT_TRUE(crashAtFn);
  if (crashAtFn) crashAtFn(crashAt);
  RefPtr<MVisual> visual = f.ByName(Utf16(PluginPath(kCrasher)).c_str());
  EXPECT_TRUE(visual);
  if (visual) visual->Attach(f.player.Get(), kVisualDrawMode);
  return visual;
}

TEST(VisualCrash, AFaultInRenderIsReportedAndThePluginIsNotCalledAgain) {
  for (const int where : {kSegvInRender, kFpeInRender}) {
    HostFixture f;
    Reports reports;
    RefPtr<MVisual> visual = AttachedCrasher(f, where);
    ASSERT_TRUE(visual);
    const uint32_t id = visual->GetId();
    for (int i = 0; i < 4; ++i)
      f.Feed(600);
    f.Hear(600);
    Target target(4, 4);
    RefPtr<MVisualRenderer> renderer = RefPtr<MVisualRenderer>::Adopt(visual->GetRenderer());
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer->Render(&target.view, 0, 0, 4, 4, nullptr, 0), 1);
    ASSERT_EQ(reports.texts.size(), 1u) << where;
    EXPECT_EQ(reports.texts[0], "Visual '" + PluginPath(kCrasher) + "' crashed! (in render)");
    // What it drew before faulting is still shown.
    EXPECT_EQ(target.At(0, 0), 0xFFFF0000u);
    // Never called again; gone from the list for everyone else.
    f.Hear(1200);
    EXPECT_FALSE(visual->NeedsRedraw());
    renderer->Render(&target.view, 0, 0, 4, 4, nullptr, 0);
    auto renders = LoadedSymbol<int (*)()>(kCrasher, "RenderCount");
    ASSERT_TRUE(renders);
    EXPECT_EQ(renders(), 1);
    EXPECT_FALSE(f.ById(id));
    EXPECT_EQ(reports.texts.size(), 1u);
    // The history (what the audio side writes) works on.
    f.Feed(600);
    VisualAudioRecord record;
    MVisualAudioHistory* history = nullptr;
    f.host->GetAudioHistory(&history);
    EXPECT_EQ(history->Fetch(HostFixture::kChain, 0, 1800, 0, &record), 1);
    renderer = nullptr;
    visual = nullptr;
    EXPECT_EQ(f.host->GetCount(), 0u) << "taken out when its last handle went";
  }
}

TEST(VisualCrash, AFaultInInitializeIsReportedAndAnotherVisualStillRenders) {
  HostFixture f;
  Reports reports;
  RefPtr<MVisual> visual = AttachedCrasher(f, kInInitialize);
  ASSERT_EQ(reports.texts.size(), 1u);
  EXPECT_EQ(reports.texts[0], "Visual '" + PluginPath(kCrasher) + "' crashed! (in initialize)");
  ASSERT_EQ(f.host->AddFile(Utf16(PluginPath("g1_recorder.vvp"))), kOk);
  RefPtr<MVisual> other = f.ByName(Utf16(PluginPath("g1_recorder.vvp")).c_str());
  ASSERT_TRUE(other);
  ASSERT_TRUE(other->Attach(f.player.Get(), kVisualDrawMode));
  for (int i = 0; i < 3; ++i)
    f.Feed(600);
  f.Hear(600);
  Target target(4, 4);
  RefPtr<MVisualRenderer> renderer = RefPtr<MVisualRenderer>::Adopt(other->GetRenderer());
  EXPECT_EQ(renderer->Render(&target.view, 0, 0, 4, 4, nullptr, 0), 1);
}

TEST(VisualCrash, AnExceptionFromARuntimeModuleIsCaught) {
  HostFixture f;
  Reports reports;
  ASSERT_EQ(f.host->AddFile(Utf16(PluginPath("rt_module.vvp"))), kOk);
  auto throwOnDraw = LoadedSymbol<void (*)(int)>("rt_module.vvp", "ThrowOnDraw");
  ASSERT_TRUE(throwOnDraw);
  throwOnDraw(1);
  RefPtr<MVisual> visual = f.ById(f.host->GetNextId(0));
  ASSERT_TRUE(visual->Attach(f.player.Get(), kVisualDrawMode));
  Target target(4, 4);
  RefPtr<MVisualRenderer> renderer = RefPtr<MVisualRenderer>::Adopt(visual->GetRenderer());
  renderer->Render(&target.view, 0, 0, 4, 4, nullptr, 0);
  throwOnDraw(0);
  ASSERT_EQ(reports.texts.size(), 1u);
  EXPECT_EQ(reports.texts[0], "Visual '" + PluginPath("rt_module.vvp") + "' crashed! (in render)");
}

// Whether another thread gets through `take` (which waits for a lock of the host) while the
// report is made: the thread that met the fault must hold no such lock by then. Bounded; the
// helper thread is joined once the report is over.
class LockProbe {
 public:
  explicit LockProbe(std::function<void()> take) : take_(std::move(take)) {}
  ~LockProbe() {
    if (thread_.joinable()) thread_.join();
  }
  // Called from the report.
  void Probe() {
    thread_ = std::thread([this] {
      take_();
      through_ = true;
    });
    for (int i = 0; i < 2000 && !through_.load(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    freeDuringReport = through_.load();
  }
  std::atomic<bool> freeDuringReport{false};

 private:
  std::function<void()> take_;
  std::thread thread_;
  std::atomic<bool> through_{false};
};

// A fault in initialize comes under the plug-in call lock, one in render under the instance's
// drawing lock: neither is held when the report reaches the console and the status listeners
// (which may call back into the visuals from another thread).
TEST(VisualCrash, TheReportIsMadeOnceTheHostHoldsNoLock) {
  {
    HostFixture f;
    LockProbe probe([] { PluginCallLock serialised; });
    const CrashObserver previous = SetCrashObserver([&](const TString&) { probe.Probe(); });
    RefPtr<MVisual> visual = AttachedCrasher(f, kInInitialize);
    SetCrashObserver(previous);
    EXPECT_TRUE(probe.freeDuringReport) << "reported under the plug-in call lock";
  }
  {
    HostFixture f;
    RefPtr<MVisual> visual = AttachedCrasher(f, kSegvInRender);
    ASSERT_TRUE(visual);
    for (int i = 0; i < 4; ++i)
      f.Feed(600);
    f.Hear(600);
    Target target(4, 4);
    RefPtr<MVisualRenderer> renderer = RefPtr<MVisualRenderer>::Adopt(visual->GetRenderer());
    ASSERT_TRUE(renderer);
    Target other(4, 4);
    // Another window drawing the same visual waits for the drawing lock.
    LockProbe probe([&] { renderer->Render(&other.view, 0, 0, 4, 4, nullptr, 0); });
    const CrashObserver previous = SetCrashObserver([&](const TString&) { probe.Probe(); });
    renderer->Render(&target.view, 0, 0, 4, 4, nullptr, 0);
    SetCrashObserver(previous);
    EXPECT_TRUE(probe.freeDuringReport) << "reported under the drawing lock";
  }
}

// A plug-in that faults while it holds a lock of its own: the lock stays held for good, but the
// drawing thread goes on. It reports the fault, draws the other visuals and leaves the faulted
// one alone.
TEST(VisualCrash, AFaultUnderThePluginsOwnLockLeavesTheDrawingThreadGoingOn) {
  HostFixture f;
  Reports reports;
  RefPtr<MVisual> visual = AttachedCrasher(f, kSegvUnderLockInRender);
  ASSERT_TRUE(visual);
  ASSERT_EQ(f.host->AddFile(Utf16(PluginPath("g1_recorder.vvp"))), kOk);
  RefPtr<MVisual> other = f.ByName(Utf16(PluginPath("g1_recorder.vvp")).c_str());
  ASSERT_TRUE(other);
  ASSERT_TRUE(other->Attach(f.player.Get(), kVisualDrawMode));
  for (int i = 0; i < 4; ++i)
    f.Feed(600);
  f.Hear(600);
  Target target(4, 4);
  RefPtr<MVisualRenderer> crasher = RefPtr<MVisualRenderer>::Adopt(visual->GetRenderer());
  RefPtr<MVisualRenderer> renderer = RefPtr<MVisualRenderer>::Adopt(other->GetRenderer());
  ASSERT_TRUE(crasher && renderer);
  crasher->Render(&target.view, 0, 0, 4, 4, nullptr, 0);
  ASSERT_EQ(reports.texts.size(), 1u);
  EXPECT_EQ(reports.texts[0], "Visual '" + PluginPath(kCrasher) + "' crashed! (in render)");
  auto ownLockHeld = LoadedSymbol<int (*)()>(kCrasher, "OwnLockHeld");
  ASSERT_TRUE(ownLockHeld);
  EXPECT_EQ(ownLockHeld(), 1);
  // The same thread draws on: the other visual, frame after frame, and the faulted one never.
  for (int frame = 0; frame < 3; ++frame) {
    f.Feed(600);
    f.Hear(600 * (frame + 2));
    EXPECT_GE(renderer->Render(&target.view, 0, 0, 4, 4, nullptr, 0), 1) << frame;
    crasher->Render(&target.view, 0, 0, 4, 4, nullptr, 0);
  }
  auto renders = LoadedSymbol<int (*)()>(kCrasher, "RenderCount");
  ASSERT_TRUE(renders);
  EXPECT_EQ(renders(), 1);
  EXPECT_EQ(reports.texts.size(), 1u);
  // Done with: the faulted code is not called to let go of its objects.
  crasher = nullptr;
  visual = nullptr;
}

// Where a user sees a crash: the runtime console and the GUI main object's status listeners.
struct Seen {
  std::vector<std::pair<int32_t, std::string>> console;  // level, text
  std::vector<std::pair<uint32_t, std::string>> status;  // sub-kind, text
};

class SeenConsole final : public ComObject<SeenConsole, Face<MConsole, kIID_MConsole>> {
 public:
  explicit SeenConsole(Seen* seen) : seen_(seen) {}
  int32_t AddRemoveListener(MConsoleListener*, int32_t) override { return kOk; }
  int32_t Write(int32_t level, const char16_t* text, int32_t) override {
    seen_->console.emplace_back(level, Utf8(TString(text)).c_str());
    return kOk;
  }
  int32_t PrintfArgs(int32_t, const char16_t*, FormatArgs) override { return kOk; }
  int32_t GetNewest(uint32_t*, uint32_t*) override { return kErrNotFound; }
  int32_t GetEntry(TString*, uint32_t, int32_t*) override { return kErrNotFound; }
  int32_t SetDiskLogging(bool) override { return kOk; }

 private:
  Seen* seen_;
};

// The GUI main object with nothing but its status listener list.
class SeenGuiMain final : public ComObject<SeenGuiMain, Face<MGuiMain, kIID_MGuiMain>,
                                           Face<MListenerList, kIID_MListenerList>> {
 public:
  explicit SeenGuiMain(Seen* seen) : seen_(seen) {}
  uint32_t* GetAddFilesOptions(uint32_t* flags) override { return flags; }
  int32_t AddRemoveListener(MGuiMainListener*, int32_t) override { return kOk; }
  int32_t QueueFiles(const char16_t*, const TArray<TString>*, uint32_t, int32_t) override {
    return kOk;
  }
  int32_t ExecuteCommand(const TArray<TString>*, int32_t) override { return 0; }
  int32_t GetExecutableFolder(TString*) override { return kOk; }
  MUnknown** OpenInterfaceWindow(MUnknown** window, const char16_t*, const char16_t*,
                                 const char16_t*, uint32_t, uintptr_t) override {
    return window;
  }
  intptr_t HandleWindowMessage(uint32_t, uintptr_t, intptr_t, int32_t*) override { return 0; }
  int32_t AddRemoveChild(MUnknown*, int32_t) override { return kOk; }
  int32_t RemoveAllChildren() override { return kOk; }
  int32_t AddRemoveListener(MStatusListener*, int32_t) override { return kOk; }
  int32_t Broadcast(const StatusRecord&) override { return kOk; }
  int32_t Post(const TString& text, uint32_t subKind) override {
    seen_->status.emplace_back(subKind, Utf8(text).c_str());
    return kOk;
  }

 private:
  Seen* seen_;
};

TEST(VisualCrash, TheReportReachesTheStatusListenersAndTheConsoleAsAnError) {
  HostFixture f;
  Seen seen;
  f.runtime.Registry().AddClass(kServiceClass, [&](const Guid& iid, void** out) {
    if (!(iid == kIID_MConsole)) return kErrNoInterface;
    return (new SeenConsole(&seen))->QueryInterface(iid, out, 1, 0);
  });
  f.runtime.Registry().AddClass(kGuiApplicationClass, [&](const Guid& iid, void** out) {
    if (!(iid == kIID_MGuiMain)) return kErrNoInterface;
    return (new SeenGuiMain(&seen))->QueryInterface(iid, out, 1, 0);
  });
  RefPtr<MVisual> visual = AttachedCrasher(f, kInInitialize);
  const std::string text = "Visual '" + PluginPath(kCrasher) + "' crashed! (in initialize)";
  EXPECT_EQ(seen.console, (std::vector<std::pair<int32_t, std::string>>{{kConsoleError, text}}));
  EXPECT_EQ(seen.status, (std::vector<std::pair<uint32_t, std::string>>{{kStatusError, text}}));
}

}  // namespace
}  // namespace vk2::test
