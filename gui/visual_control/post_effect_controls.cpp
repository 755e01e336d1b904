/*
 * Builds the posteffects script object and its per-effect children. The container walks the host's
 * post-effect classes, keys them by module name, and keeps one PostEffectControl for each,
 * attached under its own script object. It drops controls whose module is no longer offered. Each
 * control's script functions reach it through the handler data set in Make. Get and Set open the
 * group's preference section, load a fresh effect of the control's class from it under the
 * control's lock, and Set writes the changed settings back.
 */
#include "gui/visual_control/post_effect_controls.h"

#include <new>

#include "component/module/preference_subsection.h"
#include "component/module/runtime_access.h"
#include "component/script/script_args.h"
#include "component/script/script_report.h"
#include "foundation/text/number_parse.h"
#include "foundation/util/result.h"

namespace vk2 {
namespace {

constexpr char16_t kNotFound[] = u"The specified setting was not found.";

// A hexadecimal integer after "0x", else the leading part of a decimal real; read the same in
// every locale.
bool ReadNumber(const NarrowString& text, double* value) {
  // The short-circuit keeps each index inside the terminated string: an empty text stops at
  // start[0], and a lone "0" stops at start[1]. For example, "0x1F" reads as 31.0.
  const char* start = text.c_str();
  if (start[0] == '0' && (start[1] == 'x' || start[1] == 'X')) {
    uint32_t hex = 0;
    const bool read = ReadUnsigned32(start + 2, 16, &hex) > 0;
    *value = hex;
    return read;
  }
  return ParseNumberText(start, value) > 0;
}

bool ReadInteger(const NarrowString& text, int32_t* value) {
  const char* start = text.c_str();
  // For example, "0x10" is read in base 16 as 16, and "42" in base 10 as 42. A positive result
  // from the reader counts as success.
  const bool hex = start[0] == '0' && (start[1] == 'x' || start[1] == 'X');
  return ReadSigned32(hex ? start + 2 : start, hex ? 16 : 10, value) > 0;
}

}  // namespace

// ---- Post-effect control ----------------------------------------------------------------------

RefPtr<PostEffectControl> PostEffectControl::Make(MVisualPostEffect* effect, const Guid& classId,
                                                  const TString& moduleName,
                                                  MVisualControl* owner) {
  // The allocation does not throw. On a null effect the half-built object is dropped with the
  // RefPtr, and the caller gets null.
  RefPtr<PostEffectControl> object(new (std::nothrow) PostEffectControl);
  if (!object || !effect) return nullptr;
  object->effect_ = RefPtr<MVisualPostEffect>(effect);
  object->classId_ = classId;
  object->moduleName_ = moduleName;
  object->owner_ = owner;
  // The script object takes the module name as its name, so a module "blur" is reached by scripts
  // as the child "blur", described as "blur control interface".
  if (!object->AttachScriptObject(moduleName,
                                  TString::Format(u"%s control interface", moduleName.c_str()))) {
    return nullptr;
  }
  // Each handler casts call.handlerData back to this control, so the pointer must stay the control
  // itself.
  const auto* data = object.Get();
  object->AddFunction(u"Get",
                      u"Gets a setting parameter for this post effect and the specified group. The "
                      u"first argument is the name of the group to get the setting for and the "
                      u"second is the name of the setting.",
                      &GetHandler, data);
  object->AddFunction(u"Set",
                      u"Sets a setting parameter for this post effect and the specified group. The "
                      u"first argument is the name of the group to get the setting for, the second "
                      u"is the name of the setting and the third is the value to set it to.",
                      &SetHandler, data);
  object->AddFunction(u"SendFilterMessage",
                      u"Sends a filter message to the post effects enabled in a visual group. "
                      u"Allows you to notify the post effects to reload their settings etc.",
                      &SendFilterMessageHandler, data);
  return object;
}

RefPtr<MPreferenceStore> PostEffectControl::OpenGroup(const TString& group) {
  auto store = CreateRuntimeObject<MPreferenceStore>(kServiceClass, kIID_MPreferenceStore);
  if (!store) return nullptr;
  // For example, group "main" and module "blur" open "visuals/groups/main/blur". If the section
  // can't be opened, the result is null and Get or Set work on an effect with no stored settings.
  const TString path = TString::Format(u"visuals/groups/%s/%s", group.c_str(), moduleName_.c_str());
  if (store->OpenSection(path.c_str(), 1) < 0) return nullptr;
  return store;
}

RefPtr<MVisualPostEffect> PostEffectControl::LoadFor(MPreferenceStore* store) {
  auto effect = CreateRuntimeObject<MVisualPostEffect>(classId_, kIID_MVisualPostEffect);
  // If no fresh instance can be made, the shared effect_ is used. It keeps whatever an earlier
  // load or set put into it.
  if (!effect) effect = effect_;
  if (store) effect->LoadSettings(store);
  return effect;
}

int32_t PostEffectControl::Get(const TString& group, const TString& setting, TString* value) {
  RefPtr<MPreferenceStore> store = OpenGroup(group);
  // The lock is taken after the store is opened. It covers loading and reading the effect, so two
  // scripts never load into the shared fallback effect at once.
  std::lock_guard lock(lock_);
  RefPtr<MVisualPostEffect> effect = LoadFor(store.Get());
  // Text is tried first, then number, then integer. A number 0.5 comes back as "0.500000" through
  // "%lf", and an integer 7 as "7".
  if (effect->GetString(setting.c_str(), value) >= 0) return kOk;
  double number = 0.0;
  if (effect->GetNumber(setting.c_str(), &number) >= 0) {
    *value = TString::Format(u"%lf", number);
    return kOk;
  }
  int32_t integer = 0;
  if (effect->GetInteger(setting.c_str(), &integer) >= 0) {
    *value = TString::Format(u"%d", integer);
    return kOk;
  }
  return kErrNotFound;
}

int32_t PostEffectControl::Set(const TString& group, const TString& setting, const TString& value) {
  RefPtr<MPreferenceStore> store = OpenGroup(group);
  std::lock_guard lock(lock_);
  RefPtr<MVisualPostEffect> effect = LoadFor(store.Get());
  const NarrowString text = NarrowFromWide(value.c_str());
  double number = 0.0;
  int32_t integer = 0;
  // For example, with "0x10": if the effect refuses it as text, ReadNumber gives 16.0 for
  // SetNumber, and if that is refused too, ReadInteger gives 16 for SetInteger. Text that isn't a
  // number, such as "abc", ends the chain once the text form is refused.
  const bool set =
      effect->SetString(setting.c_str(), value.c_str()) >= 0 ||
      (ReadNumber(text, &number) &&
       (effect->SetNumber(setting.c_str(), number) >= 0 ||
        (ReadInteger(text, &integer) && effect->SetInteger(setting.c_str(), integer) >= 0)));
  if (!set) return kErrNotFound;
  // Without a store the change lives only in the loaded effect. That effect is dropped at return
  // unless it is the shared fallback.
  if (store) effect->SaveSettings(store.Get());
  return kOk;
}

int32_t PostEffectControl::GetHandler(HandlerCall& call) {
  // An empty call is refused before unpacking, so Get never sees a defaulted group or setting.
  if (!HasArguments(call)) return kHandlerBadArguments;
  TString group;
  TString setting;
  if (UnpackScriptArgs(call, u"WW", &group, &setting) < 0) return kHandlerBadArguments;
  TString value;
  // Any failure of Get, whatever its cause, reaches the script as "setting not found".
  if (reinterpret_cast<PostEffectControl*>(call.handlerData)->Get(group, setting, &value) < 0) {
    ReportScriptError(call, kNotFound);
    return kHandlerFailed;
  }
  SetResultText(call, value);
  return kHandlerDone;
}

int32_t PostEffectControl::SetHandler(HandlerCall& call) {
  if (!HasArguments(call)) return kHandlerBadArguments;
  TString group;
  TString setting;
  TString value;
  if (UnpackScriptArgs(call, u"WWW", &group, &setting, &value) < 0) return kHandlerBadArguments;
  // Set saves only on success, so a refused value leaves the stored settings as they were.
  if (reinterpret_cast<PostEffectControl*>(call.handlerData)->Set(group, setting, value) < 0) {
    ReportScriptError(call, kNotFound);
    return kHandlerFailed;
  }
  SetResultText(call, u"set");
  return kHandlerDone;
}

int32_t PostEffectControl::SendFilterMessageHandler(HandlerCall& call) {
  if (!HasArguments(call)) return kHandlerBadArguments;
  TString group;
  TString message;
  if (UnpackScriptArgs(call, u"WW", &group, &message) < 0) return kHandlerBadArguments;
  // owner_ is used without a null check. Make's caller must supply an owner that lives as long as
  // the control.
  auto* self = reinterpret_cast<PostEffectControl*>(call.handlerData);
  // An unknown group is no failure: there is simply nobody to tell.
  if (self->owner_->SendFilterMessage(group.c_str(), message.c_str(), 0) < 0) return kHandlerDone;
  SetResultText(call, u"sent");
  return kHandlerDone;
}

// ---- Container ----------------------------------------------------------------------------

RefPtr<PostEffectContainer> PostEffectContainer::Make(MVisualHost* host, MVisualControl* owner) {
  // The object comes from a non-throwing allocation. A null host also yields null, and the object
  // is released through the RefPtr.
  RefPtr<PostEffectContainer> object(new (std::nothrow) PostEffectContainer);
  if (!object || !host) return nullptr;
  object->host_ = RefPtr<MVisualHost>(host);
  object->owner_ = owner;
  if (!object->AttachScriptObject(TString(u"posteffects"), TString(u"PostEffect Settings"))) {
    return nullptr;
  }
  // The children are built before listening starts, so the first change notice compares against a
  // full map.
  object->Refresh();
  // listening_ records whether the add succeeded, so Shutdown removes only a listener that was
  // actually added.
  object->listening_ = host->AddRemoveListener(object.Get(), 1) >= 0;
  return object;
}

void PostEffectContainer::Shutdown() {
  // The listener is removed first, so no Refresh can run while the children are being torn down.
  if (listening_) host_->AddRemoveListener(this, 0);
  listening_ = false;
  std::lock_guard lock(lock_);
  // The engine's references would keep these objects until the engine itself ends, after the
  // module whose code they run may have gone.
  for (auto& [name, child] : children_) {
    if (MScriptObject* script = child->Script()) script->UnregisterFromEngine(nullptr);
  }
  children_.clear();
  // The container leaves the engine last, after all its children have left.
  UnregisterFromEngine();
}

void PostEffectContainer::Refresh() {
  struct Offered {
    RefPtr<MVisualPostEffect> effect;
    Guid classId;
  };
  std::map<std::u16string, Offered> offered;
  MVisualPostEffect* effect = nullptr;
  Guid id{};
  // The host is handed the current effect on each call, and the loop stops at the first failure or
  // null effect. Effects without a "modulename" string are skipped.
  while (host_->NextPostEffect(&effect, &id) >= 0 && effect) {
    TString name;
    if (effect->GetString(u"modulename", &name) < 0) continue;
    // The map takes a reference of its own, separate from the one the iteration holds in effect.
    // The reference left after the last step is released below.
    effect->AddRef();
    // Two classes with the same module name collide. The later one overwrites the earlier in the
    // map, so only one control exists per name.
    offered[name.c_str()] = Offered{RefPtr<MVisualPostEffect>::Adopt(effect), id};
  }
  if (effect) effect->Release();

  // The host is queried outside the lock; only the change to the children happens under it.
  std::lock_guard lock(lock_);
  MScriptObject* script = Script();
  auto* registry =
      script ? static_cast<MScriptMemberRegistry*>(script->GetMemberRegistry()) : nullptr;
  // Controls whose module is no longer offered are removed from the script registry and then from
  // the map.
  for (auto it = children_.begin(); it != children_.end();) {
    if (offered.count(it->first)) {
      ++it;
      continue;
    }
    if (registry) registry->RemoveChild(it->second->Script());
    it = children_.erase(it);
  }
  for (auto& [name, item] : offered) {
    // An existing control is kept as it is, even if the class now offered under its name differs.
    if (children_.count(name)) continue;
    RefPtr<PostEffectControl> control =
        PostEffectControl::Make(item.effect.Get(), item.classId, TString(name.c_str()), owner_);
    // A control that fails to build or attach is skipped; the next Refresh tries it again because
    // its name is still missing from the map.
    if (!control || control->AttachTo(reinterpret_cast<uintptr_t>(script)) < 0) continue;
    children_[name] = control;
  }
}

}  // namespace vk2
