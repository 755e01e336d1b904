#include "markup/controls/text_slices.h"

#include <algorithm>
#include <climits>

namespace vk2::markup {
namespace {

struct UnitRange {
  char16_t first, last;
};

bool InRanges(char16_t unit, const UnitRange* ranges, size_t count) {
  return std::any_of(ranges, ranges + count,
                     [unit](const UnitRange& r) { return unit >= r.first && unit <= r.last; });
}

// Units that belong to the character before them: combining marks, joiners, variation
// selectors and the second half of a surrogate pair.
constexpr UnitRange kAttaching[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x0670, 0x0670}, {0x06D6, 0x06ED}, {0x0711, 0x0711}, {0x0730, 0x074A}, {0x07EB, 0x07F3},
    {0x135D, 0x135F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200C, 0x200D}, {0x20D0, 0x20FF},
    {0x3099, 0x309A}, {0xDC00, 0xDFFF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
};

// Scripts whose letters join or form clusters with their neighbours (Arabic and its kin, the
// Indic and South-East Asian scripts, conjoining Hangul), and the planes beyond the first,
// whose characters come in surrogate pairs and may form sequences.
constexpr UnitRange kJoinedScripts[] = {
    {0x0600, 0x08FF}, {0x0900, 0x0FFF}, {0x1000, 0x109F}, {0x1100, 0x11FF}, {0x1700, 0x18AF},
    {0x1900, 0x1CFF}, {0xA800, 0xABFF}, {0xD800, 0xDFFF}, {0xFB50, 0xFDFF}, {0xFE70, 0xFEFF},
};

bool Attaches(char16_t unit) {
  return InRanges(unit, kAttaching, std::size(kAttaching));
}

bool InJoinedScript(char16_t unit) {
  return InRanges(unit, kJoinedScripts, std::size(kJoinedScripts));
}

// Whether shaping may join `before` to `after`, so that the two must be shaped together.
bool MayJoin(char16_t before, char16_t after) {
  if (Attaches(after)) return true;
  if (before == 0x200C || before == 0x200D || (before >= 0xD800 && before < 0xDC00)) return true;
  return InJoinedScript(before) && InJoinedScript(after);
}

}  // namespace

int32_t SliceEnd(const char16_t* units, int32_t at, int32_t length) {
  if (int64_t{at} + kSliceUnits >= length) return length;
  const int32_t nominal = at + kSliceUnits;
  // Shaping joins nothing across a space (unless a mark takes the space as its base).
  for (int32_t end = nominal; end > at + kSliceUnits / 2; --end) {
    if (units[end - 1] == u' ' && !Attaches(units[end])) return end;
  }
  const auto bound = static_cast<int32_t>(std::min<int64_t>(length, int64_t{at} + kLongestSlice));
  for (int32_t end = nominal; end < bound; ++end) {
    if (!MayJoin(units[end - 1], units[end])) return end;
  }
  // Even then a surrogate pair stays whole.
  if (bound < length && units[bound - 1] >= 0xD800 && units[bound - 1] < 0xDC00) return bound + 1;
  return bound;
}

std::vector<std::pair<int32_t, int32_t>> MeasureSlices(MFont* font, const TString& text,
                                                       int64_t reach) {
  std::vector<std::pair<int32_t, int32_t>> slices;
  const char16_t* units = text.c_str();
  const auto length = static_cast<int32_t>(text.Length());
  int64_t x = 0;
  int32_t at = 0;
  while (at < length && x <= reach) {
    slices.emplace_back(at, static_cast<int32_t>(x));
    const int32_t end = SliceEnd(units, at, length);
    x += std::max(0, font->TextWidth(units + at, end - at));
    at = end;
  }
  slices.emplace_back(at, static_cast<int32_t>(std::min<int64_t>(x, INT32_MAX)));
  return slices;
}

}  // namespace vk2::markup
