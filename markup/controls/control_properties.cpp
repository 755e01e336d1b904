/*
 * Reads a control's markup attributes by type, and each read falls back to the caller's value when
 * the attribute is missing or does not parse. Colors and rects go through the interface definition
 * when there is one, and otherwise the literal text is parsed. There are also helpers that reach
 * the concrete definition objects and that write integer window properties.
 */
#include "markup/controls/control_properties.h"

#include <cmath>

#include "markup/definition/interface_definition_object.h"
#include "markup/definition/style_readers.h"
#include "markup/definition/window_definition_object.h"
#include "markup/parse/scalar_parsers.h"
#include "markup/parse/value_parsers.h"

namespace vk2::markup {

bool ControlProperties::Has(const char16_t* name) const {
  return element_.HasAttribute(name);
}

int32_t ControlProperties::Integer(const char16_t* name, int32_t fallback) const {
  if (!Has(name)) return fallback;
  int32_t value = 0;
  const TString text = Text(name);
  // Only a positive parse result is used: a missing attribute, or text such as "abc", gives the
  // fallback.
  return ParseIntegerMarkup(text.view(), &value) > 0 ? value : fallback;
}

double ControlProperties::Number(const char16_t* name, double fallback) const {
  const double value = element_.AttributeNumber(name, fallback);
  // Infinite or NaN values are replaced by the fallback.
  return std::isfinite(value) ? value : fallback;
}

bool ControlProperties::Bool(const char16_t* name, bool fallback) const {
  return element_.AttributeBool(name, fallback);
}

uint32_t ControlProperties::Color(const char16_t* name, uint32_t fallback) const {
  const TString text = Text(name);
  if (text.IsEmpty()) return fallback;
  uint32_t value = 0;
  // With an interface, the text goes only to its GetColor, where 0 means success; the literal
  // parser is used only when there is no interface.
  if (iface_) return iface_->GetColor(text.c_str(), &value) == 0 ? value : fallback;
  return ParseColor(text.view(), &value, nullptr, nullptr) > 0 ? value : fallback;
}

uint32_t ControlProperties::Alignment(const char16_t* name, uint32_t fallback) const {
  if (!Has(name)) return fallback;
  uint64_t value = 0;
  return ParseAlignment(Text(name).view(), &value) ? static_cast<uint32_t>(value) : fallback;
}

uint32_t ControlProperties::Orientation(const char16_t* name, uint32_t fallback) const {
  if (!Has(name)) return fallback;
  uint64_t value = 0;
  return ParseOrientation(Text(name).view(), &value) ? static_cast<uint32_t>(value) : fallback;
}

// out is written only when all four values are finite; otherwise it keeps what it held, which
// leaves text_offset_rect's zero defaults in place.
bool ControlProperties::Rect(const char16_t* name, double out[4]) const {
  const TString text = Text(name);
  if (text.IsEmpty()) return false;
  double values[4] = {};
  if (iface_) {
    if (iface_->GetRect(text.c_str(), values) != 0) return false;
  } else {
    RectD rect;
    if (ParseRect(text.view(), nullptr, &rect, false, nullptr, nullptr) == 0) return false;
    values[0] = rect.left;
    values[1] = rect.top;
    values[2] = rect.right;
    values[3] = rect.bottom;
  }
  for (double v : values)
    if (!std::isfinite(v)) return false;
  for (int i = 0; i < 4; ++i)
    out[i] = values[i];
  return true;
}

bool ControlProperties::IntRect(const char16_t* name, int32_t out[4]) const {
  double values[4];
  if (!Rect(name, values)) return false;
  for (int i = 0; i < 4; ++i) {
    // Bounded, so a huge markup number cannot overflow the conversion.
    const double v = std::trunc(values[i]);
    // Example: 2.7 becomes 2, -3.9 becomes -3, and 5e9 is clamped to 1000000.
    out[i] = v > 1e6 ? 1000000 : v < -1e6 ? -1000000 : static_cast<int32_t>(v);
  }
  return true;
}

Element PropertyElementOf(MWindowDefinition* definition) {
  // Only the markup's own WindowDefinition gives a property element; any other implementation
  // yields a default Element.
  auto* own = dynamic_cast<WindowDefinition*>(definition);
  return own ? own->PropertyElement() : Element();
}

RefPtr<MImageStyleDrawing> InterfaceImageStyle(MInterfaceDefinition* iface, const TString& name) {
  auto* owner = dynamic_cast<InterfaceDefinition*>(iface);
  // The concrete InterfaceDefinition is needed as the owner when reading the style.
  if (!owner || name.IsEmpty()) return nullptr;
  MMarkupDefinition* record = nullptr;
  if (iface->GetImageStyle(name.c_str(), &record) != 0 || !record) return nullptr;
  // Adopt takes over the reference that GetImageStyle returned, so it is released on every return
  // that follows; the node below is adopted the same way.
  auto held = RefPtr<MMarkupDefinition>::Adopt(record);
  MXmlNode* node = nullptr;
  if (held->GetElement(&node) != 0 || !node) return nullptr;
  return ReadImageStyleDrawing(Element(RefPtr<MXmlNode>::Adopt(node)), owner);
}

void WriteIntegerProperty(MWindowElement* window, const char16_t* name, int32_t value) {
  PropertyValue property;
  property.type = kPropertyInteger;
  property.integer = value;
  // The integer is passed both as the declared type and in the value's integer field.
  window->SetProperty(name, kPropertyInteger, &property);
}

}  // namespace vk2::markup
