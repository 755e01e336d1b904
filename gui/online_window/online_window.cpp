/*
 * Runs the online pass on a worker thread, started when the window is created, and carries its
 * show requests back to the GUI loop. The worker gets its own preference store, network connection
 * and core proxy. It gives RunOnlinePass a Host that posts each package window as a loop task.
 * That task locks the shared record and opens the package only if the window is still registered
 * there. StopWorker clears the record before cancelling and joining, so tasks still queued after
 * the window is gone find nothing to show on. Painting draws the style background and, once the
 * unavailable flag is set, a centred notice.
 */
#include "gui/online_window/online_window.h"

#include <ctime>

#include "component/module/runtime_loader.h"
#include "component/window/window_font.h"
#include "interfaces/core/core.h"
#include "interfaces/ids.h"
#include "interfaces/markup/window_definition.h"
#include "interfaces/runtime/network.h"
#include "interfaces/runtime/preference_store.h"

namespace vk2::gui {
namespace {

constexpr uint64_t kAllChannels = 0xF;
constexpr char16_t kUnavailableText[] = u"Online content is not available.";

}  // namespace

// Runs on the worker: hands each package window to the loop, where the window (if it is still
// there) opens it inside itself.
class OnlineWindow::Host final : public OnlineContentHost {
 public:
  explicit Host(OnlineWindow* window) : window_(window) {}
  bool ShowPackageWindow(const PackageWindowRef& window) override {
    // The request holds its own copy of the shared pointer, which keeps the record alive after the
    // window is gone. If posting fails the request is deleted here; otherwise RunRequest takes
    // ownership.
    auto* request = new ShowRequest{window_->shared_, window};
    if (window_->PostTask(&RunRequest, request) != 0) {
      delete request;
      return false;
    }
    return true;
  }
  void ShowUnavailable() override {
    // This is set from the worker thread, which is why the flag is atomic.
    window_->unavailable_.store(true);
    window_->Invalidate(nullptr);
  }

 private:
  struct ShowRequest {
    std::shared_ptr<Shared> shared;
    PackageWindowRef package;
  };
  static void RunRequest(void* context) {
    // Ownership is taken first, so the request is freed even when the window has already gone.
    std::unique_ptr<ShowRequest> request(static_cast<ShowRequest*>(context));
    std::lock_guard<std::mutex> hold(request->shared->lock);
    if (request->shared->window) request->shared->window->ShowOnLoop(request->package);
  }

  OnlineWindow* window_;
};

OnlineWindow::OnlineWindow(MUnknown* base, MGuiMain* guiMain)
    : ModuleWindow(base), guiMain_(guiMain) {
  // shared_ is created by its member initialiser before this body runs, so the record already
  // exists here.
  shared_->window = this;
}

OnlineWindow::~OnlineWindow() {
  StopWorker();
}

void OnlineWindow::ShowOnLoop(const PackageWindowRef& package) {
  if (!guiMain_) return;
  MUnknown* opened = nullptr;
  guiMain_->OpenInterfaceWindow(&opened, package.path.c_str(), package.document.c_str(),
                                package.window.c_str(), kWindowStyleVisible,
                                reinterpret_cast<uintptr_t>(static_cast<MWindowElement*>(this)));
  // The window handed back is released at once and not kept. When nothing opened, the unavailable
  // notice is shown instead.
  if (opened) {
    opened->Release();
  } else {
    unavailable_.store(true);
    Invalidate(nullptr);
  }
}

void OnlineWindow::StartWorker() {
  // A second creation notice does not start another worker.
  if (worker_.IsStarted()) return;
  worker_.Start([this] {
    RefPtr<MPreferenceStore> store =
        CreateRuntimeObject<MPreferenceStore>(kServiceClass, kIID_MPreferenceStore);
    RefPtr<MNetwork> network = CreateRuntimeObject<MNetwork>(kNetworkClass, kIID_MNetwork);
    if (network) {
      RefPtr<MCore> core = CreateRuntimeObject<MCore>(kMediaCoreClass, kIID_MCore);
      ApplyCoreProxy(core.Get(), network.Get());
    }
    TString folder;
    if (guiMain_) guiMain_->GetExecutableFolder(&folder);
    // The Host lives on the worker's stack only for the pass. Tasks it posts hold the shared
    // record, not the Host.
    Host host(this);
    OnlinePass pass;
    pass.store = store.Get();
    pass.network = network.Get();
    pass.folder = folder;
    pass.url = ReadOnlineUrl(store.Get());
    pass.now = static_cast<int64_t>(std::time(nullptr));
    pass.host = &host;
    pass.cancel = &cancel_;
    // result_ is written before done_ is set, so WaitForWorker reads it only after the event has
    // fired.
    result_ = RunOnlinePass(pass);
    done_.Set();
  });
}

void OnlineWindow::StopWorker() {
  {
    std::lock_guard<std::mutex> hold(shared_->lock);
    // The record is cleared before the join, under the lock. A task that runs later skips the
    // window, and a task already holding the lock finishes first.
    shared_->window = nullptr;
  }
  cancel_.Set();
  // Joining is skipped when called on the worker itself, which cannot wait for its own end.
  // StopWorker runs from both the destroyed notice and the destructor.
  if (worker_.IsStarted() && !worker_.IsCurrent()) worker_.Join();
}

bool OnlineWindow::WaitForWorker(uint32_t timeoutMs, OnlinePassResult* result) {
  // Returns false on timeout. done_ is a manual-reset event, so once it is set every later wait
  // returns at once.
  if (!done_.Wait(timeoutMs)) return false;
  if (result) *result = result_;
  return true;
}

bool OnlineWindow::AttachPage(MInterfaceDefinition* definition, const TString& argument) {
  (void)argument;
  if (!definition) return false;
  RefPtr<MXmlNode> style = FindStyleElement(definition, kOnlineStyleElement);
  // Without the style element the background is null and the border offset is all zero.
  background_ = style ? ReadImageAttribute(definition, style.Get(), u"img_background") : nullptr;
  border_ = style ? ReadBorderOffset(definition, style.Get()) : RectI{};
  Repaint();
  return true;
}

int32_t OnlineWindow::OnPaint(MCanvas* canvas, const PaintRecord* record) {
  const bool drew = DrawOverWindow(background_.Get(), canvas);
  // The result is 1 when either the base class painted or the background was drawn.
  const int32_t below = ModuleWindowCore::OnPaint(canvas, record) != 0 || drew ? 1 : 0;
  MFont* font = markup::InheritedWindowFont(this);
  SizeI size;
  // The notice is drawn only when the flag is set and a canvas, an inherited font and the window
  // size are all available; otherwise the earlier result stands.
  if (!unavailable_.load() || !canvas || !font || GetValue(kValueSize, &size, sizeof size) != 0)
    return below;
  font->DrawText(canvas, kUnavailableText, -1, RectI{0, 0, size.width, size.height},
                 kTextHCenter | kTextVCenter, kAllChannels, 0xFFFFFFFF, 256);
  return 1;
}

int32_t OnlineWindow::OnNotify(uint32_t code, uintptr_t argument) {
  if (code == kNotifyCreated) {
    AddWindowFlags(BackgroundFlags(background_.Get()));
    StartWorker();
  } else if (code == kNotifyDestroyed) {
    StopWorker();
  }
  // The base class handles every notice, including the two acted on here.
  return ModuleWindowCore::OnNotify(code, argument);
}

}  // namespace vk2::gui
