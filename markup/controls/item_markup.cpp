/*
 * Reads a list control's shared item markup (text looks, font, fade duration and text shadow), and
 * always leaves a font on the window by falling back to the interface's default style.
 */
#include "markup/controls/item_markup.h"

#include "component/window/window_font.h"
#include "markup/controls/control_font.h"
#include "markup/controls/control_properties.h"

namespace vk2::markup {

ItemMarkup LoadItemMarkup(MWindowElement* window, const Element& property,
                          MInterfaceDefinition* iface, ItemLookSet* sets, int32_t setCount) {
  ItemMarkup markup;
  RefPtr<MFont> font;
  if (property) {
    const ControlProperties read(property, iface);
    LoadItemTextLooks(property, iface, sets, setCount);
    if (read.Has(u"font_style")) font = FontOfStyle(iface, read.Text(u"font_style").c_str());
    markup.fadeDuration = read.Integer(u"fade_duration", 0);
    // Also stored as a window property. With no property element the fade duration stays at the
    // ItemMarkup default.
    WriteIntegerProperty(window, u"fade_duration", markup.fadeDuration);
    markup.textShadow = read.Bool(u"textshadow", true);
  }
  if (!font) font = FontOfStyle(iface, nullptr);
  SetWindowFont(window, font.Get());
  return markup;
}

}  // namespace vk2::markup
