/*
 * Script methods of the visual window, kept as a table whose rows give a name, a help text, a
 * handler and a tag. RegisterVisualWindowMethods adds the table with a VisualWindowScriptTarget as
 * its data. Each handler gets that target back from the call and acts on its display. Handlers
 * that check their arguments return kHandlerBadArguments when the arguments are wrong; otherwise
 * they return kHandlerDone, except for a failed post-effect switch.
 */
#include "gui/visual_window/visual_window_script.h"

#include "component/script/script_args.h"
#include "component/script/script_functions.h"
#include "component/script/script_report.h"
#include "foundation/util/result.h"

namespace vk2::gui {
namespace {

// `handlerData` carries the target given to AddScriptFunctions in RegisterVisualWindowMethods.
VisualWindowScriptTarget* Target(const HandlerCall& call) {
  return reinterpret_cast<VisualWindowScriptTarget*>(call.handlerData);
}

// The id is returned as unsigned decimal text, so id 7 becomes "7".
int32_t GetVisualHandler(HandlerCall& call) {
  if (HasArguments(call)) return kHandlerBadArguments;
  SetResultText(call, TString::Format(u"%u", Target(call)->display->GetVisualId()));
  return kHandlerDone;
}

int32_t SetVisualHandler(HandlerCall& call) {
  // The unpacker takes an empty argument list as all defaults; this one needs its id.
  uint32_t id = 0;
  if (!HasArguments(call) || UnpackScriptArgs(call, u"U", &id) < 0) return kHandlerBadArguments;
  Target(call)->display->ChooseVisual(id);
  return kHandlerDone;
}

// One handler serves two rows, told apart by the row's tag: tag 1 (NextVisual) steps forward and
// tag 0 (PreviousVisual) steps back.
int32_t StepHandler(HandlerCall& call) {
  if (HasArguments(call)) return kHandlerBadArguments;
  VisualDisplay* display = Target(call)->display;
  call.handlerTag != 0 ? display->NextVisual() : display->PreviousVisual();
  return kHandlerDone;
}

int32_t SetGroupHandler(HandlerCall& call) {
  TString group;
  if (!HasArguments(call) || UnpackScriptArgs(call, u"W", &group) < 0) {
    return kHandlerBadArguments;
  }
  Target(call)->display->SetVisualGroup(group);
  return kHandlerDone;
}

// No argument check here, so any arguments are ignored.
int32_t GetGroupHandler(HandlerCall& call) {
  SetResultText(call, Target(call)->display->Group());
  return kHandlerDone;
}

// SetAssociatedPlayer answers the name as GetAssociatedPlayer does: the player is the markup's.
int32_t GetPlayerHandler(HandlerCall& call) {
  SetResultText(call, Target(call)->display->PlayerName());
  return kHandlerDone;
}

// Both a class id and a flag are required. On failure the runtime's code is turned into text
// through the target's errorMessage. When that function is absent or gives empty text, "unknown
// error" is used instead, so the script report is never blank.
int32_t EnablePostEffectHandler(HandlerCall& call) {
  Guid classId{};
  bool enable = false;
  if (!HasArguments(call) || UnpackScriptArgs(call, u"MB", &classId, &enable) < 0) {
    return kHandlerBadArguments;
  }
  VisualWindowScriptTarget* target = Target(call);
  const int32_t result = target->display->SwitchPostEffect(classId, enable);
  if (result >= 0) return kHandlerDone;
  TString message = target->errorMessage ? target->errorMessage(result) : TString();
  if (message.IsEmpty()) message = u"unknown error";
  ReportScriptError(call,
                    TString::Format(u"Unable to enable/disable post-effect - %s", message.c_str()));
  return kHandlerFailed;
}

// The last field of each row is the tag handed to the handler; only NextVisual uses 1.
const ScriptFunctionRow kMethods[] = {
    {u"EnablePostEffect",
     u"Turns on or off a particular post filter for this visual window. The first argument is the "
     u"FactoryID of the filter, the second is whether to enable or disable it.",
     &EnablePostEffectHandler, 0},
    {u"GetVisual", u"Gets this visual display window's current visual by ID", &GetVisualHandler, 0},
    {u"SetVisual", u"Sets this visual display window to display the specified visual by ID",
     &SetVisualHandler, 0},
    {u"PreviousVisual",
     u"Changes this visual display window to display the previous visual in the list of loaded "
     u"visuals",
     &StepHandler, 0},
    {u"NextVisual",
     u"Changes this visual display window to display the next visual in the list of loaded "
     u"visuals",
     &StepHandler, 1},
    {u"SetVisualGroup", u"Set the name of the visual group of which this visual window is a member",
     &SetGroupHandler, 0},
    {u"GetVisualGroup", u"Get the name of the visual group of which this visual window is a member",
     &GetGroupHandler, 0},
    {u"SetAssociatedPlayer",
     u"Set the name of the player from which this visual window is getting its data",
     &GetPlayerHandler, 0},
    {u"GetAssociatedPlayer",
     u"Get the name of the player from which this visual window is getting its data",
     &GetPlayerHandler, 0},
};

}  // namespace

// False when the script, the target or its display is missing; otherwise whatever
// AddScriptFunctions returns. The handlers read `target` on every call, so it has to live as long
// as the script can call them; VisualWindow keeps it as a member next to its display.
bool RegisterVisualWindowMethods(MScriptObject* script, VisualWindowScriptTarget* target) {
  if (!script || !target || !target->display) return false;
  return AddScriptFunctions(script, kMethods, target);
}

}  // namespace vk2::gui
