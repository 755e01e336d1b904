/*
 * Turns position notifications into script events. It maps the three notification codes to event
 * names, builds the "int"/"real" record for a position change, calls the script's member of that
 * name and reads its answer as a boolean. An absent handler counts as a yes, while a failed call
 * or a false answer counts as a no.
 */
#include "markup/controls/position_events.h"

#include "component/script/script_report.h"
#include "component/script/script_text.h"
#include "foundation/text/number_parse.h"
#include "interfaces/gui/window_element.h"
#include "markup/window/event_table.h"
#include "markup/window/script_events.h"

namespace vk2::markup {
namespace {

// "true" is read as true, and so is any number other than zero: "2" and "0.5" are true, while "0"
// and "yes" are false.
bool ReadBoolean(const TString& text) {
  if (text.Equals(u"true", false)) return true;
  double number = 0;
  return IsNumberText(text.c_str(), static_cast<uint32_t>(text.Length()), &number) && number != 0;
}

}  // namespace

RefPtr<MScriptObject> MakePositionParams(int32_t intPos, double realPos) {
  return MakeRecordParams({{u"int", IntToString(intPos)}, {u"real", DoubleToString(realPos)}});
}

std::optional<bool> FireScriptQuery(MScriptObject* script, const char16_t* name,
                                    MScriptObject* params) {
  // nullopt means there is no such member, false means the call failed, and otherwise the
  // handler's answer is parsed.
  if (!script) return std::nullopt;
  RefPtr<MScriptObject> member;
  if (!script->FindMember(TString(name), member.Put(), false) || !member) return std::nullopt;
  RefPtr<MScriptObject> result;
  if (!member->Call(result.Put(), MarkupScriptEngine(), 0, script, params)) return false;
  TString text;
  // A result that is not a data entity leaves the text empty, which reads as false.
  if (ScriptDataEntity* data = result ? AsDataEntity(result.Get()) : nullptr) data->GetValue(&text);
  return ReadBoolean(text);
}

const char16_t* PositionEventName(uint32_t code) {
  switch (code) {
    case kNotifyQueryPosChange:
      return kEventQueryPosChange;
    case kNotifyPosChange:
      return kEventPosChange;
    case kNotifyPosFinalized:
      return kEventPosFinalized;
    default:
      return nullptr;
  }
}

int32_t FirePositionEvent(MScriptObject* script, uint32_t code, int32_t intPos, double realPos) {
  const char16_t* name = PositionEventName(code);
  if (!name) return 0;
  RefPtr<MScriptObject> params;
  // Only the change event carries parameters; the query and finalized events pass null.
  if (code == kNotifyPosChange) params = MakePositionParams(intPos, realPos);
  // A missing handler counts as 1.
  return FireScriptQuery(script, name, params.Get()).value_or(true) ? 1 : 0;
}

std::optional<int32_t> AnswerPositionNotification(PositionOwner& owner, MScriptObject* script,
                                                  uint32_t code, uintptr_t argument) {
  // nullopt for codes other than the three position codes, or when there is no script, so the
  // caller handles those itself.
  if (!PositionEventName(code) || !script) return std::nullopt;
  // A handler may close the window.
  RefPtr<MWindowElement> keep(owner.PositionWindow());
  const int32_t position =
      code == kNotifyQueryPosChange ? 0 : static_cast<int32_t>(static_cast<intptr_t>(argument));
  return FirePositionEvent(script, code, position, owner.PositionReal());
}

}  // namespace vk2::markup
