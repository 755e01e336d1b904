/*
 * Watches the X display for pointer presses over a second Xlib connection, opened on the first
 * Watch(true); without XInput 2 that connection is closed and watching stays off. Watch selects or
 * clears XI_RawButtonPress on the root window for all master devices, then syncs and drains so
 * presses from before the change are dropped. TakePress drains the queue, keeps the last button
 * seen and, when there was one, asks the server where the pointer is on the root window.
 */
#include "oru/gui/backend/outside_press_watch.h"

#include <X11/extensions/XInput2.h>

namespace vk2::brint {

std::optional<PointI> PointerOnRootOf(Display* display) {
  ::Window root = 0;
  ::Window child = 0;
  int rootX = 0;
  int rootY = 0;
  int windowX = 0;
  int windowY = 0;
  unsigned int state = 0;
  if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX,
                     &windowY, &state)) {
    return std::nullopt;
  }
  return PointI{rootX, rootY};
}

OutsidePressWatch::~OutsidePressWatch() {
  if (display_) XCloseDisplay(display_);
}

bool OutsidePressWatch::Open() {
  // The open is tried only once; later calls report the first outcome without trying again.
  if (opened_) return display_ != nullptr;
  opened_ = true;
  display_ = XOpenDisplay(nullptr);
  if (!display_) return false;
  int event = 0;
  int error = 0;
  // Asks for version 2.0, and XIQueryVersion fails when the server offers less.
  int major = 2;
  int minor = 0;
  if (!XQueryExtension(display_, "XInputExtension", &opcode_, &event, &error) ||
      XIQueryVersion(display_, &major, &minor) != Success) {
    XCloseDisplay(display_);
    display_ = nullptr;
  }
  return display_ != nullptr;
}

void OutsidePressWatch::Watch(bool on) {
  // Returns early when nothing changes, when opening fails, or when there is no connection.
  if (on == watching_ || (on && !Open()) || !display_) return;
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  // With `on` false the mask stays all zero, which clears the selection.
  if (on) XISetMask(bits, XI_RawButtonPress);
  XIEventMask mask;
  mask.deviceid = XIAllMasterDevices;
  mask.mask_len = sizeof bits;
  mask.mask = bits;
  XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
  XSync(display_, False);
  int32_t ignored = 0;
  Drain(&ignored);
  watching_ = on;
}

void OutsidePressWatch::Drain(int32_t* button) {
  *button = 0;
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    XGenericEventCookie* cookie = &event.xcookie;
    if (cookie->type != GenericEvent || cookie->extension != opcode_ ||
        !XGetEventData(display_, cookie)) {
      continue;
    }
    // A later press overwrites an earlier one, so only the last button of a burst is reported. X
    // buttons 1, 3 and 2 become 1, 2 and 3.
    if (cookie->evtype == XI_RawButtonPress) {
      const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
      // X numbers the middle button 2 and the right one 3; the wheel's are no presses.
      if (raw->detail >= 1 && raw->detail <= 3)
        *button = raw->detail == 1 ? 1 : raw->detail == 3 ? 2 : 3;
    }
    XFreeEventData(display_, cookie);
  }
}

std::optional<OutsidePressWatch::Press> OutsidePressWatch::TakePress() {
  if (!watching_) return std::nullopt;
  int32_t button = 0;
  Drain(&button);
  if (!button) return std::nullopt;
  const std::optional<PointI> at = PointerOnRootOf(display_);
  // The position is where the pointer is now, not where the press happened.
  if (!at) return std::nullopt;
  return Press{*at, button};
}

}  // namespace vk2::brint
