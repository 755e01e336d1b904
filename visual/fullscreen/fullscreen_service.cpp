/*
 * Script-facing service that starts full-screen visual displays, each one a FullscreenSession
 * running on its own thread. Register exposes three script functions, and each handler gets the
 * service back from the call's handler data. Launch reads the chosen device and the exclusive flag
 * from the "visuals" preference subsection, then starts at most one session per device and tracks
 * it in displays_ under lock_. SetDisplayDevice only stores a device identifier, which the next
 * Launch reads. Reap joins and drops finished displays on each launch, and StopAll, run by the
 * destructor, stops and joins whatever remains.
 */
#include "visual/fullscreen/fullscreen_service.h"

#include <algorithm>
#include <new>

#include "component/module/preference_subsection.h"
#include "component/script/script_args.h"
#include "component/script/script_functions.h"
#include "component/script/script_report.h"
#include "foundation/util/guid_text.h"
#include "foundation/util/result.h"
#include "interfaces/script/script_data_entity.h"

namespace vk2 {
namespace {

constexpr char16_t kDeviceValue[] = u"DDDevice";
constexpr char16_t kExclusiveValue[] = u"useExclusive";

// Upper-case hex in the 8-4-4-4-12 grouping, without braces: the form GetDeviceList reports and
// SetDisplayDevice reads back.
TString DeviceIdText(const Guid& id) {
  return TString::Format(u"%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                         static_cast<unsigned>(id.data1), id.data2, id.data3, id.data4[0],
                         id.data4[1], id.data4[2], id.data4[3], id.data4[4], id.data4[5],
                         id.data4[6], id.data4[7]);
}

// With or without braces, as scripts may pass either.
bool ReadDeviceId(const TString& text, Guid* id) {
  // The text is tried as given first, then wrapped in braces.
  if (ParseGuidText(std::u16string_view(text.c_str()), id)) return true;
  const TString braced = TString::Format(u"{%s}", text.c_str());
  return ParseGuidText(std::u16string_view(braced.c_str()), id);
}

// handlerData is the pointer Register passed to AddScriptFunctions, so a handler only works for a
// service that registered it.
FullscreenService* Self(const HandlerCall& call) {
  return reinterpret_cast<FullscreenService*>(call.handlerData);
}

}  // namespace

RefPtr<FullscreenService> FullscreenService::Make(std::shared_ptr<FullscreenPlatform> platform,
                                                  MPreferenceStore* section) {
  // An allocation failure gives null rather than throwing.
  RefPtr<FullscreenService> object(new (std::nothrow) FullscreenService);
  if (!object) return nullptr;
  object->platform_ = std::move(platform);
  object->section_ = RefPtr<MPreferenceStore>(section);
  return object;
}

FullscreenService::~FullscreenService() {
  // Each session thread holds a raw pointer into its Display, so every tracked thread is stopped
  // and joined before the service goes.
  StopAll();
}

int32_t FullscreenService::Register(MScriptObject* script) {
  if (!script) return kErrMissingArg;
  auto* registry = static_cast<MScriptMemberRegistry*>(script->GetMemberRegistry());
  if (!registry) return kErrNoInterface;
  const ScriptFunctionRow functions[] = {
      {u"LaunchFullScreenVis", u"Launch the specified visual in full-screen mode", &LaunchHandler},
      {u"GetDeviceList", u"Get Information about installed DirectDraw devices",
       &GetDeviceListHandler},
      {u"SetDisplayDevice", u"Set the Device to use for DirectDraw operations",
       &SetDisplayDeviceHandler},
  };
  // this becomes each call's handlerData, which Self reads back.
  AddScriptFunctions(script, functions, this);
  return kOk;
}

RefPtr<MPreferenceStore> FullscreenService::Visuals() {
  return OpenPreferenceSubsection(section_.Get(), u"visuals");
}

void FullscreenService::Reap() {
  // Ended displays are moved out under lock_ and joined after it is released; the join is short
  // because setting ended is the thread's last step.
  std::vector<std::shared_ptr<Display>> ended;
  {
    std::lock_guard lock(lock_);
    for (auto it = displays_.begin(); it != displays_.end();) {
      if (!(*it)->ended) {
        ++it;
        continue;
      }
      ended.push_back(*it);
      it = displays_.erase(it);
    }
  }
  for (auto& d : ended) {
    if (d->thread.joinable()) d->thread.join();
  }
}

int32_t FullscreenService::Launch(const TString& visualName, const TString& playerName) {
  std::vector<FullscreenDevice> devices;
  // With no platform, a failed device query or no devices at all, the launch ends before any
  // preference is touched.
  if (!platform_ || !platform_->Devices(&devices) || devices.empty()) return kErrFailed;
  Guid chosen{};
  bool exclusive = false;
  if (RefPtr<MPreferenceStore> visuals = Visuals()) {
    // An exclusive display takes the chosen mode itself; otherwise modes are render sizes.
    visuals->PrepBool(kExclusiveValue, false);
    visuals->GetBool(kExclusiveValue, &exclusive);
    uint32_t count = 0;
    // A list that cannot be read, or that holds anything other than exactly one identifier, is
    // replaced by a one-entry list so later reads find a single value.
    if (visuals->GetGuidList(kDeviceValue, &chosen, 1, &count) < 0 || count != 1) {
      chosen = Guid{};
      visuals->SetGuidList(kDeviceValue, &chosen, 1);
    }
  }
  // An identifier no display has any more: the primary display.
  auto device = std::find_if(devices.begin(), devices.end(),
                             [&](const FullscreenDevice& d) { return d.id == chosen; });
  const int32_t display = device == devices.end() ? devices.front().display : device->display;
  // The fallback device's own identifier is recorded, so the one-per-device check and
  // entry->device name the display actually used.
  if (device == devices.end()) chosen = devices.front().id;
  // Displays whose threads have finished are joined and dropped before a new one is added.
  Reap();

  auto entry = std::make_shared<Display>();
  entry->device = chosen;
  // The lookup captures its own reference to the platform, so the platform stays usable for as
  // long as the session keeps the lookup.
  entry->session = std::make_unique<FullscreenSession>(
      platform_->Host(), platform_->NewBackend(), platform_->SessionClock(),
      [platform = platform_](const TString& name) { return platform->FindPlayer(name); });
  FullscreenRequest request;
  request.visualName = visualName;
  request.playerName = playerName;
  request.display = display;
  request.switchMode = exclusive;
  {
    // The check and the push happen under one lock, so two launches on the same device cannot both
    // pass; on refusal, the session that never started is destroyed along with entry.
    std::lock_guard lock(lock_);
    for (const auto& d : displays_) {
      // One full-screen display per device.
      if (!d->ended && d->device == chosen) return kErrAlreadyPresent;
    }
    displays_.push_back(entry);
    Display* raw = entry.get();
    // The request is copied into the thread. raw stays valid because a Display is dropped only
    // after its thread has been joined, in Reap or StopAll.
    entry->thread = std::thread([raw, request] {
      raw->session->Run(request);
      raw->ended = true;
    });
  }
  return kOk;
}

int32_t FullscreenService::SetDisplayDevice(const TString& idText) {
  Guid id{};
  if (idText.IsEmpty() || !ReadDeviceId(idText, &id)) return kErrFailed;
  RefPtr<MPreferenceStore> visuals = Visuals();
  if (!visuals || visuals->SetGuidList(kDeviceValue, &id, 1) < 0) return kErrFailed;
  return kOk;
}

void FullscreenService::StopAll() {
  std::vector<std::shared_ptr<Display>> all;
  {
    std::lock_guard lock(lock_);
    // Displays are taken out under the lock and then stopped and joined outside it, one at a time.
    all.swap(displays_);
  }
  for (auto& d : all) {
    d->session->Stop();
    if (d->thread.joinable()) d->thread.join();
  }
}

// Counts displays whose thread has not finished, whether or not Reap has removed the finished ones
// yet.
size_t FullscreenService::RunningCount() {
  std::lock_guard lock(lock_);
  return static_cast<size_t>(
      std::count_if(displays_.begin(), displays_.end(), [](const auto& d) { return !d->ended; }));
}

int32_t FullscreenService::LaunchHandler(HandlerCall& call) {
  TString visual;
  TString player;
  int32_t first = 0;
  int32_t second = 0;
  // The pattern requires four arguments, but only the two names reach Launch.
  if (UnpackScriptArgs(call, u"WWII", &visual, &player, &first, &second) < 0) {
    return kHandlerBadArguments;
  }
  return Self(call)->Launch(visual, player);
}

int32_t FullscreenService::GetDeviceListHandler(HandlerCall& call) {
  // Any argument is refused.
  if (HasArguments(call)) return kHandlerBadArguments;
  std::vector<FullscreenDevice> devices;
  FullscreenService* self = Self(call);
  if (!self->platform_ || !self->platform_->Devices(&devices)) return kErrFailed;
  ScriptDataEntity* list = AsDataEntity(call.result);
  if (!list) return kErrOutOfMemory;
  for (const FullscreenDevice& d : devices) {
    MScriptObject* element = list->AppendNew();
    // A failure part-way through leaves the elements already appended in the result.
    if (!element) return kErrOutOfMemory;
    AddArrayMember(element, d.name, u"name");
    AddArrayMember(element, d.description, u"description");
    // Each element carries the keys name, description and GUID.
    AddArrayMember(element, DeviceIdText(d.id), u"GUID");
  }
  return kHandlerDone;
}

int32_t FullscreenService::SetDisplayDeviceHandler(HandlerCall& call) {
  TString text;
  if (UnpackScriptArgs(call, u"W", &text) < 0) return kHandlerBadArguments;
  return Self(call)->SetDisplayDevice(text);
}

}  // namespace vk2
