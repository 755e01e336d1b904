#include "gui/main/gui_main_object.h"

#include <functional>

#include "component/module/runtime_loader.h"
#include "foundation/util/result.h"
#include "gui/commands/command_dispatcher.h"
#include "gui/main/batched_copy.h"
#include "gui/script_base/status_listener_list.h"
#include "interfaces/ids.h"
#include "interfaces/markup/window_definition.h"
#include "interfaces/runtime/preference_store.h"

namespace vk2::gui {
namespace {

constexpr char16_t kScriptName[] = u"velkora";
constexpr char16_t kScriptClassName[] = u"Velkora2:BrintGui";
constexpr uint32_t kScriptFlags = 0x5000;
constexpr char16_t kPlayerSection[] = u"velkora/player";

// The index in `playlist` of the player's current item; 0 when the player cannot say. When the
// list is the player's own, the player's reading and the index come under one hold of its lock
// (the player's own hold nests in it): while another thread adds to the list in batches the
// answer waits for one batch at most, and the item and its index are of one moment.
intptr_t CurrentIndexIn(MPlayer* player, MPlaylist* playlist) {
  RefPtr<MPlaylist> own;
  const bool sameList = player->GetPlaylist(own.Put()) >= 0 && own.Get() == playlist;
  uint32_t token = 0;
  const bool held = sameList && playlist->Lock(&token) >= 0;
  PlayerInfo info;
  intptr_t index = 0;
  if (player->GetInfo(&info) >= 0) index = playlist->GetUIDIndex(info.currentId);
  if (held) playlist->Unlock(token);
  return index;
}

// Files given at start go after (or in place of) the list kept from the last run, not before
// it is read. A list still being read once the wait runs out comes before them later; a
// replacing addition goes on without it, so that it does not come after them.
void AwaitKeptList(CoreAccess* core, bool append) {
  if (!core->AwaitRestore(kRestoreWaitMs) && !append) core->DropRestore();
}

// A list is replaced under a stopped player: the player that plays it (or holds it paused)
// stops first, and waits for that, so that its song leaving the list restarts nothing. Else the
// list's listener, told late on a busy machine, could stop or restart the player behind a Play
// that came after it, and -n would start the new list.
void StopPlayerOfList(CoreAccess* core, MPlaylist* list, const TString& name) {
  RefPtr<MPlayer> player = core->FindPlayer(ObjectNameOrDefault(name));
  RefPtr<MPlaylist> own;
  if (!player || player->GetPlaylist(own.Put()) < 0 || own.Get() != list) return;
  PlayerInfo info;
  if (player->GetInfo(&info) < 0 || (info.state & kPlayerStateMask) == 0) return;
  player->Stop(0);
}

// What comes before an addition first changes its target.
void BeforeFirstChange(CoreAccess* core, MPlaylist* target, const TString& name, uint32_t flags) {
  const bool append = (flags & kAddFilesAppend) != 0;
  AwaitKeptList(core, append);
  if (!append) StopPlayerOfList(core, target, name);
}

}  // namespace

bool IsPlayerPaused(MPlayer* player) {
  PlayerInfo info;
  return player && player->GetInfo(&info) >= 0 && (info.state & kPlayerStateMask) == 2;
}

RefPtr<GuiMainObject> GuiMainObject::Create(GuiMainHost* host, CoreAccess* core) {
  return RefPtr<GuiMainObject>(new GuiMainObject(host, core));
}

GuiMainObject::GuiMainObject(GuiMainHost* host, CoreAccess* core) : host_(host), core_(core) {
  // The script object first, the listener list last, so that the list answers first.
  AttachScriptObject(kScriptName, kScriptClassName, kScriptFlags);
  auto* list = new ListenerList(Identity(), false);
  AddPart(list->Inner());
  status_ = list;
  worker_ = std::make_unique<AddFilesWorker>(static_cast<AddFilesServices*>(this), status_);
}

GuiMainObject::~GuiMainObject() {
  // Every job queued so far still runs; the worker needs the listener list until it ends.
  worker_.reset();
}

uint32_t* GuiMainObject::GetAddFilesOptions(uint32_t* flags) {
  bool append = false;
  bool playImmediately = true;
  RefPtr<MPreferenceStore> prefs =
      CreateRuntimeObject<MPreferenceStore>(kServiceClass, kIID_MPreferenceStore);
  if (prefs && prefs->OpenSection(kPlayerSection, 1) >= 0) {
    prefs->GetBool(u"append", &append);
    prefs->GetBool(u"playimmediately", &playImmediately);
  }
  *flags = (append ? kAddFilesAppend : 0) | (playImmediately ? kAddFilesPlayImmediately : 0);
  return flags;
}

int32_t GuiMainObject::AddRemoveListener(MGuiMainListener* listener, int32_t add) {
  if (!listener) return kErrMissingArg;
  return GuiListenerResult(add ? listeners_.Add(listener) : listeners_.RemoveAndWait(listener));
}

void GuiMainObject::NotifyListeners(int32_t code) {
  listeners_.FireNewestFirst([&](MGuiMainListener* l) { l->OnGuiMainEvent(code, 0, 0); });
}

int32_t GuiMainObject::QueueFiles(const char16_t* playlistName, const TArray<TString>* files,
                                  uint32_t flags, int32_t nameInList) {
  if (!files) return kErrMissingArg;
  return worker_->QueueFiles(TString(playlistName), *files, flags, nameInList != 0);
}

int32_t GuiMainObject::ExecuteCommand(const TArray<TString>* tokens, int32_t firstIndex) {
  if (!tokens || firstIndex < 0) return 0;
  return gui::ExecuteCommand(*this, *tokens, static_cast<uint32_t>(firstIndex)) ? 1 : 0;
}

int32_t GuiMainObject::GetExecutableFolder(TString* folder) {
  *folder = host_->ExecutableFolder();
  return kOk;
}

MUnknown** GuiMainObject::OpenInterfaceWindow(MUnknown** window, const char16_t* packagePath,
                                              const char16_t* documentName,
                                              const char16_t* windowName, uint32_t options,
                                              uintptr_t parent) {
  if (!window) return window;
  *window = nullptr;
  if (!packagePath || !documentName || !windowName) return window;
  *window = host_->OpenInterfaceWindow(
      TString(packagePath), TString(documentName), TString(windowName),
      reinterpret_cast<MWindowElement*>(parent), (options & kWindowStyleVisible) != 0);
  return window;
}

intptr_t GuiMainObject::HandleWindowMessage(uint32_t message, uintptr_t, intptr_t,
                                            int32_t* handled) {
  int32_t ignored = 0;
  int32_t& answered = handled ? *handled : ignored;
  answered = 1;
  switch (message) {
    case kMessageMinimizeAll:
      host_->MinimizeAllWindows();
      return 0;
    case kMessagePlayerState: {
      RefPtr<MPlayer> player = core_->FindPlayer(u"default");
      PlayerInfo info;
      if (!player || player->GetInfo(&info) < 0) return kAnswerPlaying;
      if ((info.state & kPlayerStateMask) == 2) return kAnswerPaused;
      return (info.state & kPlayerStateMask) == 0 ? kAnswerStopped : kAnswerPlaying;
    }
    case kMessagePlaylistCount: {
      RefPtr<MPlaylist> playlist = core_->FindPlaylist(u"default");
      return playlist ? playlist->GetCount() : 0;
    }
    case kMessagePlaylistPosition: {
      RefPtr<MPlayer> player = core_->FindPlayer(u"default");
      RefPtr<MPlaylist> playlist = core_->FindPlaylist(u"default");
      if (!player || !playlist) return 0;
      return CurrentIndexIn(player.Get(), playlist.Get());
    }
    default:
      answered = 0;
      return 0;
  }
}

int32_t GuiMainObject::AddRemoveChild(MUnknown* object, int32_t add) {
  MScriptObject* child = nullptr;
  if (!object || !Script()) return kOk;
  if (object->QueryInterface(kIID_MScriptObject, reinterpret_cast<void**>(&child), 0) < 0 ||
      !child) {
    return kOk;  // not a script object
  }
  auto* registry = static_cast<MScriptMemberRegistry*>(Script()->GetMemberRegistry());
  if (!registry) return kOk;
  if (add) {
    registry->AddChild(child);
  } else {
    TString name;
    child->GetName(&name);
    registry->RemoveChildByName(name);
  }
  return kOk;
}

int32_t GuiMainObject::RemoveAllChildren() {
  if (!Script()) return kOk;
  ScriptObjectList children;
  Script()->EnumerateChildren(&children, 3, false);
  auto* registry = static_cast<MScriptMemberRegistry*>(Script()->GetMemberRegistry());
  for (uint32_t i = children.Count(); i-- > 0;) {
    // Each entry carries a reference for this list.
    RefPtr<MScriptObject> child = RefPtr<MScriptObject>::Adopt(children[i]);
    if (!child) continue;
    TString name;
    child->GetName(&name);
    if (registry) registry->RemoveChildByName(name);
    child->UnregisterFromEngine(nullptr);
  }
  return kOk;
}

bool GuiMainObject::Publish() {
  MScriptEngine* engine = host_->ScriptEngine();
  if (!engine || !Script()) return false;
  Script()->RegisterWithEngine(nullptr);
  engine->AddGlobal(static_cast<MBaseObject*>(this), nullptr);
  return true;
}

void GuiMainObject::Unpublish() {
  MScriptEngine* engine = host_->ScriptEngine();
  if (!engine || !Script()) return;
  engine->RemoveGlobal(kScriptName);
  Script()->UnregisterFromEngine(nullptr);
}

RefPtr<MPlayer> GuiMainObject::DefaultPlayer() {
  return core_->FindPlayer(u"default");
}
RefPtr<MPlaylist> GuiMainObject::DefaultPlaylist() {
  return core_->FindPlaylist(u"default");
}
uint32_t GuiMainObject::AddFilesOptions() {
  uint32_t flags = 0;
  return *GetAddFilesOptions(&flags);
}
void GuiMainObject::QueueFiles(MPlaylist*, const TArray<TString>& files, uint32_t flags) {
  worker_->QueueFiles(u"default", files, flags, false);
}
int32_t GuiMainObject::OpenFilesDialog() {
  return host_->OpenFilesDialog();
}
int32_t GuiMainObject::InstallPackage(const TString& path) {
  return host_->InstallPackage(path);
}
int32_t GuiMainObject::StepVisual(bool previous) {
  return host_->StepVisual(previous);
}
int32_t GuiMainObject::ShellOpen(const TString& target) {
  return host_->ShellOpen(target);
}

int32_t GuiMainObject::CreateTemporaryPlaylist(const TString& playlistName, TString* tempName) {
  return core_->AddTemporaryPlaylist(ObjectNameOrDefault(playlistName), tempName);
}
void GuiMainObject::RemoveTemporaryPlaylist(const TString& tempName) {
  if (following_ && followedName_ == tempName) {
    following_.reset();
    followedName_ = TString();
    followedPlayed_.reset();
  }
  core_->RemovePlaylist(tempName);
}
int32_t GuiMainObject::LoadEntry(const TString& playlistName, const TString& entry) {
  return core_->LoadIntoPlaylist(playlistName, entry);
}
int32_t GuiMainObject::LoadVisual(const TString& path) {
  return host_->LoadVisual(path);
}
void GuiMainObject::FollowTemporary(const TString& tempName, const TString& target,
                                    uint32_t flags) {
  following_.reset();
  RefPtr<MPlaylist> source = core_->FindPlaylist(tempName);
  RefPtr<MPlaylist> destination = core_->FindPlaylist(ObjectNameOrDefault(target));
  if (!source || !destination) return;
  const bool append = (flags & kAddFilesAppend) != 0;
  // A replaced list plays as soon as its first songs are in, not only once the whole load is.
  std::function<void()> afterFirst;
  auto played = std::make_shared<std::atomic<bool>>(false);
  if (!append && (flags & kAddFilesPlayImmediately)) {
    afterFirst = [this, target, played] {
      Play(target);
      *played = true;
    };
  }
  auto forwarder = std::make_unique<BatchForwarder>(
      source.Get(), destination.Get(), append,
      [core = core_, list = destination.Get(), target, flags] {
        BeforeFirstChange(core, list, target, flags);
      },
      std::move(afterFirst));
  if (!forwarder->Start()) return;
  following_ = std::move(forwarder);
  followedName_ = tempName;
  followedPlayed_ = std::move(played);
}

int32_t GuiMainObject::CopyToTarget(const TString& tempName, const TString& target, uint32_t flags,
                                    bool* played) {
  *played = false;
  if (following_ && followedName_ == tempName) {
    // What arrived while the job loaded went already; the rest goes now.
    const int32_t r = following_->Finish();
    *played = followedPlayed_ && followedPlayed_->load();
    following_.reset();
    followedName_ = TString();
    followedPlayed_.reset();
    return r;
  }
  RefPtr<MPlaylist> source = core_->FindPlaylist(tempName);
  RefPtr<MPlaylist> destination = core_->FindPlaylist(ObjectNameOrDefault(target));
  if (!source || !destination) return kErrNotFound;
  BeforeFirstChange(core_, destination.Get(), target, flags);
  return CopyInBatches(source.Get(), destination.Get(), (flags & kAddFilesAppend) != 0);
}
int32_t GuiMainObject::Play(const TString& playerName) {
  RefPtr<MPlayer> player = core_->FindPlayer(ObjectNameOrDefault(playerName));
  return player ? player->Play(1) : kErrNotFound;
}
TString GuiMainObject::ErrorMessage(int32_t code) {
  return core_->ErrorMessage(code);
}

}  // namespace vk2::gui
