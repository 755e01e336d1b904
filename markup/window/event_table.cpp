/*
 * Holds constant rows pairing each script event name with how a window is told of it: one table
 * for every window and smaller tables per control class. FindFiredEvent looks a name up in the
 * window rows first and then in the rows of the window's control class. WindowNotifyEvent goes the
 * other way, from a notification code and argument back to an event name. The markup window uses
 * these lookups to choose which script event to fire.
 */
#include "markup/window/event_table.h"

#include <string_view>

#include "interfaces/gui/window_element.h"
#include "interfaces/ids.h"

namespace vk2::markup {
namespace {

// WindowNotifyEvent returns the first matching kNotify row, and the two pointer pairs share a code
// each, told apart only by the argument: 1 for over, 0 for exit.
constexpr EventRow kWindowEvents[] = {
    {kEventInit, EventTrigger::kNotify, kNotifyInit, 0},
    {kEventClick, EventTrigger::kNotify, kNotifyClick, 0},
    {kEventDoubleClick, EventTrigger::kNotify, kNotifyDoubleClick, 0},
    {kEventMouseTopOver, EventTrigger::kNotify, kNotifyPointerTop, 1},
    {kEventMouseTopExit, EventTrigger::kNotify, kNotifyPointerTop, 0},
    {kEventMouseOver, EventTrigger::kNotify, kNotifyPointer, 1},
    {kEventMouseExit, EventTrigger::kNotify, kNotifyPointer, 0},
    {kEventLocationChange, EventTrigger::kNotify, kNotifyLocationChanged, 0},
    {kEventShow, EventTrigger::kNotify, kNotifyShown, 0},
    {kEventHide, EventTrigger::kNotify, kNotifyHidden, 0},
    {kEventEnable, EventTrigger::kNotify, kNotifyEnabled, 0},
    {kEventDisable, EventTrigger::kNotify, kNotifyDisabled, 0},
    {kEventIntro, EventTrigger::kNotify, kNotifyIntro, 0},
    {kEventExtro, EventTrigger::kNotify, kNotifyExtro, 0},
    {kEventDockSlave, EventTrigger::kDock, kNotifyDock, 0},
    {kEventUndockSlave, EventTrigger::kDock, kNotifyDock, 1},
    {kEventDockMaster, EventTrigger::kDock, kNotifyDock, 2},
    {kEventUndockMaster, EventTrigger::kDock, kNotifyDock, 3},
    {kEventLeftButtonDown, EventTrigger::kPointerQuery, kQueryLeftDown, 0},
    {kEventLeftButtonUp, EventTrigger::kPointerQuery, kQueryLeftUp, 0},
    {kEventMiddleButtonDown, EventTrigger::kPointerQuery, kQueryMiddleDown, 0},
    {kEventMiddleButtonUp, EventTrigger::kPointerQuery, kQueryMiddleUp, 0},
    {kEventRightButtonDown, EventTrigger::kPointerQuery, kQueryRightDown, 0},
    {kEventRightButtonUp, EventTrigger::kPointerQuery, kQueryRightUp, 0},
    {kEventDestroy, EventTrigger::kDestroy, kNotifyDestroyed, 0},
};

// Position notifications carry the new position; a query's argument is not read.
constexpr EventRow kPositionEvents[] = {
    {kEventQueryPosChange, EventTrigger::kNotify, kNotifyQueryPosChange, 0},
    {kEventPosChange, EventTrigger::kNotify, kNotifyPosChange, 0},
    {kEventPosFinalized, EventTrigger::kNotify, kNotifyPosFinalized, 0},
};
// The fill bar repeats the three position rows and adds a hover row fired from a pointer query.
constexpr EventRow kFillBarEvents[] = {
    kPositionEvents[0],
    kPositionEvents[1],
    kPositionEvents[2],
    {kEventHoverPosChange, EventTrigger::kPointerQuery, kQueryPositionAtPoint, 0},
};
// The chosen item's index (picker) or id (selection list).
constexpr EventRow kItemEvents[] = {
    {kEventItemSelected, EventTrigger::kNotify, kNotifyItemChosen, 0},
};
constexpr EventRow kEditEvents[] = {
    {kEventEditSend, EventTrigger::kNotify, kNotifyEditEnter, 0},
};

struct ControlRows {
  const Guid* classId;
  std::span<const EventRow> rows;
};
// Picker and selection list share one row table; a class missing here gets an empty span.
constexpr ControlRows kControls[] = {
    {&kSpinButtonClass, kPositionEvents}, {&kFillBarClass, kFillBarEvents},
    {&kPickerClass, kItemEvents},         {&kSelectionListClass, kItemEvents},
    {&kEditBoxClass, kEditEvents},
};

const EventRow* FindRow(std::span<const EventRow> rows, const char16_t* name) {
  for (const EventRow& row : rows) {
    // The row name is viewed up to its terminator and compared with `name` read up to its own, so
    // case and length must match exactly.
    if (std::u16string_view(row.name) == name) return &row;
  }
  return nullptr;
}

// The pointer notifications tell entering from leaving by their argument.
bool ArgumentMatters(uint32_t code) {
  return code == kNotifyPointerTop || code == kNotifyPointer;
}

}  // namespace

std::span<const EventRow> WindowEvents() {
  return kWindowEvents;
}

std::span<const EventRow> ControlEvents(const Guid& classId) {
  for (const ControlRows& control : kControls) {
    // Guids are compared by value; the first matching class wins.
    if (*control.classId == classId) return control.rows;
  }
  // An empty span, so FindRow finds nothing for classes without events of their own.
  return {};
}

const EventRow* FindFiredEvent(const Guid& classId, const char16_t* name) {
  if (!name) return nullptr;
  // A window-wide name is found before a control's, so a control row reusing a window name would
  // never be returned.
  if (const EventRow* row = FindRow(kWindowEvents, name)) return row;
  return FindRow(ControlEvents(classId), name);
}

const char16_t* WindowNotifyEvent(uint32_t code, uintptr_t argument) {
  for (const EventRow& row : kWindowEvents) {
    if (row.trigger != EventTrigger::kNotify || row.code != code) continue;
    // Only the pointer codes look at the argument, and only as zero or nonzero: kNotifyPointer
    // with argument 5 maps like 1 to OnMouseOver. Every other code ignores it.
    if (ArgumentMatters(code) && (argument != 0) != (row.argument != 0)) continue;
    return row.name;
  }
  return nullptr;
}

}  // namespace vk2::markup
