/*
 * Reports handler errors to the engine's console and works on the data side and result slot of
 * script values. A missing engine, object or data side makes each helper do nothing or answer
 * false or null.
 */
#include "component/script/script_report.h"

#include "interfaces/ids.h"

namespace vk2 {

void ReportScriptError(MScriptEngine* engine, const TString& name, const TString& message) {
  if (!engine) return;
  engine->WriteConsole(0, TString::Format(u"%s: %s\n", name, message));
}

void ReportScriptError(HandlerCall& call, const TString& message) {
  ReportScriptError(call.engine, call.name, message);
}

int32_t ReportFailure(HandlerCall& call, const TString& message) {
  ReportScriptError(call, message);
  return kHandlerFailed;
}

ScriptDataEntity* AsDataEntity(MScriptObject* object) {
  if (!object) return nullptr;
  return static_cast<ScriptDataEntity*>(object->InternalQueryInterface(kIID_ScriptDataEntity));
}

bool AddArrayMember(MScriptObject* item, const TString& value, const TString& name) {
  ScriptDataEntity* data = AsDataEntity(item);
  if (!data) return false;
  MScriptObject* member = data->AppendNew();
  if (!member) return false;
  if (!name.IsEmpty()) member->SetName(name);
  if (ScriptDataEntity* memberData = AsDataEntity(member)) memberData->SetValue(value);
  return true;
}

void SetCallResult(HandlerCall& call, MScriptObject* item) {
  // The new item gains its reference before the old one is released, so passing the item already
  // in the slot does not free it.
  if (item) item->AddRef();
  if (call.result) call.result->Release();
  call.result = item;
}

}  // namespace vk2
