#include "gui/console_window/console_script.h"

#include "component/script/script_args.h"
#include "component/script/script_functions.h"
#include "gui/console_window/console_levels.h"
#include "interfaces/script/script_object.h"

namespace vk2::gui {
namespace {

int32_t SetMinDisplayTypeHandler(HandlerCall& call) {
  TString name;
  int32_t level = 0;
  if (UnpackScriptArgs(call, u"W", &name) < 0 || !ParseConsoleLevelName(name, &level))
    return kHandlerBadArguments;
  if (auto* target = reinterpret_cast<ConsoleLevelTarget*>(call.handlerData))
    target->SetMinLevel(level);
  return kHandlerDone;
}

MScriptMemberRegistry* Registry(MScriptObject* script) {
  return script ? static_cast<MScriptMemberRegistry*>(script->GetMemberRegistry()) : nullptr;
}

}  // namespace

bool AddConsoleLevelMethod(MScriptObject* script, ConsoleLevelTarget* target) {
  return AddScriptFunction(script, kSetMinDisplayTypeName, kSetMinDisplayTypeHelp,
                           &SetMinDisplayTypeHandler, target);
}

void RemoveConsoleLevelMethod(MScriptObject* script) {
  if (MScriptMemberRegistry* registry = Registry(script))
    registry->RemoveChildByName(TString(kSetMinDisplayTypeName));
}

}  // namespace vk2::gui
