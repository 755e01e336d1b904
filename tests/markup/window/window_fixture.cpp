/*
 * Builds the in-process setting the markup window tests run in: a headless GUI loop whose hosts
 * the served app object creates, a script engine whose console output collects in one shared
 * string, a canvas maker for the image service, and a reader for test image styles. The
 * constructor shuts down any earlier script engine, configures a fresh one, creates the loop,
 * registers the runtime classes and installs the style readers. The destructor undoes these steps,
 * closing hosts and flushing the loop before the loop is freed. The file-scope pointers gLoop and
 * gRuntime let the COM objects and ServeTestClass reach the current fixture's loop and runtime, so
 * they hold one fixture at a time.
 */
#include "tests/markup/window/window_fixture.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <thread>

#include "component/object/com_object.h"
#include "component/object/query.h"
#include "interfaces/ids.h"
#include "markup/parse/value_parsers.h"
#include "oru/core/root_base_object.h"
#include "oru/graphics/canvas/canvas_object.h"
#include "oru/gui/brint_class.h"
#include "oru/gui/host/host_window_object.h"
#include "oru/gui/loop/app_object.h"
#include "script/object/script_data_object.h"
#include "script/runtime/script_module.h"

namespace vk2::test {
namespace {

// The blend mode FillStyle passes to FillRect: kBlendOpacity combined with a fixed mode value.
constexpr uint64_t kNormalBlend = 0x1000001000Full | kBlendOpacity;

// The loop of the live fixture, set in the constructor and cleared in the destructor;
// TestApp::CreateHost makes its hosts on it.
brint::GuiLoop* gLoop = nullptr;
// Guards gScriptConsole on every access, because scripts may write from a thread other than the
// loop's, as OnOtherThread arranges.
std::mutex gWindowConsoleMutex;
// Script console output, appended by RecordingConsole and read or cleared by ConsoleText and
// ClearConsole.
std::string gScriptConsole;

// Appends every write, whatever its level, to gScriptConsole as UTF-8; requests for disk logging
// are ignored.
class RecordingConsole final : public ScriptConsole {
 public:
  void Write(int32_t, const TString& text) override {
    std::lock_guard lock(gWindowConsoleMutex);
    gScriptConsole += Utf8(text);
  }
  void SetDiskLogging(bool) override {}
};

// A test image style: fills its rectangle with one colour for the states it has.
class FillStyle final : public ComObject<FillStyle, SilentFace<MImageStyleDrawing>> {
 public:
  FillStyle(uint32_t color, uint32_t states, bool leftHalf)
      : color_(color), states_(states), leftHalf_(leftHalf) {}
  int32_t Draw(const RectI& rect, MCanvas* canvas, uint32_t stateMask, double opacity,
               const VisualParameters&) override {
    // Draws nothing and answers 0 when none of the requested states is one of this style's, or
    // when fully transparent; otherwise answers 1 so the caller counts it as drawn.
    if (!(stateMask & states_) || opacity <= 0.0) return 0;
    // With leftHalf the fill stops at the middle, halved in integers: left 10 and width 21 give
    // right 10 + 10 = 20.
    const int32_t right = leftHalf_ ? rect.left + rect.Width() / 2 : rect.right;
    const RectD area{static_cast<double>(rect.left), static_cast<double>(rect.top),
                     static_cast<double>(right), static_cast<double>(rect.bottom)};
    // Opacity 0..1 becomes an alpha on a 0-256 scale, truncated, so 0.5 passes 128.
    canvas->FillRect(area, color_, kNormalBlend, static_cast<int32_t>(opacity * 256.0), false);
    return 1;
  }
  // Uses the same state test as Draw, so a count of 1 matches a draw that happens.
  int32_t CountStyles(uint32_t stateMask) override { return (stateMask & states_) ? 1 : 0; }
  int32_t IsAnimated() override { return 0; }

 private:
  ~FillStyle() override = default;
  uint32_t color_;
  uint32_t states_;
  bool leftHalf_;
};

// Answers null when the fill attribute does not parse as a colour (ParseColor not positive);
// otherwise makes a full-rectangle FillStyle.
RefPtr<MImageStyleDrawing> ReadFillStyle(const markup::Element& element,
                                         markup::InterfaceDefinition*) {
  uint32_t color = 0;
  if (markup::ParseColor(element.Attribute(u"fill").view(), &color, &element, nullptr) <= 0)
    return nullptr;
  uint64_t states = markup::ParseStateAttribute(element);
  // ParseStateAttribute answers 64 bits; only the low 32 are kept as the style's state mask.
  return MakeFillStyle(color, static_cast<uint32_t>(states));
}

// The GUI application as the runtime serves it, but making its hosts on the test's loop.
class TestApp final : public ComObject<TestApp, Face<MOmbrixApp, kIID_MOmbrixApp>> {
 public:
  // Owned elsewhere: the one instance is a static in the fixture constructor.
  TestApp() : ComObject(Lifetime::kOwnedElsewhere) {}
  // Every method except CreateHost forwards to the process-wide app object.
  int32_t Launch(int32_t tokenCount, const char16_t* const* tokens, const char16_t* embedding,
                 uintptr_t parent) override {
    return App().Launch(tokenCount, tokens, embedding, parent);
  }
  int32_t Run() override { return App().Run(); }
  int32_t Shutdown() override { return App().Shutdown(); }
  int32_t Quit(int32_t code) override { return App().Quit(code); }
  int32_t PostToGuiThread(void (*callback)(void*), void* context) override {
    return App().PostToGuiThread(callback, context);
  }
  int32_t IsGuiThread() override { return App().IsGuiThread(); }
  // Makes the host on the fixture's headless loop; the reference passes to *out only when Create
  // answers 0, and *out is left untouched otherwise.
  int32_t CreateHost(MHostWindow** out) override {
    RefPtr<brint::HostWindowObject> host;
    const int32_t r = brint::HostWindowObject::Create(gLoop, &host);
    if (r == 0) *out = host.Detach();
    return r;
  }
  int32_t RunNested(const int32_t* done) override { return App().RunNested(done); }
  int32_t PushPump(const LoopPump* pump) override { return App().PushPump(pump); }
  int32_t PopPump() override { return App().PopPump(); }

 private:
  static MOmbrixApp& App() { return brint::AppObject::Instance(); }
};

// Canvases on scratch images, which the runtime does not serve yet.
class CanvasMaker final : public ComObject<CanvasMaker, Face<MCanvasMaker, kIID_MCanvasMaker>> {
 public:
  CanvasMaker() : ComObject(Lifetime::kOwnedElsewhere) {}
  // Wraps the target surface in a canvas; the new canvas passes to *out only on success.
  int32_t MakeCanvas(const SurfaceView& target, MCanvas** out) override {
    RefPtr<MCanvas> canvas;
    const int32_t r = gfx::CreateCanvasOnView(target, &canvas);
    if (r == 0) *out = canvas.Detach();
    return r;
  }
};

// The live fixture's runtime, and the one class ServeTestClass served last, so the next call can
// forget it first.
ServedRuntime* gRuntime = nullptr;
Guid gServedClass{};

}  // namespace

// Does nothing before a fixture sets gRuntime. The last served class is forgotten before the null
// check, so a null object only withdraws it; the lambda holds its own reference to object and
// answers each query through it, ignoring any outer object.
void ServeTestClass(const Guid& classId, MUnknown* object) {
  if (!gRuntime) return;
  gRuntime->Forget(gServedClass);
  gServedClass = classId;
  if (!object) return;
  gRuntime->ServeClass(classId,
                       [held = RefPtr<MUnknown>(object)](const Guid& iid, void** out, MUnknown*) {
                         return held->QueryInterface(iid, out, 1, 0);
                       });
}

RefPtr<MImageStyleDrawing> MakeFillStyle(uint32_t color, uint32_t states, bool leftHalf) {
  return RefPtr<MImageStyleDrawing>(new FillStyle(color, states, leftHalf));
}

// Renders recursively: a value that is not a data object prints as <object>, a data object without
// members prints its text, and one with members prints them in braces, named ones as "name:
// value", e.g. {100, 50}.
std::string ScriptValueText(MScriptObject* value) {
  if (!value) return "<null>";
  ScriptDataObject* data = ScriptDataObject::From(value);
  if (!data) return "<object>";
  if (data->Count() == 0) return Utf8(data->Text());
  std::string out = "{";
  for (uint32_t i = 0; i < data->Count(); ++i) {
    if (i) out += ", ";
    TString name;
    data->MemberAt(i)->GetName(&name);
    if (!name.IsEmpty()) out += Utf8(name) + ": ";
    out += ScriptValueText(data->MemberAt(i));
  }
  return out + "}";
}

MarkupWindowTest::MarkupWindowTest() {
  ScriptModuleConfig config;
  config.console = std::make_shared<RecordingConsole>();
  config.uidSeed = 0x100;
  config.timerWorker = false;
  // An engine an earlier test of the program left (another fixture's, made with its own
  // console) would keep that console: every test here starts on an engine of its own.
  ScriptModule::Shutdown();
  ScriptModule::Configure(config);
  // Calling Engine() here creates the engine with this configuration before any test runs script.
  ScriptModule::Engine();

  auto backend = std::make_unique<brint::HeadlessBackend>();
  // A raw pointer to the backend, which the loop takes ownership of on the next line; it stays
  // valid while loop_ lives.
  backend_ = backend.get();
  loop_ = std::make_unique<brint::GuiLoop>(std::move(backend));
  gLoop = loop_.get();

  // Statics, so the capture-less lambdas below can use them and they outlive each fixture.
  static TestApp app;
  static CanvasMaker canvases;
  ServedRuntime& runtime = markup_.Runtime();
  // The root class answers only MBaseObject, creating a new object per request; any other
  // interface yields kErrNoInterface.
  runtime.ServeClass(kRuntimeRootClass, [](const Guid& iid, void** out, MUnknown* outer) {
    return iid == kIID_MBaseObject ? oru::BaseObject::Create(outer, out) : kErrNoInterface;
  });
  // The app interface comes from TestApp so hosts land on the test loop; every other interface
  // goes to the GUI object factory.
  runtime.ServeClass(kBrintClass, [](const Guid& iid, void** out, MUnknown* outer) {
    if (iid == kIID_MOmbrixApp) return app.QueryInterface(iid, out, 1, 0);
    return brint::CreateBrintObject(iid, out, outer);
  });
  runtime.Serve(kImageServiceClass, kIID_MCanvasMaker,
                [] { return Served<MCanvasMaker>(&canvases); });
  gRuntime = &runtime;
  markup::StyleReaders readers;
  readers.imageStyle = &ReadFillStyle;
  // The previous readers are kept so the destructor can reinstall them.
  savedReaders_ = markup::InstallStyleReaders(readers);
  // Each test starts with an empty console, dropping whatever engine setup wrote.
  ClearConsole();
}

MarkupWindowTest::~MarkupWindowTest() {
  // Iterates over a copy of the host list so that closing hosts cannot disturb the iteration.
  for (brint::HostWindowObject* host : std::vector<brint::HostWindowObject*>(loop_->Hosts()))
    host->Close();
  // Runs the work the closes queued while the loop still exists.
  loop_->RunPending();
  // Releases the loaded document before the loop is destroyed.
  duv_ = LoadedDuv();
  loop_.reset();
  gLoop = nullptr;
  // Withdraws any class a test served while gRuntime still points at this runtime.
  ServeTestClass(Guid{}, nullptr);
  gRuntime = nullptr;
  markup::InstallStyleReaders(savedReaders_);
  // Shutting down and resetting to the default configuration keeps the recording console from
  // reaching a later fixture.
  ScriptModule::Shutdown();
  ScriptModule::Configure(ScriptModuleConfig{});
}

markup::InterfaceDefinition* MarkupWindowTest::Load(const std::string& body,
                                                    std::map<std::string, std::string> files) {
  // A failed load is reported as a non-fatal test failure carrying the loader's error; the
  // returned pointer is borrowed from duv_.
  duv_ = LoadDuv(Duv(body), u"english", nullptr, std::move(files));
  EXPECT_EQ(duv_.result, 0) << duv_.error;
  auto definition = duv_.Definition();
  return definition.Get();
}

RefPtr<MWindowElement> MarkupWindowTest::Create(const char16_t* name) {
  auto definition = duv_.Definition();
  // Answers null without creating when nothing is loaded.
  if (!definition) return nullptr;
  MWindowElement* window = nullptr;
  const int32_t r = definition->CreateWindowByName(kGenericWindowClass, name, nullptr, &window);
  EXPECT_GE(r, 0);
  // One loop turn runs before the test sees the window; the reference from CreateWindowByName is
  // adopted, not added to.
  Turn();
  return RefPtr<MWindowElement>::Adopt(window);
}

MScriptObject* MarkupWindowTest::ScriptOf(MWindowElement* window) {
  // Borrowed: no reference is added.
  return QueryBorrowed<MScriptObject>(window, kIID_MScriptObject);
}

std::string MarkupWindowTest::Run(MWindowElement* window, const std::string& script,
                                  int32_t* status) {
  RefPtr<MScriptObject> result;
  const int32_t r =
      ScriptModule::Engine()->Run(Utf16(script), result.Put(), ScriptOf(window), nullptr, nullptr);
  // status receives the engine's result code; with no value back the text is "<null>".
  if (status) *status = r;
  return ScriptValueText(result.Get());
}

std::string MarkupWindowTest::Member(MWindowElement* window, const char16_t* name) {
  RefPtr<MScriptObject> member;
  if (!ScriptOf(window)->FindMember(TString(name), member.Put(), false) || !member) return "<none>";
  return ScriptValueText(member.Get());
}

uint32_t MarkupWindowTest::BackendIdOf(MWindowElement* window) {
  MHostWindow* host = nullptr;
  window->GetValue(kValueHost, &host, sizeof host);
  // The cast relies on the host having come from TestApp::CreateHost; host stays null when the
  // window reports none.
  return host ? static_cast<brint::HostWindowObject*>(host)->BackendWindow() : 0;
}

brint::HeadlessWindow MarkupWindowTest::BackendWindowOf(MWindowElement* window) {
  const uint32_t id = BackendIdOf(window);
  // Id 0 means no host and gives a default HeadlessWindow.
  return id ? backend_->Window(id) : brint::HeadlessWindow{};
}

void MarkupWindowTest::Step(uint64_t ms) {
  // The clock moves before the turn, so timers due within ms fire in this turn; Step(0) turns
  // without moving time.
  clock_.Advance(ms);
  loop_->RunPending();
}

// The loop thread keeps turning the loop while it waits, so work that posts to the GUI thread can
// complete. After 120 s the wait stops and the test fails, but join still waits for the thread,
// which must end before the captured locals go.
void MarkupWindowTest::OnOtherThread(const std::function<void()>& work) {
  std::atomic<bool> done{false};
  std::thread other([&] {
    work();
    done = true;
  });
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!done && std::chrono::steady_clock::now() < limit) {
    loop_->RunPending();
    std::this_thread::yield();
  }
  EXPECT_TRUE(done) << "the other thread never finished";
  other.join();
}

std::string MarkupWindowTest::ConsoleText() {
  std::lock_guard lock(gWindowConsoleMutex);
  return gScriptConsole;
}

void MarkupWindowTest::ClearConsole() {
  std::lock_guard lock(gWindowConsoleMutex);
  gScriptConsole.clear();
}

}  // namespace vk2::test
