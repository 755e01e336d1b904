/*
 * Readers that turn a markup element's attribute text into values through the interface
 * definition. Each one fetches the attribute text, asks the definition to resolve it, and converts
 * the answer. Any missing input or failed step gives false or null and leaves the output
 * untouched. Returned objects are adopted from the definition or the image service.
 */
#include "gui/window_base/style_element.h"

#include <cmath>

#include "component/module/runtime_loader.h"
#include "interfaces/graphics/image.h"
#include "interfaces/ids.h"

namespace vk2::gui {
namespace {

// NaN, infinities and values outside int32 give 0 instead of an undefined conversion. Otherwise
// the value is truncated toward zero: 3.9 gives 3, -3.9 gives -3, and 1e10 gives 0.
int32_t Truncated(double value) {
  if (!std::isfinite(value) || value >= 2147483647.0 || value <= -2147483648.0) return 0;
  return static_cast<int32_t>(value);
}

}  // namespace

RefPtr<MXmlNode> FindStyleElement(MInterfaceDefinition* definition, const char16_t* name) {
  if (!definition || !name) return nullptr;
  MXmlNode* node = nullptr;
  if (definition->GetProperty(name, &node) != 0 || !node) return nullptr;
  return RefPtr<MXmlNode>::Adopt(node);
}

// A missing or unparsable attribute gives all zeros, because the array starts zeroed and
// ReadRectAttribute writes it only on success.
RectI ReadBorderOffset(MInterfaceDefinition* definition, MXmlNode* element) {
  std::array<int32_t, 4> rect{};
  ReadRectAttribute(definition, element, u"rect_borderoffset", &rect);
  return RectI{rect[0], rect[1], rect[2], rect[3]};
}

bool ReadRectAttribute(MInterfaceDefinition* definition, MXmlNode* element, const char16_t* name,
                       std::array<int32_t, 4>* out) {
  TString text;
  double rect[4] = {0, 0, 0, 0};
  if (!definition || !element || !out || element->GetAttribute(name, &text) != 0 ||
      definition->GetRect(text.c_str(), rect) != 0) {
    return false;
  }
  for (size_t i = 0; i < 4; ++i)
    (*out)[i] = Truncated(rect[i]);
  return true;
}

bool ReadColorAttribute(MInterfaceDefinition* definition, MXmlNode* element, const char16_t* name,
                        uint32_t* out) {
  TString text;
  uint32_t colour = 0;
  if (!definition || !element || !out || element->GetAttribute(name, &text) != 0 ||
      definition->GetColor(text.c_str(), &colour) != 0) {
    return false;
  }
  *out = colour;
  return true;
}

RefPtr<MImageStyleDrawing> ReadImageAttribute(MInterfaceDefinition* definition, MXmlNode* element,
                                              const char16_t* name) {
  TString text;
  MImageStyleDrawing* image = nullptr;
  if (!definition || !element || element->GetAttribute(name, &text) != 0 ||
      definition->GetImageStyleDrawing(text.c_str(), &image) != 0 || !image) {
    return nullptr;
  }
  return RefPtr<MImageStyleDrawing>::Adopt(image);
}

// The font record is resolved first and then copied into a description for the image service. The
// description points into the record's strings and image, which stay alive until GetFont returns.
// A raster record asks for a raster font; every other kind asks for a face.
RefPtr<MFont> ReadFontAttribute(MInterfaceDefinition* definition, MXmlNode* element,
                                const char16_t* name) {
  TString text;
  FontRecord record;
  if (!definition || !element || element->GetAttribute(name, &text) != 0 ||
      definition->GetFont(text.c_str(), nullptr, &record) < 0) {
    return nullptr;
  }
  RefPtr<MImageService> images =
      CreateRuntimeObject<MImageService>(kImageServiceClass, kIID_MImageService);
  if (!images) return nullptr;
  FontDescription description;
  description.kind = record.kind == FontRecordKind::kRaster ? kFontRaster : kFontFace;
  description.face = record.face.c_str();
  description.size = record.size;
  description.style = record.style;
  description.smoothed = record.smoothed;
  description.image = record.image.Get();
  description.glyphList = record.glyphs.c_str();
  description.tracking = record.tracking;
  description.monochrome = record.monochrome;
  description.startX = record.startX;
  description.startY = record.startY;
  MFont* font = nullptr;
  if (images->GetFont(&description, &font) < 0 || !font) return nullptr;
  return RefPtr<MFont>::Adopt(font);
}

// The parsed 64-bit value is narrowed to 32 bits, so any higher bits are dropped.
bool ReadJustificationAttribute(MInterfaceDefinition* definition, MXmlNode* element,
                                const char16_t* name, uint32_t* out) {
  TString text;
  uint64_t value = 0;
  if (!definition || !element || !out || element->GetAttribute(name, &text) != 0 ||
      definition->ParseAlignmentValue(text.c_str(), &value) < 0) {
    return false;
  }
  *out = static_cast<uint32_t>(value);
  return true;
}

}  // namespace vk2::gui
