#include "oru/graphics/fonts/font_object.h"

#include <algorithm>
#include <climits>
#include <string>

#include "oru/graphics/fonts/advance_meter.h"

namespace vk2::oru {
namespace {

// Texts up to this many UTF-16 units are always decoded whole.
constexpr size_t kDecodedWhole = 1 << 16;
// Code points a start must reach past its cut, for shaping context and the glyphs laid out
// beyond a clipped line's edge.
constexpr size_t kPastTheCut = 64;

// The text a drawing needs. A single line cut at its width (trimmed, or left-aligned and
// clipped) depends only on the text up to its cut: a long one is decoded a growing start at a
// time until the start is wider than the room, so a huge title costs what its row shows.
std::u32string DecodeDrawn(TextShaper& shaper, const char16_t* text, int32_t length, int32_t width,
                           uint32_t flags) {
  if (!text) return {};
  const size_t total =
      length >= 0 ? static_cast<size_t>(length) : std::char_traits<char16_t>::length(text);
  const bool cutAtWidth =
      (flags & kTextSingleLine) && width > 0 &&
      ((flags & (kTextTrimChars | kTextTrimEllipsis)) || (flags & kTextHMask) == 0);
  const auto whole = [&] { return DecodeUtf16(text, static_cast<int32_t>(total)); };
  if (!cutAtWidth || total <= kDecodedWhole || total > INT32_MAX) return whole();
  const int64_t width26 = int64_t{width} * 64 + 31;
  for (size_t take = kDecodedWhole; take < total; take *= 4) {
    size_t n = take;
    if (text[n - 1] >= 0xD800 && text[n - 1] < 0xDC00) --n;  // a surrogate pair stays whole
    std::u32string start = DecodeUtf16(text, static_cast<int32_t>(n));
    AdvanceMeter advance(shaper, start);
    int64_t used = 0;
    for (size_t i = 0; i + kPastTheCut < start.size(); ++i) {
      used += advance.At(i);
      if (used > width26) return start;
    }
  }
  return whole();
}

}  // namespace

int32_t FontObject::TextWidth(const char16_t* text, int32_t length) {
  if (!text) return 0;
  const std::u32string decoded = DecodeUtf16(text, length);
  std::lock_guard lock(mutex_);
  // Shaped in pieces: a long text never needs a shaping buffer of its whole length.
  const int64_t width = AdvanceMeter(*engine_, decoded).Total();
  return static_cast<int32_t>(std::min<int64_t>((width + 32) >> 6, INT32_MAX));
}

int32_t FontObject::WrappedHeight(const char16_t* text, int32_t length, int32_t width,
                                  uint32_t flags) {
  // A single line is one line high, whatever its text.
  if ((flags & kTextSingleLine) && text) {
    if (length == 0 || (length < 0 && !text[0])) return 0;
    std::lock_guard lock(mutex_);
    return engine_->Metrics().lineHeight;
  }
  const std::u32string decoded = DecodeUtf16(text, length);
  if (decoded.empty()) return 0;
  std::lock_guard lock(mutex_);
  // Height is asked to learn how much room the whole text takes: no vertical limit.
  const auto& lines = lines_.Lines(*engine_, decoded, width, 0, flags);
  return static_cast<int32_t>(lines.size()) * engine_->Metrics().lineHeight;
}

int32_t FontObject::GetMetrics(FontMetrics* metrics) {
  if (!metrics) return kErrMissingArg;
  std::lock_guard lock(mutex_);
  *metrics = engine_->Metrics();
  return kOk;
}

int32_t FontObject::DrawText(MCanvas* canvas, const char16_t* text, int32_t length,
                             const RectI& rect, uint32_t flags, uint64_t code, uint32_t color,
                             int32_t opacity) {
  if (!canvas) return kErrMissingArg;
  if (rect.Empty()) return kOk;
  std::lock_guard lock(mutex_);
  const std::u32string decoded = DecodeDrawn(*engine_, text, length, rect.Width(), flags);
  if (decoded.empty()) return kOk;
  const auto& lines = lines_.Lines(*engine_, decoded, rect.Width(), rect.Height(), flags);
  const auto placed = PlaceLines(*engine_, lines, rect, flags);
  // Whatever still overhangs the rectangle is cut at its edge.
  if (canvas->PushClipRect(rect, kClipIntersect, 1) < 0) return kErrFailed;
  int32_t result = kOk;
  for (const PlacedGlyph& g : placed) {
    const int32_t r = engine_->DrawGlyph(canvas, g, color, code, opacity);
    if (r < 0) result = r;
  }
  if (engine_->Underlined()) {
    int32_t offset = 0;
    int32_t thickness = 0;
    engine_->Underline(&offset, &thickness);
    const auto lineRects = PlaceLines(*engine_, lines, rect, flags & ~kTextHFull);
    // One bar per line, from its first glyph's pen to its width.
    size_t at = 0;
    for (const LaidLine& line : lines) {
      if (line.glyphs.empty() || thickness <= 0) {
        at += line.glyphs.size();
        continue;
      }
      const PlacedGlyph& first = lineRects[at];
      const double left = first.x / 64.0;
      const double top = first.baseline + offset;
      canvas->FillRect(RectD{left, top, left + line.width / 64.0, top + thickness}, color, code,
                       opacity, false);
      at += line.glyphs.size();
    }
  }
  canvas->PopClip(1);
  return result;
}

}  // namespace vk2::oru
