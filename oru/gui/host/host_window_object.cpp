/*
 * Ties a backend window to a root window part and carries the part's state to the window system:
 * location, size, visibility and opacity changes on the root reach the backend through the OnRoot
 * callbacks, and positions the window system reports come back through TakeReportedOrigin. It
 * keeps pointers into the part tree for hover, capture, focus, pressed buttons and move loops,
 * which OnPartLeaving and OnRootDestroyed clear. Damage and backdrop bookkeeping, a task queue fed
 * from any thread, and docking hooks hang off the same object. Creation must happen on the loop
 * thread, which registers the host with its loop; Close undoes that.
 */
#include "oru/gui/host/host_window_object.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "foundation/util/result.h"
#include "oru/graphics/canvas/surface_object.h"
#include "oru/gui/backend/png_dump.h"
#include "oru/gui/host/docking.h"
#include "oru/gui/loop/gui_loop.h"
#include "oru/gui/window/window_part.h"

namespace vk2::brint {

int32_t HostWindowObject::Create(GuiLoop* loop, RefPtr<HostWindowObject>* out) {
  return Make(loop, false, out);
}

int32_t HostWindowObject::CreatePopup(GuiLoop* loop, RefPtr<HostWindowObject>* out) {
  return Make(loop, true, out);
}

int32_t HostWindowObject::Make(GuiLoop* loop, bool popup, RefPtr<HostWindowObject>* out) {
  if (!loop || !out) return kErrMissingArg;
  // The backend window is created on the loop thread only.
  if (!loop->IsLoopThread()) return kErrWrongState;
  const uint32_t window =
      popup ? loop->Backend().CreatePopupWindow() : loop->Backend().CreateWindow();
  auto* host = new (std::nothrow) HostWindowObject(loop, window);
  if (!host) {
    // If the object cannot be allocated, the backend window is destroyed so it is not left behind.
    loop->Backend().DestroyWindow(window);
    return kErrOutOfMemory;
  }
  *out = RefPtr<HostWindowObject>(host);
  return 0;
}

HostWindowObject::HostWindowObject(GuiLoop* loop, uint32_t window) : loop_(loop), window_(window) {
  // Registering here means every host object the loop knows about owns a window.
  loop_->AddHost(this);
}

HostWindowObject::~HostWindowObject() {
  Close();
}

void HostWindowObject::Close() {
  // The local reference keeps the root alive while its destruction runs, since that may clear
  // root_ through OnRootDestroyed.
  if (root_) {
    RefPtr<MWindowElement> root = root_;
    root->DestroyWindow();
  }
  Docking::Forget(this);
  loop_->RemovePopup(this);
  // window_ is zeroed, so a second Close, as from the destructor after an explicit one, skips the
  // backend.
  if (window_) {
    loop_->RemoveHost(this);
    loop_->Backend().DestroyWindow(window_);
    window_ = 0;
  }
}

// ---- Root ----------------------------------------------------------------------------------

int32_t HostWindowObject::SetRoot(MWindowElement* root) {
  // Rejects calls off the loop thread, and an element that is not a window part; a null root just
  // detaches the current one.
  if (!loop_->IsLoopThread()) return kErrWrongState;
  WindowPart* core = root ? WindowPart::FromElement(root) : nullptr;
  if (root && !core) return kErrMissingArg;
  if (root_) {
    WindowPart* old = rootCore_;
    // The old root is kept alive by `keep` until this block ends, after it has been told it has no
    // host.
    RefPtr<MWindowElement> keep = std::move(root_);
    rootCore_ = nullptr;
    old->SetHost(nullptr);
  }
  if (!core) return 0;
  // A part cannot be both a root and a child, so it is taken out of its parent first.
  if (core->Parent()) core->Parent()->DetachChild(root);
  root_ = RefPtr<MWindowElement>(root);
  rootCore_ = core;
  core->SetHost(this);
  // The window is brought to the new root's place, size and visibility at once.
  OnRootGeometryChanged();
  OnRootVisibilityChanged(core->IsVisible());
  return 0;
}

MWindowElement* HostWindowObject::GetRoot() {
  return root_.Get();
}

void HostWindowObject::OnRootDestroyed(WindowPart* root) {
  // Only the current root matters; other parts destroyed under this host are handled by
  // OnPartLeaving.
  if (root != rootCore_) return;
  ClearHover();
  // Every pointer into the dying tree is cleared before it goes, so no later event reaches a freed
  // part.
  capture_ = focus_ = pressed_ = lastClickPart_ = nullptr;
  move_ = MoveLoop{};
  Docking::Forget(this);
  rootCore_ = nullptr;
  RefPtr<MWindowElement> keep = std::move(root_);
  keep->DestroyWindow();  // already destroying: finishes nothing twice
  if (window_) loop_->Backend().ShowWindow(window_, false);
  shown_ = false;
}

void HostWindowObject::OnRootGeometryChanged() {
  if (!rootCore_) return;
  const PointI location = rootCore_->Location();
  const SizeI size = rootCore_->Size();
  // The window is at least 1x1: a root of size 0x0 at (10,10) gives {10,10,11,11}.
  const RectI rect{location.x, location.y, location.x + std::max(1, size.width),
                   location.y + std::max(1, size.height)};
  const PointI delta{rect.left - screenRect_.left, rect.top - screenRect_.top};
  const bool resized = rect.Width() != screenRect_.Width() || rect.Height() != screenRect_.Height();
  screenRect_ = rect;
  // A position the window system itself reported is not sent back to it; a resize is always sent.
  const bool reported = reportedOrigin_ && rect.left == reportedOrigin_->x &&
                        rect.top == reportedOrigin_->y && !resized;
  if (!reported) loop_->Backend().SetWindowRect(window_, rect);
  if (resized) {
    // A new size drops the surface and damages the whole window so the next frame redraws it at
    // the new size.
    surface_ = nullptr;
    AddDamage(RectI{0, 0, rect.Width(), rect.Height()});
    Reshape();
  }
  // Docked slaves follow any change of origin.
  if (delta.x || delta.y) Docking::MasterMoved(this, delta);
}

void HostWindowObject::OnRootOpacityChanged(int32_t opacity) {
  loop_->Backend().SetOpacity(window_, opacity);
}

void HostWindowObject::OnRootVisibilityChanged(bool visible) {
  Show(visible ? 1 : 0);
  // A hidden master lets its slaves go.
  if (!visible) Docking::MasterHidden(this);
}

void HostWindowObject::OnPartLeaving(WindowPart* part) {
  // Every pointer to the leaving part is cleared, and its slots in backdrops and damage are
  // forgotten.
  if (std::find(hoverChain_.begin(), hoverChain_.end(), part) != hoverChain_.end() ||
      hoverTop_ == part) {
    std::erase(hoverChain_, part);
    if (hoverTop_ == part) hoverTop_ = nullptr;
  }
  if (capture_ == part) capture_ = nullptr;
  if (focus_ == part) {
    focus_ = nullptr;
    // Only the focused part asks for text: a field that goes while typed into takes its wish.
    if (wantsText_) EnableTextInput(0);
  }
  if (pressed_ == part) pressed_ = nullptr;
  if (lastClickPart_ == part) lastClickPart_ = nullptr;
  if (move_.part == part) move_ = MoveLoop{};
  backdrops_.Forget(part);
  damage_.Forget(part);
  // A visible part's area is damaged so what lay beneath it is drawn again.
  if (!part->IsVisible()) return;
  const RectI area = part->VisibleRectInHost();
  if (!area.Empty()) AddDamage(area);
}

void HostWindowObject::MoveTo(PointI screenLocation) {
  if (!rootCore_) return;
  rootCore_->SetLocation(screenLocation);
}

void HostWindowObject::TakeReportedOrigin(PointI screenLocation) {
  if (!rootCore_) return;
  // reportedOrigin_ is set only around SetLocation, so OnRootGeometryChanged recognizes this
  // position as the window system's own and does not send it back.
  reportedOrigin_ = screenLocation;
  rootCore_->SetLocation(screenLocation);
  reportedOrigin_.reset();
}

RectI HostWindowObject::ShownRect() {
  // During a move loop the host's own rectangle answers, without asking the backend.
  if (!window_ || move_.active) return screenRect_;
  const std::optional<PointI> origin = loop_->Backend().WindowOrigin(window_);
  // A window the system moved by itself is adopted as the root's new location.
  if (origin && (origin->x != screenRect_.left || origin->y != screenRect_.top))
    TakeReportedOrigin(*origin);
  if (!origin) return screenRect_;
  // Without a root the host cannot move; the window's own place still answers.
  return RectI{origin->x, origin->y, origin->x + screenRect_.Width(),
               origin->y + screenRect_.Height()};
}

// ---- MHostWindow ---------------------------------------------------------------------------

double HostWindowObject::GetActualFps() {
  // Counts frames in the last second: at 5000 ms with times 3900, 4100 and 4900, the first is
  // dropped and 2 fps remain.
  const uint64_t now = loop_->NowMs();
  while (!frameTimes_.empty() && frameTimes_.front() + 1000 <= now)
    frameTimes_.pop_front();
  return static_cast<double>(frameTimes_.size());
}

int32_t HostWindowObject::DesiredFps(int32_t rate) {
  // Rates outside 1..200 leave the setting unchanged, so 0 just reads it.
  if (rate >= 1 && rate <= 200) desiredFps_ = rate;
  return desiredFps_;
}

int32_t HostWindowObject::PointerPosition(MWindowElement* window, PointI* out) {
  if (!out) return kErrMissingArg;
  const PointI screen = loop_->Backend().PointerOnScreen();
  // Screen coordinates become host coordinates, then, with a window, that part's own coordinates;
  // a part of another host answers kErrNotFound.
  PointI p{screen.x - screenRect_.left, screen.y - screenRect_.top};
  if (window) {
    WindowPart* core = WindowPart::FromElement(window);
    if (!core || core->Host() != this) return kErrNotFound;
    const PointI origin = core->OriginInHost();
    p.x -= origin.x;
    p.y -= origin.y;
  }
  *out = p;
  return 0;
}

int32_t HostWindowObject::SetTitle(const char16_t* title) {
  loop_->Backend().SetTitle(window_, title ? title : u"");
  return 0;
}

int32_t HostWindowObject::Show(int32_t show) {
  shown_ = show != 0;
  loop_->Backend().ShowWindow(window_, shown_);
  // Showing damages the whole window so its first frame draws everything.
  if (shown_) AddDamage(RectI{0, 0, screenRect_.Width(), screenRect_.Height()});
  return 0;
}

// Only asks: whether the window is iconified is the window system's to say (kMinimized,
// kRestored), since a window manager may refuse, and a person restores it from the desktop.
int32_t HostWindowObject::Minimize(int32_t minimize) {
  loop_->Backend().MinimizeWindow(window_, minimize != 0);
  return 0;
}

int32_t HostWindowObject::SetAlwaysOnTop(int32_t onTop) {
  loop_->Backend().SetAlwaysOnTop(window_, onTop != 0);
  return 0;
}

int32_t HostWindowObject::SetScreenRect(const RectI* rect) {
  if (!rect) return kErrMissingArg;
  // Without a root the rectangle goes straight to the backend; with one it goes through the root,
  // whose geometry callbacks carry it on.
  if (!rootCore_) {
    screenRect_ = *rect;
    loop_->Backend().SetWindowRect(window_, *rect);
    return 0;
  }
  rootCore_->SetLocation(PointI{rect->left, rect->top});
  rootCore_->SetSize(SizeI{rect->Width(), rect->Height()});
  return 0;
}

int32_t HostWindowObject::GetScreenRect(RectI* out) {
  if (!out) return kErrMissingArg;
  *out = screenRect_;
  return 0;
}

int32_t HostWindowObject::SetOpacity(int32_t opacity) {
  if (rootCore_) {
    rootCore_->SetOpacity(opacity);
  } else {
    // Without a root the opacity is clamped to 0..256 before reaching the backend.
    loop_->Backend().SetOpacity(window_, std::clamp(opacity, 0, 256));
  }
  return 0;
}

int32_t HostWindowObject::DumpPng(const char* path) {
  if (!path) return kErrMissingArg;
  // Pending damage is painted first so the file shows the current state; with no surface there is
  // nothing to write.
  PaintIfDamaged();
  SurfaceView view;
  if (!surface_ || surface_->GetView(&view) != 0) return kErrWrongState;
  return WritePng(view, path) ? 0 : kErrCannotWrite;
}

namespace {
void BroadcastTo(WindowPart* part, uint32_t code, uintptr_t argument) {
  // Parents are notified before children, depth first; the child list is copied so a handler may
  // change it.
  RefPtr<MWindowElement> keep(part->Outer());
  keep->Notify(code, argument);
  for (WindowPart* child : std::vector<WindowPart*>(part->Children())) {
    BroadcastTo(child, code, argument);
  }
}
}  // namespace

int32_t HostWindowObject::Broadcast(MWindowElement* window, uint32_t code, uintptr_t argument) {
  // A null window broadcasts to the whole tree from the root.
  WindowPart* core = window ? WindowPart::FromElement(window) : rootCore_;
  if (!core) return kErrNotFound;
  BroadcastTo(core, code, argument);
  return 0;
}

int32_t HostWindowObject::QueueTask(MHostTask* task, MWindowElement* window, uintptr_t a,
                                    uintptr_t b) {
  // May be called from any thread. Only the first task after a run posts one; later tasks join
  // that batch.
  if (!task) return kErrMissingArg;
  bool post = false;
  {
    std::lock_guard lock(taskMutex_);
    tasks_.push_back(Task{RefPtr<MHostTask>(task), RefPtr<MWindowElement>(window), a, b});
    post = !tasksPosted_;
    tasksPosted_ = true;
  }
  if (post) {
    // The posted call holds a reference, so the host stays alive until its tasks run.
    RefPtr<HostWindowObject> keep(this);
    if (!loop_->Post([keep] { keep->RunTasks(); })) return kErrFailed;
  }
  return 0;
}

void HostWindowObject::RunTasks() {
  std::vector<Task> batch;
  {
    std::lock_guard lock(taskMutex_);
    // The batch is taken under the lock but run outside it, so a task may queue more, which post a
    // new run.
    batch.swap(tasks_);
    tasksPosted_ = false;
  }
  for (Task& t : batch)
    t.task->Run(t.window.Get(), t.a, t.b);
}

MWindowElement* HostWindowObject::GetFocus() {
  return focus_ ? focus_->Outer() : nullptr;
}

int32_t HostWindowObject::GetClipboardText(char16_t** out) {
  if (!out) return kErrMissingArg;
  const std::u16string text = loop_->Backend().ClipboardText();
  // The copy is handed to the caller, who must release it with FreeText, which uses the matching
  // delete[].
  auto* copy = new (std::nothrow) char16_t[text.size() + 1];
  if (!copy) return kErrOutOfMemory;
  std::copy(text.begin(), text.end(), copy);
  copy[text.size()] = 0;
  *out = copy;
  return 0;
}

int32_t HostWindowObject::SetClipboardText(const char16_t* text) {
  loop_->Backend().SetClipboardText(text ? text : u"");
  return 0;
}

void HostWindowObject::FreeText(char16_t* text) {
  delete[] text;
}

int32_t HostWindowObject::EnableTextInput(int32_t enable) {
  wantsText_ = enable != 0;
  // The loop decides from every host's wish whether text input is on.
  loop_->UpdateTextInput();
  return 0;
}

void HostWindowObject::ChangeZOrder(int32_t order) {
  // Orders 3 and 5 raise the window, others lower it; 5 also pins it on top and 0 unpins it.
  const bool top = order == 3 || order == 5;
  loop_->Backend().RaiseWindow(window_, top);
  if (order == 5) SetAlwaysOnTop(1);
  if (order == 0) SetAlwaysOnTop(0);
}

}  // namespace vk2::brint
