// The top menu's drop-down menus: menu windows of the GUI layer (each opens on a host of its
// own) given the drop-down look. Styled, a drop-down shows the interface's drop-down
// background image and fades in as the style says; plain, it is a translucent grey.
#pragma once

#include <cstdint>

#include "gui/top_menu/top_menu_style.h"
#include "interfaces/gui/menus.h"

namespace vk2::gui {

inline constexpr uint32_t kPlainDropDownFill = 0x88888888;

// Gives `menu` the drop-down look of `look`, or the plain look when `look` is null or has no
// background image.
void DressDropDownMenu(MMenuWindow* menu, const MenuLevelLook* look);

}  // namespace vk2::gui
