// The script events every markup window fires, each with what fires it. The window and the
// controls name their events through these rows and constants, so what a document binds can be
// checked against what a window of its type will ever fire.
#pragma once

#include <cstdint>
#include <span>

#include "foundation/util/guid.h"

namespace vk2::markup {

inline constexpr char16_t kEventInit[] = u"OnInit";
inline constexpr char16_t kEventDestroy[] = u"OnDestroy";
inline constexpr char16_t kEventClick[] = u"OnClick";
inline constexpr char16_t kEventDoubleClick[] = u"OnDoubleClick";
inline constexpr char16_t kEventMouseTopOver[] = u"OnMouseTopOver";
inline constexpr char16_t kEventMouseTopExit[] = u"OnMouseTopExit";
inline constexpr char16_t kEventMouseOver[] = u"OnMouseOver";
inline constexpr char16_t kEventMouseExit[] = u"OnMouseExit";
inline constexpr char16_t kEventLocationChange[] = u"OnLocationChange";
inline constexpr char16_t kEventShow[] = u"OnShow";
inline constexpr char16_t kEventHide[] = u"OnHide";
inline constexpr char16_t kEventEnable[] = u"OnEnable";
inline constexpr char16_t kEventDisable[] = u"OnDisable";
inline constexpr char16_t kEventIntro[] = u"OnIntro";
inline constexpr char16_t kEventExtro[] = u"OnExtro";
inline constexpr char16_t kEventDockSlave[] = u"OnDockSlave";
inline constexpr char16_t kEventUndockSlave[] = u"OnUndockSlave";
inline constexpr char16_t kEventDockMaster[] = u"OnDockMaster";
inline constexpr char16_t kEventUndockMaster[] = u"OnUndockMaster";
inline constexpr char16_t kEventLeftButtonDown[] = u"OnLeftButtonDown";
inline constexpr char16_t kEventLeftButtonUp[] = u"OnLeftButtonUp";
inline constexpr char16_t kEventMiddleButtonDown[] = u"OnMiddleButtonDown";
inline constexpr char16_t kEventMiddleButtonUp[] = u"OnMiddleButtonUp";
inline constexpr char16_t kEventRightButtonDown[] = u"OnRightButtonDown";
inline constexpr char16_t kEventRightButtonUp[] = u"OnRightButtonUp";
// Controls' own.
inline constexpr char16_t kEventItemSelected[] = u"OnItemSelected";
inline constexpr char16_t kEventEditSend[] = u"OnEditSend";
inline constexpr char16_t kEventQueryPosChange[] = u"OnQueryPosChange";
inline constexpr char16_t kEventPosChange[] = u"OnPosChange";
inline constexpr char16_t kEventPosFinalized[] = u"OnPosFinalized";
inline constexpr char16_t kEventHoverPosChange[] = u"OnHoverPosChange";

// How an event comes to a window.
enum class EventTrigger : uint8_t {
  kNotify,        // Notify(code, argument)
  kPointerQuery,  // Query(code, a point in the window)
  kDock,          // Notify(kNotifyDock, a record of kind `argument`)
  kDestroy,       // the window's destruction
};

struct EventRow {
  const char16_t* name;
  EventTrigger trigger;
  uint32_t code;
  // kNotify: the argument (for the pointer notifications, 1 entering and 0 leaving);
  // kDock: the record's kind.
  uintptr_t argument;
};

// The events of every markup window, whatever its type.
std::span<const EventRow> WindowEvents();

// The events a control of class `classId` fires beyond every window's: none for a Generic
// window, a text display, a button or a check box, or a type the engine does not make.
std::span<const EventRow> ControlEvents(const Guid& classId);

// The row of the event `name` (compared exactly, as script members are looked up) that a window
// of class `classId` fires, or null when such a window never fires it.
const EventRow* FindFiredEvent(const Guid& classId, const char16_t* name);

// The name of the event a window fires for Notify(code, argument) (of the kNotify rows), or
// null.
const char16_t* WindowNotifyEvent(uint32_t code, uintptr_t argument);

}  // namespace vk2::markup
