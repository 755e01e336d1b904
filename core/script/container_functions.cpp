/*
 * Registers the script functions that manage players or playlists through a
 * ContainerFunctionTarget. Each handler checks and unpacks its arguments by a format string, calls
 * the target that HandlerTarget gets from the call, and sets a text result. A negative code goes
 * through Fail, which reports it with the target's error texts and a prefix naming the operation.
 * One handler serves both add and remove, told apart by the tag given at registration.
 * CombinePlaylists and SetIdleScan work on the target's playlist manager instead.
 */
#include "core/script/container_functions.h"

#include "component/script/script_args.h"
#include "core/script/handler_frame.h"
#include "interfaces/core/playlist.h"
#include "interfaces/script/script_data_entity.h"

namespace vk2 {
namespace {

using Target = ContainerFunctionTarget;
// Passed as handlerTag at registration; AddRemove sends 1 for kAdd and 0 for anything else.
constexpr uintptr_t kRemove = 0;
constexpr uintptr_t kAdd = 1;

// The target's own error table turns the code into text, after the prefix.
int32_t Fail(HandlerCall& call, int32_t code, const char16_t* prefix) {
  return ReportCode(call, HandlerTarget<Target>(call)->Errors(), code, prefix);
}

int32_t AddRemove(HandlerCall& call) {
  TString name;
  // Bad or missing arguments return kHandlerBadArguments without calling the target.
  if (!HasRequiredArgs(call, u"W") || UnpackScriptArgs(call, u"W", &name) < 0) {
    return kHandlerBadArguments;
  }
  const int32_t r = HandlerTarget<Target>(call)->AddRemove(name, call.handlerTag == kAdd ? 1 : 0);
  if (r < 0) return Fail(call, r, u"Core::Player or Playlist::Manipilate failed - ");
  SetResultText(call, TString(u"done"));
  return kHandlerDone;
}

int32_t Rename(HandlerCall& call) {
  TString oldName, newName;
  if (!HasRequiredArgs(call, u"WW") || UnpackScriptArgs(call, u"WW", &oldName, &newName) < 0) {
    return kHandlerBadArguments;
  }
  const int32_t r = HandlerTarget<Target>(call)->Rename(oldName, newName);
  if (r < 0) return Fail(call, r, u"Core::Player/Playlist::Rename failed - ");
  SetResultText(call, TString(u"renamed"));
  return kHandlerDone;
}

int32_t GetList(HandlerCall& call) {
  if (HasArguments(call)) return kHandlerBadArguments;
  std::vector<TString> names;
  const int32_t r = HandlerTarget<Target>(call)->ListNames(&names);
  if (r < 0) return Fail(call, r, u"Core::Player/Playlist::GetList failed - ");
  // The result is emptied only when it is a data entity; each name is then appended as text under
  // an empty key.
  if (ScriptDataEntity* result = AsDataEntity(call.result)) result->SetArraySize(0);
  for (const TString& name : names)
    AppendText(call.result, u"", name);
  return kHandlerDone;
}

int32_t MakeTemp(HandlerCall& call) {
  TString base;
  if (!HasRequiredArgs(call, u"W") || UnpackScriptArgs(call, u"W", &base) < 0) {
    return kHandlerBadArguments;
  }
  TString name;
  const int32_t r = HandlerTarget<Target>(call)->MakeTemporaryName(base, &name);
  if (r < 0) return Fail(call, r, u"Core::Player/Playlist::MakeTemp failed - ");
  SetResultText(call, name);
  return kHandlerDone;
}

int32_t CombinePlaylists(HandlerCall& call) {
  TString targetName, sourceName;
  bool append = true;
  if (!HasRequiredArgs(call, u"WWb") ||
      UnpackScriptArgs(call, u"WWb", &targetName, &sourceName, &append) < 0) {
    return kHandlerBadArguments;
  }
  MPlaylistManager* manager = HandlerTarget<Target>(call)->Playlists();
  if (!manager) return kHandlerNoTarget;
  RefPtr<MPlaylist> target, source;
  int32_t r = manager->Find(targetName, &target);
  // The second lookup runs only after the first succeeds; either failure reports with an empty
  // prefix.
  if (r >= 0) r = manager->Find(sourceName, &source);
  if (r < 0) return Fail(call, r, u"");
  // A playlist combined with itself: appending repeats its items, replacing keeps them; the
  // playlist's copy reads its source before it changes anything, so neither loses an item.
  uint32_t key = 0;
  // The source is locked for the copy only when it differs from the target; the key Lock fills is
  // passed back to Unlock, and Unlock runs only after a successful Lock. If Lock fails, the copy
  // still runs.
  const bool locked = source.Get() != target.Get() && source->Lock(&key) >= 0;
  r = target->CopyFrom(source.Get(), append ? 1 : 0);
  if (locked) source->Unlock(key);
  if (r < 0) return Fail(call, r, u"");
  SetResultText(call, TString(u"combined"));
  return kHandlerDone;
}

int32_t SetIdleScan(HandlerCall& call) {
  TString type;
  bool immediately = false;
  if (!HasRequiredArgs(call, u"WB") || UnpackScriptArgs(call, u"WB", &type, &immediately) < 0) {
    return kHandlerBadArguments;
  }
  MPlaylistManager* manager = HandlerTarget<Target>(call)->Playlists();
  if (!manager) return kHandlerNoTarget;
  if (type.Equals(u"quick", false)) {
    // immediately passes as 1 or 0.
    manager->SetIdleScan(IdleScanMode::kQuick, immediately ? 1 : 0);
  } else if (type.Equals(u"thorough", false)) {
    manager->SetIdleScan(IdleScanMode::kThorough, immediately ? 1 : 0);
  } else if (type.Equals(u"none", false)) {
    // No automatic scans: quick mode that never starts by itself.
    manager->SetIdleScan(IdleScanMode::kQuick, 0);
  } else {
    // An unknown type changes nothing and reports the valid choices.
    return ReportFailure(call,
                         TString(u"Valid idle scan types are 'none', 'quick' or 'thorough'."));
  }
  SetResultText(call, TString(u"set"));
  return kHandlerDone;
}

void Add(MScriptObject* script, const char16_t* name, const char16_t* help, ScriptHandler handler,
         Target* target, uintptr_t tag = 0) {
  AddScriptFunction(script, name, help, handler, target, tag);
}

}  // namespace

void RegisterContainerFunctions(MScriptObject* script, ContainerFunctionTarget* target,
                                bool playlists) {
  // Both sets share their handlers, and the target decides whether players or playlists change;
  // only playlists get CombinePlaylists and SetIdleScan.
  if (playlists) {
    Add(script, u"AddPlaylist", u"Add a playlist", &AddRemove, target, kAdd);
    Add(script, u"RemovePlaylist", u"Remove a playlist", &AddRemove, target, kRemove);
    Add(script, u"RenamePlaylist", u"Rename a playlist", &Rename, target);
    Add(script, u"GetPlaylistList", u"Retrieve a list of playlists", &GetList, target);
    Add(script, u"MakeTempPlaylist", u"Create a temporary playlist", &MakeTemp, target);
    Add(script, u"CombinePlaylists", u"Merge playlists", &CombinePlaylists, target);
    Add(script, u"SetIdleScan",
        u"Configures the playlist idle scan. One parameter: 'none', 'quick' or 'thorough'",
        &SetIdleScan, target);
  } else {
    Add(script, u"AddPlayer", u"Add a player", &AddRemove, target, kAdd);
    Add(script, u"RemovePlayer", u"Remove a player", &AddRemove, target, kRemove);
    Add(script, u"RenamePlayer", u"Rename a player", &Rename, target);
    Add(script, u"GetPlayerList", u"Retrieve a list of players", &GetList, target);
    Add(script, u"MakeTempPlayer", u"Create a temporary player", &MakeTemp, target);
  }
}

}  // namespace vk2
