/*
 * Script methods of the position model. Each handler finds its PositionOwner in the call's handler
 * data; range methods also find the property name in the call's tag. Position reads and writes go
 * through the owner's virtual methods. Range reads answer from the values KeepRangeOnLoop stored,
 * so a script on another thread gets the range as last read on the loop. Range writes set the
 * window property, repaint the window and then refresh those stored values.
 */
#include "markup/controls/position_methods.h"

#include <string_view>

#include "component/script/script_args.h"
#include "component/script/script_functions.h"
#include "component/script/script_report.h"
#include "component/script/script_text.h"
#include "interfaces/gui/controls.h"
#include "markup/window/loop_thread.h"
#include "markup/window/window_methods.h"
#include "markup/window/window_properties.h"

namespace vk2::markup {
namespace {

PositionOwner* OwnerOf(const HandlerCall& call) {
  return reinterpret_cast<PositionOwner*>(call.handlerData);
}

int32_t Answer(HandlerCall& call, const TString& text) {
  SetResultText(call, text);
  return kHandlerDone;
}

int32_t GetRealPos(HandlerCall& call) {
  if (HasArguments(call)) return kHandlerBadArguments;
  return Answer(call, DoubleToString(OwnerOf(call)->PositionReal()));
}

int32_t GetIntPos(HandlerCall& call) {
  if (HasArguments(call)) return kHandlerBadArguments;
  return Answer(call, IntToString(OwnerOf(call)->PositionInt()));
}

int32_t SetRealPos(HandlerCall& call) {
  double position = 0;
  // A failed unpack and a call without arguments are both refused.
  if (UnpackScriptArgs(call, u"D", &position) < 0 || !HasArguments(call)) {
    return kHandlerBadArguments;
  }
  // The negated test also refuses NaN, which fails both comparisons.
  if (!(position >= 0.0 && position <= 1.0)) return kHandlerBadArguments;
  OwnerOf(call)->SetPositionReal(position);
  return kHandlerDone;
}

int32_t SetIntPos(HandlerCall& call) {
  int32_t position = 0;
  if (UnpackScriptArgs(call, u"I", &position) < 0 || !HasArguments(call)) {
    return kHandlerBadArguments;
  }
  // The integral position is not range-checked here; the owner's part decides.
  OwnerOf(call)->SetPositionInt(position);
  return kHandlerDone;
}

// handlerTag: the property's name.
int32_t GetRange(HandlerCall& call) {
  if (HasArguments(call)) return kHandlerBadArguments;
  const auto* name = reinterpret_cast<const char16_t*>(call.handlerTag);
  PositionOwner* owner = OwnerOf(call);
  // Refreshes first on the loop; elsewhere it answers the last stored value, or 0 when none was
  // stored or the property was absent.
  owner->KeepRangeOnLoop();
  return Answer(call, IntToString(owner->KeptRange(name).value_or(0)));
}

int32_t SetRange(HandlerCall& call) {
  int32_t value = 0;
  if (UnpackScriptArgs(call, u"I", &value) < 0 || !HasArguments(call)) return kHandlerBadArguments;
  MWindowElement* window = OwnerOf(call)->PositionWindow();
  // Without a window there is nowhere to set the property.
  if (!window) return kHandlerNoTarget;
  PropertyValue property;
  property.type = kPropertyInteger;
  property.integer = value;
  window->SetProperty(reinterpret_cast<const char16_t*>(call.handlerTag), kPropertyInteger,
                      &property);
  window->Invalidate(nullptr);
  // Refreshing after the write makes a following GetMin or GetMax on the loop return the new
  // value.
  OwnerOf(call)->KeepRangeOnLoop();
  return kHandlerDone;
}

// The property a range method reads or writes rides in its tag.
void Add(MScriptObject* script, PositionOwner* owner, const char16_t* name, const char16_t* help,
         ScriptHandler handler, const char16_t* property = nullptr) {
  // Methods without a range property carry a null tag.
  AddScriptFunction(script, name, help, handler, owner, reinterpret_cast<uintptr_t>(property));
}

}  // namespace

void PositionOwner::KeepRangeOnLoop() {
  MWindowElement* window = PositionWindow();
  // Off the loop the stored values stay as they were.
  if (!window || OffWindowLoop(window)) return;
  // Both properties are read outside the lock and stored together under it, so a reader never
  // pairs a minimum from one read with a maximum from another.
  const std::optional<int32_t> minimum = ReadIntegerProperty(window, kPropPosMin);
  const std::optional<int32_t> maximum = ReadIntegerProperty(window, kPropPosMax);
  std::lock_guard lock(rangeMutex_);
  keptMin_ = minimum;
  keptMax_ = maximum;
}

std::optional<int32_t> PositionOwner::KeptRange(const char16_t* name) const {
  // A null name is treated as empty and gives nullopt.
  const std::u16string_view which = name ? name : u"";
  std::lock_guard lock(rangeMutex_);
  if (which == kPropPosMin) return keptMin_;
  if (which == kPropPosMax) return keptMax_;
  return std::nullopt;
}

void RegisterPositionMethods(MScriptObject* script, PositionOwner* owner,
                             const PositionMethodHelp& help) {
  // Nothing is registered without a script, a member registry or an owner.
  if (!script || !script->GetMemberRegistry() || !owner) return;
  Add(script, owner, u"GetRealPos", help.getReal, &GetRealPos);
  Add(script, owner, u"GetIntPos", help.getInt, &GetIntPos);
  Add(script, owner, u"SetRealPos", help.setReal, &SetRealPos);
  Add(script, owner, u"SetIntPos", help.setInt, &SetIntPos);
  Add(script, owner, u"GetMin", help.getMin, &GetRange, kPropPosMin);
  if (help.setMin) Add(script, owner, u"SetMin", help.setMin, &SetRange, kPropPosMin);
  Add(script, owner, u"GetMax", help.getMax, &GetRange, kPropPosMax);
  if (help.setMax) Add(script, owner, u"SetMax", help.setMax, &SetRange, kPropPosMax);
}

}  // namespace vk2::markup
