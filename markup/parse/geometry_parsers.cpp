/*
 * Turns markup texts into points, sizes and rectangles, and places anchored rectangles and points.
 * A text is first read as numbers. Failing that, its first word is tried as an image source (its
 * bounds), then as a name looked up among named elements up the tree, then in the named
 * collections. Any value may be followed by '@' and another value to subtract. ParsePointOrSize
 * and ParseRect recurse for names and for '@' with a depth that both raise. The element and
 * attribute readers wrap these two, and ParseAnchoredRect feeds a parsed fraction rectangle into
 * the offset parse.
 */
#include <cmath>

#include "markup/parse/identifiers.h"
#include "markup/parse/scalar_parsers.h"
#include "markup/parse/value_parsers.h"
#include "markup/report/error_sink.h"
#include "markup/resources/image_source.h"

namespace vk2::markup {
namespace {

// Returns the first index at or after `at` that is not a markup blank, or text.size() when only
// blanks remain.
size_t SkipBlanks(std::u16string_view text, size_t at) {
  while (at < text.size() && IsMarkupBlank(text[at]))
    ++at;
  return at;
}

// The first word: after blanks, up to a blank or '@'. `start` receives where it begins.
std::u16string_view FirstWord(std::u16string_view text, size_t* start) {
  // A word also stops at '@', so "name@other" leaves the subtraction for ApplySubtraction; an
  // all-blank text gives an empty word with `start` at text.size().
  size_t begin = SkipBlanks(text, 0);
  size_t end = begin;
  while (end < text.size() && !IsMarkupBlank(text[end]) && text[end] != u'@')
    ++end;
  *start = begin;
  return text.substr(begin, end - begin);
}

// A null element silences the report here instead of reaching the console, which is where
// ReportMmlError would send it.
void ReportIf(bool report, const Element* element, const TString& message) {
  if (report && element) ReportMmlError(element, message);
}

// Reads up to `count` numbers; fills missing ones with 0 and reports them (or fails without an
// element or with reporting off). Returns consumed, 0 when the first did not parse, -1 on a
// refused partial list.
int32_t ReadNumbers(std::u16string_view text, double* values, int32_t count, bool report,
                    const Element* element, const char16_t* format, const char16_t* what) {
  size_t at = 0;
  // Numbers are read back to back, each from where the previous one stopped. Example with count 2
  // and only one number readable: with reporting on and an element, values[1] becomes 0, one
  // message names value #2, and the first number's characters are returned. With reporting off, -1
  // makes the caller drop the whole text.
  for (int32_t i = 0; i < count; ++i) {
    double v = 0;
    int32_t used = ParseMarkupNumber(text.substr(at), &v);
    if (used == 0) {
      // A first number that fails is not an error: 0 tells the caller to try the text as a word
      // instead.
      if (i == 0) return 0;
      if (!element || !report) return -1;
      for (int32_t j = i; j < count; ++j) {
        values[j] = 0;
        // Point and size pass `what`, so their format takes the kind of value and then the index;
        // rectangles pass null and their format takes only the index.
        if (what)
          ReportMmlError(element, TString::Format(format, TString(what), j + 1));
        else
          ReportMmlError(element, TString::Format(format, j + 1));
      }
      return static_cast<int32_t>(at);
    }
    values[i] = v;
    at += static_cast<size_t>(used);
  }
  return static_cast<int32_t>(at);
}

// After `consumed`: blanks, '@' and another expression parsed by `parseOther` (returning its
// consumed). The total includes the '@' part only when it parsed.
template <class ParseOther>
int32_t ApplySubtraction(std::u16string_view text, int32_t consumed, ParseOther parseOther) {
  // Blanks after the first value are skipped only to look for '@'. With no '@', or when the right
  // side consumes nothing, the count stays at `consumed` and trailing text is left unread.
  size_t at = SkipBlanks(text, static_cast<size_t>(consumed));
  if (at >= text.size() || text[at] != u'@') return consumed;
  int32_t used = parseOther(text.substr(at + 1));
  // Example: "p@q" with consumed 1 finds '@' at 1; parseOther reads "q" as 1, giving 1 + 1 + 1 =
  // 3.
  return used > 0 ? static_cast<int32_t>(at + 1) + used : consumed;
}

}  // namespace

int32_t TruncToInt(double value) {
  // kLimit is 1073741824: 2e9 gives 1073741824, -5e9 gives -1073741824, and -3.7 truncates to -3.
  constexpr double kLimit = 1 << 30;
  if (std::isnan(value)) return 0;
  if (value >= kLimit) return static_cast<int32_t>(kLimit);
  if (value <= -kLimit) return -static_cast<int32_t>(kLimit);
  return static_cast<int32_t>(value);
}

RectI TruncRect(const RectD& r) {
  // Each edge is truncated on its own: {-0.5, 0.5, 10.9, 3.2} becomes {0, 0, 10, 3}.
  return {TruncToInt(r.left), TruncToInt(r.top), TruncToInt(r.right), TruncToInt(r.bottom)};
}

int32_t ParsePointOrSize(bool isSize, std::u16string_view text, const Element* element, PointD* out,
                         bool report, MResourceFile* package, NamedCollections* collections,
                         int32_t depth) {
  if (text.empty()) return 0;
  const char16_t* lower = isSize ? u"size" : u"point";
  const char16_t* upper = isSize ? u"Size" : u"Point";
  // The depth check comes before anything is read, so a name chain or '@' chain deeper than
  // kMaxNameDepth stops here with one report instead of recursing on.
  if (depth > kMaxNameDepth) {
    ReportIf(report, element,
             TString::Format(u"%s \"%s\" is a circular reference.", TString(upper), TString(text)));
    return 0;
  }
  PointD value;
  double numbers[2] = {0, 0};
  int32_t consumed =
      ReadNumbers(text, numbers, 2, report, element,
                  u"Unable to get numeric value for %s value #%d using '0' instead.", lower);
  // -1 means a partial number list with reporting off: the whole text fails rather than being
  // reread as a name.
  if (consumed < 0) return 0;
  if (consumed > 0) {
    value = {numbers[0], numbers[1]};
  } else {
    // Sources are tried in order: image source, named point or size element, named rect element,
    // collections point, collections rect. The first that exists decides, and a named element that
    // exists but fails to parse is not passed over to the later sources.
    size_t start = 0;
    std::u16string_view word = FirstWord(text, &start);
    if (word.empty()) return 0;
    ImageSourceResult image;
    if (package && LooksLikeImageSource(word) &&
        LoadImageSource(word, package, element, ImageSourceMode::kBounds, false, &image)) {
      value = isSize ? PointD{double(image.bounds.Width()), double(image.bounds.Height())}
                     : PointD{double(image.bounds.left), double(image.bounds.top)};
    } else if (element && *element) {
      TString name(word);
      if (!IsValidIdentifier(word)) {
        ReportIf(
            report, element,
            TString::Format(u"%s \"%s\" is not a valid name identifier.\n", TString(upper), name));
        return 0;
      }
      PointD point;
      RectD rect;
      // `lower` doubles as the tag, so a size text searches <size name=...> elements and a point
      // text <point name=...>; either is read by ParsePointElement one level deeper.
      if (Element named = FindNamedElement(*element, lower, u"name", word)) {
        if (!ParsePointElement(named, &point, report, package, collections, depth + 1)) {
          ReportIf(report, element, TString::Format(u"Bad %s \"%s\".", TString(lower), name));
          return 0;
        }
        value = point;
      } else if (Element namedRect = FindNamedElement(*element, u"rect", u"name", word)) {
        if (!ParseRectElement(namedRect, &rect, report, package, collections, depth + 1)) {
          ReportIf(report, element, TString::Format(u"Bad rect \"%s\".", name));
          return 0;
        }
        // A rectangle stands for a point through its top-left corner and for a size through its
        // width and height.
        value = isSize ? PointD{rect.Width(), rect.Height()} : PointD{rect.left, rect.top};
      } else if (collections && collections->FindNamedPoint(word, &point)) {
        value = point;
      } else if (collections && collections->FindNamedRect(word, &rect)) {
        value = isSize ? PointD{rect.Width(), rect.Height()} : PointD{rect.left, rect.top};
      } else {
        ReportIf(report, element, TString::Format(u"%s \"%s\" not found.\n", TString(upper), name));
        return 0;
      }
    } else {
      return 0;
    }
    // consumed becomes the offset just past the word, blanks before it included.
    consumed = static_cast<int32_t>(start + word.size());
  }
  PointD other;
  // The right side recurses on the rest of the text and applies its own '@' too, so "a @ b @ c"
  // gives a − (b − c).
  consumed = ApplySubtraction(text, consumed, [&](std::u16string_view rest) {
    return ParsePointOrSize(isSize, rest, element, &other, report, package, collections, depth + 1);
  });
  // `other` stays (0,0) when no '@' part parsed, so the value is then left as it was.
  if (other != PointD{}) value = {value.x - other.x, value.y - other.y};
  if (out) *out = value;
  return consumed;
}

int32_t ParseRect(std::u16string_view text, const Element* element, RectD* out, bool report,
                  MResourceFile* package, NamedCollections* collections, const RectD* fractions,
                  int32_t depth) {
  if (text.empty()) return 0;
  if (depth > kMaxNameDepth) {
    ReportIf(report, element,
             TString::Format(u"Rect \"%s\" is a circular reference.", TString(text)));
    return 0;
  }
  RectD value;
  double numbers[4] = {0, 0, 0, 0};
  // Four coordinates are read as left, top, right, bottom, and a partial list is handled as for
  // points.
  int32_t consumed = ReadNumbers(
      text, numbers, 4, report, element,
      u"Unable to get numeric value for rectangle coordinate #%d using '0' instead.", nullptr);
  if (consumed < 0) return 0;
  if (consumed > 0) {
    value = {numbers[0], numbers[1], numbers[2], numbers[3]};
  } else {
    size_t start = 0;
    std::u16string_view word = FirstWord(text, &start);
    // A rectangle name is looked up only among <rect> elements and the collections' rects; named
    // points are not accepted here.
    if (word.empty()) return 0;
    ImageSourceResult image;
    if (package && LooksLikeImageSource(word) &&
        LoadImageSource(word, package, element, ImageSourceMode::kBounds, false, &image)) {
      value = {double(image.bounds.left), double(image.bounds.top), double(image.bounds.right),
               double(image.bounds.bottom)};
    } else if (element && *element) {
      TString name(word);
      if (!IsValidIdentifier(word)) {
        ReportIf(report, element,
                 TString::Format(u"Rect \"%s\" is not a valid name identifier.\n", name));
        return 0;
      }
      RectD rect;
      if (Element named = FindNamedElement(*element, u"rect", u"name", word)) {
        if (!ParseRectElement(named, &rect, report, package, collections, depth + 1)) {
          ReportIf(report, element, TString::Format(u"Bad rectangle %s.", name));
          return 0;
        }
        value = rect;
      } else if (collections && collections->FindNamedRect(word, &rect)) {
        value = rect;
      } else {
        ReportIf(report, element, TString::Format(u"Rect \"%s\" not found.\n", name));
        return 0;
      }
    } else {
      return 0;
    }
    consumed = static_cast<int32_t>(start + word.size());
  }
  RectD other;
  bool subtracted = false;
  // A flag records whether the right side parsed, so even a parsed all-zero rectangle is
  // subtracted, which matters when `fractions` turns the subtraction into an inset. The nested
  // parse passes no fractions, so only the outermost '@' uses them.
  consumed = ApplySubtraction(text, consumed, [&](std::u16string_view rest) {
    int32_t used =
        ParseRect(rest, element, &other, report, package, collections, nullptr, depth + 1);
    subtracted = used > 0;
    return used;
  });
  if (subtracted) {
    // Example: fractions {0, 0, 0.5, 1}, value {10, 10, 20, 20} and other {100, 50, 300, 150} give
    // {-90, -40, -180, -130}.
    value = fractions ? InsetRectByFractions(*fractions, value, other)
                      : RectD{value.left - other.left, value.top - other.top,
                              value.right - other.right, value.bottom - other.bottom};
  }
  if (out) *out = value;
  return consumed;
}

bool ParsePointElement(const Element& element, PointD* out, bool report, MResourceFile* package,
                       NamedCollections* collections, int32_t depth) {
  TString text = element.Text();
  // A blank text reads the attributes and always succeeds. Otherwise this element is the origin
  // for name searches, and any text after the parsed value is ignored.
  if (!IsNotBlank(text.view())) {
    *out = {element.AttributeNumber(u"x", 0), element.AttributeNumber(u"y", 0)};
    return true;
  }
  Element self = element;
  return ParsePointOrSize(false, text.view(), &self, out, report, package, collections, depth) > 0;
}

bool ParseRectElement(const Element& element, RectD* out, bool report, MResourceFile* package,
                      NamedCollections* collections, int32_t depth) {
  TString text = element.Text();
  // This is the same split as ParsePointElement, with each of the four edge attributes defaulting
  // to 0.
  if (!IsNotBlank(text.view())) {
    *out = {element.AttributeNumber(u"left", 0), element.AttributeNumber(u"top", 0),
            element.AttributeNumber(u"right", 0), element.AttributeNumber(u"bottom", 0)};
    return true;
  }
  Element self = element;
  return ParseRect(text.view(), &self, out, report, package, collections, nullptr, depth) > 0;
}

bool ParsePointAttribute(const Element& element, const char16_t* attribute, PointD* out,
                         bool report, MResourceFile* package, NamedCollections* collections) {
  TString text = element.Attribute(attribute);
  // An empty attribute is treated like an absent one: false before any parse, nothing reported and
  // `out` untouched.
  if (text.IsEmpty()) return false;
  return ParsePointOrSize(false, text.view(), &element, out, report, package, collections) > 0;
}

bool ParseSizeAttribute(const Element& element, const char16_t* attribute, PointD* out, bool report,
                        MResourceFile* package, NamedCollections* collections) {
  TString text = element.Attribute(attribute);
  if (text.IsEmpty()) return false;
  return ParsePointOrSize(true, text.view(), &element, out, report, package, collections) > 0;
}

bool ParseRectAttribute(const Element& element, const char16_t* attribute, RectD* out, bool report,
                        MResourceFile* package, NamedCollections* collections,
                        const RectD* fractions) {
  TString text = element.Attribute(attribute);
  if (text.IsEmpty()) return false;
  return ParseRect(text.view(), &element, out, report, package, collections, fractions) > 0;
}

RectD InsetRectByFractions(const RectD& f, const RectD& a, const RectD& b) {
  // Width and height come from `b`, and every edge is measured from b's left or top, truncated
  // before subtracting from `a`.
  double w = b.Width(), h = b.Height();
  return {a.left - std::trunc(b.left + f.left * w), a.top - std::trunc(b.top + f.top * h),
          a.right - std::trunc(b.left + f.right * w), a.bottom - std::trunc(b.top + f.bottom * h)};
}

RectD NegateRectOrigin(const RectD& r) {
  // Keeps the size and moves the rectangle to the origin: {10, 20, 50, 70} becomes {0, 0, 40, 50}.
  return {0, 0, r.right - r.left, r.bottom - r.top};
}

bool ParseAnchoredRect(const Element* element, const char16_t* offsetAttribute,
                       const char16_t* fractionAttribute, MResourceFile* package,
                       NamedCollections* collections, AnchoredRectD* out) {
  RectD& offsets = out->offset;
  RectD& fractions = out->alignment;
  *out = kWholeParent;
  if (!element || !*element) return false;
  bool hasOffsets = element->HasAttribute(offsetAttribute);
  bool hasFractions = element->HasAttribute(fractionAttribute);
  if (!hasOffsets && !hasFractions) return true;
  // Once either attribute is present, the whole-parent fractions are dropped: a missing or bad
  // fraction attribute means all zeros, not {0, 0, 1, 1}.
  fractions = {};
  // Fractions are parsed first because the offset parse takes them: an '@' in the offset text then
  // becomes InsetRectByFractions against them. Both parses run with reporting off.
  bool fractionsParsed =
      ParseRectAttribute(*element, fractionAttribute, &fractions, false, package, collections);
  if (!fractionsParsed) fractions = {};
  bool offsetsParsed = ParseRectAttribute(*element, offsetAttribute, &offsets, false, package,
                                          collections, &fractions);
  if (!offsetsParsed) offsets = {};
  return fractionsParsed || offsetsParsed;
}

bool AnchoredPoint::Parse(const Element* element, const char16_t* pointAttribute,
                          const char16_t* fractionAttribute, MResourceFile* package,
                          NamedCollections* collections) {
  // Both parts are cleared first, so a missing or failed attribute leaves zeros; reporting is off
  // for both parses.
  offset = {};
  fraction = {};
  if (!element || !*element) return false;
  bool offsetParsed =
      ParsePointAttribute(*element, pointAttribute, &offset, false, package, collections);
  if (!offsetParsed) offset = {};
  bool fractionParsed =
      ParsePointAttribute(*element, fractionAttribute, &fraction, false, package, collections);
  if (!fractionParsed) fraction = {};
  return offsetParsed || fractionParsed;
}

PointD AnchoredPoint::Resolve(const RectD& p) const {
  // Example: offset (5,5), fraction (0.5,1) and a 200×100 parent give (105,105); the parent's left
  // and top are not added.
  return {offset.x + fraction.x * p.Width(), offset.y + fraction.y * p.Height()};
}

}  // namespace vk2::markup
