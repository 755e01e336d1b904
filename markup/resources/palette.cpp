/*
 * Builds 256-entry color palettes and 256-entry byte curves from `cp` control-point children. Each
 * build starts from two end points at positions 0 and 1. Each `cp` then adds a point at its x, or
 * replaces the value of a point already at that x. The image style service fills the table from
 * the points, interpolating with a spline when the source element asks for one. ParsePalette looks
 * a named palette up in the collections first, then as a `palette` element in the document.
 */
#include "markup/resources/palette.h"

#include <cmath>
#include <new>

#include "foundation/containers/curve_point_array.h"
#include "markup/parse/identifiers.h"
#include "markup/parse/value_parsers.h"
#include "markup/services/markup_services.h"

namespace vk2::markup {
namespace {

// Sorted by position; a point at an existing position replaces that one's value, otherwise it
// goes after the last point whose position is not greater.
void InsertPoint(CurvePointArray* points, CurvePoint point) {
  for (uint32_t i = 0; i < points->Count(); ++i) {
    // Positions are compared exactly, so a `cp` at x=0 replaces the start value instead of adding
    // a second point there.
    if ((*points)[i].position == point.position) {
      (*points)[i].value = point.value;
      return;
    }
  }
  uint32_t at = 0;
  // With points at 0 and 1, inserting 0.5 stops at index 1 and gives 0, 0.5, 1; a point at 1.5
  // passes both and is appended.
  while (at < points->Count() && (*points)[at].position <= point.position)
    ++at;
  points->InsertAt(at, point);
}

// A curve from its two end points.
CurvePointArray EndPoints(uint32_t first, uint32_t last) {
  CurvePointArray points;
  points.Append({0.0, first});
  points.Append({1.0, last});
  return points;
}

}  // namespace

RefPtr<Palette> Palette::Make(const std::array<uint32_t, 256>& entries) {
  // With std::nothrow, a failed allocation yields a null pointer instead of an exception.
  return RefPtr<Palette>(new (std::nothrow) Palette(entries));
}

RefPtr<Palette> BuildPalette(const Element* element, NamedCollections* collections) {
  CurvePointArray points = EndPoints(0xFF000000u, 0xFFFFFFFFu);
  bool spline = false;
  // A null or empty element leaves only the two end points, with spline off.
  if (element && *element) {
    for (const Element& cp : element->Children(u"cp")) {
      uint32_t color = 0xFF000000u;
      ParseColor(cp.Attribute(u"value", u"0xFF000000").view(), &color, &cp, collections);
      InsertPoint(&points, {cp.AttributeNumber(u"x", 0), color});
    }
    spline = element->AttributeBool(u"spline", false);
  }
  std::array<uint32_t, 256> entries;
  // These entries stay only when no ImageStyleService is available.
  entries.fill(0x88888888u);
  if (auto service = ImageStyleService()) {
    service->MakePalette(points.Data(), static_cast<int32_t>(points.Count()), spline,
                         entries.data());
  }
  return Palette::Make(entries);
}

RefPtr<Palette> ParsePalette(const Element& element, NamedCollections* collections, bool required) {
  TString name = ReadIdentifierAttribute(element, u"palette");
  Element found;
  if (!name.IsEmpty()) {
    if (collections) {
      if (RefPtr<Palette> named = collections->FindNamedPalette(name.view())) return named;
    }
    found = FindNamedElement(element, u"palette", u"name", name.view());
  }
  // No name, or a name found nowhere: null unless required, in which case the palette is built
  // from the end points alone.
  if (!found && !required) return nullptr;
  return BuildPalette(found ? &found : nullptr, collections);
}

std::array<uint8_t, 256> ParseBlendCurve(const Element& element) {
  CurvePointArray points = EndPoints(0, 255);
  bool spline = false;
  TString name = ReadIdentifierAttribute(element, u"blend_curve");
  if (!name.IsEmpty()) {
    if (Element curve = FindNamedElement(element, u"blend_curve", u"name", name.view())) {
      for (const Element& cp : curve.Children(u"cp")) {
        double value = cp.AttributeNumber(u"value", 0);
        // Values are truncated toward zero, so 200.7 gives 200.
        InsertPoint(&points, {cp.AttributeNumber(u"x", 0),
                              static_cast<uint32_t>(static_cast<int32_t>(std::trunc(value)))});
      }
      spline = curve.AttributeBool(u"spline", false);
    }
  }
  std::array<uint8_t, 256> table;
  // The table keeps this fill value when no ImageStyleService is available.
  table.fill(0x88);
  if (auto service = ImageStyleService())
    service->MakeCurve(points.Data(), static_cast<int32_t>(points.Count()), spline, table.data());
  return table;
}

}  // namespace vk2::markup
