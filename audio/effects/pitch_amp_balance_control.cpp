/*
 * Exposes pitch, amplification and balance to scripts and to the MPitchAmpBalanceControl
 * interface, keeping the three values in an array indexed by the Value enum. Make registers one
 * Get and one Set script function per value, each with the object as handler data and the value's
 * index as tag, so two static handlers serve all six. Init fills the values from the "pitchampbal"
 * subsection. Each Set writes all three values back there, then notifies listeners outside the
 * lock. Only the script Set handler checks ranges; the interface setters store whatever they are
 * given.
 */
#include "audio/effects/pitch_amp_balance_control.h"

#include <new>

#include "audio/effects/pitch_amp_balance_filter.h"
#include "audio/effects/value_text.h"
#include "component/module/preference_subsection.h"
#include "component/module/runtime_access.h"
#include "component/script/script_args.h"
#include "component/script/script_report.h"
#include "foundation/util/result.h"

namespace vk2 {
namespace {

// These three tables are indexed by Value, so their order must stay pitch, amplification, balance.
constexpr const char16_t* kValueNames[] = {u"pitch", u"amplification", u"balance"};
constexpr double kDefaults[] = {1.0, 1.0, 0.0};

struct FunctionText {
  const char16_t* get;
  const char16_t* getHelp;
  const char16_t* set;
  const char16_t* setHelp;
};
constexpr FunctionText kFunctions[] = {
    {u"GetPitch",
     u"Returns the pitch bend factor (0.125 to 8.0) that the filter is currently configured to "
     u"provide",
     u"SetPitch",
     u"Sets the pitch bend factor (0.125 to 8.0) that the filter is currently configured to "
     u"provide"},
    {u"GetAmplification",
     u"Returns the amplification factor (0.125 to 8.0) that the filter is currently configured "
     u"to provide",
     u"SetAmplification",
     u"Sets the amplification factor (0.125 to 8.0) that the filter is currently configured to "
     u"provide"},
    {u"GetBalance",
     u"Returns the stereo balance (-1.0 to 1.0) that the filter is currently configured to "
     u"provide",
     u"SetBalance",
     u"Sets the stereo balance (-1.0 to 1.0) that the filter is currently configured to provide"},
};

}  // namespace

RefPtr<PitchAmpBalanceControl> PitchAmpBalanceControl::Make() {
  // Null when allocation fails or when the script object cannot be attached.
  RefPtr<PitchAmpBalanceControl> object(new (std::nothrow) PitchAmpBalanceControl);
  if (!object) return nullptr;
  if (!object->AttachScriptObject(TString(u"PitchAmpBal"),
                                  TString(u"Pitch/Amplification/Balance Control Object"))) {
    return nullptr;
  }
  const PitchAmpBalanceControl* data = object.Get();
  // The tag v picks the value: GetBalance carries tag 2, which GetHandler casts back to kBalance.
  for (uintptr_t v = kPitch; v < kValueCount; ++v)
    object->AddFunction(kFunctions[v].get, kFunctions[v].getHelp, &GetHandler, data, v);
  for (uintptr_t v = kPitch; v < kValueCount; ++v)
    object->AddFunction(kFunctions[v].set, kFunctions[v].setHelp, &SetHandler, data, v);
  object->listeners_.AddFunctions(
      object->Script(),
      u"Registers for a callback whenever the Pitch/Amplification/Balance information changes.",
      u"Unregisters for a callback whenever the Pitch/Amplification/Balance information changes.");
  return object;
}

int32_t PitchAmpBalanceControl::Init(MPreferenceStore* section) {
  // Without a subsection, store_ stays null and Set keeps the values in memory only.
  RefPtr<MPreferenceStore> store = OpenPreferenceSubsection(section, u"pitchampbal");
  ScopedLock lock(lock_);
  store_ = store;
  for (uintptr_t v = kPitch; v < kValueCount; ++v) {
    // Each value starts from its default before the section is read.
    values_[v] = kDefaults[v];
    if (store_) store_->GetDouble(kValueNames[v], &values_[v]);
  }
  return kOk;
}

int32_t PitchAmpBalanceControl::Attach(uintptr_t parent) {
  return AttachTo(parent);
}

int32_t PitchAmpBalanceControl::Detach() {
  // The script object stays registered with the engine: scripts holding it keep working until
  // the player's script object lets it go.
  return kOk;
}

int32_t PitchAmpBalanceControl::RegisterCallback(MEffectChangeCallback* callback, int32_t add) {
  // Any non-zero add registers the callback; zero removes it.
  return listeners_.Update(callback, add != 0);
}

int32_t PitchAmpBalanceControl::Get(Value which, double* value) {
  if (!value) return kErrMissingArg;
  ScopedLock lock(lock_);
  *value = values_[which];
  return kOk;
}

int32_t PitchAmpBalanceControl::Set(Value which, double value) {
  {
    ScopedLock lock(lock_);
    values_[which] = value;
    // All three values are written, not just the changed one, so after any Set the section holds
    // the full current set.
    if (store_) {
      for (uintptr_t v = kPitch; v < kValueCount; ++v)
        store_->SetDouble(kValueNames[v], values_[v]);
    }
  }
  // Listeners are called only after the lock has been released.
  listeners_.Notify(nullptr);
  return kOk;
}

int32_t PitchAmpBalanceControl::GetHandler(HandlerCall& call) {
  // Getters take no arguments; a call that passes any is rejected.
  if (HasArguments(call)) return kHandlerBadArguments;
  auto* self = reinterpret_cast<PitchAmpBalanceControl*>(call.handlerData);
  double value = 0.0;
  // Get fails only on a null pointer, so its result can be ignored here.
  self->Get(static_cast<Value>(call.handlerTag), &value);
  SetResultText(call, ValueText(value));
  return kHandlerDone;
}

int32_t PitchAmpBalanceControl::SetHandler(HandlerCall& call) {
  auto* self = reinterpret_cast<PitchAmpBalanceControl*>(call.handlerData);
  const auto which = static_cast<Value>(call.handlerTag);
  // The default is only the starting value; a call whose argument does not unpack is rejected.
  double value = kDefaults[which];
  if (UnpackScriptArgs(call, u"D", &value) < 0) return kHandlerBadArguments;
  // Balance must lie from -1 to 1, and pitch and amplification from 0.125 to 8. SetPitch with 10
  // reports the error and leaves the stored value unchanged.
  const bool inRange = which == kBalance ? IsBalanceInRange(value) : IsFactorInRange(value);
  if (!inRange) {
    ReportScriptError(call, u"Value is out of range.");
    return kHandlerFailed;
  }
  self->Set(which, value);
  SetResultText(call, u"set");
  return kHandlerDone;
}

}  // namespace vk2
