/*
 * Mirrors a core manager's named players or playlists as script children of one container object.
 * Create builds the script part, then AttachManager records the core and manager, subscribes as
 * their listener, replays each existing name as an addition and registers the script functions.
 * From then on, OnChange turns each manager notice into adding, removing or renaming a child, and
 * then fires the matching script callback. children_, core_ and manager_ are shared state guarded
 * by the recursive lock_, while calls into the manager, the children and the engine mostly run
 * outside it. DetachManager unsubscribes first, then removes every child and finally drops the
 * core.
 */
#include "core/script/script_container.h"
#include "component/object/query.h"

#include "component/script/script_args.h"
#include "component/script/script_errors.h"
#include "component/script/script_report.h"
#include "core/script/callback_dispatch.h"
#include "core/script/callback_functions.h"
#include "core/script/container_functions.h"
#include "core/script/script_player_object.h"
#include "core/script/script_playlist_object.h"
#include "interfaces/script/script_data_entity.h"

namespace vk2 {
namespace {

// Per child interface, this gives the interface id used to find a face that is already published,
// the container's script name, and the factory for a new face. Only these two specializations
// exist, so any other Child type fails to compile.
template <class Child>
struct ChildTraits;
template <>
struct ChildTraits<MScriptPlaylistObject> {
  static constexpr const Guid& kIid = kIID_MScriptPlaylistObject;
  static constexpr const char16_t* kName = u"playlists";
  static RefPtr<MScriptPlaylistObject> Create(MBaseObject* host) {
    return ScriptPlaylistObject::Create(host);
  }
};
template <>
struct ChildTraits<MScriptPlayerObject> {
  static constexpr const Guid& kIid = kIID_MScriptPlayerObject;
  static constexpr const char16_t* kName = u"players";
  static RefPtr<MScriptPlayerObject> Create(MBaseObject* host) {
    return ScriptPlayerObject::Create(host);
  }
};

// Overloads are chosen by the static type of the null pointer passed in, so the template reaches
// the right manager getter with no run-time test.
MNamedObjects<MPlaylist>* ManagerOf(MCore* core, MPlaylist*) {
  return core->GetPlaylistManager();
}

MNamedObjects<MPlayer>* ManagerOf(MCore* core, MPlayer*) {
  return core->GetPlayerManager();
}

// Null when the child answers the query with nothing, and callers check for that before using the
// result.
template <class Child>
MScriptObject* ScriptOf(Child* child) {
  void* script = nullptr;
  child->QueryInterface(kIID_MScriptObject, &script, 0, 0);
  return static_cast<MScriptObject*>(script);
}

}  // namespace

template <class Object, class Child, const Guid& kClassId>
RefPtr<MScriptContainer> ScriptContainer<Object, Child, kClassId>::Create() {
  RefPtr<ScriptContainer> container(new ScriptContainer);
  const TString name(ChildTraits<Child>::kName);
  // If the script part cannot be attached there is no container at all: the caller gets a null
  // reference.
  if (!container->AttachScriptObject(name, TString::Format(u"Script %s Container Object", name))) {
    return {};
  }
  // A compile-time constant: only the players container gets the device-list functions.
  if (!std::is_same_v<Object, MPlaylist>) RegisterDeviceListFunctions(container->Script());
  return RefPtr<MScriptContainer>(static_cast<MScriptContainer*>(container.Get()));
}

template <class Object, class Child, const Guid& kClassId>
ScriptContainer<Object, Child, kClassId>::ScriptContainer() : errors_(MakeErrorRegistry()) {}

template <class Object, class Child, const Guid& kClassId>
ScriptContainer<Object, Child, kClassId>::~ScriptContainer() {
  DetachManager();
}

template <class Object, class Child, const Guid& kClassId>
MNamedObjects<Object>* ScriptContainer<Object, Child, kClassId>::Manager() {
  std::lock_guard hold(lock_);
  return manager_;
}

template <class Object, class Child, const Guid& kClassId>
int32_t ScriptContainer<Object, Child, kClassId>::AttachManager(MCore* core) {
  if (!core) return kHandlerBadArguments;
  // The manager is fetched before the lock is taken. It is recorded only if no manager is held
  // yet, so a second AttachManager returns kHandlerFailed and changes nothing.
  MNamedObjects<Object>* manager = ManagerOf(core, static_cast<Object*>(nullptr));
  {
    std::lock_guard hold(lock_);
    if (manager_) return kHandlerFailed;  // attached once only
    core_ = RefPtr<MCore>(core);
    manager_ = manager;
  }
  // Subscribing before listing means a name added between the two calls is not missed.
  manager->AddRemoveListener(this, 1);
  std::vector<TString> names;
  manager->ListNames(&names);
  // Existing names become children by the same path as later additions, with an empty second name.
  for (const TString& name : names)
    OnChange(kNamedObjectAdded, name, TString());
  // The flag tells the shared function set whether this container holds playlists.
  RegisterContainerFunctions(this->Script(), this, std::is_same_v<Object, MPlaylist>);
  // Scripts follow the container's "Added", "Removed" and "Renamed" through the same pair of
  // functions as a player's or playlist's events.
  RegisterCallbackFunctions(
      this->Script(), &bindings_,
      u"Registers for a callback when an object is added, removed or renamed.",
      u"Unregisters your callback registered with RegisterCallback.");
  return kHandlerDone;
}

template <class Object, class Child, const Guid& kClassId>
void ScriptContainer<Object, Child, kClassId>::DetachManager() {
  MNamedObjects<Object>* manager;
  {
    std::lock_guard hold(lock_);
    manager = manager_;
    manager_ = nullptr;
  }
  // Unsubscribing first stops further OnChange calls from adding children while the ones below are
  // torn down.
  if (manager) manager->AddRemoveListener(this, 0);
  // Names are copied under the lock and removed after it. RemoveChild takes the lock itself and
  // calls out to the engine and the child.
  std::vector<TString> names;
  {
    std::lock_guard hold(lock_);
    for (auto& child : children_) {
      TString name;
      child->GetName(&name);
      names.push_back(name);
    }
  }
  for (const TString& name : names)
    RemoveChild(name);
  std::lock_guard hold(lock_);
  // The core reference is released only after every child has been detached.
  core_ = nullptr;
}

template <class Object, class Child, const Guid& kClassId>
void ScriptContainer<Object, Child, kClassId>::OnChange(int32_t change, const TString& name,
                                                        const TString& secondName) {
  // For Added and Removed the name is the item's value. For a rename of "a" to "b", params gets
  // oldname "a" and newname "b". An unknown change code returns before anything fires.
  RefPtr<MScriptObject> params = NewDataItem();
  ScriptDataEntity* data = AsDataEntity(params.Get());
  const char16_t* event;
  switch (change) {
    case kNamedObjectAdded:
      event = u"Added";
      if (data) data->SetValue(name);
      AddChild(name, params.Get());
      break;
    case kNamedObjectRemoved:
      event = u"Removed";
      if (data) data->SetValue(name);
      RemoveChild(name);
      break;
    case kNamedObjectRenamed:
      event = u"Renamed";
      AppendText(params.Get(), u"oldname", name);
      AppendText(params.Get(), u"newname", secondName);
      RenameChild(name, secondName);
      break;
    default:
      return;
  }
  // Callbacks fire only after the children are updated, so a script handling "Added" already finds
  // the new child.
  FireCallbacks(this->Identity(), &bindings_, TString(event), params.Get());
}

template <class Object, class Child, const Guid& kClassId>
void ScriptContainer<Object, Child, kClassId>::AddChild(const TString& name, MScriptObject*) {
  // Returns without recording a child when no manager is attached, when the manager no longer
  // finds the name, or when no base object or face can be obtained.
  MNamedObjects<Object>* manager = Manager();
  if (!manager) return;
  RefPtr<Object> object;
  if (manager->Find(name, &object) < 0 || !object) return;
  // A core object already published (by another container of the same core) keeps its face.
  RefPtr<Child> child = Query<Child>(object, ChildTraits<Child>::kIid);
  if (!child) {
    RefPtr<MBaseObject> host;
    if (object->QueryInterface(kIID_MBaseObject, host.PutVoid(), 1, 0) < 0 || !host) return;
    child = ChildTraits<Child>::Create(host.Get());
    if (!child) return;
  }
  MCore* core;
  {
    std::lock_guard hold(lock_);
    // core_ is read under the lock, and the raw pointer handed to Attach is kept alive by core_.
    core = core_.Get();
  }
  child->Attach(object.Get(), core);
  child->SetName(name);
  MScriptObject* script = ScriptOf(child.Get());
  if (!script) return;
  // The face is registered with the engine before it appears in children_ and the member registry.
  script->RegisterWithEngine(nullptr);
  std::lock_guard hold(lock_);
  children_.push_back(child);
  if (auto* registry = static_cast<MScriptMemberRegistry*>(this->Script()->GetMemberRegistry())) {
    registry->AddChild(script);
  }
}

template <class Object, class Child, const Guid& kClassId>
void ScriptContainer<Object, Child, kClassId>::RemoveChild(const TString& name) {
  // Only the first child with a matching name is removed. The RefPtr keeps it alive after erase
  // until it has been detached below.
  RefPtr<Child> child;
  {
    std::lock_guard hold(lock_);
    for (auto it = children_.begin(); it != children_.end(); ++it) {
      TString childName;
      (*it)->GetName(&childName);
      if (childName.Equals(name, true)) {
        child = *it;
        children_.erase(it);
        break;
      }
    }
  }
  if (!child) return;
  MScriptObject* script = ScriptOf(child.Get());
  if (auto* registry = static_cast<MScriptMemberRegistry*>(this->Script()->GetMemberRegistry())) {
    if (script) registry->RemoveChild(script);
  }
  // Order matters: the face leaves the member registry, then the child detaches from its core
  // object, and engine registration goes last.
  child->Detach();
  if (script) script->UnregisterFromEngine(nullptr);
}

template <class Object, class Child, const Guid& kClassId>
void ScriptContainer<Object, Child, kClassId>::RenameChild(const TString& oldName,
                                                           const TString& newName) {
  std::lock_guard hold(lock_);
  for (auto& child : children_) {
    TString childName;
    child->GetName(&childName);
    if (!childName.Equals(oldName, true)) continue;
    // The container finds children by name: the old name leaves its table, the new one enters.
    MScriptObject* script = ScriptOf(child.Get());
    if (script) this->Script()->UpdateChildName(script, false);
    child->SetName(newName);
    if (script) this->Script()->UpdateChildName(script, true);
    return;
  }
}

template <class Object, class Child, const Guid& kClassId>
int32_t ScriptContainer<Object, Child, kClassId>::AddRemove(const TString& name, int32_t add) {
  // These forwarders return kHandlerNoTarget while no manager is attached. A successful change
  // comes back to the children through OnChange.
  MNamedObjects<Object>* manager = Manager();
  return manager ? manager->AddRemove(name, add) : kHandlerNoTarget;
}

template <class Object, class Child, const Guid& kClassId>
int32_t ScriptContainer<Object, Child, kClassId>::Rename(const TString& oldName,
                                                         const TString& newName) {
  MNamedObjects<Object>* manager = Manager();
  return manager ? manager->Rename(oldName, newName) : kHandlerNoTarget;
}

template <class Object, class Child, const Guid& kClassId>
int32_t ScriptContainer<Object, Child, kClassId>::MakeTemporaryName(const TString& base,
                                                                    TString* out) {
  MNamedObjects<Object>* manager = Manager();
  return manager ? manager->MakeTemporaryName(base, out) : kHandlerNoTarget;
}

template <class Object, class Child, const Guid& kClassId>
int32_t ScriptContainer<Object, Child, kClassId>::ListNames(std::vector<TString>* out) {
  MNamedObjects<Object>* manager = Manager();
  return manager ? manager->ListNames(out) : kHandlerNoTarget;
}

template <class Object, class Child, const Guid& kClassId>
MPlaylistManager* ScriptContainer<Object, Child, kClassId>::Playlists() {
  std::lock_guard hold(lock_);
  // A compile-time branch, so the players container always answers null.
  if constexpr (std::is_same_v<Object, MPlaylist>) {
    return core_ ? core_->GetPlaylistManager() : nullptr;
  } else {
    return nullptr;
  }
}

// The template's members are defined only in this file, so these two instantiations are the only
// containers that link.
template class ScriptContainer<MPlaylist, MScriptPlaylistObject, kIID_PlaylistsScriptContainer>;
template class ScriptContainer<MPlayer, MScriptPlayerObject, kIID_PlayersScriptContainer>;

}  // namespace vk2
