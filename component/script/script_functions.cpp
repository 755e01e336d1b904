/*
 * Registers native functions in a script object's member registry, one row at a time.
 */
#include "component/script/script_functions.h"

#include "foundation/text/tstring.h"

namespace vk2 {

bool AddScriptFunction(MScriptObject* script, const char16_t* name, const char16_t* help,
                       ScriptHandler handler, const void* data, uintptr_t tag) {
  auto* registry =
      script ? static_cast<MScriptMemberRegistry*>(script->GetMemberRegistry()) : nullptr;
  if (!registry) return false;
  // `data` travels as an integer and comes back as the call's handlerData.
  return registry->AddFunction(TString(name), TString(help), false, handler, script,
                               reinterpret_cast<uintptr_t>(data), tag);
}

bool AddScriptFunctions(MScriptObject* script, std::span<const ScriptFunctionRow> rows,
                        const void* data) {
  bool all = true;
  for (const ScriptFunctionRow& row : rows)
    all = AddScriptFunction(script, row, data) && all;
  return all;
}

}  // namespace vk2
