/*
 * The script-facing picker control over a GUI picker part. It finds the part through its face and
 * publishes the hover methods, its current-item methods and the shared item methods to the script.
 * It also acts as the ItemOwner whose items live in the part's list. The nested Face forwards
 * MPicker calls to the part, and sends menu-background painting back to the control. SetUpControl
 * resets the looks, the identifier counter and the items before registering. LoadProperties reads
 * the image styles and item markup from the window definition, and Notify turns the part's
 * item-chosen notification into a script event carrying the index.
 */
#include "markup/controls/picker.h"

#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "markup/controls/control_methods.h"
#include "markup/controls/control_properties.h"
#include "markup/controls/item_markup.h"
#include "markup/controls/switch_methods.h"
#include "markup/services/markup_services.h"
#include "markup/window/event_table.h"
#include "markup/window/script_events.h"
#include "markup/window/window_methods.h"

namespace vk2::markup {
namespace {

Picker* PickerOf(const HandlerCall& call) {
  return ControlOfCall<Picker>(call);
}

// Null when there is no part or no list, or when the entry at the part's current index is not a
// ListItem.
ListItem* CurrentItem(Picker* picker) {
  MPicker* part = picker->PickerPart();
  RefPtr<MItemList> items = picker->ItemList();
  if (!part || !items) return nullptr;
  return AsListItem(items->ItemAt(part->GetCurrent()));
}

int32_t GetCurrentItem(HandlerCall& call) {
  if (HasArguments(call)) return kHandlerBadArguments;
  ListItem* item = CurrentItem(PickerOf(call));
  if (!item) return kHandlerNoTarget;
  WriteItemContents(call, item);
  return kHandlerDone;
}

int32_t GetCurrentItemIndex(HandlerCall& call) {
  if (HasArguments(call)) return kHandlerBadArguments;
  MPicker* part = PickerOf(call)->PickerPart();
  // -1 stands for no part here, the same value Face::GetCurrent falls back to.
  SetResultText(call, TString::Format(u"%d", part ? part->GetCurrent() : -1));
  return kHandlerDone;
}

int32_t SetCurrentItem(HandlerCall& call) {
  if (ArgCount(call) != 1) return kHandlerBadArguments;
  TString text;
  RefPtr<MScriptObject> data;
  ReadItemValue(ArgAt(call, 0), &text, &data);
  // An empty text is refused before the item is touched, so this method never gives the current
  // item an empty text.
  if (text.IsEmpty()) return ReportFailure(call, kMsgNoText);
  Picker* picker = PickerOf(call);
  ListItem* item = CurrentItem(picker);
  if (!item) return kHandlerNoTarget;
  // Changes the item in place, with whatever data the value carried (null included), then has the
  // part refresh through ItemsChanged.
  item->SetText(text);
  item->SetData(data.Get());
  picker->ItemsChanged();
  SetResultText(call, TString(u"set"));
  return kHandlerDone;
}

int32_t SetCurrentItemIndex(HandlerCall& call) {
  if (ArgCount(call) != 1) return kHandlerBadArguments;
  int32_t index = 0;
  // The index is the leading number of the argument's text, so "3abc" gives 3 and "0x10" gives 16.
  if (!ReadLeadingIndex(ValueText(ArgAt(call, 0)), &index))
    return ReportFailure(call, kMsgNotIndex);
  MPicker* part = PickerOf(call)->PickerPart();
  // A negative result is an error. A missing part gives kErrNotFound, and when ErrorText has no
  // message a fixed text is reported instead.
  const int32_t result = part ? part->SetCurrent(index) : kErrNotFound;
  if (result >= 0) return kHandlerDone;
  const TString message = ErrorText(result);
  return ReportFailure(call, message.IsEmpty() ? TString(u"unknown error") : message);
}

// SetUpControl registers this table with the picker as handler data, which ControlOfCall reads
// back.
constexpr ScriptFunctionRow kPickerMethods[] = {
    {u"GetCurrentItem", u"Get the currently selected item", &GetCurrentItem},
    {u"GetCurrentItemIndex", u"Get the currently selected item's index", &GetCurrentItemIndex},
    {u"SetCurrentItem", u"Get the currently selected item", &SetCurrentItem},
    {u"SetCurrentItemIndex", u"Get the currently selected item by index", &SetCurrentItemIndex},
};

// Draws the style's normal state over the window's whole virtual size from the origin. Returns
// false when an input is null or the draw returns 0.
bool DrawBackground(MImageStyleDrawing* style, MWindowElement* window, MCanvas* canvas) {
  if (!style || !window || !canvas) return false;
  SizeI size;
  window->GetValue(kValueVirtualSize, &size, sizeof size);
  return style->Draw(RectI{0, 0, size.width, size.height}, canvas, kStyleStateNormal, 1.0,
                     VisualParameters{}) != 0;
}

}  // namespace

Picker::Picker(MUnknown* controlling) : MarkupWindow(controlling), face_(this) {}

Picker::Face::Face(Picker* owner) : ButtonSlotsFace(owner), picker_(owner) {}

// Each Face method asks the control for the part and returns the fallback when it is absent. The
// macro declares a local named part, so it can be used only once per function.
#define VK2_TO_PART(call, fallback)      \
  MPicker* part = picker_->PickerPart(); \
  return part ? part->call : fallback

// The picker part also answers as the button part, matching QueryMore, which hands out the same
// face for the button interface.
MPicker* Picker::Face::ButtonPart() {
  return picker_->PickerPart();
}

int32_t Picker::Face::GetItems(MItemList** out) {
  VK2_TO_PART(GetItems(out), kErrNotFound);
}

int32_t Picker::Face::ItemsChanged() {
  VK2_TO_PART(ItemsChanged(), kErrNotFound);
}

int32_t Picker::Face::GetCurrent() {
  VK2_TO_PART(GetCurrent(), -1);
}

int32_t Picker::Face::SetCurrent(int32_t index) {
  VK2_TO_PART(SetCurrent(index), kErrNotFound);
}

int32_t Picker::Face::OpenMenu() {
  VK2_TO_PART(OpenMenu(), kErrNotFound);
}

int32_t Picker::Face::CloseMenu() {
  VK2_TO_PART(CloseMenu(), kErrNotFound);
}

MWindowElement* Picker::Face::MenuWindow() {
  VK2_TO_PART(MenuWindow(), nullptr);
}

#undef VK2_TO_PART

// The third argument is ignored; the control paints the menu's background from its own style.
int32_t Picker::Face::PaintMenuBackground(MWindowElement* menu, MCanvas* canvas, uintptr_t) {
  return picker_->PaintMenuBackground(menu, canvas);
}

MPicker* Picker::PickerPart() {
  // The part is cached once found; until then, each call repeats the lookup.
  if (!part_)
    part_ = static_cast<MPicker*>(FindPartFace(kIID_MPicker, static_cast<MPicker*>(&face_)));
  return part_;
}

MUnknown* Picker::QueryMore(const Guid& iid) {
  // The picker and button interface ids both answer with the one face.
  if (iid == kIID_MPicker || iid == kIID_MButton) return static_cast<MPicker*>(&face_);
  return MarkupWindow::QueryMore(iid);
}

void Picker::SetUpControl() {
  // The looks, the identifier counter (back to 1) and the item list are reset even when there is
  // no script to register on.
  ResetLooks(looks_);
  nextId_ = 1;
  RemoveAllItems();
  MScriptObject* script = Script();
  if (!script || !script->GetMemberRegistry()) return;
  script->SetClassName(TString(u"MML_Picker"));
  RegisterHoverMethods(script, static_cast<MWindowElement*>(this));
  AddScriptFunctions(script, kPickerMethods, this);
  RegisterItemMethods(script, this, ItemArgStyle::kPicker);
}

void Picker::RemoveAllItems() {
  // ItemsChanged runs even without a list; it does nothing when there is no part.
  if (RefPtr<MItemList> items = ItemList()) items->RemoveAll();
  ItemsChanged();
}

void Picker::LoadProperties(MInterfaceDefinition* iface) {
  // Items are cleared and the shadow defaults to on first, so without a definition only the
  // repaint follows.
  RemoveAllItems();
  textShadow_ = true;
  MWindowDefinition* definition = GetDefinition();
  if (definition) {
    LoadDefinition();
    // Both styles are cleared before the lookups so a style missing from the definition does not
    // keep the previous one.
    menuBackground_ = nullptr;
    pickerBackground_ = nullptr;
    definition->FindImageStyle(u"img_menu_background", menuBackground_.Put());
    definition->FindImageStyle(u"img_picker_background", pickerBackground_.Put());
    LoadItemImages(definition, u"img_item", looks_);
    const ItemMarkup markup = LoadItemMarkup(static_cast<MWindowElement*>(this),
                                             PropertyElementOf(definition), iface, &looks_, 1);
    // The markup's fade duration and shadow flag replace the defaults; items made later pick up
    // that flag.
    fadeDuration_ = markup.fadeDuration;
    textShadow_ = markup.textShadow;
  }
  Invalidate(nullptr);
}

// ---- Items ---------------------------------------------------------------------------------

RefPtr<MItemList> Picker::ItemList() {
  // Empty when there is no part or when the part hands back no list.
  MPicker* part = PickerPart();
  RefPtr<MItemList> items;
  if (part) part->GetItems(items.Put());
  return items;
}

RefPtr<ListItem> Picker::NewItem(const TString& text, MScriptObject* data) {
  RefPtr<ListItem> item =
      ListItem::Make(static_cast<MWindowElement*>(this), &looks_, nullptr, nextId_++, textShadow_);
  if (!item) return nullptr;
  item->SetText(text);
  item->SetData(data);
  return item;
}

void Picker::ItemReplaced(int32_t index) {
  (void)index;
  // The whole list is refreshed, so the index is not needed.
  ItemsChanged();
}

void Picker::ItemsChanged() {
  if (MPicker* part = PickerPart()) part->ItemsChanged();
}

// ---- Window --------------------------------------------------------------------------------

int32_t Picker::Paint(MCanvas* canvas, const PaintRecord* record) {
  // The background is drawn first and the part over it; the result is 1 if either drew.
  bool drew = DrawBackground(pickerBackground_.Get(), this, canvas);
  MWindowElement* part = Part();
  if (part && part->Paint(canvas, record) > 0) drew = true;
  return drew ? 1 : 0;
}

int32_t Picker::PaintMenuBackground(MWindowElement* menu, MCanvas* canvas) {
  // The menu background is sized to the menu's window, not to the picker's.
  return DrawBackground(menuBackground_.Get(), menu, canvas) ? 1 : 0;
}

int32_t Picker::HitCode(const PointI* point) {
  // Where the markup makes it take the pointer, a press gives it the keyboard too.
  const int32_t code = MarkupWindow::HitCode(point);
  // Adds the input-focus bit to every hit code except kHitNone.
  return code == kHitNone ? code : code | kHitInputFocus;
}

int32_t Picker::Notify(uint32_t code, uintptr_t argument) {
  // Holds a reference so the control outlives a script handler that closes the window.
  RefPtr<MWindowElement> keep(static_cast<MWindowElement*>(this));
  if (code == kNotifyItemChosen && Script()) {
    RefPtr<MScriptObject> params =
        MakeEventParams({TString::Format(u"%d", static_cast<int32_t>(argument))});
    FireScriptEvent(Script(), kEventItemSelected, params.Get());
  }
  // The base class is notified for every code, after the script event.
  return MarkupWindow::Notify(code, argument);
}

}  // namespace vk2::markup
