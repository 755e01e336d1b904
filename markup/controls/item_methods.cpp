/*
 * Seven script methods let scripts read and change a control's item list through an ItemOwner. The
 * owner supplies the MItemList, makes new items and is told of changes. RegisterItemMethods copies
 * the method table, writes the argument style into each row's tag and registers the owner as
 * handler data; CallOf reads both back. The list style reads indices and removal text with strict
 * unpacking. The other style accepts any script value and parses it as an unsigned number. An item
 * value is either a plain value, taken as its text, or an array whose "text" and "data" members
 * are read.
 */
#include "markup/controls/item_methods.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>

#include "component/script/script_args.h"
#include "component/script/script_report.h"
#include "foundation/util/result.h"
#include "markup/controls/control_methods.h"
#include "markup/window/window_methods.h"

namespace vk2::markup {
namespace {

struct ItemCall {
  ItemOwner* owner;
  ItemArgStyle style;
};

// handlerData: the owner; handlerTag: the argument style.
ItemCall CallOf(const HandlerCall& call) {
  return ItemCall{reinterpret_cast<ItemOwner*>(call.handlerData),
                  static_cast<ItemArgStyle>(call.handlerTag)};
}

// The member `name` of an array, or null; asking the array itself would report a missing one.
MScriptObject* NamedMember(ScriptDataEntity* array, const char16_t* name) {
  // A linear scan by member name; the first match wins.
  const uint32_t count = array->ArraySize();
  for (uint32_t i = 0; i < count; ++i) {
    MScriptObject* member = array->GetAt(i);
    TString memberName;
    if (member) member->GetName(&memberName);
    if (memberName.Equals(name)) return member;
  }
  return nullptr;
}

ListItem* ItemAt(MItemList* items, int32_t index) {
  return items ? AsListItem(items->ItemAt(index)) : nullptr;
}

// The index of GetItem (list: "U") or RemoveItem's first step; -3 or -4 already answered
// through `answer` when it fails.
bool ReadGetIndex(HandlerCall& call, ItemArgStyle style, int32_t* index, int32_t* answer) {
  // Exactly one argument. The list style unpacks an unsigned number; the other style refuses
  // arrays and non-numeric values with kMsgNotIndex.
  if (ArgCount(call) != 1) {
    *answer = kHandlerBadArguments;
    return false;
  }
  if (style == ItemArgStyle::kList) {
    uint32_t value = 0;
    if (UnpackScriptArgs(call, u"U", &value) < 0) {
      *answer = kHandlerBadArguments;
      return false;
    }
    *index = static_cast<int32_t>(value);
    return true;
  }
  if (!ReadIndexArgument(ArgAt(call, 0), index)) {
    *answer = ReportFailure(call, kMsgNotIndex);
    return false;
  }
  return true;
}

int32_t GetItem(HandlerCall& call) {
  const ItemCall c = CallOf(call);
  int32_t index = 0, answer = 0;
  if (!ReadGetIndex(call, c.style, &index, &answer)) return answer;
  RefPtr<MItemList> items = c.owner->ItemList();
  // An index past the list gives a null item, reported as out of range.
  ListItem* item = ItemAt(items.Get(), index);
  if (!item) return ReportFailure(call, kMsgOutOfRange);
  WriteItemContents(call, item);
  return kHandlerDone;
}

// An item value as AddItem, SetItem and InsertItem take it.
struct NewItemValue {
  TString text;
  RefPtr<MScriptObject> data;
};

// The item value in argument `at`; without text refused, the refusal in `answer`.
bool ReadNewItemValue(HandlerCall& call, uint32_t at, NewItemValue* value, int32_t* answer) {
  // ReadItemValue clears both outputs first, so a value that yields no text is refused whether it
  // is plain or an array.
  ReadItemValue(ArgAt(call, at), &value->text, &value->data);
  if (!value->text.IsEmpty()) return true;
  *answer = ReportFailure(call, kMsgNoText);
  return false;
}

// SetItem's and InsertItem's arguments: an index, then an item value.
bool ReadIndexedValue(HandlerCall& call, int32_t* index, NewItemValue* value, int32_t* answer) {
  if (ArgCount(call) != 2) {
    *answer = kHandlerBadArguments;
    return false;
  }
  if (!ReadIndexArgument(ArgAt(call, 0), index)) {
    *answer = ReportFailure(call, kMsgNotIndex);
    return false;
  }
  return ReadNewItemValue(call, 1, value, answer);
}

// Tells the owner its items changed and answers `done` as the result.
int32_t ItemsChangedDone(HandlerCall& call, ItemOwner* owner, const char16_t* done) {
  owner->ItemsChanged();
  SetResultText(call, done);
  return kHandlerDone;
}

// Makes an item of `value` and appends it, or inserts it at `insertAt`; `refusal` when that
// fails.
int32_t PlaceNewItem(HandlerCall& call, const NewItemValue& value, std::optional<int32_t> insertAt,
                     const char16_t* refusal, const char16_t* done) {
  const ItemCall c = CallOf(call);
  RefPtr<MItemList> items = c.owner->ItemList();
  RefPtr<ListItem> item = c.owner->NewItem(value.text, value.data.Get());
  if (!items || !item) return ReportFailure(call, refusal);
  const int32_t placed =
      insertAt ? items->Insert(*insertAt, item.Get()) : items->Append(item.Get());
  if (placed != kOk) return ReportFailure(call, refusal);
  return ItemsChangedDone(call, c.owner, done);
}

// Changes the item in place and calls ItemReplaced(index) rather than ItemsChanged.
int32_t SetItem(HandlerCall& call) {
  int32_t index = 0, answer = 0;
  NewItemValue value;
  if (!ReadIndexedValue(call, &index, &value, &answer)) return answer;
  const ItemCall c = CallOf(call);
  RefPtr<MItemList> items = c.owner->ItemList();
  ListItem* item = ItemAt(items.Get(), index);
  if (!item) return ReportFailure(call, kMsgPickerError);
  item->SetText(value.text);
  item->SetData(value.data.Get());
  c.owner->ItemReplaced(index);
  SetResultText(call, u"set");
  return kHandlerDone;
}

int32_t AddItem(HandlerCall& call) {
  if (ArgCount(call) != 1) return kHandlerBadArguments;
  int32_t answer = 0;
  NewItemValue value;
  if (!ReadNewItemValue(call, 0, &value, &answer)) return answer;
  return PlaceNewItem(call, value, std::nullopt, kMsgPickerError, u"added");
}

int32_t InsertItem(HandlerCall& call) {
  int32_t index = 0, answer = 0;
  NewItemValue value;
  if (!ReadIndexedValue(call, &index, &value, &answer)) return answer;
  // A failed insert reports out of range, whereas AddItem reports a picker error.
  return PlaceNewItem(call, value, index, kMsgOutOfRange, u"inserted");
}

// A value that parses as a number removes by position; anything else removes the first item whose
// text matches. So "2" removes index 2, and an item whose text is a number can only be removed by
// its position.
int32_t RemoveItem(HandlerCall& call) {
  const ItemCall c = CallOf(call);
  if (ArgCount(call) != 1) return kHandlerBadArguments;
  TString text;
  if (c.style == ItemArgStyle::kList) {
    if (UnpackScriptArgs(call, u"W", &text) < 0) return kHandlerBadArguments;
  } else {
    MScriptObject* argument = ArgAt(call, 0);
    if (IsArrayValue(argument)) return ReportFailure(call, kMsgNotIndex);
    text = ValueText(argument);
  }
  RefPtr<MItemList> items = c.owner->ItemList();
  if (!items) return ReportFailure(call, kMsgOutOfRange);
  int32_t index = 0;
  if (!ReadLeadingIndex(text, &index)) {
    index = FindItemByText(items.Get(), text);
    if (index < 0) return ReportFailure(call, kMsgNotFound);
  }
  if (items->RemoveAt(index) != kOk) return ReportFailure(call, kMsgOutOfRange);
  return ItemsChangedDone(call, c.owner, u"removed");
}

// Each item becomes a new result member holding a "text" member, plus its data when present. With
// no list or no data result, the answer is empty but still done.
int32_t GetItems(HandlerCall& call) {
  const ItemCall c = CallOf(call);
  if (HasArguments(call)) return kHandlerBadArguments;
  RefPtr<MItemList> items = c.owner->ItemList();
  ScriptDataEntity* result = AsDataEntity(call.result);
  if (!items || !result) return kHandlerDone;
  const int32_t count = items->Count();
  for (int32_t i = 0; i < count; ++i) {
    ListItem* item = ItemAt(items.Get(), i);
    if (!item) continue;
    MScriptObject* member = result->AppendNew();
    if (!member) continue;
    AddArrayMember(member, item->Text(), TString(u"text"));
    if (item->Data()) {
      if (ScriptDataEntity* entry = AsDataEntity(member)) entry->Append(item->Data());
    }
  }
  return kHandlerDone;
}

int32_t SetItems(HandlerCall& call) {
  const ItemCall c = CallOf(call);
  if (ArgCount(call) != 1) return kHandlerBadArguments;
  MScriptObject* argument = ArgAt(call, 0);
  // IsArrayValue needs at least one element, so an empty array is refused here before the list is
  // cleared.
  if (!IsArrayValue(argument)) return ReportFailure(call, kMsgNotArray);
  RefPtr<MItemList> items = c.owner->ItemList();
  if (!items) return ReportFailure(call, kMsgPickerError);
  items->RemoveAll();
  ScriptDataEntity* array = AsDataEntity(argument);
  const uint32_t count = array->ArraySize();
  // Entries without text, and any NewItem that fails, are skipped silently, so the list can end up
  // shorter than the array.
  for (uint32_t i = 0; i < count; ++i) {
    TString text;
    RefPtr<MScriptObject> data;
    ReadItemValue(array->GetAt(i), &text, &data);
    if (text.IsEmpty()) continue;
    if (RefPtr<ListItem> item = c.owner->NewItem(text, data.Get())) items->Append(item.Get());
  }
  return ItemsChangedDone(call, c.owner, u"set");
}

constexpr ScriptFunctionRow kItemMethods[] = {
    {u"GetItem", u"Gets the contents of an item by index", &GetItem},
    {u"SetItem", u"Sets the contents of an item by index", &SetItem},
    {u"AddItem", u"Adds a new item onto the end of the picker list", &AddItem},
    {u"InsertItem", u"Inserts a new item into the picker list", &InsertItem},
    {u"RemoveItem", u"Removes an item from the picker list", &RemoveItem},
    {u"GetItems", u"Gets the contents of the picker list", &GetItems},
    {u"SetItems", u"Sets the contents of the picker list", &SetItems},
};

}  // namespace

// True only for a non-empty array.
bool IsArrayValue(MScriptObject* value) {
  ScriptDataEntity* data = AsDataEntity(value);
  return data && data->IsArray() && data->ArraySize() > 0;
}

// Empty for anything that is not a data entity.
TString ValueText(MScriptObject* value) {
  TString text;
  if (ScriptDataEntity* data = AsDataEntity(value)) data->GetValue(&text);
  return text;
}

bool ReadLeadingIndex(const TString& text, int32_t* index) {
  uint32_t value = 0;
  // Any value accepted by ParseUnsigned counts as an index; otherwise *index is left untouched.
  if (text.ParseUnsigned(&value) <= 0) return false;
  *index = static_cast<int32_t>(value);
  return true;
}

bool ReadIndexArgument(MScriptObject* value, int32_t* index) {
  // Null and non-empty arrays are never treated as indices.
  if (!value || IsArrayValue(value)) return false;
  return ReadLeadingIndex(ValueText(value), index);
}

void ReadItemValue(MScriptObject* value, TString* text, RefPtr<MScriptObject>* data) {
  *text = TString();
  *data = nullptr;
  ScriptDataEntity* entity = AsDataEntity(value);
  if (!entity) return;
  if (!IsArrayValue(value)) {
    entity->GetValue(text);
    return;
  }
  if (MScriptObject* member = NamedMember(entity, u"text")) *text = ValueText(member);
  if (MScriptObject* member = NamedMember(entity, u"data")) *data = RefPtr<MScriptObject>(member);
}

void WriteItemContents(HandlerCall& call, ListItem* item) {
  ScriptDataEntity* result = AsDataEntity(call.result);
  if (!result || !item) return;
  // The data is appended before the "text" member.
  if (item->Data()) result->Append(item->Data());
  AddArrayMember(call.result, item->Text(), TString(u"text"));
}

// Gives the first match, or -1 when there is none or no list.
int32_t FindItemByText(MItemList* items, const TString& text) {
  if (!items) return -1;
  const int32_t count = items->Count();
  for (int32_t i = 0; i < count; ++i) {
    ListItem* item = AsListItem(items->ItemAt(i));
    if (item && item->Text().Equals(text, false)) return i;
  }
  return -1;
}

void RegisterItemMethods(MScriptObject* script, ItemOwner* owner, ItemArgStyle style) {
  if (!owner) return;
  // The argument style rides in each handler's tag.
  std::array<ScriptFunctionRow, std::size(kItemMethods)> methods;
  // The shared constexpr table is copied so each registration can carry its own style.
  std::copy(std::begin(kItemMethods), std::end(kItemMethods), methods.begin());
  for (ScriptFunctionRow& method : methods)
    method.tag = static_cast<uintptr_t>(style);
  AddScriptFunctions(script, methods, owner);
}

}  // namespace vk2::markup
