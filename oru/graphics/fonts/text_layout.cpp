#include "oru/graphics/fonts/text_layout.h"

#include <algorithm>
#include <cstdint>

#include "oru/graphics/fonts/advance_meter.h"

namespace vk2::oru {
namespace {

// Shapings of a cut line that may step back when its shaped width exceeds its measured one.
constexpr int kCutRetries = 8;
// Code points laid out past a left-aligned single line's right edge.
constexpr size_t kVisibleSlack = 4;

int32_t WidthOf(const std::vector<ShapedGlyph>& glyphs) {
  int32_t w = 0;
  for (const ShapedGlyph& g : glyphs)
    w += g.advance;
  return w;
}

LaidLine MakeLine(TextShaper& shaper, std::u32string_view text) {
  LaidLine line;
  line.text.assign(text);
  shaper.Shape(line.text, &line.glyphs);
  line.width = WidthOf(line.glyphs);
  return line;
}

// Splits one paragraph greedily at spaces; a word wider than the line breaks between
// characters, keeping at least one per line. Stops after `maxLines` lines in all.
void WrapParagraph(TextShaper& shaper, std::u32string_view para, int32_t width26, size_t maxLines,
                   std::vector<LaidLine>* out) {
  AdvanceMeter advance(shaper, para);
  size_t start = 0;
  while (start < para.size() && out->size() < maxLines) {
    int64_t used = 0;
    size_t end = start;
    size_t lastBreak = std::u32string_view::npos;
    while (end < para.size() && (used + advance.At(end) <= width26 || end == start)) {
      used += advance.At(end);
      if (para[end] == U' ') lastBreak = end;
      ++end;
    }
    size_t next = end;
    if (end < para.size() && para[end] != U' ' && lastBreak != std::u32string_view::npos) {
      end = lastBreak;
      next = lastBreak + 1;
    }
    size_t trimmed = end;
    while (trimmed > start && para[trimmed - 1] == U' ')
      --trimmed;
    while (next < para.size() && para[next] == U' ')
      ++next;
    LaidLine line = MakeLine(shaper, para.substr(start, trimmed - start));
    line.lastOfParagraph = next >= para.size();
    out->push_back(std::move(line));
    start = next;
  }
  if (para.empty() && out->size() < maxLines) out->push_back(MakeLine(shaper, para));
}

// The longest start of `text` (ending in no space) that fits `width26` with the ellipsis after it
// when asked, found by the code points' advances and shaped once more as cut. Only as much of
// the text is shaped as reaches the cut.
LaidLine CutLine(TextShaper& shaper, std::u32string_view text, int32_t width26, bool ellipsis,
                 bool lastOfParagraph) {
  const std::u32string dots(ellipsis ? shaper.Ellipsis() : std::u32string_view());
  std::vector<ShapedGlyph> dotGlyphs;
  shaper.Shape(dots, &dotGlyphs);
  const int64_t room = int64_t{width26} - WidthOf(dotGlyphs);
  AdvanceMeter advance(shaper, text);
  size_t end = 0;
  int64_t used = 0;
  while (end < text.size() && used + advance.At(end) <= room)
    used += advance.At(end++);
  // The cut always drops at least one code point: the whole line was found too wide.
  if (end == text.size() && end > 0) --end;
  while (end > 0 && text[end - 1] == U' ')
    --end;
  // Shaping the cut text may differ a little from the sum of its advances (kerning, context):
  // a few steps back settle it.
  LaidLine line;
  for (int tries = 0;; ++tries) {
    std::u32string cut(text.substr(0, end));
    line = MakeLine(shaper, cut + dots);
    if (line.width <= width26 || end == 0 || tries == kCutRetries) break;
    --end;
    while (end > 0 && text[end - 1] == U' ')
      --end;
  }
  line.lastOfParagraph = lastOfParagraph;
  return line;
}

// A single line that overhangs its left-aligned room is laid out only as far as it shows.
LaidLine VisibleStart(TextShaper& shaper, std::u32string_view text, int32_t width26) {
  AdvanceMeter advance(shaper, text);
  size_t end = 0;
  int64_t used = 0;
  while (end < text.size() && used <= width26)
    used += advance.At(end++);
  // A few more for glyphs that reach back over the edge (italics, marks).
  end = std::min(text.size(), end + kVisibleSlack);
  return MakeLine(shaper, text.substr(0, end));
}

}  // namespace

int64_t AdvanceMeter::Total() {
  int64_t total = 0;
  for (size_t i = 0; i < text_.size(); ++i)
    total += At(i);
  return total;
}

void AdvanceMeter::ShapeNextPiece() {
  size_t end = std::min(text_.size(), shaped_ + piece_);
  if (end < text_.size()) {
    // Back to just after the last space of the piece's second half, when there is one.
    for (size_t at = end; at > shaped_ + piece_ / 2; --at) {
      if (text_[at - 1] == U' ') {
        end = at;
        break;
      }
    }
  }
  piece_ = std::min(piece_ * 2, kLargestPiece);
  const std::u32string_view piece = text_.substr(shaped_, end - shaped_);
  shaper_.Shape(piece, &glyphs_);
  advance_.resize(end, 0);
  for (const ShapedGlyph& g : glyphs_)
    advance_[shaped_ + std::min<size_t>(g.cluster, piece.size() - 1)] += g.advance;
  shaped_ = end;
}

std::u32string DecodeUtf16(const char16_t* text, int32_t length) {
  std::u32string out;
  if (!text) return out;
  size_t n = 0;
  if (length < 0) {
    while (text[n])
      ++n;
  } else {
    n = static_cast<size_t>(length);
  }
  // Written in place and cut to length: a long title decodes at memory speed.
  out.resize(n);
  size_t o = 0;
  for (size_t i = 0; i < n; ++i) {
    const char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      out[o++] = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      out[o++] = 0xFFFD;
    } else {
      out[o++] = c;
    }
  }
  out.resize(o);
  return out;
}

std::vector<LaidLine> LayoutLines(TextShaper& shaper, std::u32string_view text, int32_t width,
                                  int32_t height, uint32_t flags) {
  std::vector<LaidLine> lines;
  const bool single = flags & kTextSingleLine;
  // A line fits when its width rounded to pixels does, as TextWidth reports it.
  const int32_t width26 = width > 0 ? width * 64 + 31 : INT32_MAX;
  const uint32_t trim = flags & (kTextTrimChars | kTextTrimEllipsis);
  const bool ellipsis = flags & kTextTrimEllipsis;
  const int32_t lineHeight = std::max(1, shaper.Metrics().lineHeight);
  // With trimming, lines below the rectangle go: one past those that fit is enough to know.
  const size_t fit =
      height > 0 ? std::max<size_t>(1, static_cast<size_t>(height / lineHeight)) : SIZE_MAX;
  if (single) {
    // Line breaks count as spaces: the text stays on one line.
    std::u32string flat(text);
    for (char32_t& c : flat) {
      if (c == U'\n' || c == U'\r' || c == U'\t') c = U' ';
    }
    if (width > 0 && (trim || (flags & kTextHMask) == 0)) {
      AdvanceMeter advance(shaper, flat);
      int64_t used = 0;
      size_t end = 0;
      while (end < flat.size() && used <= width26)
        used += advance.At(end++);
      if (used <= width26) {
        lines.push_back(MakeLine(shaper, flat));
      } else if (trim) {
        lines.push_back(CutLine(shaper, flat, width26, ellipsis, true));
        return lines;
      } else {
        lines.push_back(VisibleStart(shaper, flat, width26));
        return lines;
      }
    } else {
      lines.push_back(MakeLine(shaper, flat));
    }
  } else {
    const size_t maxLines = trim && fit != SIZE_MAX ? fit + 1 : SIZE_MAX;
    size_t start = 0;
    while (start <= text.size() && lines.size() < maxLines) {
      size_t end = std::min(text.find(U'\n', start), text.size());
      size_t stop = end;
      if (stop > start && text[stop - 1] == U'\r') --stop;
      WrapParagraph(shaper, text.substr(start, stop - start), width26, maxLines, &lines);
      start = end + 1;
    }
  }
  if (trim == 0) return lines;
  // The last line kept shows that text was cut.
  if (height > 0) {
    if (lines.size() > fit) {
      lines.resize(fit);
      if (ellipsis) {
        LaidLine& last = lines.back();
        const std::u32string dots(shaper.Ellipsis());
        LaidLine marked = MakeLine(shaper, last.text + dots);
        if (marked.width <= width26) {
          last = std::move(marked);
        } else {
          last.width = INT32_MAX;  // forces the cut below, which adds the ellipsis
        }
      }
    }
  }
  for (LaidLine& line : lines) {
    if (line.width > width26)
      line = CutLine(shaper, line.text, width26, ellipsis, line.lastOfParagraph);
  }
  return lines;
}

std::vector<PlacedGlyph> PlaceLines(TextShaper& shaper, const std::vector<LaidLine>& lines,
                                    const RectI& rect, uint32_t flags) {
  std::vector<PlacedGlyph> placed;
  if (lines.empty()) return placed;
  const FontMetrics m = shaper.Metrics();
  const int32_t lineHeight = std::max(1, m.lineHeight);
  const int32_t total = lineHeight * static_cast<int32_t>(lines.size());
  const int32_t free = rect.Height() - total;
  int32_t top = rect.top;
  int32_t gap = 0;
  switch (flags & kTextVMask) {
    case kTextBottom:
      top = rect.bottom - total;
      break;
    case kTextVCenter:
      top = rect.top + free / 2;
      break;
    case kTextVFull:
      if (lines.size() > 1 && free > 0) gap = free / static_cast<int32_t>(lines.size() - 1);
      break;
    default:
      break;
  }
  const int32_t width26 = rect.Width() * 64;
  for (size_t i = 0; i < lines.size(); ++i) {
    const LaidLine& line = lines[i];
    const int32_t baseline = top + static_cast<int32_t>(i) * (lineHeight + gap) + m.ascent;
    int32_t x = rect.left * 64;
    int32_t spaceExtra = 0;
    int32_t spaceRemainder = 0;
    const int32_t room = width26 - line.width;
    switch (flags & kTextHMask) {
      case kTextRight:
        x += room;
        break;
      case kTextHCenter:
        x += room / 2;
        break;
      case kTextHFull: {
        // Full width: the room is shared among the spaces, except on a paragraph's last line.
        const auto spaces = std::count(line.text.begin(), line.text.end(), U' ');
        if (!line.lastOfParagraph && spaces > 0 && room > 0) {
          spaceExtra = room / static_cast<int32_t>(spaces);
          spaceRemainder = room % static_cast<int32_t>(spaces);
        }
        break;
      }
      default:
        break;
    }
    for (const ShapedGlyph& g : line.glyphs) {
      placed.push_back(PlacedGlyph{g.glyph, x + g.offsetX, baseline - Pixels26(g.offsetY), g.face});
      x += g.advance;
      if (g.cluster < line.text.size() && line.text[g.cluster] == U' ' &&
          spaceExtra + spaceRemainder) {
        x += spaceExtra;
        if (spaceRemainder > 0) {
          ++x;
          --spaceRemainder;
        }
      }
    }
  }
  return placed;
}

}  // namespace vk2::oru
