// Popups of the SDL backend: a press on another application, on the desktop or on no window at
// all goes past the program, and an open menu would stay open. While a popup is shown such a
// press is watched for; one that lies outside every window of the program comes to the last
// popup, outside it, which closes the menus. The press itself goes where it went.
#include <algorithm>

#include "oru/gui/backend/sdl_backend.h"
#include "oru/gui/backend/sdl_x11.h"

namespace vk2::brint {

void SdlBackend::PopupShown(uint32_t window, bool shown) {
  if (!popups_.count(window)) return;
  std::erase(shownPopups_, window);
  if (shown) shownPopups_.push_back(window);
  outsidePresses_.Watch(!shownPopups_.empty());
}

bool SdlBackend::OnAnyWindow(PointI screen) {
  for (const auto& [id, window] : windows_) {
    if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN)) continue;
    const std::optional<PointI> origin = WindowOrigin(id);
    if (!origin) continue;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    if (screen.x >= origin->x && screen.y >= origin->y && screen.x < origin->x + width &&
        screen.y < origin->y + height) {
      return true;
    }
  }
  return false;
}

bool SdlBackend::PressOutside(BackendEvent* out) {
  if (shownPopups_.empty()) return false;
  const std::optional<OutsidePressWatch::Press> press = outsidePresses_.TakePress();
  if (!press || OnAnyWindow(press->at)) return false;
  const uint32_t popup = shownPopups_.back();
  const std::optional<PointI> origin = WindowOrigin(popup);
  if (!origin) return false;
  out->type = BackendEvent::Type::kButtonDown;
  out->window = popup;
  out->x = press->at.x - origin->x;
  out->y = press->at.y - origin->y;
  out->button = press->button;
  return true;
}

}  // namespace vk2::brint
