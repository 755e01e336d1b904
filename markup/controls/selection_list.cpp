/*
 * Wraps the GUI layer's selection-list part as a markup control. Its face forwards each
 * MSelectionList call to the part, which is found lazily and cached, and answers a fallback when
 * there is no part. SetUpControl makes the two scroll bars and registers script methods that read
 * and change selection through the part. LoadProperties reads the item looks and then styles the
 * bars. The bars are attached as children and placed only once the window reports its creation in
 * Notify. Items are made here with the list's looks and an increasing id, and Paint draws the
 * background style under the part's rows.
 */
#include "markup/controls/selection_list.h"

#include "component/object/query.h"
#include "component/script/script_args.h"
#include "component/script/script_report.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "markup/controls/control_methods.h"
#include "markup/controls/control_properties.h"
#include "markup/controls/item_markup.h"
#include "markup/controls/scroll_bar_control.h"
#include "markup/controls/switch_methods.h"
#include "markup/window/event_table.h"
#include "markup/window/script_events.h"
#include "markup/window/window_methods.h"

namespace vk2::markup {
namespace {

// The pixel width of each bar. BarPlacement uses it to pull a bar's inner edge in from the list's
// edge.
constexpr int32_t kBarThickness = 10;
constexpr uint32_t kBarPlacement =
    kPlaceVisible | kPlaceEnabled | kPlaceClipToParent | kPlaceNoFocus;

SelectionList* ListOf(const HandlerCall& call) {
  return ControlOfCall<SelectionList>(call);
}

const char16_t* TrueFalse(bool value) {
  return value ? u"true" : u"false";
}

// Fills the script result with one entry per item, each with a "name" and a "selected" of "true"
// or "false". An entry that is not a ListItem gets empty text as its name. Arguments are rejected.
// A missing part, item list or result array ends the call with nothing added. An entry that cannot
// be appended is skipped, so the array can be shorter than the list.
int32_t GetSelectionArray(HandlerCall& call) {
  if (HasArguments(call)) return kHandlerBadArguments;
  SelectionList* list = ListOf(call);
  MSelectionList* part = list->ListPart();
  RefPtr<MItemList> items = list->ItemList();
  ScriptDataEntity* result = AsDataEntity(call.result);
  if (!part || !items || !result) return kHandlerDone;
  const int32_t count = items->Count();
  for (int32_t i = 0; i < count; ++i) {
    ListItem* item = AsListItem(items->ItemAt(i));
    MScriptObject* entry = result->AppendNew();
    if (!entry) continue;
    AddArrayMember(entry, item ? item->Text() : TString(), TString(u"name"));
    AddArrayMember(entry, TString(TrueFalse(part->IsSelected(i) != 0)), TString(u"selected"));
  }
  return kHandlerDone;
}

int32_t IsItemIndexSelected(HandlerCall& call) {
  uint32_t index = 0;
  // An index with no item, or a missing list or part, is reported as out of range rather than as
  // bad arguments.
  if (ArgCount(call) != 1 || UnpackScriptArgs(call, u"U", &index) < 0) return kHandlerBadArguments;
  SelectionList* list = ListOf(call);
  RefPtr<MItemList> items = list->ItemList();
  MSelectionList* part = list->ListPart();
  if (!items || !part || !items->ItemAt(static_cast<int32_t>(index)))
    return ReportFailure(call, kMsgOutOfRange);
  SetResultText(call, TString(TrueFalse(part->IsSelected(static_cast<int32_t>(index)) != 0)));
  return kHandlerDone;
}

int32_t IsItemSelected(HandlerCall& call) {
  TString name;
  if (ArgCount(call) != 1 || UnpackScriptArgs(call, u"W", &name) < 0) return kHandlerBadArguments;
  SelectionList* list = ListOf(call);
  RefPtr<MItemList> items = list->ItemList();
  MSelectionList* part = list->ListPart();
  // A name that matches no item, or a missing part, is reported as text not found.
  const int32_t index = FindItemByText(items.Get(), name);
  if (index < 0 || !part) return ReportFailure(call, kMsgTextNotFound);
  SetResultText(call, TString(TrueFalse(part->IsSelected(index) != 0)));
  return kHandlerDone;
}

int32_t SelectItemIndex(HandlerCall& call) {
  uint32_t index = 0;
  bool selected = false;
  if (ArgCount(call) != 2 || UnpackScriptArgs(call, u"UB", &index, &selected) < 0)
    return kHandlerBadArguments;
  MSelectionList* part = ListOf(call)->ListPart();
  // The part's own check decides the range: a negative answer from SetSelected is reported as out
  // of range.
  if (!part || part->SetSelected(static_cast<int32_t>(index), selected ? 1 : 0) < 0)
    return ReportFailure(call, kMsgOutOfRange);
  SetResultText(call, TString(u"set"));
  return kHandlerDone;
}

int32_t SelectedItem(HandlerCall& call) {
  TString name;
  bool selected = false;
  if (ArgCount(call) != 2 || UnpackScriptArgs(call, u"WB", &name, &selected) < 0)
    return kHandlerBadArguments;
  SelectionList* list = ListOf(call);
  RefPtr<MItemList> items = list->ItemList();
  MSelectionList* part = list->ListPart();
  const int32_t index = FindItemByText(items.Get(), name);
  // A name not found, a missing part and a change the part refuses are all reported as text not
  // found.
  if (index < 0 || !part || part->SetSelected(index, selected ? 1 : 0) < 0)
    return ReportFailure(call, kMsgTextNotFound);
  SetResultText(call, TString(u"set"));
  return kHandlerDone;
}

// The script methods that SetUpControl adds to the list's script object; each row pairs a name and
// help text with its handler.
constexpr ScriptFunctionRow kListMethods[] = {
    {u"GetSelectionArray",
     u"Returns an array with the name of each item in the list and whether or not it is "
     u"selected",
     &GetSelectionArray},
    {u"IsItemIndexSelected", u"Returns whether the supplied index is selected or not",
     &IsItemIndexSelected},
    {u"IsItemSelected", u"Returns whether the item with the supplied name is selected or not",
     &IsItemSelected},
    {u"SelectItemIndex", u"Change whether the supplied index is selected or not", &SelectItemIndex},
    {u"SelectedItem", u"Change whether the item with the supplied name is selected or not",
     &SelectedItem},
};

// The placement of a bar: edges as fractions of the list plus pixels.
PlacementRecord BarPlacement(bool vertical) {
  // Each edge is a fraction of the list's size plus a pixel offset. For example, an edge of 1.0
  // with offset -10 lies 10 pixels inside the list's far side, which is 190 on a list 200 wide.
  // Each bar also has one edge pulled in by kBarThickness along its length.
  PlacementRecord record;
  AnchoredRectI& rect = record.rect;
  if (vertical) {
    const double alignment[4] = {1.0, 0.0, 1.0, 1.0};
    const int32_t offset[4] = {-kBarThickness, 0, 0, -kBarThickness};
    for (int32_t i = 0; i < 4; ++i) {
      rect.alignment.Edge(i) = alignment[i];
      rect.offset.Edge(i) = offset[i];
    }
  } else {
    const double alignment[4] = {0.0, 1.0, 1.0, 1.0};
    const int32_t offset[4] = {0, -kBarThickness, -kBarThickness, 0};
    for (int32_t i = 0; i < 4; ++i) {
      rect.alignment.Edge(i) = alignment[i];
      rect.offset.Edge(i) = offset[i];
    }
  }
  // The bar is a visible, enabled child, clipped to the list, that never takes the focus.
  record.flags = kBarPlacement;
  record.mode = kPlaceModeChild;
  record.name = u"";
  return record;
}

}  // namespace

SelectionList::SelectionList(MUnknown* controlling) : MarkupWindow(controlling), face_(this) {}

SelectionList::~SelectionList() = default;

SelectionList::Face::Face(SelectionList* owner) : ElementFace(owner), list_(owner) {}

// Forwards to the part when ListPart finds one. Without a part it returns `fallback`: -1 for
// ItemIndex and GetCurrent, 0 for IsSelected and GetTop, and kErrNotFound for the rest.
#define VK2_TO_PART(call, fallback)         \
  MSelectionList* part = list_->ListPart(); \
  return part ? part->call : fallback

int32_t SelectionList::Face::ItemIndex(uintptr_t argument) {
  VK2_TO_PART(ItemIndex(argument), -1);
}

int32_t SelectionList::Face::GetItems(MItemList** out) {
  VK2_TO_PART(GetItems(out), kErrNotFound);
}

int32_t SelectionList::Face::IsSelected(int32_t index) {
  VK2_TO_PART(IsSelected(index), 0);
}

int32_t SelectionList::Face::SetSelected(int32_t index, int32_t selected) {
  VK2_TO_PART(SetSelected(index, selected), kErrNotFound);
}

int32_t SelectionList::Face::ItemChanged(int32_t index) {
  VK2_TO_PART(ItemChanged(index), kErrNotFound);
}

int32_t SelectionList::Face::SetMultiple(int32_t multiple) {
  VK2_TO_PART(SetMultiple(multiple), kErrNotFound);
}

int32_t SelectionList::Face::GetCurrent() {
  VK2_TO_PART(GetCurrent(), -1);
}

int32_t SelectionList::Face::ScrollToShow(int32_t index) {
  VK2_TO_PART(ScrollToShow(index), kErrNotFound);
}

int32_t SelectionList::Face::GetTop() {
  VK2_TO_PART(GetTop(), 0);
}

#undef VK2_TO_PART

// The part's face is cached in part_. While none is found, each call searches again, so a part
// that appears later is still picked up.
MSelectionList* SelectionList::ListPart() {
  if (!part_) {
    part_ = static_cast<MSelectionList*>(
        FindPartFace(kIID_MSelectionList, static_cast<MSelectionList*>(&face_)));
  }
  return part_;
}

// Hands out the forwarding face for MSelectionList, so callers reach the part through this
// control.
MUnknown* SelectionList::QueryMore(const Guid& iid) {
  if (iid == kIID_MSelectionList) return static_cast<MSelectionList*>(&face_);
  return MarkupWindow::QueryMore(iid);
}

// Looks are reset and the bars made before any script check, so a list without a script object
// still gets its bars. Item ids restart at 1. Script methods are registered only when the script
// object has a member registry.
void SelectionList::SetUpControl() {
  ResetLooks(looks_[0]);
  ResetLooks(looks_[1]);
  MakeScrollBars();
  nextId_ = 1;
  MScriptObject* script = Script();
  if (!script || !script->GetMemberRegistry()) return;
  script->SetClassName(TString(u"MML_SelectionList"));
  RegisterHoverMethods(script, static_cast<MWindowElement*>(this));
  AddScriptFunctions(script, kListMethods, this);
  RegisterItemMethods(script, this, ItemArgStyle::kList);
}

// Index 0 holds the vertical bar and index 1 the horizontal one, since Make takes `horizontal`. A
// bar that cannot be made leaves its slot null, and AttachScrollBars and LoadProperties skip it.
void SelectionList::MakeScrollBars() {
  for (int32_t i = 0; i < 2; ++i) {
    if (RefPtr<MScrollBar> bar = ScrollBarControl::Make(i == 1))
      bars_[i] = RefPtr<MWindowElement>(static_cast<MWindowElement*>(bar.Get()));
  }
}

// Each bar is first told to scroll this list, then attached as a child. Only a bar that attaches
// gets its placement command.
void SelectionList::AttachScrollBars() {
  for (int32_t i = 0; i < 2; ++i) {
    MWindowElement* bar = bars_[i].Get();
    if (!bar) continue;
    PropertyValue self;
    self.type = kPropertyObject;
    self.object = static_cast<MWindowElement*>(this);
    bar->SetProperty(kPropScrollDest, kPropertyObject, &self);
    if (AttachChild(bar, kPlaceModeChild) != kOk) continue;
    PlacementRecord placement = BarPlacement(i == 0);
    bar->PostCommand(kCmdPlacement, 0, 0, reinterpret_cast<uintptr_t>(&placement), nullptr, 0, 0);
  }
}

// textShadow_ starts true and stays so when the window has no definition. The off looks go to
// looks_[0] and the on looks to looks_[1]; both are passed to LoadItemMarkup as a pair of two.
void SelectionList::LoadProperties(MInterfaceDefinition* iface) {
  textShadow_ = true;
  MWindowDefinition* definition = GetDefinition();
  if (definition) {
    LoadDefinition();
    background_ = nullptr;
    // With no "background" style found, background_ stays null and Paint draws no background.
    definition->FindImageStyle(u"background", background_.Put());
    LoadItemImages(definition, u"img_item_off", looks_[0]);
    LoadItemImages(definition, u"img_item_on", looks_[1]);
    const ItemMarkup markup = LoadItemMarkup(static_cast<MWindowElement*>(this),
                                             PropertyElementOf(definition), iface, looks_, 2);
    fadeDuration_ = markup.fadeDuration;
    textShadow_ = markup.textShadow;
  }
  // The bars take their look from the interface.
  for (const RefPtr<MWindowElement>& bar : bars_) {
    // A null style makes each bar take the interface's scroll-bar property element, or else the
    // flat colours.
    if (auto scroll = bar ? vk2::Query<MScrollBar>(bar.Get(), kIID_MScrollBar) : nullptr)
      scroll->ApplyStyle(static_cast<MUnknown*>(iface), nullptr);
  }
  Invalidate(nullptr);
}

// ---- Items ---------------------------------------------------------------------------------

RefPtr<MItemList> SelectionList::ItemList() {
  // Gives an empty pointer when there is no part or the part hands out no list.
  MSelectionList* part = ListPart();
  RefPtr<MItemList> items;
  if (part) part->GetItems(items.Put());
  return items;
}

RefPtr<ListItem> SelectionList::NewItem(const TString& text, MScriptObject* data) {
  // nextId_ advances before Make can fail, so a failed item still uses up an id. A null item is
  // returned as null without text or data.
  RefPtr<ListItem> item = ListItem::Make(static_cast<MWindowElement*>(this), &looks_[0], &looks_[1],
                                         nextId_++, textShadow_);
  if (!item) return nullptr;
  item->SetText(text);
  item->SetData(data);
  return item;
}

void SelectionList::ItemReplaced(int32_t index) {
  // Does nothing when there is no part.
  if (MSelectionList* part = ListPart()) part->ItemChanged(index);
}

// ---- Window --------------------------------------------------------------------------------

int32_t SelectionList::Paint(MCanvas* canvas, const PaintRecord* record) {
  // Returns 1 when the background or the part drew anything, and 0 otherwise. The background
  // covers the whole virtual size.
  bool drew = false;
  if (background_ && canvas) {
    SizeI size;
    GetValue(kValueVirtualSize, &size, sizeof size);
    drew = background_->Draw(RectI{0, 0, size.width, size.height}, canvas, kStyleStateNormal, 1.0,
                             VisualParameters{}) != 0;
  }
  // The part draws the rows (each item draws itself).
  MWindowElement* part = Part();
  if (part && part->Paint(canvas, record) > 0) drew = true;
  return drew ? 1 : 0;
}

int32_t SelectionList::HitCode(const PointI* point) {
  // Where the markup makes it take the pointer, a press gives it the keyboard too.
  const int32_t code = MarkupWindow::HitCode(point);
  // Any hit other than kHitNone also asks for the input focus.
  return code == kHitNone ? code : code | kHitInputFocus;
}

int32_t SelectionList::Notify(uint32_t code, uintptr_t argument) {
  // Holds a reference so the list outlives the script event and the base notification. The
  // ItemSelected event gets the item's index as decimal text, or -1 without a part.
  RefPtr<MWindowElement> keep(static_cast<MWindowElement*>(this));
  if (code == kNotifyItemChosen && Script()) {
    MSelectionList* part = ListPart();
    const int32_t index = part ? part->ItemIndex(argument) : -1;
    RefPtr<MScriptObject> params = MakeEventParams({TString::Format(u"%d", index)});
    FireScriptEvent(Script(), kEventItemSelected, params.Get());
  }
  const int32_t answer = MarkupWindow::Notify(code, argument);
  // The bars are attached only after the base class has handled creation.
  if (code == kNotifyCreated) AttachScrollBars();
  return answer;
}

}  // namespace vk2::markup
