/*
 * Implements the `visuals` script object and the registry of named window groups behind it. Each
 * group keeps one visual id, the class ids of its enabled post effects and its member windows. A
 * group restores its visual and effects from its preference subsection when it is first made, and
 * stores them there when its last window leaves. Script functions reach the object through handler
 * data and call Step, GroupSetVisual and the post-effect operations, which hold the recursive
 * group lock through GroupUse. Joins and leaves that name a window are announced to native
 * listeners and to script callbacks bound to the group.
 */
#include "gui/visual_control/visual_control_object.h"

#include <algorithm>
#include <new>

#include "component/module/preference_subsection.h"
#include "component/module/runtime_access.h"
#include "component/script/script_args.h"
#include "component/script/script_factory.h"
#include "component/script/script_report.h"
#include "foundation/text/number_parse.h"
#include "foundation/util/result.h"
#include "gui/visual_control/visual_folders.h"
#include "interfaces/script/script_data_entity.h"

namespace vk2 {
namespace {

// This caps the post-effect ids read back from a group's preferences; a longer stored list is cut
// to this many.
constexpr size_t kMaxStoredEffects = 64;

struct FunctionText {
  const char16_t* name;
  const char16_t* help;
};

// "%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", as scripts pass factory ids back.
TString FactoryIdText(const Guid& id) {
  // Every field is zero-padded, so data1 = 0x1A gives "0000001A" and the text is always 36
  // characters.
  return TString::Format(u"%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                         static_cast<unsigned>(id.data1), id.data2, id.data3, id.data4[0],
                         id.data4[1], id.data4[2], id.data4[3], id.data4[4], id.data4[5],
                         id.data4[6], id.data4[7]);
}

// The visual's id, name, author and version as members of `record`.
bool AddVisualRecord(MScriptObject* record, MVisual* visual) {
  TString name;
  TString author;
  visual->GetName(&name);
  visual->GetAuthor(&author);
  // The chain stops at the first member that can't be added. The version is printed with "%g", so
  // 1.5 gives "1.5" and 2.0 gives "2".
  return AddArrayMember(record, TString::Format(u"%u", visual->GetId()), u"id") &&
         AddArrayMember(record, name, u"name") && AddArrayMember(record, author, u"author") &&
         AddArrayMember(record, TString::Format(u"%g", visual->GetVersion()), u"version");
}

// Decimal, or hexadecimal after "0x"; false when no digit was read. Too large saturates, so
// it names no visual rather than a wrapped-around one.
bool ReadUnsigned(const TString& text, uint32_t* value) {
  const char16_t* start = text.c_str();
  int base = 10;
  if (start[0] == u'0' && (start[1] == u'x' || start[1] == u'X')) {
    start += 2;
    base = 16;
  }
  // A sign or leading space is refused here, so "-1" or " 5" is never taken as an id, whatever the
  // reader would make of it. Such text falls to the file-name path of UnloadVisual.
  if (*start == u'-' || *start == u'+' || *start == u' ') return false;
  uint32_t read = 0;
  // "0x" with no digits after it also fails here. "42" gives 42, and "0x10" gives 16.
  if (ReadUnsigned32(start, base, &read) == 0) return false;
  *value = read;
  return true;
}

}  // namespace

// Holds the group lock for one operation and makes the named group exist for its length.
class VisualControl::GroupUse {
 public:
  // Members are built in declaration order, so the lock is held before Find runs. A null name
  // becomes the group "".
  GroupUse(VisualControl* owner, const char16_t* name)
      : owner_(owner), lock_(owner->groupLock_), name_(name ? name : u"") {
    if (!owner_->Find(name_.c_str())) {
      // A group missing at this point is joined with no window. It therefore takes the host's
      // first visual and whatever LoadStored restores, and no change is announced.
      owner_->JoinGroup(nullptr, name_.c_str());
      transient_ = true;
    }
  }
  ~GroupUse() {
    // The lock member is destroyed after this body, so the leave runs under it. Leaving with no
    // window stores the group's state and erases it, so a change made through a transient group is
    // saved for the next window that joins by that name.
    if (transient_) owner_->LeaveGroup(nullptr, name_.c_str());
  }
  GroupUse(const GroupUse&) = delete;
  GroupUse& operator=(const GroupUse&) = delete;
  // Looked up each time: the table may have moved.
  Group* Get() { return owner_->Find(name_.c_str()); }

 private:
  VisualControl* owner_;
  std::lock_guard<std::recursive_mutex> lock_;
  TString name_;
  bool transient_ = false;
};

RefPtr<VisualControl> VisualControl::Make(MVisualHost* host, MPreferenceStore* section) {
  RefPtr<VisualControl> object(new (std::nothrow) VisualControl);
  if (!object) return nullptr;
  // With no host given, one is created from the visual handler class. If that fails, Make fails.
  object->host_ = host ? RefPtr<MVisualHost>(host)
                       : CreateRuntimeObject<MVisualHost>(kVisualHandlerClass, kIID_MVisualHost);
  if (!object->host_) return nullptr;
  object->section_ = RefPtr<MPreferenceStore>(section);
  if (!object->AttachScriptObject(TString(u"visuals"), TString(u"visuals"))) {
    return nullptr;
  }
  // Most handlers get the control itself as data. The callback pair gets the binding table
  // instead, and CallbackHandler casts to that.
  const auto* data = object.Get();
  const auto* bindings = &object->bindings_;
  object->AddFunction(u"GetVisualList", u"Get a list of the IDs of all visuals currently loaded",
                      &GetVisualListHandler, data);
  object->AddFunction(u"GetVisualInfoList",
                      u"Get a list of information about all visuals currently loaded",
                      &GetVisualInfoListHandler, data);
  object->AddFunction(u"GetVisualInfo", u"Get a list of information about a specific visual by ID",
                      &GetVisualInfoHandler, data);
  object->AddFunction(u"LoadVisual", u"Loads a visual into the visual system given its filename",
                      &LoadVisualHandler, data);
  object->AddFunction(u"UnloadVisual",
                      u"Unloads a visual from the visual system given its filename or ID",
                      &UnloadVisualHandler, data);
  object->AddFunction(
      u"GroupNextVisual",
      u"Tells all windows in the specified group to change to the next available visual",
      &StepHandler, data, 1);
  // The tag is stored as an unsigned word. StepHandler casts it back to int32_t, so all ones
  // becomes -1 and GroupNextVisual's 1 stays 1.
  object->AddFunction(
      u"GroupPrevVisual",
      u"Tells all windows in the specified group to change to the previous available visual",
      &StepHandler, data, static_cast<uintptr_t>(-1));
  object->AddFunction(
      u"GroupSetVisual",
      u"Tells all windows in the specified group to change to the specified visual (by ID)",
      &SetVisualHandler, data);
  object->AddFunction(u"GroupIsPostEffectEnabled",
                      u"Indicates whether the visual group specified has the post effect specified "
                      u"(by Factory ID) enabled",
                      &IsPostEffectEnabledHandler, data);
  object->AddFunction(u"GroupEnablePostEffect",
                      u"Enables or disables a post effect for all windows belonging to the "
                      u"specified visual group",
                      &EnablePostEffectHandler, data);
  object->AddFunction(
      u"GetPostEffectList",
      u"Returns a list of the names of all the visual post-effect filters available "
      u"and their factory IDs",
      &GetPostEffectListHandler, data);
  // Tag 1 registers and tag 0 unregisters; CallbackHandler reads any non-zero tag as add.
  object->AddFunction(u"RegisterGroupChangeCallback", u"", &CallbackHandler, bindings, 1);
  object->AddFunction(u"UnregisterGroupChangeCallback", u"", &CallbackHandler, bindings, 0);
  // The fullscreen window is optional. Without it, the object is still returned.
  object->fullscreen_ = CreateRuntimeObject<MVisualWindow>(kVisualHandlerClass, kIID_MVisualWindow);
  if (object->fullscreen_) object->fullscreen_->Register(object->Script());
  // If the container can't be made, the object works without a posteffects child.
  object->postEffects_ = PostEffectContainer::Make(object->host_.Get(), object.Get());
  if (object->postEffects_) {
    object->postEffects_->AttachTo(reinterpret_cast<uintptr_t>(object->Script()));
  }
  return object;
}

VisualControl::~VisualControl() {
  // Shutdown may run from both Detach and here. The second run finds listening_ false and no
  // children left.
  if (postEffects_) postEffects_->Shutdown();
}

void VisualControl::Detach() {
  if (postEffects_) postEffects_->Shutdown();
  UnregisterFromEngine();
}

// ---- Groups -------------------------------------------------------------------------------

VisualControl::Group* VisualControl::Find(const char16_t* name) {
  // This is an exact, linear name match. Callers hold groupLock_, because the table is a vector
  // that grows and shrinks under it.
  for (Group& g : groups_) {
    if (g.name == name) return &g;
  }
  return nullptr;
}

int32_t VisualControl::GetGroupNames(std::vector<TString>* names) {
  if (!names) return kErrMissingArg;
  std::lock_guard lock(groupLock_);
  // The names come in creation order, because erasing a group keeps the order of the rest.
  names->clear();
  for (const Group& g : groups_)
    names->push_back(g.name);
  return kOk;
}

size_t VisualControl::MemberCount() {
  std::lock_guard lock(groupLock_);
  size_t count = 0;
  // A window that belongs to two groups is counted once for each.
  for (const Group& g : groups_)
    count += g.windows.size();
  return count;
}

bool VisualControl::VisualName(uint32_t id, TString* name) {
  RefPtr<MVisual> visual;
  // Id 0 is never looked up; it stands for no visual throughout the group code.
  if (id == 0 || host_->GetVisualById(id, visual.Put()) < 0 || !visual) return false;
  visual->GetName(name);
  return true;
}

void VisualControl::ShowVisual(Group& group, uint32_t id) {
  group.visual = id;
  // Callers hold the lock. Each member window is switched, and the group's id changes even with no
  // windows.
  for (MVisualGroupWindow* w : group.windows)
    w->SetVisual(id);
}

int32_t VisualControl::JoinGroup(MVisualGroupWindow* window, const char16_t* name) {
  if (!name) return kErrMissingArg;
  {
    std::lock_guard lock(groupLock_);
    if (Group* existing = Find(name)) {
      // There is no duplicate check, so a window joining twice is listed twice, and one leave
      // removes one entry. Every window, the new one included, is then set to the group's visual.
      if (window) existing->windows.push_back(window);
      for (MVisualGroupWindow* w : existing->windows)
        w->SetVisual(existing->visual);
    } else {
      Group group;
      group.name = name;
      // A new group takes its visual from the window if it shows one. Otherwise it takes the
      // host's first visual, given by GetNextId(0), and shows it on the window.
      group.visual = window ? window->GetVisualId() : 0;
      if (group.visual == 0) {
        group.visual = host_->GetNextId(0);
        if (window && group.visual != 0) window->SetVisual(group.visual);
      }
      if (window) {
        // The window's current effects become the group's starting list, which LoadStored then
        // reconciles with the stored one.
        window->GetPostEffects(&group.effects);
        group.windows.push_back(window);
      }
      groups_.push_back(std::move(group));
      LoadStored(groups_.back(), window);
    }
  }
  // The change is announced outside the lock, so a listener may call back into the group
  // functions.
  if (window) NotifyChange(TString(name), true);
  return kOk;
}

void VisualControl::LoadStored(Group& group, MVisualGroupWindow* window) {
  RefPtr<MPreferenceStore> store = OpenPreferenceSubsection(section_.Get(), group.name.c_str());
  if (!store) return;
  TString visualName;
  // A stored visual name wins over the window's visual, but only if the host knows that name now.
  if (store->GetString(u"VisualName", &visualName) >= 0 && !visualName.IsEmpty()) {
    RefPtr<MVisual> visual;
    if (host_->GetVisualByName(visualName.c_str(), visual.Put()) >= 0 && visual) {
      group.visual = visual->GetId();
      if (window) window->SetVisual(group.visual);
    }
  }
  Guid stored[kMaxStoredEffects];
  uint32_t count = 0;
  // If the list can't be read, the effects stay as the window had them. A list read with zero
  // entries disables them all.
  if (store->GetGuidList(u"PostEffects", stored, kMaxStoredEffects, &count) < 0) return;
  count = std::min<uint32_t>(count, kMaxStoredEffects);
  const Guid* storedEnd = stored + count;
  // This walks backward, so erasing index i never shifts an index still to be visited. For
  // example, with effects {A,B} and stored {B,C}, A is disabled and erased, then C is created and
  // enabled, giving {B,C}.
  for (size_t i = group.effects.size(); i-- > 0;) {
    if (std::find(static_cast<const Guid*>(stored), storedEnd, group.effects[i]) != storedEnd)
      continue;
    for (MVisualGroupWindow* w : group.windows)
      w->EnablePostEffect(group.effects[i], nullptr);
    group.effects.erase(group.effects.begin() + static_cast<ptrdiff_t>(i));
  }
  for (const Guid* id = stored; id != storedEnd; ++id) {
    if (std::find(group.effects.begin(), group.effects.end(), *id) != group.effects.end()) {
      continue;
    }
    int32_t result = kOk;
    // One instance is handed to every window of the group. An id whose class can't be created is
    // skipped and stays off the list.
    RefPtr<MVisualPostEffect> effect = CreateEffect(*id, &result);
    if (!effect) continue;
    for (MVisualGroupWindow* w : group.windows)
      w->EnablePostEffect(*id, effect.Get());
    group.effects.push_back(*id);
  }
}

void VisualControl::Store(const Group& group) {
  RefPtr<MPreferenceStore> store = OpenPreferenceSubsection(section_.Get(), group.name.c_str());
  if (!store) return;
  // A visual the host does not know (none is loaded, or it was unloaded) leaves the stored name
  // for the next start, when it may be there again.
  TString visualName;
  if (VisualName(group.visual, &visualName)) store->SetString(u"VisualName", visualName.c_str());
  // The effect list is written every time, even when it is empty.
  store->SetGuidList(u"PostEffects", group.effects.data(),
                     static_cast<uint32_t>(group.effects.size()));
}

int32_t VisualControl::LeaveGroup(MVisualGroupWindow* window, const char16_t* name) {
  if (!name) return kErrMissingArg;
  {
    std::lock_guard lock(groupLock_);
    if (Group* group = Find(name)) {
      // A null window counts as a member. Such a leave stores and erases the group only when it
      // has no windows left.
      bool member = true;
      if (window) {
        auto it = std::find(group->windows.begin(), group->windows.end(), window);
        member = it != group->windows.end();
        if (member) group->windows.erase(it);
      }
      if (member && group->windows.empty()) {
        Store(*group);
        // The group's index is its offset from the vector's start; Store runs first, while the
        // reference is still valid.
        groups_.erase(groups_.begin() + (group - groups_.data()));
      }
    }
  }
  // Told even when the group or the window was not found.
  if (window) NotifyChange(TString(name), false);
  return kOk;
}

int32_t VisualControl::Step(const char16_t* name, int32_t direction) {
  GroupUse use(this, name);
  Group* group = use.Get();
  if (!group) return kOk;
  // Any direction that isn't positive steps backward.
  uint32_t next = direction > 0 ? host_->GetNextId(group->visual) : host_->GetPrevId(group->visual);
  // At the end of the list the host returns 0, and the step restarts from GetNextId(0) or
  // GetPrevId(0). For example, with ids 3, 5 and 8, next from 8 goes to 3.
  if (next == 0) next = direction > 0 ? host_->GetNextId(0) : host_->GetPrevId(0);
  // With no visuals, or only the current one, nothing is shown.
  if (next != 0 && next != group->visual) ShowVisual(*group, next);
  return kOk;
}

int32_t VisualControl::GroupSetVisual(const char16_t* name, uint32_t id) {
  RefPtr<MVisual> visual;
  // An unknown id is ignored before any group is touched, and the script still sees success.
  if (id == 0 || host_->GetVisualById(id, visual.Put()) < 0 || !visual) return kOk;
  GroupUse use(this, name);
  if (Group* group = use.Get()) ShowVisual(*group, id);
  return kOk;
}

RefPtr<MVisualPostEffect> VisualControl::CreateEffect(const Guid& classId, int32_t* result) {
  void* made = nullptr;
  *result = RuntimeCreateInstance(classId, kIID_MVisualPostEffect, &made);
  // A success code with no object is turned into a failure, so callers can test the pointer alone.
  if (*result >= 0 && !made) *result = kErrCannotCreate;
  if (*result < 0) return nullptr;
  // The creator's reference is adopted, not added to.
  return RefPtr<MVisualPostEffect>::Adopt(static_cast<MVisualPostEffect*>(made));
}

int32_t VisualControl::GroupEnablePostEffect(const char16_t* name, const Guid& classId,
                                             int32_t enable) {
  GroupUse use(this, name);
  Group* group = use.Get();
  if (!group) return kOk;
  auto it = std::find(group->effects.begin(), group->effects.end(), classId);
  if (enable) {
    // An effect already on is left as it is, with no new instance made.
    if (it != group->effects.end()) return kOk;
    int32_t result = kOk;
    RefPtr<MVisualPostEffect> effect = CreateEffect(classId, &result);
    // A creation failure returns its code. EnablePostEffectHandler reports it as an invalid
    // factory id.
    if (!effect) return result;
    // For a transient group there are no windows, so only the list changes, and LeaveGroup writes
    // it back on release.
    group->effects.push_back(classId);
    for (MVisualGroupWindow* w : group->windows)
      w->EnablePostEffect(classId, effect.Get());
    return kOk;
  }
  if (it == group->effects.end()) return kOk;
  group->effects.erase(it);
  for (MVisualGroupWindow* w : group->windows)
    w->EnablePostEffect(classId, nullptr);
  return kOk;
}

int32_t VisualControl::GroupIsPostEffectEnabled(const char16_t* name, const Guid& classId) {
  // A transient join runs LoadStored, so a group with no windows answers from its stored list.
  GroupUse use(this, name);
  Group* group = use.Get();
  if (!group) return 0;
  return std::find(group->effects.begin(), group->effects.end(), classId) != group->effects.end()
             ? 1
             : 0;
}

int32_t VisualControl::SendFilterMessage(const char16_t* name, const char16_t* message,
                                         int32_t argument) {
  if (!name) return kErrMissingArg;
  // A plain lock with no GroupUse: an unknown group is not created and gives kErrNotFound. A null
  // message is sent as "".
  std::lock_guard lock(groupLock_);
  Group* group = Find(name);
  if (!group) return kErrNotFound;
  for (MVisualGroupWindow* w : group->windows)
    w->SendFilterMessage(message ? message : u"", argument);
  return kOk;
}

int32_t VisualControl::AddRemoveGroupListener(MVisualGroupListener* listener, int32_t add) {
  if (!listener) return kErrMissingArg;
  return add ? listeners_.Add(listener) : listeners_.RemoveAndWait(listener);
}

void VisualControl::NotifyChange(const TString& group, bool added) {
  // Native listeners are told first. If the data item can't be made, script callbacks are skipped,
  // but listeners have already heard.
  listeners_.Fire([&](MVisualGroupListener* l) { l->OnGroupChange(group.c_str(), added ? 1 : 0); });
  RefPtr<MScriptObject> record = NewDataItem();
  if (!record) return;
  AddArrayMember(record.Get(), group, u"name");
  // Script callbacks get a record with the group's name and "add" or "remove" under "what".
  AddArrayMember(record.Get(), added ? u"add" : u"remove", u"what");
  bindings_.Fire(group, record.Get());
}

// ---- Base object ----------------------------------------------------------------------------

// ---- Script functions -------------------------------------------------------------------------

VisualControl* VisualControl::Self(const HandlerCall& call) {
  return reinterpret_cast<VisualControl*>(call.handlerData);
}

int32_t VisualControl::GetVisualListHandler(HandlerCall& call) {
  // This function takes no arguments, and any argument is refused.
  if (HasArguments(call)) return kHandlerBadArguments;
  VisualControl* self = Self(call);
  // Each id is appended as an unnamed member, in the host's order, until GetNextId returns 0.
  for (uint32_t id = self->host_->GetNextId(0); id != 0; id = self->host_->GetNextId(id))
    AddArrayMember(call.result, TString::Format(u"%u", id), TString());
  return kHandlerDone;
}

int32_t VisualControl::GetVisualInfoListHandler(HandlerCall& call) {
  if (HasArguments(call)) return kHandlerBadArguments;
  VisualControl* self = Self(call);
  ScriptDataEntity* list = AsDataEntity(call.result);
  if (!list) return kErrOutOfMemory;
  for (uint32_t id = self->host_->GetNextId(0); id != 0; id = self->host_->GetNextId(id)) {
    RefPtr<MVisual> visual;
    // Ids the host can't resolve are left out of the list.
    if (self->host_->GetVisualById(id, visual.Put()) < 0 || !visual) continue;
    MScriptObject* element = list->AppendNew();
    // An allocation failure returns the error code itself rather than a handler code.
    if (!element) return kErrOutOfMemory;
    AddVisualRecord(element, visual.Get());
  }
  return kHandlerDone;
}

int32_t VisualControl::GetVisualInfoHandler(HandlerCall& call) {
  // The unpacker takes an empty argument list as all defaults; these need theirs.
  if (!HasArguments(call)) return kHandlerBadArguments;
  uint32_t id = 0;
  if (UnpackScriptArgs(call, u"U", &id) < 0) return kHandlerBadArguments;
  RefPtr<MVisual> visual;
  if (Self(call)->host_->GetVisualById(id, visual.Put()) < 0 || !visual) {
    ReportScriptError(call, u"Invalid ID");
    return kHandlerFailed;
  }
  AddVisualRecord(call.result, visual.Get());
  return kHandlerDone;
}

int32_t VisualControl::LoadVisualHandler(HandlerCall& call) {
  // The unpacker takes an empty argument list as all defaults; these need theirs.
  if (!HasArguments(call)) return kHandlerBadArguments;
  TString file;
  if (UnpackScriptArgs(call, u"W", &file) < 0) return kHandlerBadArguments;
  // A script names the file: native code comes only from a visuals folder all the same.
  const std::string refusal = VisualFolders::OfThisProgram().Refusal(file);
  // A refused file is reported through SayVisualRefused, then fails the same way as a host
  // failure.
  if (!refusal.empty()) SayVisualRefused(file, refusal);
  if (!refusal.empty() || Self(call)->host_->AddFiles(file.c_str()) < 0) {
    ReportScriptError(call, u"Failed");
    return kHandlerFailed;
  }
  return kHandlerDone;
}

int32_t VisualControl::UnloadVisualHandler(HandlerCall& call) {
  // The unpacker takes an empty argument list as all defaults; these need theirs.
  if (!HasArguments(call)) return kHandlerBadArguments;
  TString text;
  if (UnpackScriptArgs(call, u"W", &text) < 0) return kHandlerBadArguments;
  MVisualHost* host = Self(call)->host_.Get();
  uint32_t id = 0;
  int32_t result = kErrNotFound;
  // Text that reads as an unsigned number names a visual, which is marked failed. Any other text
  // is taken as a file name for RemoveVisualFile.
  if (ReadUnsigned(text, &id)) {
    RefPtr<MVisual> visual;
    if (host->GetVisualById(id, visual.Put()) >= 0 && visual) result = visual->MarkFailed();
  } else {
    result = host->RemoveVisualFile(text.c_str());
  }
  // An unknown id, or a file the host refuses, both come back to the script as "Invalid ID".
  if (result < 0) {
    ReportScriptError(call, u"Invalid ID");
    return kHandlerFailed;
  }
  return kHandlerDone;
}

int32_t VisualControl::StepHandler(HandlerCall& call) {
  // The unpacker takes an empty argument list as all defaults; these need theirs.
  if (!HasArguments(call)) return kHandlerBadArguments;
  TString group;
  if (UnpackScriptArgs(call, u"W", &group) < 0) return kHandlerBadArguments;
  // The direction comes from the handler tag: 1 for next and -1 for previous.
  Self(call)->Step(group.c_str(), static_cast<int32_t>(call.handlerTag));
  return kHandlerDone;
}

int32_t VisualControl::SetVisualHandler(HandlerCall& call) {
  // The unpacker takes an empty argument list as all defaults; these need theirs.
  if (!HasArguments(call)) return kHandlerBadArguments;
  TString group;
  uint32_t id = 0;
  if (UnpackScriptArgs(call, u"WU", &group, &id) < 0) return kHandlerBadArguments;
  // The result is ignored, so an unknown id still returns done.
  Self(call)->GroupSetVisual(group.c_str(), id);
  return kHandlerDone;
}

int32_t VisualControl::IsPostEffectEnabledHandler(HandlerCall& call) {
  // The unpacker takes an empty argument list as all defaults; these need theirs.
  if (!HasArguments(call)) return kHandlerBadArguments;
  TString group;
  Guid id{};
  if (UnpackScriptArgs(call, u"WM", &group, &id) < 0) return kHandlerBadArguments;
  // Only an exact 1 counts as enabled.
  const bool on = Self(call)->GroupIsPostEffectEnabled(group.c_str(), id) == 1;
  SetResultText(call, on ? u"true" : u"false");
  return kHandlerDone;
}

int32_t VisualControl::EnablePostEffectHandler(HandlerCall& call) {
  // The unpacker takes an empty argument list as all defaults; these need theirs.
  if (!HasArguments(call)) return kHandlerBadArguments;
  TString group;
  Guid id{};
  bool enable = false;
  if (UnpackScriptArgs(call, u"WMB", &group, &id, &enable) < 0) return kHandlerBadArguments;
  if (Self(call)->GroupEnablePostEffect(group.c_str(), id, enable ? 1 : 0) < 0) {
    ReportScriptError(call, u"Invalid Factory ID for post effect");
    return kHandlerFailed;
  }
  SetResultText(call, enable ? u"enabled" : u"disabled");
  return kHandlerDone;
}

int32_t VisualControl::GetPostEffectListHandler(HandlerCall& call) {
  if (HasArguments(call)) return kHandlerBadArguments;
  ScriptDataEntity* list = AsDataEntity(call.result);
  if (!list) return kErrOutOfMemory;
  MVisualHost* host = Self(call)->host_.Get();
  MVisualPostEffect* effect = nullptr;
  Guid id{};
  // An effect missing either its module name or its description is skipped.
  while (host->NextPostEffect(&effect, &id) >= 0 && effect) {
    TString name;
    TString description;
    if (effect->GetString(u"modulename", &name) < 0 ||
        effect->GetString(u"moduledescription", &description) < 0) {
      continue;
    }
    MScriptObject* element = list->AppendNew();
    // This uses break rather than return, so the iteration's last reference is still released
    // below.
    if (!element) break;
    AddArrayMember(element, name, u"name");
    AddArrayMember(element, description, u"description");
    AddArrayMember(element, FactoryIdText(id), u"factoryID");
  }
  if (effect) effect->Release();
  return kHandlerDone;
}

int32_t VisualControl::CallbackHandler(HandlerCall& call) {
  // The unpacker takes an empty argument list as all defaults; these need theirs.
  if (!HasArguments(call)) return kHandlerBadArguments;
  TString group;
  TString script;
  TString target;
  if (UnpackScriptArgs(call, u"WWw", &group, &script, &target) < 0) return kHandlerBadArguments;
  // No object named: the callback runs on the object whose script registered it.
  if (target.IsEmpty() && call.extra) reinterpret_cast<MScriptObject*>(call.extra)->GetUid(&target);
  auto* bindings = reinterpret_cast<ScriptBindingTable*>(call.handlerData);
  const bool add = call.handlerTag != 0;
  // The table keeps one script line per group and target. NotifyChange later fires the line bound
  // to the group's name.
  bindings->Update(group, target, script, add, call.engine);
  SetResultText(call, add ? u"registered" : u"unregistered");
  return kHandlerDone;
}

}  // namespace vk2
