#include "gui/top_menu/drop_down_menu.h"

#include "interfaces/gui/window_element.h"

namespace vk2::gui {

void DressDropDownMenu(MMenuWindow* menu, const MenuLevelLook* look) {
  MWindowElement* element = menu ? menu->Element() : nullptr;
  if (!element) return;
  if (look) DressMenuWindow(menu, *look, false);
  // With an image the image is the whole background; without one the drop-down is plain.
  const bool plain = !look || !look->background;
  PropertyValue fill;
  fill.type = kPropertyInteger;
  fill.integer = static_cast<int32_t>(plain ? kPlainDropDownFill : 0u);
  element->SetProperty(kPropMenuBackground, kPropertyInteger, &fill);
}

}  // namespace vk2::gui
