// Looks at the windows of an X display from inside the test process: what xdotool and
// ImageMagick's import answered, without starting a process for every look (the tests look
// many times a second while they wait, and each tool start cost more processor time than the
// player they waited on). Each call opens a connection of its own, so a display that went away
// meanwhile (a test that stops it) makes a call fail, never the test program end.
// Windows are named as xdotool names them: their id in decimal ("0x..." is read as well), or
// "root" for the whole screen, as import names it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/golden_image.h"

namespace vk2::test {

// A window's place on the screen (its top left corner in root coordinates) and size.
struct XWindowPlace {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

// The viewable windows whose _NET_WM_PID is `pid`, in the order `xdotool search --onlyvisible
// --pid` lists them: the root's children bottom to top, then their children, breadth first.
std::vector<std::string> XVisibleWindowsOf(const std::string& display, pid_t pid);
// Where a window is and how large (`xdotool getwindowgeometry`); none for a window that is gone.
std::optional<XWindowPlace> XWindowPlaceOf(const std::string& display, const std::string& window);
// A window's title as `xdotool getwindowname` reads it: _NET_WM_NAME, else WM_NAME, the
// property's bytes as they stand; none for a window that is gone.
std::optional<std::string> XWindowName(const std::string& display, const std::string& window);
// What the screen shows of a viewable window, its children and whatever covers it included,
// clipped to the screen (as `import -window` takes it); empty when the window is gone or not
// viewable. Opaque: every alpha value is 255.
RgbaImage XWindowPixels(const std::string& display, const std::string& window);

}  // namespace vk2::test
