/*
 * Draws skin images and single lines of text for the playlist, each call returning false when it
 * has nothing to draw with.
 */
#include "gui/playlist_view/playlist_drawing.h"

namespace vk2::gui {

bool DrawSkinImage(MImageStyleDrawing* image, MCanvas* canvas, const RectI& rect) {
  if (!image || !canvas) return false;
  return image->Draw(rect, canvas, kStyleStateNormal, 1.0, VisualParameters{}) != 0;
}

RectI OffsetRect(const RectI& rect, const RectI& offsets) {
  return RectI{rect.left + offsets.left, rect.top + offsets.top, rect.right + offsets.right,
               rect.bottom + offsets.bottom};
}

bool DrawLine(MFont* font, MCanvas* canvas, const TString& text, const RectI& rect,
              uint32_t justification, uint32_t colour) {
  if (!font || !canvas || text.IsEmpty()) return false;
  // The caller's justification is kept, and the text is always forced onto one line and trimmed
  // with an ellipsis.
  const uint32_t flags = justification | kTextSingleLine | kTextTrimEllipsis;
  constexpr uint64_t kNormalBlend = 0x1000001000Full;
  return font->DrawText(canvas, text.c_str(), static_cast<int32_t>(text.Length()), rect, flags,
                        kNormalBlend, colour, 256) >= 0;
}

}  // namespace vk2::gui
