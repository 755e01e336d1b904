/*
 * Keeps the listeners of an effect object's changes: native callbacks in a RegistrationList and
 * scripts in a ScriptBindingTable. AddFunctions puts the two script functions on the object, with
 * `this` as handler data, and those handlers add and remove bindings. Notify calls the native
 * callbacks and then the bound scripts.
 */
#include "audio/effects/effect_change_listeners.h"

#include "component/script/script_args.h"
#include "component/script/script_functions.h"
#include "component/script/script_report.h"
#include "foundation/util/result.h"

namespace vk2 {
namespace {

constexpr char16_t kRegisterFailed[] = u"Error registering equalizer callback.";

// The bindings' target: the object named, else the object whose script made the call.
TString TargetOf(const HandlerCall& call, TString target) {
  // The target's id comes from the calling script object only when none was named and call.extra
  // is set. Otherwise an empty target stays empty.
  if (target.IsEmpty() && call.extra) reinterpret_cast<MScriptObject*>(call.extra)->GetUid(&target);
  return target;
}

}  // namespace

void EffectChangeListeners::AddFunctions(MScriptObject* script, const char16_t* registerHelp,
                                         const char16_t* unregisterHelp) {
  // `this` is the handler data the handlers cast back, so the listeners must outlive the script
  // functions.
  AddScriptFunction(script, u"RegisterChangeCallback", registerHelp, &RegisterHandler, this);
  AddScriptFunction(script, u"UnregisterChangeCallback", unregisterHelp, &UnregisterHandler, this);
}

int32_t EffectChangeListeners::Update(MEffectChangeCallback* callback, bool add) {
  if (!callback) return kErrMissingArg;
  // A null callback is refused before the list is touched. Adding and removing are left entirely
  // to the registration list.
  return add ? callbacks_.Add(callback) : callbacks_.Remove(callback);
}

void EffectChangeListeners::Notify(MScriptObject* argument) {
  callbacks_.Fire([](MEffectChangeCallback* callback) { callback->OnEffectChanged(); });
  // The script bindings run after every native callback, under the empty binding name.
  bindings_.Fire(TString(), argument);
}

int32_t EffectChangeListeners::RegisterHandler(HandlerCall& call) {
  auto* self = reinterpret_cast<EffectChangeListeners*>(call.handlerData);
  TString script;
  TString target;
  if (UnpackScriptArgs(call, u"Ww", &script, &target) < 0) return kHandlerBadArguments;
  // No object named: the change runs on the object whose script registered it.
  target = TargetOf(call, target);
  // An empty script or an empty target is treated like a failed table update: an error is reported
  // to the script.
  if (script.IsEmpty() || target.IsEmpty() ||
      !self->bindings_.Update(TString(), target, script, true, call.engine)) {
    ReportScriptError(call, kRegisterFailed);
    return kHandlerFailed;
  }
  SetResultText(call, u"registered");
  return kHandlerDone;
}

int32_t EffectChangeListeners::UnregisterHandler(HandlerCall& call) {
  auto* self = reinterpret_cast<EffectChangeListeners*>(call.handlerData);
  TString script;
  TString target;
  // Unlike registration, an empty script is accepted here.
  if (UnpackScriptArgs(call, u"Ww", &script, &target) < 0) return kHandlerBadArguments;
  target = TargetOf(call, target);
  // Every binding of the target goes, whatever its script.
  if (!self->bindings_.Update(TString(), target, script, false, nullptr)) {
    ReportScriptError(call, kRegisterFailed);
    return kHandlerFailed;
  }
  SetResultText(call, u"unregistered");
  return kHandlerDone;
}

}  // namespace vk2
