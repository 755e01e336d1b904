// The X11 display and window under an SDL window, for what SDL does not offer (outlines,
// lowering, asking the server where a window or the pointer is, holding the pointer).
#pragma once

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace vk2::brint {

// False where the window is not an X11 one.
inline bool X11Of(SDL_Window* window, Display** display, ::Window* x11) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  *display = info.info.x11.display;
  *x11 = info.info.x11.window;
  return true;
}

}  // namespace vk2::brint
