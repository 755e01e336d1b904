#include "gui/bridge/status_listener.h"

#include <cstdio>
#include <string>

#include "component/module/runtime_loader.h"
#include "component/script/script_report.h"
#include "foundation/util/result.h"
#include "gui/app/app_paths.h"
#include "gui/bridge/player_status.h"
#include "gui/bridge/playlist_file.h"
#include "gui/bridge/playlist_refill.h"
#include "interfaces/core/script_objects.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/preference_store.h"
#include "interfaces/script/script_object.h"
#include "platform/event.h"
#include "platform/registry/file_stamp.h"
#include "platform/thread.h"

namespace vk2::gui {
namespace {

constexpr char16_t kDefaultName[] = u"default";
constexpr char16_t kPlaylistServerSection[] = u"Velkora/PlaylistServer";
constexpr char16_t kBrintSection[] = u"velkora/gui/brint";
constexpr int32_t kLogError = 7;

template <class T>
RefPtr<T> FromCoreModule(const Guid& iid) {
  return CreateRuntimeObject<T>(kMediaCoreClass, iid);
}

}  // namespace

// The restore's thread holds this, not the bridge: a restore that outlives the wait at stop
// finds no owner and touches nothing of a bridge that may be gone.
struct StatusListener::Restore {
  std::mutex mutex;
  StatusListener* owner = nullptr;  // under mutex
  // Set when a replacing addition went on without the kept entries: they do not come after it.
  std::atomic<bool> dropped{false};
  Event done{EventReset::kManual};
  Thread thread;
};

StatusListener::StatusListener(const TString& folder, BridgeServices services)
    : folder_(folder.IsEmpty() ? TString() : ResolvePath(CurrentDirectory(), folder)),
      services_(std::move(services)) {
  playlists_ = FromCoreModule<MScriptContainer>(kIID_PlaylistsScriptContainer);
  players_ = FromCoreModule<MScriptContainer>(kIID_PlayersScriptContainer);
}

StatusListener::~StatusListener() {
  StopCore();
}

void StatusListener::Log(int32_t level, const TString& text) {
  if (services_.log) services_.log(level, text);
}

MCore* StatusListener::Core() {
  std::lock_guard lock(coreMutex_);
  return core_.Get();
}

RefPtr<MCore> StatusListener::HeldCore() {
  std::lock_guard lock(coreMutex_);
  return core_;
}

TString StatusListener::DefaultPlaylistPath() const {
  return TString::Format(u"%s/Velkora.xpl", folder_);
}

TString StatusListener::GetVersionText() {
  TString version;
  TString date;
  if (MCore* core = Core()) {
    core->GetVersion(&version);
    core->GetBuildDate(&date);
  }
  return TString::Format(u"Velkora 2 %s (%s)", version, date);
}

bool StatusListener::StartCore(const TArray<TString>& tokens) {
  remote_ = RemoteHost();
  if (ReadRemoteOption(tokens, &remote_) == RemoteOptionResult::kUnresolvable) {
    Log(kLogError, u"Unable to resolve remote host specified.\n");
    return false;
  }
  if (remote_.set) {
    // A remote start asks for the remote core. The media core serves none, and one that came
    // would be no core this bridge drives: the start has no core either way.
    FromCoreModule<MUnknown>(kIID_MRemoteCore);
    return false;
  }
  RefPtr<MCore> core = FromCoreModule<MCore>(kIID_MCore);
  if (!core) return false;
  {
    std::lock_guard lock(coreMutex_);
    core_ = core;
  }
  const TString program = tokens.Count() > 0 ? tokens[0] : TString();
  core->SetName(program);
  core->AddRemoveListener(this, 1);
  if (!CreateDefaults(core.Get())) return false;

  if (MListenerList* status = services_.status ? services_.status() : nullptr) {
    status->Post(GetVersionText(), kStatusCurrent);
  }
  PublishScriptObjects(core.Get(), program);
  preferenceChanges_ =
      CreateRuntimeObject<MPreferenceReports>(kServiceClass, kIID_MPreferenceReports);
  if (preferenceChanges_ && preferenceChanges_->AddRemoveChangeListener(&keepingTurnedOn_, 1) < 0)
    preferenceChanges_ = nullptr;
  StartRestore();
  return true;
}

void StatusListener::KeepingTurnedOn::OnPreferenceChanged(const TString& section,
                                                          const TString& name) {
  if (!section.Equals(kPlaylistServerSection, false) || !name.Equals(u"saveplaylist", false))
    return;
  // Turned off, the file stays as it was last kept, and is neither read nor written.
  if (owner_->SavePlaylistWanted()) owner_->kept_.KeepNow();
}

void StatusListener::StartRestore() {
  auto restore = std::make_shared<Restore>();
  restore->owner = this;
  {
    std::lock_guard lock(coreMutex_);
    restore_ = restore;
  }
  RefPtr<MPlaylist> playlist = FindPlaylist(kDefaultName);
  RefPtr<MPlaylistLoader> loader;
  if (SavePlaylistWanted()) {
    loader = CreateRuntimeObject<MPlaylistLoader>(kXplLoaderClass, kIID_MPlaylistLoader);
  }
  auto run = [restore, playlist, loader, folder = folder_, path = DefaultPlaylistPath()] {
    SetCurrentThreadName("vk2-list-restore");
    // What writers killed half-way left beside the file goes, whether or not it is kept now.
    if (!folder.IsEmpty()) RemoveLeftoverPlaylistTemporaries(Utf8(folder));
    KeptListOutcome outcome;
    if (loader && playlist)
      outcome = RestoreKeptList(loader.Get(), playlist.Get(), path, &restore->dropped);
    std::lock_guard lock(restore->mutex);
    if (restore->owner) {
      // Told while the start is under way, before a window shows the status bar: the problem
      // stands there as its resting line, until the player has something newer to say.
      if (!outcome.problem.IsEmpty()) restore->owner->Report(outcome.problem, true);
      // A file that is still there unread is never saved over.
      if (outcome.fileKept) restore->owner->saveBarred_ = true;
      if (playlist && !outcome.fileKept) {
        restore->owner->kept_.Watch(playlist.Get(), outcome.asSaved);
      }
    }
    restore->done.Set();
  };
  if (!restore->thread.Start(run)) run();
}

StatusListener::KeptListOutcome StatusListener::RestoreKeptList(MPlaylistLoader* loader,
                                                                MPlaylist* playlist,
                                                                const TString& path,
                                                                const std::atomic<bool>* dropped) {
  KeptListOutcome outcome;
  ItemInfoArray records;
  std::string why;
  switch (ReadPlaylistRecords(loader, path, &records, &why)) {
    case KeptListRead::kMissing:
      break;
    case KeptListRead::kRefused: {
      // Set aside, as the preferences are: the person may want it back, and the next save
      // writes a new file rather than over it.
      std::string aside;
      if (std::error_code ec = MoveAside(Utf8(path), ".bad", &aside)) {
        outcome.problem = TString::Format(
            u"The kept playlist %s could not be read (%s) nor set aside (%s): it is not saved "
            u"over, and changes to the list are not kept this time.",
            path, Utf16(why), Utf16(ec.message()));
        outcome.fileKept = true;
        return outcome;
      }
      outcome.problem = TString::Format(
          u"The kept playlist %s could not be read (%s): it is kept as %s, and a new list is "
          u"kept from now on.",
          path, Utf16(why), Utf16(aside));
      break;
    }
    case KeptListRead::kRead: {
      const uint32_t count = records.Count();
      const int32_t placed = RefillPlaylist(playlist, std::move(records), dropped);
      if (placed == kErrCancelled) return outcome;  // the list was replaced meanwhile
      if (placed < 0) {
        outcome.problem = TString::Format(
            u"The kept playlist %s could not be put in the list (%s): it is not saved over this "
            u"time.",
            path, RuntimeErrorMessage(placed));
        outcome.fileKept = true;
        return outcome;
      }
      // Files added while it was read are not in the file yet.
      outcome.asSaved = static_cast<uint32_t>(playlist->GetCount()) == count;
      return outcome;
    }
  }
  // No file now: an empty list is as it would be saved.
  outcome.asSaved = playlist->GetCount() == 0;
  return outcome;
}

bool StatusListener::AwaitRestore(uint32_t timeoutMs) {
  std::shared_ptr<Restore> restore;
  {
    std::lock_guard lock(coreMutex_);
    restore = restore_;
  }
  return !restore || restore->done.Wait(timeoutMs);
}

void StatusListener::DropRestore() {
  std::shared_ptr<Restore> restore;
  {
    std::lock_guard lock(coreMutex_);
    restore = restore_;
  }
  if (restore) restore->dropped = true;
}

void StatusListener::Report(const TString& problem, bool standing) {
  std::fprintf(stderr, "velkora2: %s\n", Utf8(problem).c_str());
  // The status bar's errors go to the console too; without one the console hears it alone.
  if (MListenerList* status = services_.status ? services_.status() : nullptr) {
    status->Post(problem, kStatusError);
    if (standing) status->Post(problem, kStatusCurrent);
  } else {
    Log(kLogError, problem.Concat(u"\n"));
  }
}

bool StatusListener::EndRestore() {
  std::shared_ptr<Restore> restore;
  {
    std::lock_guard lock(coreMutex_);
    restore = std::move(restore_);
  }
  if (!restore) return true;
  const bool ended = restore->done.Wait(kRestoreWaitMs);
  {
    std::lock_guard lock(restore->mutex);
    restore->owner = nullptr;
  }
  if (ended) {
    restore->thread.Join(nullptr, kRestoreWaitMs);
  } else {
    Log(kLogError, u"The kept playlist is still being read; it is not saved at this exit.\n");
    restore->thread.Detach();
  }
  return ended;
}

bool StatusListener::CreateDefaults(MCore* core) {
  MPlaylistManager* playlists = core->GetPlaylistManager();
  MPlayerManager* players = core->GetPlayerManager();
  if (playlists->AddRemove(kDefaultName, 1) != kOk) return false;
  if (players->AddRemove(kDefaultName, 1) != kOk) return false;
  RefPtr<MPlaylist> playlist;
  RefPtr<MPlayer> player;
  if (playlists->Find(kDefaultName, &playlist) != kOk || !playlist) return false;
  if (players->Find(kDefaultName, &player) != kOk || !player) return false;
  // The player's stored options (volume, shuffle, repeat) before it gets its playlist.
  players->LoadPlayer(player.Get());
  return player->SetPlaylist(playlist.Get()) == kOk;
}

void StatusListener::PublishScriptObjects(MCore* core, const TString& program) {
  auto publish = [this](MUnknown* object) {
    if (object && services_.publish) services_.publish(object);
  };
  for (MScriptContainer* container : {playlists_.Get(), players_.Get()}) {
    if (!container) continue;
    container->AttachManager(core);
    publish(container);
  }
  helper_ = FromCoreModule<MPlayerHelper>(kIID_PlayerHelperScriptObject);
  if (helper_) {
    RefPtr<MPreferenceStore> prefs =
        CreateRuntimeObject<MPreferenceStore>(kServiceClass, kIID_MPreferenceStore);
    if (prefs && prefs->OpenSection(kBrintSection, 1) < 0) prefs = nullptr;
    helper_->Attach(core, prefs.Get());
    publish(helper_.Get());
  }
  prefsObject_ = FromCoreModule<MScriptObject>(kIID_PrefsScriptObject);
  if (prefsObject_) {
    prefsObject_->RegisterWithEngine(nullptr);
    publish(prefsObject_.Get());
  }
  if (RefPtr<MFilesObject> files = FromCoreModule<MFilesObject>(kIID_FilesScriptObject)) {
    files->CreateProgIdKeys(Utf8(program).c_str());
    publish(files.Get());
  }
}

bool StatusListener::SavePlaylistWanted() {
  if (folder_.IsEmpty()) return false;
  RefPtr<MPreferenceStore> prefs =
      CreateRuntimeObject<MPreferenceStore>(kServiceClass, kIID_MPreferenceStore);
  bool wanted = false;
  return prefs && prefs->OpenSection(kPlaylistServerSection, 1) >= 0 &&
         prefs->GetBool(u"saveplaylist", &wanted) >= 0 && wanted;
}

bool StatusListener::SaveDefaultPlaylist() {
  if (saveBarred_ || !SavePlaylistWanted()) return false;
  RefPtr<MPlaylistLoader> loader =
      CreateRuntimeObject<MPlaylistLoader>(kXplLoaderClass, kIID_MPlaylistLoader);
  RefPtr<MPlaylist> playlist = FindPlaylist(kDefaultName);
  if (!playlist) return false;
  std::string why;
  // The kept list is the user's alone (the default).
  const bool wrote =
      WritePlaylistFile(loader.Get(), playlist.Get(), DefaultPlaylistPath(), 1, 0, {}, &why);
  // Told once for each cause, not at each change while the disk stays full.
  std::lock_guard lock(saveFailureMutex_);
  if (wrote) {
    if (!lastSaveFailure_.empty()) {
      lastSaveFailure_.clear();
      Report(TString::Format(u"The playlist is kept in %s again.", DefaultPlaylistPath()));
    }
  } else if (why != lastSaveFailure_) {
    lastSaveFailure_ = why;
    Report(
        TString::Format(u"The playlist could not be kept in %s (%s): the file holds the list "
                        u"as it was last kept.",
                        DefaultPlaylistPath(), Utf16(why)));
  }
  return wrote;
}

void StatusListener::StopCore() {
  RefPtr<MCore> core = HeldCore();
  if (!core) return;
  // Waits for a change being told, so that none reaches the list's keeping once it has ended.
  if (preferenceChanges_) preferenceChanges_->AddRemoveChangeListener(&keepingTurnedOn_, 0);
  preferenceChanges_ = nullptr;
  if (EndRestore()) {
    kept_.Finish();
  } else {
    kept_.Stop();
  }
  core->AddRemoveListener(this, 0);
  // The script engine lets go of what was published here while the media core's module, whose
  // code these objects run, is still loaded.
  for (MScriptContainer* container : {playlists_.Get(), players_.Get()}) {
    if (container) container->DetachManager();
  }
  if (helper_) helper_->Detach();
  helper_ = nullptr;
  if (prefsObject_) prefsObject_->UnregisterFromEngine(nullptr);
  prefsObject_ = nullptr;
  core->RemoveAllObjects();
  std::lock_guard lock(coreMutex_);
  core_ = nullptr;
}

int32_t StatusListener::GetPlayer(RefPtr<MPlayer>* out, const TString& name) {
  *out = nullptr;
  RefPtr<MCore> core = HeldCore();
  if (!core) return kErrNoService;
  int32_t result = core->GetPlayerManager()->Find(ObjectNameOrDefault(name), out);
  if (result < 0) *out = nullptr;
  return result;
}

int32_t StatusListener::GetPlaylist(RefPtr<MPlaylist>* out, const TString& name) {
  *out = nullptr;
  RefPtr<MCore> core = HeldCore();
  if (!core) return kErrNoService;
  int32_t result = core->GetPlaylistManager()->Find(ObjectNameOrDefault(name), out);
  if (result < 0) *out = nullptr;
  return result;
}

RefPtr<MPlayer> StatusListener::FindPlayer(const TString& name) {
  RefPtr<MPlayer> player;
  GetPlayer(&player, name);
  return player;
}

RefPtr<MPlaylist> StatusListener::FindPlaylist(const TString& name) {
  RefPtr<MPlaylist> playlist;
  GetPlaylist(&playlist, name);
  return playlist;
}

int32_t StatusListener::AddTemporaryPlaylist(const TString& base, TString* name) {
  RefPtr<MCore> core = HeldCore();
  if (!core) return kErrNoService;
  return core->GetPlaylistManager()->MakeTemporaryName(ObjectNameOrDefault(base), name);
}

int32_t StatusListener::RemovePlaylist(const TString& name) {
  RefPtr<MCore> core = HeldCore();
  if (!core) return kErrNoService;
  return core->GetPlaylistManager()->AddRemove(name, 0);
}

int32_t StatusListener::LoadIntoPlaylist(const TString& playlist, const TString& entry) {
  RefPtr<MGenericLoader> loader = FromCoreModule<MGenericLoader>(kIID_GenericLoader);
  if (!loader) return kErrNoService;
  return loader->AddToNamedPlaylist(playlist, entry, nullptr);
}

TString StatusListener::ErrorMessage(int32_t code) {
  return RuntimeErrorMessage(code);
}

TString StatusListener::DisplayString() {
  return ScriptText(u":velkora.player.GetDisplayString()");
}

TString StatusListener::SongTitle() {
  // The song's own title; a song without one goes by its name, as the play bar shows it.
  const TString title = ScriptText(u":velkora.player.GetDisplayString(\"%(title)\")");
  if (!title.IsEmpty() && title != u"no title") return title;
  return ScriptText(u":velkora.player.GetDisplayString(\"%(name)\")");
}

TString StatusListener::ScriptText(const char16_t* script) {
  MScriptEngine* engine = services_.engine ? services_.engine() : nullptr;
  if (!engine) return {};
  MScriptObject* raw = nullptr;
  if (engine->Run(script, &raw, nullptr, nullptr, nullptr) != 0 || !raw) {
    if (raw) raw->Release();
    return {};
  }
  RefPtr<MScriptObject> result = RefPtr<MScriptObject>::Adopt(raw);
  TString text;
  if (ScriptDataEntity* data = AsDataEntity(result.Get()); data && data->IsScalar()) {
    data->GetValue(&text);
  }
  return text;
}

void StatusListener::OnCoreEvent(int32_t code, const TString& text, MPlayer* player) {
  if (services_.songChanged) {
    if (code == kPlayerSongStarted) {
      services_.songChanged(SongTitle());
    } else if (code == kPlayerStopping || code == kPlayerPlayFailed) {
      services_.songChanged(TString());
    }
  }
  // Events come one at a time from the core's event worker.
  const bool failureStanding = failureStanding_.load();
  if (code == kPlayerPlayFailed) {
    failureStanding_ = true;
  } else if (code == kPlayerPlaying || code == kPlayerSongStarted || code == kPlayerConnecting) {
    failureStanding_ = false;
  }
  MListenerList* status = services_.status ? services_.status() : nullptr;
  if (!status) return;
  PlayerEventTexts texts;
  texts.failureStanding = failureStanding;
  texts.versionText = [this] { return GetVersionText(); };
  texts.displayString = [this] { return DisplayString(); };
  texts.songTitle = [this] { return SongTitle(); };
  for (const StatusRecord& record : StatusForEvent(code, text, player, texts)) {
    status->Broadcast(record);
  }
}

}  // namespace vk2::gui
