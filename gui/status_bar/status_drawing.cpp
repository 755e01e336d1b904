/*
 * Draws one status message into a rectangle. A text message is drawn as a single line, shortened
 * to fit. A value message gets a left and a right text, with a progress bar between them whose
 * fill and empty images are clipped at the fraction's edge. Style offsets shift all four edges of
 * the area and of the bar, and DrawStatus ors together the helpers' drawn flags.
 */
#include "gui/status_bar/status_drawing.h"

#include <cmath>

#include "gui/status_bar/status_shortening.h"

namespace vk2::gui {
namespace {

constexpr uint64_t kTextBlend = 0x1000F;

// Adds each offset to its own edge; for example, {0,0,10,20} moved by {2,1,-2,-1} gives
// {2,1,8,19}.
RectI Moved(const RectI& rect, const std::array<int32_t, 4>& offset) {
  return RectI{rect.left + offset[0], rect.top + offset[1], rect.right + offset[2],
               rect.bottom + offset[3]};
}

bool DrawText(MFont* font, MCanvas* canvas, const TString& text, const RectI& rect,
              uint32_t justification, uint32_t colour) {
  if (!font || text.IsEmpty()) return false;
  return font->DrawText(canvas, text.c_str(), static_cast<int32_t>(text.Length()), rect,
                        justification, kTextBlend, colour, 256) >= 0;
}

// A missing font or an empty text measures 0, so the bar then reaches that side of the area.
int32_t Width(MFont* font, const TString& text) {
  if (!font || text.IsEmpty()) return 0;
  return font->TextWidth(text.c_str(), static_cast<int32_t>(text.Length()));
}

bool DrawClipped(MImageStyleDrawing* image, MCanvas* canvas, const RectI& whole,
                 const RectI& clip) {
  if (!image) return false;
  bool drew = false;
  if (canvas->PushClipRect(clip, kClipIntersect, 1)) {
    drew = image->Draw(whole, canvas, kStyleStateNormal, 1.0, VisualParameters{}) != 0;
  }
  // The clip is popped even when the push failed. The image is laid over the whole bar, so the
  // fill and empty parts line up as one picture.
  canvas->PopClip(1);
  return drew;
}

}  // namespace

int32_t FillEdge(const RectI& bar, double fraction) {
  // NaN or infinity gives 0, and other values are clamped to [0,1] and truncated. For example,
  // with left 10 and width 100, a fraction of 0.257 gives 35, and 1.5 gives 110, the right edge.
  const double clamped = std::isfinite(fraction) ? std::fmin(std::fmax(fraction, 0.0), 1.0) : 0.0;
  return bar.left + static_cast<int32_t>(std::trunc(clamped * bar.Width()));
}

RectI ProgressBar(const RectI& area, int32_t leftWidth, int32_t rightWidth,
                  const std::array<int32_t, 4>& offset) {
  // Area 0..200 with text widths 40 and 30 gives a bar of 40..170 before the offset.
  return Moved(RectI{area.left + leftWidth, area.top, area.right - rightWidth, area.bottom},
               offset);
}

bool DrawStatus(MCanvas* canvas, const RectI& rect, const StatusMessage& message,
                const StatusBarStyle& style, MFont* font) {
  if (!canvas) return false;
  const RectI area = Moved(rect, style.statusOffset);
  if (message.kind == kStatusText) {
    // One line. A text too long for it loses the folders of the file it names before the
    // file's own name, which a person needs to know what failed; what still runs past the bar
    // is cut at its end.
    const TString text = font ? FitKeepingName(message.text, area.Width(),
                                               [font](const TString& t) { return Width(font, t); })
                              : message.text;
    return DrawText(font, canvas, text, area,
                    style.justification | kTextSingleLine | kTextTrimEllipsis, style.colour);
  }
  if (message.kind != kStatusValue) return false;
  // The low four bits are cleared for both texts; the right text sets kTextRight in their place.
  const uint32_t leftJustification = style.justification & ~0xFu;
  const uint32_t rightJustification = (style.justification & ~0xFu) | kTextRight;
  bool drew = DrawText(font, canvas, message.text, area, leftJustification, style.colour);
  drew |= DrawText(font, canvas, message.rightText, area, rightJustification, style.colour);
  const RectI bar = ProgressBar(area, Width(font, message.text), Width(font, message.rightText),
                                style.progressOffset);
  // Texts wider than the area leave an empty or inverted bar, and only the texts are drawn.
  if (bar.Width() <= 0 || bar.Height() <= 0) return drew;
  const int32_t edge = FillEdge(bar, message.fraction);
  // At fraction 0 only the empty image is drawn, and at 1 only the fill.
  if (edge > bar.left) {
    drew |= DrawClipped(style.progressFill.Get(), canvas, bar,
                        RectI{bar.left, bar.top, edge, bar.bottom});
  }
  if (edge < bar.right) {
    drew |= DrawClipped(style.progressEmpty.Get(), canvas, bar,
                        RectI{edge, bar.top, bar.right, bar.bottom});
  }
  return drew;
}

}  // namespace vk2::gui
