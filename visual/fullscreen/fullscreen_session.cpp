/*
 * Runs one full-screen display on the calling thread. Run looks up the player and the visual and
 * opens the backend at the first mode. It then loops: poll input actions, render a frame, wait for
 * the next frame's deadline, until running_ clears. Handle sends each action to the player, to
 * StepMode or to ChooseVisual, all on that same thread. stateLock_ guards the mode, visual,
 * renderer and image that RenderFrame and the accessors read. Stop is the call meant for other
 * threads: it clears running_ and wakes the frame wait.
 */
#include "visual/fullscreen/fullscreen_session.h"

#include <algorithm>

namespace vk2 {
namespace {

constexpr double kVolumeStep = 0.1;
constexpr uint8_t kAsync = 1;
constexpr char16_t kDefaultPlayer[] = u"default";

// Computed in 64 bits so that the width-by-height product of a large mode cannot overflow.
int64_t Area(const FullscreenMode& m) {
  return int64_t{m.width} * m.height;
}

}  // namespace

FullscreenSession::FullscreenSession(RefPtr<MVisualHost> host,
                                     std::unique_ptr<FullscreenBackend> backend, Clock& clock,
                                     PlayerLookup lookup)
    : host_(std::move(host)),
      backend_(std::move(backend)),
      clock_(clock),
      lookup_(std::move(lookup)) {}

FullscreenSession::~FullscreenSession() = default;

uint32_t FullscreenSession::CurrentVisualId() {
  std::lock_guard<std::mutex> lock(stateLock_);
  return visualId_;
}

FullscreenMode FullscreenSession::CurrentMode() {
  std::lock_guard<std::mutex> lock(stateLock_);
  return mode_;
}

void FullscreenSession::Stop() {
  running_ = false;
  // Notifying under the sleeper's mutex keeps the wake from slipping in between a waiter's check
  // of running_ and its wait.
  std::lock_guard<std::mutex> lock(sleeper_->mutex);
  sleeper_->cv.notify_all();
}

bool FullscreenSession::Run(const FullscreenRequest& request) {
  request_ = request;
  // A frame rate of zero would divide by zero at the frame-length step.
  if (request_.frameRate == 0) request_.frameRate = 60;
  std::vector<FullscreenMode> modes = backend_->Modes(request_.display);
  // These failures return before anything has been opened.
  if (modes.empty() || !host_) return false;
  {
    std::lock_guard<std::mutex> lock(stateLock_);
    modes_ = modes;
  }
  const TString playerName =
      request_.playerName.IsEmpty() ? TString(kDefaultPlayer) : request_.playerName;
  // Without a lookup or a found player, the visual is never attached, so ChooseVisual leaves no
  // renderer and each frame is filled blank.
  player_ = lookup_ ? lookup_(playerName) : nullptr;
  // A named visual, else the first one; none at all ends the display at once.
  uint32_t id = 0;
  if (!request_.visualName.IsEmpty()) {
    RefPtr<MVisual> named;
    // A result of 0 is the host's success; the id is then read from the handle.
    if (host_->GetVisualByName(request_.visualName.c_str(), named.Put()) == 0 && named) {
      id = named->GetId();
    }
  }
  if (id == 0) id = host_->GetNextId(0);
  // An empty host list ends Run before the backend is opened.
  if (id == 0) return false;
  if (!backend_->Open(request_.display, modes.front(), request_.switchMode)) return false;
  SwitchTo(modes.front());
  ChooseVisual(id);

  // Example: a rate of 60 gives 16 ms; any rate above 1000 gives 0, which is raised to 1.
  const uint32_t frameMs = std::max<uint32_t>(1, 1000 / request_.frameRate);
  uint64_t deadline = clock_.NowMs();
  while (running_) {
    FullscreenAction action;
    // Every pending action is handled before the next frame, and a quit stops the drain.
    while (running_ && backend_->PollAction(&action))
      Handle(action);
    if (!running_) break;
    RenderFrame();
    WaitForNextFrame(&deadline, frameMs);
  }
  {
    // The renderer is dropped before the visual is detached, both under the lock the accessors
    // take.
    std::lock_guard<std::mutex> lock(stateLock_);
    renderer_ = nullptr;
    if (visual_) visual_->Attach(nullptr, kVisualDetached);
    visual_ = nullptr;
  }
  backend_->Close();
  return true;
}

void FullscreenSession::WaitForNextFrame(uint64_t* deadline, uint32_t frameMs) {
  // A late frame moves the schedule rather than running frames back to back: the loop always
  // waits at least until the clock moves on.
  const uint64_t now = clock_.NowMs();
  *deadline = std::max(*deadline + frameMs, now + 1);
  // Example: a deadline of 1000, frameMs of 16 and a clock at 1030 give a new deadline of 1031.
  // The wait repeats until WaitUntil reports the deadline reached or Stop clears running_.
  std::unique_lock<std::mutex> lock(sleeper_->mutex);
  while (running_ && !clock_.WaitUntil(sleeper_, lock, *deadline)) {
  }
}

void FullscreenSession::RenderFrame() {
  std::lock_guard<std::mutex> lock(stateLock_);
  SurfaceView view;
  // The view writes straight into image_, four bytes per pixel, with a row stride of width times
  // 4.
  view.bits = reinterpret_cast<uint8_t*>(image_.data());
  view.width = mode_.width;
  view.height = mode_.height;
  view.strideBytes = mode_.width * 4;
  const bool drawn =
      renderer_ && renderer_->Render(&view, 0, 0, mode_.width, mode_.height, nullptr, 0) >= 0;
  // A missing renderer or a failed render shows the same fill SwitchTo clears to, and the frame is
  // still presented and counted.
  if (!drawn) std::fill(image_.begin(), image_.end(), 0xFF000000u);
  backend_->Present(view);
  ++frames_;
}

void FullscreenSession::ChooseVisual(uint32_t id) {
  RefPtr<MVisual> visual;
  // A visual the host cannot hand out leaves the current one showing.
  if (host_->GetVisualById(id, visual.Put()) != 0 || !visual) return;
  RefPtr<MVisualRenderer> renderer;
  // A renderer is taken only when Attach succeeds; otherwise the new visual is shown with no
  // renderer.
  if (player_ && visual->Attach(player_.Get(), kVisualDrawMode)) {
    renderer = RefPtr<MVisualRenderer>::Adopt(visual->GetRenderer());
  }
  // The new renderer replaces the old one before the old visual is detached, all under stateLock_,
  // so RenderFrame never draws with a detached visual's renderer.
  std::lock_guard<std::mutex> lock(stateLock_);
  renderer_ = std::move(renderer);
  if (visual_) visual_->Attach(nullptr, kVisualDetached);
  visual_ = std::move(visual);
  visualId_ = id;
}

void FullscreenSession::SwitchTo(const FullscreenMode& mode) {
  std::lock_guard<std::mutex> lock(stateLock_);
  mode_ = mode;
  // A negative width or height gives an empty image.
  image_.assign(static_cast<size_t>(std::max(mode.width, 0)) * std::max(mode.height, 0),
                0xFF000000u);
}

void FullscreenSession::StepMode(bool sizeStep, bool forward) {
  FullscreenMode current;
  std::vector<FullscreenMode> modes;
  {
    std::lock_guard<std::mutex> lock(stateLock_);
    current = mode_;
    // The mode list is copied under the lock and searched without it.
    modes = modes_;
  }
  const FullscreenMode* best = nullptr;
  for (const FullscreenMode& m : modes) {
    if (sizeStep) {
      // The next size up or down at the current depth.
      if (m.depth != current.depth) continue;
      const bool beyond = forward ? Area(m) > Area(current) : Area(m) < Area(current);
      if (!beyond) continue;
      // Example: at 800x600 and depth 32, with 640x480, 1024x768 and 1280x1024 also at depth 32,
      // stepping up picks 1024x768, the smallest area larger than the current one. For a size
      // step, a mode of equal area is never chosen.
      if (!best || (forward ? Area(m) < Area(*best) : Area(m) > Area(*best))) best = &m;
    } else {
      // The next depth up or down at the current size.
      if (m.width != current.width || m.height != current.height) continue;
      const bool beyond = forward ? m.depth > current.depth : m.depth < current.depth;
      if (!beyond) continue;
      if (!best || (forward ? m.depth < best->depth : m.depth > best->depth)) best = &m;
    }
  }
  // With no mode beyond the current one in that direction, nothing changes.
  if (!best) return;
  const FullscreenMode chosen = *best;
  // If the backend refuses the new mode, the old mode and image stay in place.
  if (!backend_->Open(request_.display, chosen, request_.switchMode)) return;
  SwitchTo(chosen);
}

void FullscreenSession::Handle(FullscreenAction action) {
  MPlayer* player = player_.Get();
  switch (action) {
    case FullscreenAction::kQuit:
      running_ = false;
      return;
    case FullscreenAction::kPlayerPrevious:
      if (player) player->Previous(kAsync);
      return;
    case FullscreenAction::kPlayerNext:
      if (player) player->Next(kAsync);
      return;
    case FullscreenAction::kVolumeUp:
    case FullscreenAction::kVolumeDown: {
      double volume = 0;
      if (!player || player->GetVolume(&volume) < 0) return;
      volume += action == FullscreenAction::kVolumeUp ? kVolumeStep : -kVolumeStep;
      // Example: 0.95 stepped up becomes 1.05, which is clamped to 1.0.
      player->SetVolume(std::clamp(volume, 0.0, 1.0));
      return;
    }
    case FullscreenAction::kPlay:
      if (player) player->Play(kAsync);
      return;
    case FullscreenAction::kStop:
      if (player) player->Stop(kAsync);
      return;
    case FullscreenAction::kLargerMode:
      return StepMode(true, true);
    case FullscreenAction::kSmallerMode:
      return StepMode(true, false);
    case FullscreenAction::kDeeperMode:
      return StepMode(false, true);
    case FullscreenAction::kShallowerMode:
      return StepMode(false, false);
    case FullscreenAction::kPreviousVisual:
    case FullscreenAction::kNextVisual: {
      const bool next = action == FullscreenAction::kNextVisual;
      const uint32_t current = CurrentVisualId();
      uint32_t id = next ? host_->GetNextId(current) : host_->GetPrevId(current);
      // Past either end of the list, the walk wraps round to the first or the last visual.
      if (id == 0) id = next ? host_->GetNextId(0) : host_->GetPrevId(0);
      // Nothing changes when the current visual is the only one.
      if (id != 0 && id != current) ChooseVisual(id);
      return;
    }
  }
}

}  // namespace vk2
