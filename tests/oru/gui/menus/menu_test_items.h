// Menu items for the menu tests: a command and a submenu item, each made or the test fails.
#pragma once

#include <gtest/gtest.h>

#include "component/object/com_object.h"
#include "oru/gui/menus/menu_item.h"

namespace vk2::brint::test {

inline RefPtr<MMenuItem> CommandItem(const char16_t* label, int32_t id, uint32_t flags = 0) {
  RefPtr<MMenuItem> item(new MenuItem);
  EXPECT_EQ(item->MakeCommand(label, 0, id, flags, 0), 0);
  return item;
}

inline RefPtr<MMenuItem> SubmenuItem(const char16_t* label, MMenuWindow* menu) {
  RefPtr<MMenuItem> item(new MenuItem);
  EXPECT_EQ(item->MakeSubmenu(label, menu, kMenuItemSubmenu, 0), 0);
  return item;
}

}  // namespace vk2::brint::test
