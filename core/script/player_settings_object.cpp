/*
 * Keeps one script child per module of the player under the settings object and relays each
 * child's Get and Set to that module's named properties. SetPlayer stores the player, registers as
 * its module-list listener and builds the children. Each list change reruns SyncSettingObjects,
 * which adds and drops children while holding lock_. Detach, which the destructor also runs,
 * clears the player, cuts every child off through the child's atomic pointer, and unregisters the
 * listener outside the lock.
 */
#include "core/script/player_settings_object.h"

#include <atomic>

#include "core/script/handler_frame.h"

namespace vk2 {

// One module's settings: Get and Set of its properties through the player.
class ScriptPlayerSettingObject final
    : public NativeScriptObject<ScriptPlayerSettingObject, Face<MBaseObject, kIID_MBaseObject>> {
 public:
  // The player is held uncounted in an atomic, so Detach can clear it while a Get or Set is
  // running; the error registry is the parent's.
  ScriptPlayerSettingObject(const TString& module, MPlayer* player, MErrorRegistry* errors)
      : module_(module), player_(player), errors_(errors) {}

  bool Init() {
    // The child is named after its module; when this fails it gets no functions, and
    // SyncSettingObjects skips it.
    if (!AttachScriptObject(module_, TString(u"Script Player Setting Object"))) return false;
    AddFunction(u"Get", u"Gets a configuration option for this module", &Get, this);
    AddFunction(u"Set", u"Sets a configuration option for this module", &Set, this);
    return true;
  }
  const TString& Module() const { return module_; }
  void Detach() { player_.store(nullptr); }

 private:
  // Tries the module's string, then integer, then number property of that name and answers with
  // the first that reads; when none reads, the call still succeeds with no result text.
  static int32_t Get(HandlerCall& call) {
    auto* self = HandlerTarget<ScriptPlayerSettingObject>(call);
    if (ArgCount(call) != 1 || !ArgIsScalar(call, 0)) return kHandlerBadArguments;
    // Loaded once, so the whole call uses one pointer even if Detach runs meanwhile; a detached
    // child answers kHandlerNoTarget.
    MPlayer* player = self->player_.load();
    if (!player) return kHandlerNoTarget;
    const TString name = ArgText(call, 0);
    const char16_t* module = self->module_.c_str();
    TString text;
    int32_t integer = 0;
    double number = 0.0;
    if (player->GetModuleString(module, name.c_str(), &text) >= 0) {
      SetResultText(call, text);
    } else if (player->GetModuleInteger(module, name.c_str(), &integer) >= 0) {
      SetResultText(call, TString::Format(u"%d", integer));
    } else if (player->GetModuleNumber(module, name.c_str(), &number) >= 0) {
      // Six decimals, as the preference panes expect ("2.5" reads back as "2.500000").
      SetResultText(call, TString::Format(u"%#lf", number));
    }
    return kHandlerDone;
  }

  static int32_t Set(HandlerCall& call) {
    auto* self = HandlerTarget<ScriptPlayerSettingObject>(call);
    if (ArgCount(call) != 2 || !ArgIsScalar(call, 0) || !ArgIsScalar(call, 1)) {
      return kHandlerBadArguments;
    }
    MPlayer* player = self->player_.load();
    if (!player) return kHandlerNoTarget;
    const TString name = ArgText(call, 0), value = ArgText(call, 1);
    const char16_t* module = self->module_.c_str();
    // String is tried first; only when the module refuses it is the text parsed as an integer and
    // then as a number, so "5" is stored as an integer only if the string form fails.
    int32_t r = player->SetModuleString(module, name.c_str(), value.c_str());
    int32_t integer = 0;
    double number = 0.0;
    if (r < 0 && ReadIntegerText(value, &integer)) {
      r = player->SetModuleInteger(module, name.c_str(), integer);
    }
    if (r < 0 && ReadNumberArg(value, &number)) {
      r = player->SetModuleNumber(module, name.c_str(), number);
    }
    // The code reported is that of the last attempt made.
    if (r < 0) return ReportCode(call, self->errors_.Get(), r);
    SetResultText(call, TString(u"set"));
    return kHandlerDone;
  }

  const TString module_;
  std::atomic<MPlayer*> player_;
  RefPtr<MErrorRegistry> errors_;
};

RefPtr<ScriptPlayerSettingsObject> ScriptPlayerSettingsObject::Create() {
  RefPtr<ScriptPlayerSettingsObject> object(new ScriptPlayerSettingsObject);
  if (!object->AttachScriptObject(TString(u"settings"),
                                  TString(u"Script Player Settings Object"))) {
    return {};
  }
  return object;
}

ScriptPlayerSettingsObject::ScriptPlayerSettingsObject() : errors_(MakeErrorRegistry()) {}

ScriptPlayerSettingsObject::~ScriptPlayerSettingsObject() {
  Detach();
}

void ScriptPlayerSettingsObject::SetPlayer(MPlayer* player) {
  {
    std::lock_guard hold(lock_);
    player_ = player;
  }
  // Registered after the pointer is stored and before the first sync, so a notification arriving
  // now already finds the player.
  if (player) player->AddRemoveModuleListListener(this, 1);
  SyncSettingObjects();
}

void ScriptPlayerSettingsObject::Detach() {
  MPlayer* player;
  {
    std::lock_guard hold(lock_);
    player = player_;
    player_ = nullptr;
    for (auto& child : children_)
      child->Detach();
  }
  // Outside the lock: removal waits for a notification in flight, which takes the lock.
  if (player) player->AddRemoveModuleListListener(this, 0);
}

void ScriptPlayerSettingsObject::RemoveChild(size_t index) {
  // Held by a counted pointer so the child stays alive after erasure until it is detached and
  // unregistered.
  RefPtr<ScriptPlayerSettingObject> child = children_[index];
  children_.erase(children_.begin() + static_cast<ptrdiff_t>(index));
  child->Detach();
  auto* registry = static_cast<MScriptMemberRegistry*>(Script()->GetMemberRegistry());
  if (registry) registry->RemoveChild(child->Script());
  // The engine's table would otherwise keep the object (and its player pointer) for good.
  child->Script()->UnregisterFromEngine(nullptr);
}

void ScriptPlayerSettingsObject::SyncSettingObjects() {
  std::lock_guard hold(lock_);
  if (!player_) return;
  std::vector<TString> modules;
  if (player_->ListModules(&modules) < 0) return;
  auto listed = [&](const TString& name) {
    for (const TString& module : modules) {
      if (module.Equals(name, false)) return true;
    }
    return false;
  };
  // Walks backwards so erasing index i shifts only entries already checked: children a, b, c with
  // modules A and C remove b at i = 1 and keep a and c.
  for (size_t i = children_.size(); i-- > 0;) {
    if (!listed(children_[i]->Module())) RemoveChild(i);
  }
  auto* registry = static_cast<MScriptMemberRegistry*>(Script()->GetMemberRegistry());
  for (const TString& module : modules) {
    bool present = false;
    for (auto& child : children_)
      present = present || child->Module().Equals(module, false);
    // Without a member registry no children are added, although stale ones were still removed
    // above.
    if (present || !registry) continue;
    RefPtr<ScriptPlayerSettingObject> child(
        new ScriptPlayerSettingObject(module, player_, errors_.Get()));
    if (!child->Init()) continue;
    // Registered with the engine before it becomes a member; RemoveChild undoes the two steps in
    // reverse order.
    child->Script()->RegisterWithEngine(nullptr);
    registry->AddChild(child->Script());
    children_.push_back(child);
  }
}

}  // namespace vk2
