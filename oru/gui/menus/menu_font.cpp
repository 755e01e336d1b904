/*
 * Supplies the one font that menus draw with, made on first use from a font library kept for the
 * process, and measures labels with it. When no font was found, it measures at a fixed width per
 * character instead.
 */
#include "oru/gui/menus/menu_font.h"

#include <mutex>

#include "foundation/text/tstring.h"
#include "foundation/util/ref_ptr.h"
#include "oru/graphics/fonts/font_library.h"

namespace vk2::brint {

namespace {
constexpr int32_t kFallbackCharWidth = 7;
constexpr int32_t kMenuFontPoints = 9;
}  // namespace

MFont* MenuFont() {
  // Made once, kept for the process: menus open and close many times.
  static MFont* font = [] {
    static oru::FontLibrary library;
    FontDescription description;
    description.face = u"Sans";
    description.size = kMenuFontPoints;
    MFont* made = nullptr;
    return library.GetFont(description, &made) == 0 ? made : nullptr;
  }();
  return font;
}

int32_t MenuTextWidth(const TString& text) {
  MFont* font = MenuFont();
  // Without a font, a 5-character label measures 5 * 7 = 35 pixels.
  if (!font) return static_cast<int32_t>(text.Length()) * kFallbackCharWidth;
  return font->TextWidth(text.c_str(), static_cast<int32_t>(text.Length()));
}

}  // namespace vk2::brint
