#include "script/native/console_object.h"

#include <cmath>

#include "component/script/script_args.h"
#include "component/script/script_report.h"
#include "component/script/script_text.h"
#include "interfaces/script/handler_call.h"

namespace vk2 {

RefPtr<ConsoleObject> ConsoleObject::Make(std::shared_ptr<ScriptConsole> console) {
  RefPtr<ConsoleObject> object(new ConsoleObject(std::move(console)));
  if (!object->AttachScriptObject(u"console", u"Console")) return nullptr;
  const auto* data = object.Get();
  object->AddFunction(u"write", u"Print a string to the console", &Write, data);
  object->AddFunction(u"enabledisklogging",
                      u"Turns console disk logging on or off. This causes the console to be "
                      u"logged to a file when it's on.",
                      &EnableDiskLogging, data);
  return object;
}

int32_t ConsoleObject::Write(HandlerCall& call) {
  auto* self = reinterpret_cast<ConsoleObject*>(call.handlerData);
  TString text;
  if (UnpackScriptArgs(call, u"W", &text) < 0) return kHandlerBadArguments;
  if (self->console_) self->console_->Write(3, text);
  return kHandlerDone;
}

int32_t ConsoleObject::EnableDiskLogging(HandlerCall& call) {
  auto* self = reinterpret_cast<ConsoleObject*>(call.handlerData);
  bool enabled = false;  // no argument turns logging off
  if (UnpackScriptArgs(call, u"B", &enabled) < 0) return kHandlerBadArguments;
  if (self->console_) self->console_->SetDiskLogging(enabled);
  SetResultText(call, enabled ? u"enabled" : u"disabled");
  return kHandlerDone;
}

RefPtr<MathObject> MathObject::Make() {
  RefPtr<MathObject> object(new MathObject());
  if (!object->AttachScriptObject(u"math", u"Script Math Object")) return nullptr;
  const auto* data = object.Get();
  object->AddFunction(u"Truncate",
                      u"Truncates a floating point value to an integer value, or if an optional "
                      u"parameter is given, this many decimal places.",
                      &Truncate, data);
  object->AddFunction(u"Power", u"Returns the first argument to the power of the second argument",
                      &Power, data);
  object->AddFunction(u"Log",
                      u"Returns the logarithm of the second argument using the base of the first",
                      &Log, data);
  object->Script()->SetReadOnly(true);
  return object;
}

int32_t MathObject::Truncate(HandlerCall& call) {
  double value = 0;
  uint32_t places = 0;
  int32_t count = UnpackScriptArgs(call, u"Du", &value, &places);
  if (count < 0) return kHandlerBadArguments;
  if (count < 2) {
    // Toward zero in double: no conversion of an out-of-range value to a 32-bit integer.
    SetResultText(call, NumberToText(std::trunc(value)));
    return kHandlerDone;
  }
  if (places > 15) {
    SetResultText(call, NumberToText(value));
    return kHandlerDone;
  }
  double scale = std::pow(10.0, static_cast<double>(places));
  SetResultText(call, NumberToText(std::trunc(value * scale) / scale));
  return kHandlerDone;
}

int32_t MathObject::Power(HandlerCall& call) {
  double a = 0, b = 0;
  if (UnpackScriptArgs(call, u"DD", &a, &b) < 0) return kHandlerBadArguments;
  SetResultText(call, NumberToText(std::pow(a, b)));
  return kHandlerDone;
}

int32_t MathObject::Log(HandlerCall& call) {
  double base = 0, x = 0;
  if (UnpackScriptArgs(call, u"DD", &base, &x) < 0) return kHandlerBadArguments;
  SetResultText(call, NumberToText(std::log(x) / std::log(base)));
  return kHandlerDone;
}

}  // namespace vk2
