/*
 * Connects the equalizer window and its script object both ways. RegisterEqualizerMethods adds
 * UpdateDisplay and UpdateBands, both served by one handler that tells the window to reread its
 * bands. ScriptObjectEqualizer::Call runs a named member of the script object with text arguments
 * and hands back its text result.
 */
#include "gui/equalizer_window/equalizer_script.h"

#include "component/script/script_args.h"
#include "component/script/script_factory.h"
#include "component/script/script_functions.h"
#include "component/script/script_report.h"
#include "foundation/util/ref_ptr.h"
#include "interfaces/ids.h"
#include "interfaces/script/handler_call.h"
#include "interfaces/script/script_object.h"

namespace vk2::gui {
namespace {

int32_t UpdateHandler(HandlerCall& call) {
  // Both methods take no arguments; a call that passes any is refused.
  if (HasArguments(call)) return kHandlerBadArguments;
  auto* target = reinterpret_cast<EqualizerUpdates*>(call.handlerData);
  // The registration tag tells the two apart: UpdateBands has tag 1 and passes gainsOnly true,
  // UpdateDisplay tag 0.
  if (target) target->UpdateFromScript(call.handlerTag != 0);
  return kHandlerDone;
}

}  // namespace

bool ScriptObjectEqualizer::Call(const char16_t* name, const std::vector<TString>& params,
                                 TString* result) {
  // Without a script object, the member, the frame or the array, Call returns false and leaves
  // result untouched.
  if (!object_) return false;
  RefPtr<MScriptObject> member;
  if (!object_->FindMember(TString(name), member.Put(), false) || !member) return false;
  // A call's frame holds its arguments as the array "params", as a script's own call does.
  RefPtr<MScriptObject> frame;
  RefPtr<MScriptObject> array;
  if (CreateScriptInstance(kIID_MScriptMemberRegistry, nullptr, frame.PutVoid()) < 0 || !frame ||
      CreateScriptInstance(kIID_ScriptDataEntity, nullptr, array.PutVoid()) < 0 || !array)
    return false;
  array->SetName(TString(u"params"));
  for (const TString& text : params) {
    // One argument that cannot be added fails the whole call.
    if (!AddArrayMember(array.Get(), text, TString())) return false;
  }
  auto* frameMembers = static_cast<MScriptMemberRegistry*>(frame->GetMemberRegistry());
  if (!frameMembers || !frameMembers->AddChild(array.Get())) return false;
  RefPtr<MScriptObject> value;
  if (!member->Call(value.Put(), engine_, 0, object_, frame.Get())) return false;
  TString text;
  // A null result or one that is not a data entity still succeeds, with empty text.
  if (ScriptDataEntity* data = value ? AsDataEntity(value.Get()) : nullptr) data->GetValue(&text);
  *result = text;
  return true;
}

bool RegisterEqualizerMethods(MScriptObject* script, EqualizerUpdates* target) {
  return AddScriptFunction(script, u"UpdateDisplay", kUpdateDisplayHelp, &UpdateHandler, target,
                           0) &&
         AddScriptFunction(script, u"UpdateBands", kUpdateBandsHelp, &UpdateHandler, target, 1);
}

}  // namespace vk2::gui
