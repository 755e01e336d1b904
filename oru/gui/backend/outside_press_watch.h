// Presses of the pointer anywhere on the X display, on any application's window or on none,
// seen through a connection of its own (XInput 2 raw events, which every client that asks gets):
// an open menu closes on a press outside the program, which no window of the program hears of.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>

#include "foundation/util/rect.h"

namespace vk2::brint {

// Where the pointer is on the screen of `display`, asked of the server; none when it does not
// answer.
std::optional<PointI> PointerOnRootOf(Display* display);

class OutsidePressWatch {
 public:
  OutsidePressWatch() = default;
  ~OutsidePressWatch();
  OutsidePressWatch(const OutsidePressWatch&) = delete;
  OutsidePressWatch& operator=(const OutsidePressWatch&) = delete;

  // Watches from now on (presses before are forgotten), or stops. Without XInput 2 it watches
  // nothing.
  void Watch(bool on);
  bool Watching() const { return watching_; }
  // The pointer's place on the screen when one or more presses came since the last call, and
  // the button of the last (1 left, 2 right, 3 middle); none otherwise.
  struct Press {
    PointI at;
    int32_t button = 1;
  };
  std::optional<Press> TakePress();

 private:
  bool Open();
  void Drain(int32_t* button);

  Display* display_ = nullptr;
  int opcode_ = 0;
  bool opened_ = false;  // tried already
  bool watching_ = false;
};

}  // namespace vk2::brint
