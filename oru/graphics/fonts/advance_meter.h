// The advance of each code point of a text, shaped a piece at a time as far as a layout reads:
// a line cut short never shapes what lies beyond its cut, and a long text is shaped in pieces of
// bounded size (each ends after a space where it can, so that shaping keeps its context).
// Defined in text_layout.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "oru/graphics/fonts/text_layout.h"

namespace vk2::oru {

class AdvanceMeter {
 public:
  AdvanceMeter(TextShaper& shaper, std::u32string_view text) : shaper_(shaper), text_(text) {}

  // The advance of code point `i` (< the text's size) in 26.6; a cluster's advance goes to its
  // first code point.
  int32_t At(size_t i) {
    while (i >= shaped_ && shaped_ < text_.size())
      ShapeNextPiece();
    return i < advance_.size() ? advance_[i] : 0;
  }
  // The whole text's width in 26.6.
  int64_t Total();

  // The first piece's size, and the largest.
  static constexpr size_t kFirstPiece = 1024;
  static constexpr size_t kLargestPiece = 16384;

 private:
  void ShapeNextPiece();

  TextShaper& shaper_;
  std::u32string_view text_;
  std::vector<int32_t> advance_;
  std::vector<ShapedGlyph> glyphs_;
  size_t shaped_ = 0;
  size_t piece_ = kFirstPiece;
};

}  // namespace vk2::oru
