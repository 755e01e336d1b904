/*
 * Holds the one table of widget kinds and answers every question about it: the whole table in
 * order, one kind by class id, and a new window of a kind, either stand-alone or aggregated into
 * an outer object. Both window makers pass the kind's own maker function on to MarkupWindow. Only
 * the stand-alone one also passes the kind's part interface id.
 */
#include "markup/controls/widget_kinds.h"

#include <iterator>

#include "interfaces/ids.h"
#include "markup/controls/button_control.h"
#include "markup/controls/check_box_control.h"
#include "markup/controls/control_base.h"
#include "markup/controls/edit_box.h"
#include "markup/controls/fill_bar.h"
#include "markup/controls/picker.h"
#include "markup/controls/selection_list.h"
#include "markup/controls/spin_button.h"
#include "markup/controls/text_display_control.h"

namespace vk2::markup {
namespace {

// The order here is the order WidgetKinds hands out. InterfaceDefinition seeds its window types in
// this order. Generic makes a plain MarkupWindow, and every other kind wraps a control.
const WidgetKind kKinds[] = {
    {&kGenericWindowClass, u"Generic", &kIID_MWindowElement, &MarkupWindow::Make},
    {&kButtonClass, u"Button", &kIID_MButton, &MakeWrapper<ButtonControl>},
    {&kSpinButtonClass, u"SpinButton", &kIID_MSpinButton, &MakeWrapper<SpinButton>},
    {&kTextDisplayClass, u"TextDisplay", &kIID_MWindowElement, &MakeWrapper<TextDisplayControl>},
    {&kFillBarClass, u"FillBar", &kIID_MFillBar, &MakeWrapper<FillBar>},
    {&kPickerClass, u"Picker", &kIID_MPicker, &MakeWrapper<Picker>},
    {&kSelectionListClass, u"SelectionList", &kIID_MSelectionList, &MakeWrapper<SelectionList>},
    {&kDlgCheckBoxClass, u"DlgCheckBox", &kIID_MButton, &MakeWrapper<CheckBoxControl>},
    {&kEditBoxClass, u"EditBox", &kIID_MEditBox, &MakeWrapper<EditBox>},
};
// Keeps the table and the span's fixed extent in step: adding a kind without raising
// kWidgetKindCount fails to compile.
static_assert(std::size(kKinds) == kWidgetKindCount);

}  // namespace

std::span<const WidgetKind, kWidgetKindCount> WidgetKinds() {
  return kKinds;
}

// A linear search by class id. The result points into the static table, so it stays valid for the
// whole run.
const WidgetKind* FindWidgetKind(const Guid& classId) {
  for (const WidgetKind& kind : kKinds)
    if (*kind.classId == classId) return &kind;
  return nullptr;
}

RefPtr<MarkupWindow> MakeWidget(const WidgetKind& kind) {
  return MarkupWindow::CreateWith(*kind.partIid, kind.make);
}

int32_t AggregateWidget(const WidgetKind& kind, MUnknown* outer, MUnknown** inner,
                        MarkupWindow** window) {
  return MarkupWindow::CreateAggregatedWith(outer, inner, window, kind.make);
}

}  // namespace vk2::markup
