// Values of the markup: points, rectangles, and the named collections of an interface
// definition that names in attribute texts are resolved against.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/util/rect.h"
#include "foundation/util/ref_ptr.h"
#include "interfaces/runtime/resource_file.h"

namespace vk2::markup {

class Element;
class Palette;

// An interface definition's named values, as the parsers see them. Lookups by name compare
// without regard to case and fall back to the parent definition.
class NamedCollections {
 public:
  virtual bool FindNamedPoint(std::u16string_view name, PointD* out) = 0;
  virtual bool FindNamedRect(std::u16string_view name, RectD* out) = 0;
  virtual bool FindNamedColor(std::u16string_view name, uint32_t* out) = 0;
  virtual RefPtr<Palette> FindNamedPalette(std::u16string_view name) = 0;
  virtual MResourceFile* Package() = 0;
  // The `color` element named `name` that a search outward from `from` finds first, answered
  // from an index where the collections keep one (true); false: search the document.
  virtual bool FindColorElement(const Element& /*from*/, std::u16string_view /*name*/,
                                Element* /*out*/) {
    return false;
  }

 protected:
  ~NamedCollections() = default;
};

}  // namespace vk2::markup
