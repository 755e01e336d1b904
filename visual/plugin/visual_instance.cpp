/*
 * Drives one visual plug-in of either kind through its life. An old-style plug-in exports
 * QueryModule; its record of C functions is initialised, rendered with audio windows fetched from
 * the history, and deinitialised. A newer one exports MIFactory, whose module makes a renderer
 * that draws into the image. Every plug-in call passes through CallPlugin, which guards it and, on
 * a fault or exception, stops further calls, marks the entry for removal and keeps the stage for
 * one report. lock_ guards plug-in objects and fetch positions, and renderLock_ guards the image
 * and areas; where both are held, renderLock_ is taken first.
 */
#include "visual/plugin/visual_instance.h"

#include <algorithm>
#include <string>

#include "component/object/query.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/class_factory.h"
#include "platform/user_folders.h"
#include "visual/byte_count.h"
#include "visual/host/visual_entry.h"
#include "visual/plugin/crash_guard.h"
#include "visual/plugin/crash_report.h"
#include "visual/plugin/plugin_call_lock.h"

namespace vk2 {
namespace {

using QueryModuleFn = VisualPluginRecord* (*)();
using MIFactoryFn = int32_t (*)(const Guid* classId, void** out);

// A size change waits for this many frames of the new size, so that a window being dragged
// does not recreate the image every frame.
constexpr int32_t kSizeSettleFrames = 10;

// HeardPosition without a player: the visual draws without audio then.
constexpr int32_t kNoPlayerHeard = 1;

// Plug-ins keep their settings in one file of ours.
std::string SettingsPath() {
  // The runtime said at its start why a folder is not used.
  const std::string folder = UserFolderPath(UserFolder::kConfig, nullptr, FolderNote::kQuiet);
  // Without a config folder the path is empty, and that empty path is what LoadSettings and
  // SaveSettings receive.
  return folder.empty() ? std::string() : folder + "/vis.ini";
}

}  // namespace

VisualInstance::VisualInstance(VisualEntry* entry) : entry_(entry) {}

VisualInstance::~VisualInstance() {
  Shutdown();
}

template <class F>
bool VisualInstance::CallPlugin(const char16_t* stage, F&& call) {
  // Once the plug-in has crashed it is never entered again, and every later call reports failure.
  if (crashed_) return false;
  const GuardResult result = Guarded(call);
  if (!result.Failed()) return true;
  crashed_ = true;
  // Only a fatal signal counts as faulted; Shutdown then drops the plug-in's objects without
  // calling into it.
  faulted_ = result.outcome == GuardOutcome::kCrashed;
  entry_->removalPending = true;
  // The stage waits here until ReportPendingCrash takes it with exchange, so each crash is
  // reported once.
  pendingCrashStage_.store(stage, std::memory_order_release);
  return false;
}

void VisualInstance::ReportPendingCrash() {
  if (const char16_t* stage = pendingCrashStage_.exchange(nullptr, std::memory_order_acq_rel)) {
    ReportVisualCrash(entry_->File(), stage);
  }
}

bool VisualInstance::Query() {
  const ReportPoint report(this);
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (ready_) return true;
  auto query = reinterpret_cast<QueryModuleFn>(FindModuleExport(entry_->Library(), "QueryModule"));
  if (!query) return false;
  VisualPluginRecord* record = nullptr;
  // A null record fails and leaves the instance not ready.
  if (!CallPlugin(u"query", [&] { record = query(); }) || !record) return false;
  record_ = record;
  // The feature word is kept on the entry, and firstGeneration_ selects the old-style path in
  // every later method.
  entry_->pluginWord = record->features;
  firstGeneration_ = true;
  ready_ = true;
  return true;
}

bool VisualInstance::CreateModule() {
  const ReportPoint report(this);
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (ready_) return true;
  ModuleLibrary& library = entry_->Library();
  // The library is loaded only when the entry has none yet.
  if (!library.handle && LoadModule(&library, entry_->LoadPath(), kModuleAttachIfExported) != 0) {
    return false;
  }
  auto factory = reinterpret_cast<MIFactoryFn>(FindModuleExport(library, "MIFactory"));
  if (!factory) return false;
  const Guid classId = entry_->ClassId();
  void* made = nullptr;
  RefPtr<MVisualModule> module;
  // The class object and the module are adopted, taking over the references they came with. The
  // class object is kept alongside the module; if CreateInstance fails, it is released at the end
  // of the lambda.
  const bool ok = CallPlugin(u"query", [&] {
    if (factory(&classId, &made) < 0 || !made) return;
    RefPtr<MClassFactory> classObject =
        RefPtr<MClassFactory>::Adopt(static_cast<MClassFactory*>(made));
    void* object = nullptr;
    if (classObject->CreateInstance(kIID_MVisualModule, &object, nullptr) < 0 || !object) return;
    module = RefPtr<MVisualModule>::Adopt(static_cast<MVisualModule*>(object));
    classObject_ = RefPtr<MUnknown>(classObject.Get());
  });
  if (!ok || !module) return false;
  module_ = std::move(module);
  ready_ = true;
  return true;
}

bool VisualInstance::Connected() {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return hostInfo_ != nullptr;
}

MPlayer* VisualInstance::Player() {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return hostInfo_ ? hostInfo_->Player() : nullptr;
}

void VisualInstance::Connect(MPlayer* player) {
  const ReportPoint report(this);
  std::lock_guard<std::recursive_mutex> renderLock(renderLock_);
  std::lock_guard<std::recursive_mutex> lock(lock_);
  // The old connection comes down first: settings are saved, and the module's host pointer is
  // cleared before the host info it points into is destroyed.
  Deinitialize();
  if (module_ && hostInfo_) CallPlugin(u"initialize", [&] { module_->SetHost(nullptr); });
  hostInfo_.reset();
  // Fetching restarts from the beginning for the new player.
  lastHeard_ = 0;
  lastChain_ = 0;
  // A null player leaves the instance disconnected.
  if (!player) return;
  hostInfo_ = std::make_unique<PluginHostInfo>(entry_, RefPtr<MPlayer>(player));
  if (module_) {
    CallPlugin(u"initialize", [&] { module_->SetHost(hostInfo_.get()); });
    return;
  }
  Initialize();
}

void VisualInstance::Initialize() {
  // Only old-style plug-ins, only once, and only after Query found a record.
  if (!firstGeneration_ || initialized_ || !record_) return;
  const std::string path = SettingsPath();
  const char* name = nullptr;
  {
    PluginCallLock serialised;
    VisualPluginRecord* r = record_;
    VisualHostInfo* info = hostInfo_ ? hostInfo_->PluginInfo() : nullptr;
    CallPlugin(u"initialize", [&] {
      if (r->Initialize) r->Initialize();
      if (r->LoadSettings) r->LoadSettings(path.c_str());
      // Host info goes only to plug-ins whose feature word is non-zero; without a player it is
      // null.
      if (r->features && r->SetHostInfo) r->SetHostInfo(info);
      // The name is read inside the guard, so a crash before this line leaves it null and the
      // entry's name unchanged.
      name = r->name;
    });
  }
  // A crashed Initialize still counts as done: it is not tried again.
  initialized_ = true;
  if (name) entry_->SetName(WideFromNarrow(name));
}

void VisualInstance::Deinitialize() {
  if (!firstGeneration_ || !initialized_) return;
  // Cleared before the call, so a deinitialise that crashes is not repeated.
  initialized_ = false;
  const std::string path = SettingsPath();
  PluginCallLock serialised;
  VisualPluginRecord* r = record_;
  CallPlugin(u"savesettings", [&] {
    if (r->SaveSettings) r->SaveSettings(path.c_str());
    if (r->features && r->Deinitialize) r->Deinitialize();
  });
}

bool VisualInstance::AcceptsMode(int32_t mode) {
  const ReportPoint report(this);
  std::lock_guard<std::recursive_mutex> lock(lock_);
  // Old-style plug-ins draw in one mode only. A newer module decides for itself, and a crash reads
  // as a refusal.
  if (firstGeneration_) return mode == kVisualDrawMode;
  bool accepts = false;
  if (module_) CallPlugin(u"query", [&] { accepts = module_->AcceptsMode(mode); });
  return accepts;
}

void VisualInstance::StartOutput() {
  const ReportPoint report(this);
  std::lock_guard<std::recursive_mutex> renderLock(renderLock_);
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (!module_ || renderer_) return;
  MVisualModuleRenderer* made = nullptr;
  CallPlugin(u"initialize", [&] {
    made = module_->CreateRenderer(kVisualDrawMode, &settings_);
    module_->SetHost(hostInfo_.get());
    module_->Start();
  });
  // A crash leaves made null, so no renderer is kept.
  renderer_ = RefPtr<MVisualModuleRenderer>::Adopt(made);
}

void VisualInstance::StopOutput() {
  const ReportPoint report(this);
  std::lock_guard<std::recursive_mutex> renderLock(renderLock_);
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (!module_) return;
  // The renderer is released before the module is stopped.
  renderer_ = nullptr;
  CallPlugin(u"savesettings", [&] { module_->Stop(); });
}

void VisualInstance::SetRenderArea(uint32_t key, int32_t width, int32_t height) {
  // One area per key: a known key is updated and a new one is appended. Render calls this under
  // renderLock_.
  for (RenderArea& area : areas_) {
    if (area.key == key) {
      area.width = width;
      area.height = height;
      return;
    }
  }
  areas_.push_back({key, width, height});
}

void VisualInstance::RemoveRenderArea(uint32_t renderKey) {
  std::lock_guard<std::recursive_mutex> renderLock(renderLock_);
  // The image keeps its size until the next ResizeImage.
  std::erase_if(areas_, [renderKey](const RenderArea& a) { return a.key == renderKey; });
}

void VisualInstance::ResizeImage() {
  int32_t width = 0;
  int32_t height = 0;
  // The image covers the widest and the tallest area: areas of 640×480 and 800×300 give 800×480.
  // With no areas the size is 0×0, which empties the image.
  for (const RenderArea& area : areas_) {
    width = std::max(width, area.width);
    height = std::max(height, area.height);
  }
  if (width != image_.Width() || height != image_.Height()) image_.Recreate(width, height);
}

int32_t VisualInstance::HeardPosition(int64_t* heard, uint32_t* chain) {
  MPlayer* player = hostInfo_ ? hostInfo_->Player() : nullptr;
  // Disconnected, the visual still draws, only without audio.
  if (!player) return kNoPlayerHeard;
  int32_t bytes = 0;
  const int32_t told = player->GetInteger(u"heardbytes", &bytes);
  if (told < 0) return told;
  int32_t id = 0;
  // An unreadable chain falls back to 0.
  if (player->GetInteger(u"currentchainid", &id) < 0) id = 0;
  *chain = static_cast<uint32_t>(id);
  *heard = HeardInHistory(entry_ ? entry_->History() : nullptr, *chain, bytes);
  return kOk;
}

int32_t VisualInstance::Render(const SurfaceView* target, int32_t x0, int32_t y0, int32_t x1,
                               int32_t y1, const VisualPostEffectItem* effects,
                               uint32_t effectCount, uint32_t renderKey) {
  const ReportPoint report(this);
  std::lock_guard<std::recursive_mutex> renderLock(renderLock_);
  const int32_t width = x1 - x0;
  const int32_t height = y1 - y0;
  // The first frame's 640×480 applies at once. A change to 800×600 restarts the count at 0, and
  // the new size is applied on the tenth frame after the change that keeps it, then on every frame
  // after that.
  if (width == lastWidth_ && height == lastHeight_) {
    ++sameSizeFrames_;
  } else {
    // The first frame takes its size at once; later changes wait until they settle.
    sameSizeFrames_ = (lastWidth_ == 0 && lastHeight_ == 0) ? kSizeSettleFrames : 0;
    lastWidth_ = width;
    lastHeight_ = height;
  }
  if (sameSizeFrames_ >= kSizeSettleFrames) {
    SetRenderArea(renderKey, width, height);
    ResizeImage();
  }

  VisualAudioRecord record;
  bool haveRecord = false;
  if (firstGeneration_) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    int64_t heard = 0;
    uint32_t chain = 0;
    const int32_t told = HeardPosition(&heard, &chain);
    // Nothing is heard from a stopped player: no frame, old or new, is shown for it.
    if (told < 0) return told;
    // kNoPlayerHeard skips the fetch, so the frame is drawn without a record.
    if (told == kOk) {
      // A new chain starts its audio from position 0.
      if (chain != lastChain_) {
        lastHeard_ = 0;
        lastChain_ = chain;
      }
      const uint32_t flags = record_ ? record_->flags : 0;
      haveRecord = entry_->History()->Fetch(chain, lastHeard_, heard, flags, &record) > 0;
      // Only a delivered record moves the position on: a heard position that advances by less
      // than a window per frame must not starve the visual.
      if (haveRecord) {
        ++frames_;
        lastHeard_ = heard;
      }
    }
  } else {
    // A newer module fetches no audio here; each frame is only counted.
    std::lock_guard<std::recursive_mutex> lock(lock_);
    ++frames_;
  }
  Draw(haveRecord ? &record : nullptr, effects, effectCount);
  // The image is shown only with a target and a positive rectangle; the plug-in draws either way.
  if (target && width > 0 && height > 0) image_.Present(*target, x0, y0, width, height);
  // The frame counts are fetch state: NeedsRedraw reads them under the same lock.
  std::lock_guard<std::recursive_mutex> lock(lock_);
  framesReturned_ = frames_;
  return static_cast<int32_t>(frames_);
}

void VisualInstance::Draw(const VisualAudioRecord* record, const VisualPostEffectItem* effects,
                          uint32_t effectCount) {
  // An empty image gets one more try at its size. If there is still nothing to draw on, neither
  // the plug-in nor any effect runs.
  if (image_.Empty()) ResizeImage();
  if (image_.Empty()) return;
  SurfaceView view = image_.View();
  // Old-style plug-ins need an audio record and get raw pixels with the pitch in pixels; newer
  // ones draw into the surface view.
  if (firstGeneration_ && record && record_ && record_->Render) {
    VisualPluginRecord* r = record_;
    uint32_t* pixels = image_.Pixels();
    const int32_t w = image_.Width();
    const int32_t h = image_.Height();
    const int32_t pitch = image_.Pitch();
    CallPlugin(u"render", [&] { r->Render(pixels, w, h, pitch, record); });
  } else if (!firstGeneration_ && renderer_) {
    MVisualModuleRenderer* renderer = renderer_.Get();
    CallPlugin(u"render", [&] { renderer->Draw(&view); });
  }
  // Post effects always apply to newer modules, and to old-style plug-ins only when their flags
  // allow them. None run once the plug-in has crashed.
  const bool effectsAllowed =
      !firstGeneration_ || (record_ && (record_->flags & kVisualAllowsPostEffects));
  if (!effectsAllowed || crashed_) return;
  for (uint32_t i = 0; i < effectCount; ++i) {
    if (effects[i].effect) effects[i].effect->Apply(&view);
  }
}

bool VisualInstance::NeedsRedraw() {
  const ReportPoint report(this);
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (crashed_) return false;
  if (!firstGeneration_) {
    bool needs = false;
    if (module_) CallPlugin(u"render", [&] { needs = module_->NeedsRedraw(); });
    return needs;
  }
  int64_t heard = 0;
  uint32_t chain = 0;
  // A disconnected or failing player never asks for a redraw.
  if (HeardPosition(&heard, &chain) != kOk) return false;
  // A chain change, or a frame counted but not yet returned by Render, is enough for a redraw.
  // Otherwise a probe fetch with no flags tells whether new audio is waiting.
  if (chain != lastChain_ || frames_ != framesReturned_) return true;
  VisualAudioRecord probe;
  return entry_->History()->Fetch(chain, lastHeard_, heard, 0, &probe) > 0;
}

void VisualInstance::Shutdown() {
  const ReportPoint report(this);
  std::lock_guard<std::recursive_mutex> renderLock(renderLock_);
  std::lock_guard<std::recursive_mutex> lock(lock_);
  // The plug-in saves its settings and lets go of its resources before its file is unloaded.
  Deinitialize();
  if (faulted_) {
    // Code that faulted is not called again, not even to release its objects; one that only
    // threw gets them back.
    (void)renderer_.Detach();
    (void)module_.Detach();
    (void)classObject_.Detach();
  }
  // After Detach these pointers hold nothing, so nulling them leaves a faulted plug-in's objects
  // untouched. After an exception the objects are released as usual.
  renderer_ = nullptr;
  module_ = nullptr;
  classObject_ = nullptr;
  hostInfo_.reset();
  ready_ = false;
}

}  // namespace vk2
