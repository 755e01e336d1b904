// The lines a font last laid out, by text, width, height and flags: a text drawn again unchanged
// (a time between its changes, the one under a neighbour that repaints) is not shaped again.
// Each font keeps its own, so the font is part of the key by construction.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "oru/graphics/fonts/text_layout.h"

namespace vk2::oru {

class LineLayoutCache {
 public:
  // LayoutLines(shaper, text, width, height, flags), laid out again only when not kept. The
  // answer stays valid until the next call.
  const std::vector<LaidLine>& Lines(TextShaper& shaper, std::u32string_view text, int32_t width,
                                     int32_t height, uint32_t flags);

 private:
  // A window's few texts at a time; a list's rows go round it.
  static constexpr size_t kEntries = 8;
  struct Entry {
    bool used = false;
    std::u32string text;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t flags = 0;
    std::vector<LaidLine> lines;
  };
  std::array<Entry, kEntries> entries_;
  size_t next_ = 0;
};

}  // namespace vk2::oru
