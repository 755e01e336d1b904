/*
 * Manages players by name through a registry, and owns the module catalogue that players are made
 * with and that module queries are forwarded to. Players come from the environment's factory,
 * which receives the catalogue, and each new player gets the environment's core listener. Saving a
 * player's settings to the "velkora/gui/player" preference section takes that listener off again.
 */
#include "core/managers/player_manager.h"

#include "foundation/util/result.h"

namespace vk2 {
namespace {

constexpr char16_t kPlayerSection[] = u"velkora/gui/player";

}  // namespace

// The catalogue and the registry read environment_, the moved-in copy, not the argument. A null
// log falls back to the runtime console.
PlayerManager::PlayerManager(MUnknown* owner, PlayerManagerEnvironment environment)
    : SubObject(owner),
      environment_(std::move(environment)),
      catalogue_(std::make_unique<ModuleCatalogue>(environment_.classes,
                                                   ModuleCatalogue::kDefaultExpiryMs,
                                                   environment_.notifications.Get())),
      registry_(u"player", this, environment_.log ? environment_.log : RuntimeConsoleLog()) {}

// Players are removed before the catalogue goes, because each one was made with a pointer to it.
PlayerManager::~PlayerManager() {
  RemoveAll();
  catalogue_.reset();
}

int32_t PlayerManager::AddRemoveListener(MNamedObjectListener* listener, int32_t add) {
  return registry_.AddRemoveListener(listener, add);
}
int32_t PlayerManager::AddRemove(const TString& name, int32_t add) {
  return registry_.AddRemove(name, add != 0);
}
int32_t PlayerManager::Rename(const TString& oldName, const TString& newName) {
  return registry_.Rename(oldName, newName);
}
int32_t PlayerManager::Find(const TString& name, RefPtr<MPlayer>* out) {
  return registry_.Find(name, out);
}
int32_t PlayerManager::MakeTemporaryName(const TString& base, TString* out) {
  return registry_.MakeTemporaryName(base, out);
}
int32_t PlayerManager::ListNames(std::vector<TString>* out) {
  if (!out) return kErrMissingArg;
  *out = registry_.ListNames();
  return kOk;
}

int32_t PlayerManager::Create(RefPtr<MPlayer>* out) {
  if (!out) return kErrMissingArg;
  if (!environment_.makePlayer) return kErrNoService;
  // The factory gets a plain pointer to the catalogue, which lives until this manager's
  // destructor.
  RefPtr<MPlayer> player = environment_.makePlayer(catalogue_.get());
  if (!player) return kErrOutOfMemory;
  if (environment_.coreListener) player->AddRemoveListener(environment_.coreListener, 1);
  *out = std::move(player);
  return kOk;
}

int32_t PlayerManager::SavePlayer(MPlayer* player) {
  if (!player) return kErrMissingArg;
  RefPtr<MPreferenceStore> section =
      OpenPreferenceSection(environment_.makePreferences, kPlayerSection);
  // A missing section gives kErrNoService, and the listener below still comes off.
  int32_t r = section ? player->SaveSettings(section.Get()) : kErrNoService;
  // Undoes the listener added in Create, whether or not the save worked.
  if (environment_.coreListener) player->AddRemoveListener(environment_.coreListener, 0);
  return r;
}

int32_t PlayerManager::LoadPlayer(MPlayer* player) {
  if (!player) return kErrMissingArg;
  RefPtr<MPreferenceStore> section =
      OpenPreferenceSection(environment_.makePreferences, kPlayerSection);
  // Loading leaves the core listener as it is.
  return section ? player->LoadSettings(section.Get()) : kErrNoService;
}

int32_t PlayerManager::AddRemoveModuleListListener(MModuleListListener* listener, int32_t add) {
  return catalogue_->AddRemoveListener(listener, add);
}
int32_t PlayerManager::ListModules(std::vector<TString>* names) {
  return catalogue_->ListModules(names);
}
int32_t PlayerManager::GetModuleInstance(const char16_t* module, const char16_t* key,
                                         MPreferenceStore* settings, MUnknown** instance) {
  return catalogue_->GetModuleInstance(module, key, settings, instance);
}

// The temporary flag has no effect on players.
int32_t PlayerManager::CreateObject(RefPtr<MPlayer>* out, bool) {
  return Create(out);
}

TString PlayerManager::NameOf(MPlayer* player) {
  TString name;
  player->GetName(&name);
  return name;
}

void PlayerManager::SetNameOf(MPlayer* player, const TString& name) {
  player->SetName(name.c_str());
}

// The player is shut down only when the registry lets go of everything at once.
void PlayerManager::Dispose(MPlayer* player, bool all) {
  ShutDownIfAllGo(player, all);
}

}  // namespace vk2
