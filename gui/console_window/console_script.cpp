/*
 * Gives a script object a SetMinDisplayType method. Its handler reads one string argument, maps it
 * through ParseConsoleLevelName and passes the level to the ConsoleLevelTarget stored as the
 * handler's data. Adding first removes any member of that name already there, then registers the
 * new one and looks it up to return it. Removing checks that the member of that name is still the
 * one given, so a newer console's method stays.
 */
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
  // An unreadable argument or an unknown level name is reported as bad arguments and changes
  // nothing.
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

RefPtr<MScriptObject> AddConsoleLevelMethod(MScriptObject* script, ConsoleLevelTarget* target) {
  MScriptMemberRegistry* registry = Registry(script);
  if (!registry) return nullptr;
  RefPtr<MScriptObject> other;
  if (script->FindChild(TString(kSetMinDisplayTypeName), other.Put()) && other)
    registry->RemoveChild(other.Get());
  if (!AddScriptFunction(script, kSetMinDisplayTypeName, kSetMinDisplayTypeHelp,
                         &SetMinDisplayTypeHandler, target))
    return nullptr;
  RefPtr<MScriptObject> added;
  if (!script->FindChild(TString(kSetMinDisplayTypeName), added.Put())) return nullptr;
  return added;
}

void RemoveConsoleLevelMethod(MScriptObject* script, MScriptObject* method) {
  MScriptMemberRegistry* registry = Registry(script);
  RefPtr<MScriptObject> standing;
  if (!registry || !method || !script->FindChild(TString(kSetMinDisplayTypeName), standing.Put()) ||
      standing.Get() != method)
    return;
  registry->RemoveChild(method);
}

}  // namespace vk2::gui
