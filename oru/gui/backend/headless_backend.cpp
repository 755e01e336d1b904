/*
 * An in-memory window system for tests. Windows live in a map keyed by ids that start at 1 and
 * count up, and a call naming an unknown id does nothing. Two locks split the state: mutex_ guards
 * windows, events, pointer, clipboard and monitors, while sleeper_->mutex guards woken_ and
 * wakeCount_, which Wait and Wake use. Tests queue input through Inject and its helpers, which
 * also move the recorded pointer and wake the waiting loop, and the loop drains the queue with
 * PollEvent. Present and SetShape copy what they are given, so a test can read it back through
 * Window or DumpPng.
 */
#include "oru/gui/backend/headless_backend.h"

#include <algorithm>
#include <utility>

#include "oru/gui/backend/png_dump.h"

namespace vk2::brint {

// One ClockSleeper for the backend's whole life: Wait sleeps on it and Wake signals it.
HeadlessBackend::HeadlessBackend() : sleeper_(std::make_shared<ClockSleeper>()) {}
HeadlessBackend::~HeadlessBackend() = default;

uint32_t HeadlessBackend::CreateWindow() {
  std::lock_guard lock(mutex_);
  const uint32_t id = nextId_++;
  windows_[id] = HeadlessWindow{};
  return id;
}

uint32_t HeadlessBackend::CreatePopupWindow() {
  // mutex_ is locked only after CreateWindow returns, because CreateWindow locks it itself and
  // std::mutex is not recursive.
  const uint32_t id = CreateWindow();
  std::lock_guard lock(mutex_);
  windows_[id].popup = true;
  return id;
}

std::optional<PointI> HeadlessBackend::WindowOrigin(uint32_t window) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end()) return std::nullopt;
  // The recorded rect's corner, which MoveSilently may have changed without queuing any event.
  return PointI{it->second.rect.left, it->second.rect.top};
}

void HeadlessBackend::MoveSilently(uint32_t window, PointI origin) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  RectI& rect = it->second.rect;
  // Keeps the size: a window at (10, 20, 110, 70) moved to (0, 0) becomes (0, 0, 100, 50).
  rect = RectI{origin.x, origin.y, origin.x + rect.Width(), origin.y + rect.Height()};
}

void HeadlessBackend::DestroyWindow(uint32_t window) {
  std::lock_guard lock(mutex_);
  windows_.erase(window);
}

void HeadlessBackend::SetWindowRect(uint32_t window, const RectI& screenRect) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  if (it != windows_.end()) it->second.rect = screenRect;
}

void HeadlessBackend::ShowWindow(uint32_t window, bool show) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  if (it != windows_.end()) it->second.visible = show;
}

void HeadlessBackend::MinimizeWindow(uint32_t window, bool minimize) {
  {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    it->second.minimized = minimize;
    // The window system honours the request at once and says so, as a window manager does.
    BackendEvent done;
    done.type = minimize ? BackendEvent::Type::kMinimized : BackendEvent::Type::kRestored;
    done.window = window;
    events_.push_back(std::move(done));
  }
  // Called after mutex_ is released, so the two locks are never held together; the waiting loop
  // wakes and polls the queued event.
  Wake();
}

void HeadlessBackend::SetAlwaysOnTop(uint32_t window, bool onTop) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  if (it != windows_.end()) it->second.alwaysOnTop = onTop;
}

void HeadlessBackend::SetOpacity(uint32_t window, int32_t opacity) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  if (it != windows_.end()) it->second.opacity = opacity;
}

void HeadlessBackend::SetTitle(uint32_t window, const std::u16string& title) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  if (it != windows_.end()) it->second.title = title;
}

void HeadlessBackend::RaiseWindow(uint32_t window, bool top) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  // A net count of raises minus lowers: two raises and one lower read as 1.
  if (it != windows_.end()) it->second.raiseCount += top ? 1 : -1;
}

void HeadlessBackend::Present(uint32_t window, const SurfaceView& pixels,
                              const std::vector<RectI>& areas) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  // A format other than kArgb32 and an unknown window are both ignored; the areas are stored as
  // given, without checks.
  if (it == windows_.end() || pixels.format != PixelFormat::kArgb32) return;
  HeadlessWindow& w = it->second;
  w.presentedWidth = pixels.width;
  w.presentedHeight = pixels.height;
  // Copied row by row through Argb(y) because the view's rows may be further apart than width * 4
  // bytes; stored tightly packed, width * height words.
  w.pixels.resize(static_cast<size_t>(pixels.width) * pixels.height);
  for (int32_t y = 0; y < pixels.height; ++y) {
    std::copy_n(pixels.Argb(y), pixels.width,
                w.pixels.data() + static_cast<size_t>(y) * pixels.width);
  }
  w.presentedAreas = areas;
  ++w.presentCount;
}

void HeadlessBackend::SetShape(uint32_t window, const SurfaceView* mask) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  HeadlessWindow& w = it->second;
  // A null mask clears any earlier shape and records the window as unshaped.
  w.shaped = mask != nullptr;
  w.shape.clear();
  w.shapeWidth = 0;
  if (!mask) return;
  w.shapeWidth = mask->width;
  w.shape.resize(static_cast<size_t>(mask->width) * mask->height);
  for (int32_t y = 0; y < mask->height; ++y) {
    const uint8_t* row = mask->Row(y);
    for (int32_t x = 0; x < mask->width; ++x) {
      // Unpacks 1-bit rows, most significant bit first: x = 10 reads bit 5 of byte 1.
      w.shape[static_cast<size_t>(y) * mask->width + x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
    }
  }
}

bool HeadlessBackend::PollEvent(BackendEvent* event) {
  std::lock_guard lock(mutex_);
  if (events_.empty()) return false;
  *event = std::move(events_.front());
  events_.pop_front();
  return true;
}

void HeadlessBackend::Wait(uint64_t deadlineMs) {
  // The local copy of the shared_ptr keeps the sleeper alive for the whole sleep.
  std::shared_ptr<ClockSleeper> sleeper = sleeper_;
  std::unique_lock lock(sleeper->mutex);
  // A Wake that came before this Wait leaves woken_ set, so Wait returns at once instead of
  // sleeping; the flag is cleared either way.
  if (!woken_) CurrentClock().WaitUntil(sleeper, lock, deadlineMs);
  woken_ = false;
  // Counted on every return, whether woken, past the deadline or with the sleep skipped.
  ++wakeCount_;
}

void HeadlessBackend::Wake() {
  {
    std::lock_guard lock(sleeper_->mutex);
    woken_ = true;
  }
  // Notified after unlocking, so the woken thread does not have to wait for the mutex just
  // released.
  sleeper_->cv.notify_all();
}

PointI HeadlessBackend::PointerOnScreen() {
  std::lock_guard lock(mutex_);
  return pointer_;
}

std::vector<Monitor> HeadlessBackend::Monitors() {
  std::lock_guard lock(mutex_);
  return monitors_;
}

void HeadlessBackend::SetMonitors(std::vector<Monitor> monitors) {
  std::lock_guard lock(mutex_);
  monitors_ = std::move(monitors);
}

std::u16string HeadlessBackend::ClipboardText() {
  std::lock_guard lock(mutex_);
  return clipboard_;
}

void HeadlessBackend::SetClipboardText(const std::u16string& text) {
  std::lock_guard lock(mutex_);
  clipboard_ = text;
}

void HeadlessBackend::EnableTextInput(bool enable) {
  std::lock_guard lock(mutex_);
  textInput_ = enable;
}

uint64_t HeadlessBackend::WakeCount() {
  // Read under the sleeper's mutex, the same lock Wait increments it under.
  std::lock_guard lock(sleeper_->mutex);
  return wakeCount_;
}

void HeadlessBackend::Inject(BackendEvent event) {
  {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(event.window);
    // For a known window the pointer moves to screen coordinates (window corner plus event x, y);
    // kMoved already carries screen coordinates, so it is skipped. Events for unknown windows are
    // still queued.
    if (it != windows_.end() && event.type != BackendEvent::Type::kMoved) {
      pointer_ = PointI{it->second.rect.left + event.x, it->second.rect.top + event.y};
    }
    events_.push_back(std::move(event));
  }
  Wake();
}

void HeadlessBackend::InjectPointer(BackendEvent::Type type, uint32_t window, int32_t x, int32_t y,
                                    int32_t button, uint32_t modifiers) {
  BackendEvent e;
  e.modifiers = modifiers;
  e.type = type;
  e.window = window;
  e.x = x;
  e.y = y;
  e.button = button;
  Inject(std::move(e));
}

void HeadlessBackend::MoveTo(uint32_t window, int32_t x, int32_t y) {
  InjectPointer(BackendEvent::Type::kPointerMove, window, x, y, 0);
}

void HeadlessBackend::Press(uint32_t window, int32_t x, int32_t y, int32_t button,
                            uint32_t modifiers) {
  // The pointer moves first, so each press is preceded by a kPointerMove at the same point.
  MoveTo(window, x, y);
  InjectPointer(BackendEvent::Type::kButtonDown, window, x, y, button, modifiers);
}

void HeadlessBackend::ReleaseButton(uint32_t window, int32_t x, int32_t y, int32_t button) {
  MoveTo(window, x, y);
  InjectPointer(BackendEvent::Type::kButtonUp, window, x, y, button);
}

void HeadlessBackend::Click(uint32_t window, int32_t x, int32_t y, int32_t button,
                            uint32_t modifiers) {
  // Queues four events: move, down, move, up.
  Press(window, x, y, button, modifiers);
  ReleaseButton(window, x, y, button);
}

void HeadlessBackend::Key(uint32_t window, int32_t key, uint32_t modifiers) {
  BackendEvent e;
  e.type = BackendEvent::Type::kKeyDown;
  e.window = window;
  e.key = key;
  e.modifiers = modifiers;
  // The same event is queued twice, first as kKeyDown and then as kKeyUp.
  Inject(e);
  e.type = BackendEvent::Type::kKeyUp;
  Inject(std::move(e));
}

void HeadlessBackend::Text(uint32_t window, const std::u16string& text) {
  BackendEvent e;
  e.type = BackendEvent::Type::kText;
  e.window = window;
  e.text = text;
  Inject(std::move(e));
}

void HeadlessBackend::Drop(uint32_t window, int32_t x, int32_t y,
                           std::vector<std::u16string> paths) {
  BackendEvent e;
  e.type = BackendEvent::Type::kDrop;
  e.window = window;
  e.x = x;
  e.y = y;
  e.paths = std::move(paths);
  // x and y are relative to the window, so a drop on a known window moves the pointer like any
  // other event.
  Inject(std::move(e));
}

HeadlessWindow HeadlessBackend::Window(uint32_t window) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  // Returns a copy taken under the lock, so the test reads a snapshot that later calls do not
  // change.
  return it == windows_.end() ? HeadlessWindow{} : it->second;
}

std::vector<uint32_t> HeadlessBackend::WindowIds() {
  std::lock_guard lock(mutex_);
  std::vector<uint32_t> ids;
  for (const auto& [id, w] : windows_)
    ids.push_back(id);
  return ids;
}

bool HeadlessBackend::TextInputEnabled() {
  std::lock_guard lock(mutex_);
  return textInput_;
}

bool HeadlessBackend::DumpPng(uint32_t window, const std::string& path) {
  HeadlessWindow w = Window(window);
  // Without a present there is no pixel size, so no file is written.
  if (w.presentCount == 0) return false;
  SurfaceView view;
  view.bits = reinterpret_cast<uint8_t*>(w.pixels.data());
  view.width = w.presentedWidth;
  view.height = w.presentedHeight;
  // Present stores rows tightly packed, so the stride is exactly four bytes a pixel.
  view.strideBytes = w.presentedWidth * 4;
  return WritePng(view, path);
}

}  // namespace vk2::brint
