#include "oru/graphics/fonts/face_engine.h"

#include <hb-ft.h>

#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>

#include "foundation/util/result.h"
#include "oru/graphics/fonts/font_library.h"
#include "oru/graphics/fonts/freetype_library.h"

namespace vk2::oru {
namespace {

int32_t Ceil26(FT_Pos v) {
  return static_cast<int32_t>((v + 63) >> 6);
}

// Fallback faces one font opens at most, and missing code points it remembers the face of.
constexpr size_t kMaxFallbackFaces = 16;
constexpr size_t kMaxRememberedCodePoints = 1 << 16;

// Marks, joiners and variation selectors stay in the run of the character they follow.
bool FollowsItsBase(char32_t c) {
  switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
      return true;
    default:
      return false;
  }
}

// Ideographs are dense with thin horizontal strokes, and at small sizes some faces' own hints
// let whole strokes fall between two pixel rows: drawn in one bit they vanish (a box's top
// missing, so that 中 reads as 十), drawn smoothed they fade. The auto-hinter snaps each stroke
// to a row. Faces for other scripts keep their own hints.
bool DrawsIdeographs(FT_Face face) {
  return FT_Get_Char_Index(face, 0x4E00) != 0 || FT_Get_Char_Index(face, 0x3042) != 0 ||
         FT_Get_Char_Index(face, 0xAC00) != 0;
}

}  // namespace

FaceEngine::Face FaceEngine::MakeFace(FT_Face ft) const {
  Face f;
  f.ft = ft;
  f.hb = hb_ft_font_create_referenced(ft);
  if (DrawsIdeographs(ft)) {
    f.loadFlags =
        FT_LOAD_FORCE_AUTOHINT | (smoothed_ ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
  } else {
    f.loadFlags = smoothed_ ? FT_LOAD_DEFAULT : FT_LOAD_TARGET_MONO;
  }
  hb_ft_font_set_load_flags(f.hb, f.loadFlags);
  // A face without a bold style of its own is made bold by thickening its outlines.
  f.synthesiseBold = (style_ & kFontWeightMask) == 2 && !(ft->style_flags & FT_STYLE_FLAG_BOLD);
  return f;
}

FaceEngine::FaceEngine(std::shared_ptr<FreeTypeLibrary> library, FT_Face face, uint32_t style,
                       bool smoothed, FallbackFonts fallback)
    : library_(std::move(library)),
      face_(face),
      style_(style),
      smoothed_(smoothed),
      fallback_(std::move(fallback)) {
  faces_.push_back(MakeFace(face_));
  const FT_Size_Metrics& m = face_->size->metrics;
  metrics_.ascent = Ceil26(m.ascender);
  metrics_.descent = Ceil26(-m.descender);
  metrics_.lineHeight = std::max(Ceil26(m.height), metrics_.ascent + metrics_.descent);
  metrics_.maxWidth = Ceil26(m.max_advance);
  const auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
  if (os2 && os2->xAvgCharWidth > 0) {
    metrics_.averageWidth = Ceil26(FT_MulFix(os2->xAvgCharWidth, m.x_scale));
  } else {
    std::vector<ShapedGlyph> x;
    Shape(U"x", &x);
    metrics_.averageWidth = x.empty() ? metrics_.maxWidth : Pixels26(x[0].advance);
  }
  // The ellipsis character where the face has one, else three dots.
  ellipsis_ = FT_Get_Char_Index(face_, 0x2026) ? U"\u2026" : U"...";
}

FaceEngine::~FaceEngine() {
  for (Face& f : faces_) {
    if (f.hb) hb_font_destroy(f.hb);
    library_->CloseFace(f.ft);
  }
}

uint16_t FaceEngine::FaceFor(char32_t codePoint) {
  if (codePoint < 0x20 || FT_Get_Char_Index(face_, codePoint) != 0 || !fallback_.matcher) return 0;
  if (auto known = faceForMissing_.find(codePoint); known != faceForMissing_.end())
    return known->second;
  uint16_t face = 0;
  FontFile file;
  if (fallback_.matcher->MatchCovering(fallback_.family, style_, codePoint, &file))
    face = OpenFallback(file.path, file.index);
  if (faceForMissing_.size() < kMaxRememberedCodePoints) faceForMissing_.emplace(codePoint, face);
  return face;
}

uint16_t FaceEngine::OpenFallback(const std::string& path, int32_t index) {
  const auto key = std::make_pair(path, index);
  if (auto known = fallbackFiles_.find(key); known != fallbackFiles_.end()) return known->second;
  if (faces_.size() > kMaxFallbackFaces) return 0;
  uint16_t opened = 0;
  if (FT_Face ft = library_->OpenFace(path, index)) {
    const FT_F26Dot6 size = static_cast<FT_F26Dot6>(fallback_.size) * 64;
    if (FT_Set_Char_Size(ft, 0, size, kFontDpi, kFontDpi) != 0) {
      library_->CloseFace(ft);
    } else {
      opened = static_cast<uint16_t>(faces_.size());
      faces_.push_back(MakeFace(ft));
    }
  }
  fallbackFiles_.emplace(key, opened);
  return opened;
}

void FaceEngine::Shape(std::u32string_view text, std::vector<ShapedGlyph>* glyphs) {
  glyphs->clear();
  if (text.empty()) return;
  // Runs of code points drawn by one face; a text the font's face has whole is one run.
  size_t start = 0;
  uint16_t face = FaceFor(text[0]);
  for (size_t i = 1; i < text.size(); ++i) {
    if (FollowsItsBase(text[i])) continue;
    const uint16_t next = FaceFor(text[i]);
    if (next == face) continue;
    ShapeRun(face, text, start, i, glyphs);
    start = i;
    face = next;
  }
  ShapeRun(face, text, start, text.size(), glyphs);
}

void FaceEngine::ShapeRun(uint16_t face, std::u32string_view text, size_t start, size_t end,
                          std::vector<ShapedGlyph>* glyphs) {
  const Face& f = faces_[face];
  hb_buffer_t* buffer = hb_buffer_create();
  // The whole text is context; clusters index it.
  hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data()),
                      static_cast<int>(text.size()), static_cast<unsigned>(start),
                      static_cast<int>(end - start));
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(f.hb, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
  glyphs->reserve(glyphs->size() + count);
  // Thickened outlines are one pixel wider.
  const int32_t boldExtra = f.synthesiseBold ? 64 : 0;
  for (unsigned i = 0; i < count; ++i) {
    glyphs->push_back(ShapedGlyph{info[i].codepoint, info[i].cluster, pos[i].x_advance + boldExtra,
                                  pos[i].x_offset, pos[i].y_offset, face});
  }
  hb_buffer_destroy(buffer);
}

const FaceEngine::Coverage* FaceEngine::GlyphCoverage(uint16_t face, uint32_t glyph) {
  if (face >= faces_.size()) return nullptr;
  const auto key = std::make_pair(face, glyph);
  auto found = cache_.find(key);
  if (found != cache_.end()) return &found->second;
  const Face& f = faces_[face];
  FT_Face ft = f.ft;
  const FT_Int32 load = f.loadFlags | (smoothed_ ? 0 : FT_LOAD_MONOCHROME);
  if (FT_Load_Glyph(ft, glyph, load) != 0) return nullptr;
  if (f.synthesiseBold) FT_GlyphSlot_Embolden(ft->glyph);
  if ((style_ & kFontItalic) && !(ft->style_flags & FT_STYLE_FLAG_ITALIC)) {
    FT_GlyphSlot_Oblique(ft->glyph);
  }
  if (FT_Render_Glyph(ft->glyph, smoothed_ ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) {
    return nullptr;
  }
  const FT_Bitmap& bitmap = ft->glyph->bitmap;
  Coverage c;
  c.width = static_cast<int32_t>(bitmap.width);
  c.height = static_cast<int32_t>(bitmap.rows);
  c.left = ft->glyph->bitmap_left;
  c.top = ft->glyph->bitmap_top;
  c.bits.resize(static_cast<size_t>(c.width) * c.height);
  for (int32_t y = 0; y < c.height; ++y) {
    const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
    uint8_t* out = c.bits.data() + static_cast<size_t>(y) * c.width;
    for (int32_t x = 0; x < c.width; ++x) {
      out[x] = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                   ? ((row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0)
                   : row[x];
    }
  }
  return &cache_.emplace(key, std::move(c)).first->second;
}

int32_t FaceEngine::DrawGlyph(MCanvas* canvas, const PlacedGlyph& glyph, uint32_t color,
                              uint64_t code, int32_t opacity) {
  const Coverage* c = GlyphCoverage(glyph.face, glyph.glyph);
  if (!c) return kErrCannotRead;
  if (c->width == 0 || c->height == 0) return kOk;  // blanks
  SurfaceView view;
  view.bits = const_cast<uint8_t*>(c->bits.data());  // read only: FillCoverage never writes it
  view.width = c->width;
  view.height = c->height;
  view.strideBytes = c->width;
  view.format = PixelFormat::kIndex8;
  return canvas->FillCoverage(view, Pixels26(glyph.x) + c->left, glyph.baseline - c->top, color,
                              code, opacity);
}

void FaceEngine::Underline(int32_t* offset, int32_t* thickness) {
  const FT_Fixed scale = face_->size->metrics.y_scale;
  *offset = std::max(1, Pixels26(-FT_MulFix(face_->underline_position, scale)));
  *thickness = std::max(1, Pixels26(FT_MulFix(face_->underline_thickness, scale)));
}

}  // namespace vk2::oru
