// Native functions on a script object: one row type for a table of them and one call that
// registers them, with the object's user data the handlers read back from HandlerCall.
#pragma once

#include <cstdint>
#include <span>

#include "interfaces/script/script_object.h"

namespace vk2 {

struct ScriptFunctionRow {
  const char16_t* name;
  const char16_t* help;
  ScriptHandler handler;
  uintptr_t tag = 0;  // the call's handlerTag: one handler may serve several functions
};

// Adds a native function to `script`, attached to it; the call's handlerData is `data`. False
// without a script object or when the object refused it.
bool AddScriptFunction(MScriptObject* script, const char16_t* name, const char16_t* help,
                       ScriptHandler handler, const void* data, uintptr_t tag = 0);
inline bool AddScriptFunction(MScriptObject* script, const ScriptFunctionRow& row,
                              const void* data) {
  return AddScriptFunction(script, row.name, row.help, row.handler, data, row.tag);
}

// Every row, in order; false when any was not added (the others still are).
bool AddScriptFunctions(MScriptObject* script, std::span<const ScriptFunctionRow> rows,
                        const void* data);

}  // namespace vk2
