// A font face through FreeType, shaped by HarfBuzz (kerning, ligatures), glyph coverage cached.
// A run of characters the face lacks is shaped with a fallback face that fontconfig finds has
// them (Chinese or Japanese beside a Latin face); each font keeps the fallback faces it opened.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <hb.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "oru/graphics/fonts/font_object.h"

namespace vk2::oru {

class FreeTypeLibrary;
class FontMatcher;

// Where a face looks for the characters it lacks: fontconfig's preference for its family.
struct FallbackFonts {
  std::shared_ptr<FontMatcher> matcher;  // none: no fallback
  std::string family;                    // empty: the default family of the style
  int32_t size = 0;                      // points
};

class FaceEngine final : public FontEngine {
 public:
  // Takes `face`, already sized; `library` serialises face creation and destruction.
  FaceEngine(std::shared_ptr<FreeTypeLibrary> library, FT_Face face, uint32_t style, bool smoothed,
             FallbackFonts fallback = {});
  ~FaceEngine() override;

  void Shape(std::u32string_view text, std::vector<ShapedGlyph>* glyphs) override;
  FontMetrics Metrics() override { return metrics_; }
  std::u32string_view Ellipsis() override { return ellipsis_; }
  int32_t DrawGlyph(MCanvas* canvas, const PlacedGlyph& glyph, uint32_t color, uint64_t code,
                    int32_t opacity) override;
  void Underline(int32_t* offset, int32_t* thickness) override;
  bool Underlined() override { return style_ & kFontUnderline; }

 private:
  struct Coverage {
    std::vector<uint8_t> bits;
    int32_t width = 0;
    int32_t height = 0;
    int32_t left = 0;  // from the pen to the bitmap's left edge
    int32_t top = 0;   // from the baseline up to the bitmap's top row
  };
  struct Face {
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;
    bool synthesiseBold = false;
    FT_Int32 loadFlags = FT_LOAD_DEFAULT;  // hinting for shaping and drawing alike
  };
  // A face opened at its size, ready to shape and draw.
  Face MakeFace(FT_Face ft) const;
  const Coverage* GlyphCoverage(uint16_t face, uint32_t glyph);
  // The face that draws `codePoint`: 0, the font's own, when it has it (or none has).
  uint16_t FaceFor(char32_t codePoint);
  uint16_t OpenFallback(const std::string& path, int32_t index);
  void ShapeRun(uint16_t face, std::u32string_view text, size_t start, size_t end,
                std::vector<ShapedGlyph>* glyphs);

  std::shared_ptr<FreeTypeLibrary> library_;
  FT_Face face_;
  uint32_t style_;
  bool smoothed_;
  FallbackFonts fallback_;
  std::vector<Face> faces_;  // [0] the font's own, then the fallbacks opened
  std::map<std::pair<std::string, int32_t>, uint16_t> fallbackFiles_;
  std::unordered_map<char32_t, uint16_t> faceForMissing_;
  FontMetrics metrics_;
  std::u32string ellipsis_;
  std::map<std::pair<uint16_t, uint32_t>, Coverage> cache_;
};

}  // namespace vk2::oru
