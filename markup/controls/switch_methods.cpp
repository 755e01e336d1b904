/*
 * Script methods that read and write a window's hover and toggle switches. One getter and one
 * setter serve both switches, and the row's tag picks the property. Each register function adds
 * its pair of methods to a script object and does nothing for a null window.
 */
#include "markup/controls/switch_methods.h"

#include <optional>

#include "component/script/script_args.h"
#include "interfaces/gui/controls.h"
#include "markup/controls/control_methods.h"
#include "markup/controls/control_properties.h"
#include "markup/window/loop_thread.h"
#include "markup/window/window_properties.h"

namespace vk2::markup {
namespace {

constexpr uintptr_t kTagHover = 0;
constexpr uintptr_t kTagToggle = 1;

// The property of the switch in the handler's tag.
const char16_t* SwitchOf(const HandlerCall& call) {
  // Any tag other than kTagToggle selects the hover property.
  return call.handlerTag == kTagToggle ? kPropButtonToggle : kPropButtonHover;
}

int32_t GetSwitch(HandlerCall& call) {
  MWindowElement* window = ControlOfCall<MWindowElement>(call);
  std::optional<int32_t> value;
  const auto read = [&] { value = ReadIntegerProperty(window, SwitchOf(call)); };
  // The property is the loop's: a script on another thread (a timer's) reads it there.
  if (!OffWindowLoop(window)) {
    read();
  } else if (!RunOnWindowLoop(window, read)) {
    return kHandlerNoTarget;
  }
  // A missing property reads as "0", and any nonzero value as "1".
  SetResultText(call, TString(value && *value != 0 ? u"1" : u"0"));
  return kHandlerDone;
}

int32_t SetSwitch(HandlerCall& call) {
  bool on = false;
  // At least one argument is needed and it must unpack as a Boolean; the switch is written as 1 or
  // 0.
  if (!HasArguments(call) || UnpackScriptArgs(call, u"B", &on) < 0) return kHandlerBadArguments;
  WriteIntegerProperty(ControlOfCall<MWindowElement>(call), SwitchOf(call), on ? 1 : 0);
  return kHandlerDone;
}

constexpr ScriptFunctionRow kToggleMethods[] = {
    {u"GetToggle", u"Get the button's toggle state", &GetSwitch, kTagToggle},
    {u"SetToggle", u"Set the button's toggle state", &SetSwitch, kTagToggle},
};

constexpr ScriptFunctionRow kHoverMethods[] = {
    {u"GetHover", u"Get the button's Hover state", &GetSwitch, kTagHover},
    {u"SetHover", u"Set the button's logic state", &SetSwitch, kTagHover},
};

}  // namespace

void RegisterToggleMethods(MScriptObject* script, MWindowElement* window) {
  if (window) AddScriptFunctions(script, kToggleMethods, window);
}

void RegisterHoverMethods(MScriptObject* script, MWindowElement* window) {
  if (window) AddScriptFunctions(script, kHoverMethods, window);
}

}  // namespace vk2::markup
