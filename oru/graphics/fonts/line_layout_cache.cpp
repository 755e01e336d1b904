/*
 * Keeps recent layouts in a small ring, found again only by exact text, width, height and flags.
 */
#include "oru/graphics/fonts/line_layout_cache.h"

namespace vk2::oru {

const std::vector<LaidLine>& LineLayoutCache::Lines(TextShaper& shaper, std::u32string_view text,
                                                    int32_t width, int32_t height, uint32_t flags) {
  for (const Entry& e : entries_) {
    if (e.used && e.width == width && e.height == height && e.flags == flags && e.text == text) {
      return e.lines;
    }
  }
  // A miss overwrites slots in turn: the ninth new layout replaces the first, however recently
  // that one was used.
  Entry& e = entries_[next_];
  next_ = (next_ + 1) % kEntries;
  e.used = true;
  e.text.assign(text);
  e.width = width;
  e.height = height;
  e.flags = flags;
  e.lines = LayoutLines(shaper, text, width, height, flags);
  return e.lines;
}

}  // namespace vk2::oru
