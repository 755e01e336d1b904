/*
 * Reads a native call's argument array and builds result data items, both through the data side
 * that AsDataEntity finds on a script object. Counting, indexing and text reads treat a missing
 * argument array as empty, so a handler may ask past the end and get null or empty text. The text
 * readers write their output only on success and leave it untouched otherwise. The append helpers
 * add members to a data item and hand back the new member without a reference.
 */
#include "component/script/script_args.h"

#include <cmath>

#include "component/script/script_factory.h"
#include "component/script/script_report.h"
#include "foundation/text/number_parse.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "interfaces/script/script_data_entity.h"

namespace vk2 {

uint32_t ArgCount(const HandlerCall& call) {
  ScriptDataEntity* list = AsDataEntity(call.params);
  return list ? list->ArraySize() : 0;
}

bool HasArguments(const HandlerCall& call) {
  return ArgCount(call) != 0;
}

MScriptObject* ArgAt(const HandlerCall& call, uint32_t index) {
  ScriptDataEntity* list = AsDataEntity(call.params);
  return list && index < list->ArraySize() ? list->GetAt(index) : nullptr;
}

bool ArgIsScalar(const HandlerCall& call, uint32_t index) {
  ScriptDataEntity* data = AsDataEntity(ArgAt(call, index));
  return data && !data->IsArray();
}

TString ArgText(const HandlerCall& call, uint32_t index) {
  TString text;
  ScriptDataEntity* data = AsDataEntity(ArgAt(call, index));
  if (data && !data->IsArray()) data->GetValue(&text);
  return text;
}

uint32_t RequiredArgCount(const char16_t* format) {
  uint32_t required = 0;
  // Only ASCII capital letters count as required, so in "WWb" the two W count and b does not; a
  // null format counts none.
  for (const char16_t* p = format; p && *p; ++p) {
    if (*p >= u'A' && *p <= u'Z') ++required;
  }
  return required;
}

bool HasRequiredArgs(const HandlerCall& call, const char16_t* format) {
  return ArgCount(call) >= RequiredArgCount(format);
}

bool ReadIdText(const TString& text, uint32_t* out) {
  const char16_t* p = text.c_str();
  // A leading '-' is read off and the digits are negated in unsigned arithmetic, so "-1" gives 0u
  // - 1, which is 0xFFFFFFFF.
  const bool negative = *p == u'-';
  if (negative) ++p;
  uint32_t value = 0;
  // A parse result of zero or less is failure, and `out` keeps its old value.
  if (ParseUnsignedText(p, &value) <= 0) return false;
  *out = negative ? 0u - value : value;
  return true;
}

bool ReadBoolText(const TString& text, bool* out) {
  // Empty text is refused; "0" or "false" reads as false, and any other text, such as "no", reads
  // as true.
  if (text.IsEmpty()) return false;
  *out = !(text.Equals(u"0") || text.Equals(u"false", false));
  return true;
}

bool ReadNumberArg(const TString& text, double* out) {
  double value = 0.0;
  // Infinities and NaN are refused even when the text parses.
  if (ParseNumberText(text.c_str(), &value) <= 0 || !std::isfinite(value)) return false;
  *out = value;
  return true;
}

bool ReadIntegerText(const TString& text, int32_t* out) {
  int32_t value = 0;
  if (ParseIntegerText(text.c_str(), &value) <= 0) return false;
  *out = value;
  return true;
}

TString Joined(std::initializer_list<TString> parts) {
  TString text;
  for (const TString& part : parts)
    text += part;
  return text;
}

TString FormatId(uint32_t id) {
  return TString::Format(u"%#08x", id);
}

RefPtr<MScriptObject> NewDataItem() {
  RefPtr<MScriptObject> item;
  // Without the script module the factory fails and an empty pointer comes back.
  if (Failed(CreateScriptInstance(kIID_ScriptDataEntity, nullptr, item.PutVoid()))) return {};
  return item;
}

void SetResultText(HandlerCall& call, const TString& text) {
  if (ScriptDataEntity* data = AsDataEntity(call.result)) data->SetValue(text);
}

// A new member at the end, named unless the name is empty.
MScriptObject* AppendMember(MScriptObject* item, const char16_t* name) {
  ScriptDataEntity* data = AsDataEntity(item);
  MScriptObject* member = data ? data->AppendNew() : nullptr;
  if (member && name && *name) member->SetName(name);
  return member;
}

void AppendText(MScriptObject* item, const char16_t* name, const TString& value) {
  if (ScriptDataEntity* member = AsDataEntity(AppendMember(item, name))) member->SetValue(value);
}

MScriptObject* AppendArray(MScriptObject* item, const char16_t* name) {
  MScriptObject* member = AppendMember(item, name);
  if (ScriptDataEntity* memberData = AsDataEntity(member)) memberData->SetArraySize(0);
  return member;
}

}  // namespace vk2
