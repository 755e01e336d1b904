/*
 * Fills flat rectangles and two-colour frames on a canvas, and reads a colour from a property
 * table. A frame is four one-pixel strips drawn through FillFlat, so the null-canvas and
 * empty-rectangle checks apply to each strip.
 */
#include "oru/gui/controls/flat_paint.h"

namespace vk2::brint {

namespace {
constexpr uint64_t kSourceOver = 0xF;

}  // namespace

void FillFlat(MCanvas* canvas, const RectI& rect, uint32_t color) {
  if (!canvas || rect.Empty()) return;
  canvas->FillRect(RectD::FromRect(rect), color, kSourceOver, 256, false);
}

void FrameFlat(MCanvas* canvas, const RectI& rect, uint32_t light, uint32_t dark) {
  // Under 2x2 the light and dark edges would cover each other. The dark strips are drawn last, so
  // the top-right and bottom-left corner pixels come out dark.
  if (rect.Width() < 2 || rect.Height() < 2) return;
  FillFlat(canvas, RectI{rect.left, rect.top, rect.right, rect.top + 1}, light);
  FillFlat(canvas, RectI{rect.left, rect.top, rect.left + 1, rect.bottom}, light);
  FillFlat(canvas, RectI{rect.left, rect.bottom - 1, rect.right, rect.bottom}, dark);
  FillFlat(canvas, RectI{rect.right - 1, rect.top, rect.right, rect.bottom}, dark);
}

uint32_t ColorProperty(const PropertyTable& table, const char16_t* name, uint32_t fallback) {
  PropertyValue value;
  // A missing entry and a non-integer entry both give the fallback.
  if (table.Get(name, &value) != 0 || value.type != kPropertyInteger) return fallback;
  return static_cast<uint32_t>(value.integer);
}

}  // namespace vk2::brint
