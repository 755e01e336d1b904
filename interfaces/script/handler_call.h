// The record a native script function's handler receives.
//
// Threads: under the interpreter lock (one recursive lock per engine); a run takes it on the
// caller's thread. Callbacks raised on other threads are posted to the GUI loop when a GUI
// runs, else run on the raising thread under the lock.
#pragma once

#include <cstdint>

#include "foundation/text/tstring.h"
#include "interfaces/script/script_object.h"

namespace vk2 {

class MScriptEngine;

// What a native function's handler answers (a ScriptHandler returns int32_t; these convert).
// The language reports kHandlerBadArguments itself, as "Invalid Parameters. See Help()" under
// the function's name; for the other failures the handler has written any message itself.
enum HandlerResult : int32_t {
  kHandlerDone = 0,
  kHandlerNoTarget = -2,      // nothing to act on: no player, window or item behind the call
  kHandlerBadArguments = -3,  // the arguments do not fit the function
  kHandlerFailed = -4,        // refused or failed; the handler reported why, if anyone should know
};

struct HandlerCall {
  TString name;           // the function's script name
  MScriptObject* object;  // the attached object, or the caller when there is none
  MScriptObject* caller;  // as passed to Call
  uintptr_t handlerTag;   // given at registration
  uintptr_t handlerData;  // given at registration, as a rule the native object
  MScriptObject* result;  // a fresh empty data item, one reference held by the call;
                          // a handler may put another item here (see SetCallResult)
  MScriptObject* params;  // the argument array (a data item), or null
  MScriptObject* scope;   // the params holder passed to Call
  MScriptEngine* engine;  // receives error reports; runs scripts for the handler
  uintptr_t extra;        // passed through from Call: the calling script's this object
  TString errorText;      // set by a handler: reported under the function's name
};

// The handler-setup side of a native function (what its GetMemberRegistry answers).
class MNativeFunctionSetup : public MUnknown {
 public:
  virtual bool SetHandler(ScriptHandler handler, uintptr_t handlerTag, uintptr_t handlerData) = 0;

 protected:
  ~MNativeFunctionSetup() = default;
};

}  // namespace vk2
