#include "gui/settings_window/settings_menu_model.h"

namespace vk2::gui {
namespace {

void AddNode(const PreferenceNode& node, std::vector<MenuEntry>* menu,
             std::vector<const PreferenceNode*>* nodes) {
  if (node.children.size() >= 2) {
    MenuEntry submenu;
    submenu.label = node.name;
    submenu.submenu = true;
    for (const PreferenceNode& child : node.children)
      AddNode(child, &submenu.items, nodes);
    // A group none of whose children gave an item would open an empty drop-down.
    if (!submenu.items.empty()) menu->push_back(std::move(submenu));
    return;
  }
  MenuEntry item;
  item.label = node.name;
  item.id = static_cast<int32_t>(nodes->size());
  nodes->push_back(&node);
  menu->push_back(std::move(item));
}

const PreferenceNode* FindNumber(const PreferenceNode& node, uint32_t number) {
  if (node.number == number) return &node;
  for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) {
    if (const PreferenceNode* found = FindNumber(*it, number)) return found;
  }
  return nullptr;
}

}  // namespace

SettingsMenu BuildSettingsMenu(const PreferenceNode* shown) {
  SettingsMenu menu;
  menu.bar.submenu = true;
  // The root counts as an ancestor too: its submenu is the only way to the other top groups
  // (the audio and visual plug-ins) from a pane of the first.
  std::vector<const PreferenceNode*> chain;
  for (const PreferenceNode* node = shown; node; node = node->parent)
    chain.push_back(node);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    // A root with one group needs no way round it.
    if (!(*it)->parent && (*it)->children.size() < 2) continue;
    AddNode(**it, &menu.bar.items, &menu.nodes);
  }
  return menu;
}

const PreferenceNode* SettingsStartNode(const PreferenceNode& root, uint32_t lastPane) {
  if (const PreferenceNode* last = FindNumber(root, lastPane)) return last;
  if (root.children.empty() || root.children.front().children.empty()) return nullptr;
  return &root.children.front().children.front();
}

}  // namespace vk2::gui
