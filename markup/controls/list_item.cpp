/*
 * Builds and draws the rows of a list-like part. Make sets an item's owner window, its two look
 * sets, its identifier and its shadow flag. DrawItem paints the "off" look, paints the "on" look
 * over it when the item is selected, and then draws the text in the owner window's font.
 * ItemHeight derives the row height from that same font. AsListItem recovers this type from the
 * part's generic items.
 */
#include "markup/controls/list_item.h"

#include <algorithm>
#include <new>

#include "component/window/window_font.h"
#include "interfaces/graphics/font.h"
#include "markup/window/window_properties.h"

namespace vk2::markup {
namespace {

constexpr uint64_t kTextBlend = 0x1000001000Full;  // PS_NORMAL
// The shadow's alpha is the text colour's alpha times kShadowAlpha / 256; a text alpha of 0xFF
// gives (255 * 192) >> 8 = 191.
constexpr uint32_t kShadowAlpha = 0xC0;
constexpr int32_t kTextMargin = 4;
constexpr int32_t kRowPadding = 4;

// Uses the hover styles only when the image has some, so a hovered item whose image lacks them
// still draws in its normal style. Returns false when the look has no image or Draw returns 0.
bool DrawLook(const ItemLook& look, const RectI& rect, MCanvas* canvas, bool hover,
              const VisualParameters& params) {
  if (!look.image) return false;
  const uint32_t mask =
      hover && look.image->CountStyles(kStyleStateHover) > 0 ? kStyleStateHover : kStyleStateNormal;
  return look.image->Draw(rect, canvas, mask, 1.0, params) != 0;
}

}  // namespace

RefPtr<ListItem> ListItem::Make(MWindowElement* owner, const ItemLookSet* off,
                                const ItemLookSet* on, int32_t identifier, bool shadow) {
  // The nothrow new gives null on allocation failure instead of throwing, and NewItem checks for
  // that.
  RefPtr<ListItem> item(new (std::nothrow) ListItem());
  if (!item) return nullptr;
  item->owner_ = owner;
  item->off_ = off;
  item->on_ = on;
  item->identifier_ = identifier;
  item->shadow_ = shadow;
  return item;
}

ListItem* AsListItem(MListItem* item) {
  // Other callers may put items of their own into the part's list.
  return dynamic_cast<ListItem*>(item);
}

int32_t ListItem::DrawItem(MCanvas* canvas, const RectI* rect, uint32_t state, int32_t position) {
  if (!canvas || !rect || rect->Empty() || !off_) return 0;
  // Picks one of the look set's four entries; out-of-range positions are clamped, so 7 gives 3 and
  // -1 gives 0.
  const int32_t place = std::clamp(position, 0, 3);
  const bool selected = (state & kItemSelected) != 0;
  const bool hover = (state & kItemHover) != 0;
  const VisualParameters params;
  bool drew = DrawLook((*off_)[place], *rect, canvas, hover, params);
  // The "on" look goes over the "off" one only for a selected item with an on set; the picker's
  // items have none.
  if (on_ && selected) drew |= DrawLook((*on_)[place], *rect, canvas, hover, params);

  MFont* font = WindowFont(owner_);
  // Without text or a font, the result only says whether either image drew.
  if (text_.IsEmpty() || !font) return drew ? 1 : 0;
  const ItemLook& look = (*off_)[place];
  // A disabled item takes color3 even when hovered. Otherwise hover, or selection with an on set,
  // takes color2; anything else takes color1.
  uint32_t color = look.color1;
  if (state & kItemDisabled) {
    color = look.color3;
  } else if (hover || (on_ && selected)) {
    color = look.color2;
  }
  uint32_t flags = look.justification;
  // The text is centred vertically when the justification sets no vertical flag, and it is always
  // drawn on a single line.
  if (!(flags & kTextVMask)) flags |= kTextVCenter;
  flags |= kTextSingleLine;
  const RectI textRect{rect->left + kTextMargin, rect->top, rect->right - kTextMargin,
                       rect->bottom};
  const auto length = static_cast<int32_t>(text_.Length());
  if (shadow_) {
    // The shadow is drawn first, one pixel down and right, with only the alpha bits set. It is
    // skipped when its alpha rounds to 0, as for a text alpha of 1: (1 * 192) >> 8 = 0.
    const uint32_t alpha = ((color >> 24) * kShadowAlpha) >> 8;
    const RectI shadowRect{textRect.left + 1, textRect.top + 1, textRect.right + 1,
                           textRect.bottom + 1};
    if (alpha != 0)
      font->DrawText(canvas, text_.c_str(), length, shadowRect, flags, kTextBlend, alpha << 24,
                     256);
  }
  font->DrawText(canvas, text_.c_str(), length, textRect, flags, kTextBlend, color, 256);
  // Once the text is drawn the result is 1, even if no image drew.
  return 1;
}

int32_t ListItem::ItemHeight() {
  const int32_t lineHeight = FontLineHeight(WindowFont(owner_));
  // A font line of 16 gives a row of 20; a missing font or a non-positive line height gives 0.
  return lineHeight > 0 ? lineHeight + kRowPadding : 0;
}

}  // namespace vk2::markup
