// Typed DUV values: keyword attributes, points, sizes, rectangles, colours, blit and fill modes.
// Names in a text are resolved against the element tree (FindNamedElement) and, where given,
// an interface definition's named collections. Bad values are reported with the element's tag
// and line (when `report` is set) and leave the documented defaults; nothing here throws.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/text/tstring.h"
#include "markup/dom/element.h"
#include "markup/keywords/keyword_tables.h"
#include "markup/parse/collections.h"

namespace vk2::markup {

// Named points, rectangles and colours that name each other are followed this deep; beyond it
// the text is reported as a circular reference.
inline constexpr int32_t kMaxNameDepth = 16;

// Keyword values.
bool ParseAlignment(std::u16string_view text, uint64_t* out);
bool ParseValueSource(std::u16string_view text, uint64_t* out);
bool ParseOrientation(std::u16string_view text, uint64_t* out);
bool ParseFillModeList(std::u16string_view text, uint64_t* out);
bool ParseHitCodeList(std::u16string_view text, uint64_t* out);
// The attribute (absent: `fallback`) looked up in `table`; an unknown word is reported and the
// fallback's code answered. `fallback` must be a row of the table.
uint64_t ParseKeywordAttribute(const Element& element, const char16_t* attribute,
                               const char16_t* fallback, KeywordTable table);
// Default "NONE"; an invalid list is reported, the code becomes 0 and the result false.
bool ParseHitCodeAttribute(const Element& element, const char16_t* attribute, uint64_t* code);
// `state` as a state list; absent, empty or invalid gives 1 (normal).
uint64_t ParseStateAttribute(const Element& element);

// Truncates toward zero into the range placed coordinates use, ±2^30: far beyond any surface
// side and still safe to add one to or take one from. NaN gives 0, so no document can overflow
// a cast.
int32_t TruncToInt(double value);
RectI TruncRect(const RectD& rect);

// Geometry. Each returns the characters consumed, 0 when nothing parsed.
int32_t ParsePointOrSize(bool isSize, std::u16string_view text, const Element* element, PointD* out,
                         bool report, MResourceFile* package, NamedCollections* collections,
                         int32_t depth = 0);
int32_t ParseRect(std::u16string_view text, const Element* element, RectD* out, bool report,
                  MResourceFile* package, NamedCollections* collections,
                  const RectD* fractions = nullptr, int32_t depth = 0);
// A blank element text reads the attributes (x, y or left, top, right, bottom; default 0).
bool ParsePointElement(const Element& element, PointD* out, bool report, MResourceFile* package,
                       NamedCollections* collections, int32_t depth = 0);
bool ParseRectElement(const Element& element, RectD* out, bool report, MResourceFile* package,
                      NamedCollections* collections, int32_t depth = 0);
// False for an absent or empty attribute.
bool ParsePointAttribute(const Element& element, const char16_t* attribute, PointD* out,
                         bool report, MResourceFile* package, NamedCollections* collections);
bool ParseSizeAttribute(const Element& element, const char16_t* attribute, PointD* out, bool report,
                        MResourceFile* package, NamedCollections* collections);
bool ParseRectAttribute(const Element& element, const char16_t* attribute, RectD* out, bool report,
                        MResourceFile* package, NamedCollections* collections,
                        const RectD* fractions = nullptr);

// left = a.left - trunc(b.left + f.left * width(b)), and likewise for the other edges.
RectD InsetRectByFractions(const RectD& fractions, const RectD& a, const RectD& b);
RectD NegateRectOrigin(const RectD& rect);

// The parent itself: what an anchored rectangle with neither attribute gives.
inline constexpr AnchoredRectD kWholeParent{{}, {0, 0, 1, 1}};
// Reads an anchored rectangle from its two attributes into `out` (kWholeParent when neither is
// present). True when either attribute parsed, or when neither is present.
bool ParseAnchoredRect(const Element* element, const char16_t* offsetAttribute,
                       const char16_t* fractionAttribute, MResourceFile* package,
                       NamedCollections* collections, AnchoredRectD* out);

struct AnchoredPoint {
  PointD offset;
  PointD fraction;
  bool Parse(const Element* element, const char16_t* pointAttribute,
             const char16_t* fractionAttribute, MResourceFile* package,
             NamedCollections* collections);
  // Relative to the parent's origin.
  PointD Resolve(const RectD& parent) const;
};

// "#hex" (alpha forced to FF; "#FFF" is 0xFF000FFF: no short forms), "0x"/decimal ARGB, or a
// name; then ":argb" keeps channels and "+ colour" ORs another in. Returns characters consumed.
int32_t ParseColor(std::u16string_view text, uint32_t* out, const Element* element,
                   NamedCollections* collections, int32_t depth = 0);

// The blit-mode words combined over `fallback`; a text no table knows is tried as a layer's
// blend mode when a package and collections are given. False (out = fallback) on failure.
bool ParseBlitMode(std::u16string_view text, uint64_t* out, const Element* element, bool report,
                   uint64_t fallback, MResourceFile* package, NamedCollections* collections);
// `blendmode` through ParseBlitMode (reporting); absent gives `fallback`.
uint64_t ParseBlendModeAttribute(const Element& element, uint64_t fallback, MResourceFile* package,
                                 NamedCollections* collections);

// `fillmode` (default once) with the rectangles resize needs and the tile size tile takes.
int32_t ParseFillMode(const Element& element, RectI* inner, RectI* outer, SizeI* tile,
                      SizeI defaultTile, MResourceFile* package, NamedCollections* collections);

}  // namespace vk2::markup
