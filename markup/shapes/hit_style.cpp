/*
 * Maps a point inside a rectangle to a hit code, using shapes tested in turn with a default code
 * as fallback. FindHitStyle takes either a literal hit-code list, which becomes a fixed-code
 * style, or a name that it looks up in the definition. A named record is loaded through
 * LoadHitStyle and Parse, which reads each `hitcode` child's shape and code. HitCode checks the
 * entries from last to first.
 */
#include "markup/shapes/hit_style.h"

#include <new>

#include "markup/parse/identifiers.h"
#include "markup/styles/image_style.h"

namespace vk2::markup {

RefPtr<HitStyle> HitStyle::Make() {
  return RefPtr<HitStyle>(new (std::nothrow) HitStyle());
}

RefPtr<HitStyle> HitStyle::FromCode(uint32_t code) {
  RefPtr<HitStyle> style = Make();
  // Entries stay empty, so HitCode always returns this code.
  if (style) style->defaultCode_ = code;
  return style;
}

bool HitStyle::Parse(const StyleScope& outer, const Element& element) {
  if (!element) return false;
  // The shapes of all entries are one read: many entries naming one costly shape stop together.
  StyleRead ownRead;
  // All entries' shape lookups run within this one read.
  const StyleScope scope = outer.Within(&ownRead);
  name_ = ReadIdentifierAttribute(element, u"name");
  uint64_t code = 0;
  // Without default_hitcode, the default is 0.
  if (element.HasAttribute(u"default_hitcode"))
    ParseHitCodeAttribute(element, u"default_hitcode", &code);
  defaultCode_ = static_cast<uint32_t>(code);
  for (const Element& child : element.Children(u"hitcode")) {
    RefPtr<ShapeGroup> shape;
    TString shapeName = ReadIdentifierAttribute(child, u"shape");
    // A valid shape name is looked up. Only when there is no `shape` attribute at all is an inline
    // `shape` child used. An attribute that reads as empty gives no shape.
    if (!shapeName.IsEmpty())
      shape = FindShape(scope.Nested(), shapeName.view(), &child);
    else if (!child.HasAttribute(u"shape"))
      shape = LoadShape(scope.Nested(), child.Child(u"shape", 0));
    // Entries without a shape are dropped, along with their codes.
    if (!shape) continue;
    uint64_t entryCode = 0;
    ParseHitCodeAttribute(child, u"type", &entryCode);
    entries_.push_back({shape, static_cast<uint32_t>(entryCode)});
  }
  return true;
}

uint32_t HitStyle::HitCode(const RectI& rect, int32_t x, int32_t y) {
  // Later entries win: if entries 1 and 2 both contain the point, entry 2's code is returned.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (it->shape->HitTest(rect, x, y)) return it->code;
  }
  return defaultCode_;
}

RefPtr<HitStyle> LoadHitStyle(const StyleScope& scope, const Element& element) {
  if (!element) return nullptr;
  ConsoleReportScope reports;
  RefPtr<HitStyle> style = HitStyle::Make();
  // Parse fails only on an empty element, which is checked above, so a null result here comes from
  // Make.
  if (!style || !style->Parse(scope, element)) return nullptr;
  return style;
}

RefPtr<HitStyle> FindHitStyle(const StyleScope& scope, std::u16string_view text) {
  if (text.empty()) return nullptr;
  uint64_t code = 0;
  // Text that parses as a hit-code list needs no definition.
  if (ParseHitCodeList(text, &code)) return HitStyle::FromCode(static_cast<uint32_t>(code));
  if (!scope.definition) return nullptr;
  RefPtr<MHitStyleDefinition> record;
  if (scope.definition->GetHitStyle(TString(text).c_str(), record.Put()) != 0) return nullptr;
  return LoadHitStyle(scope, RecordElement(record.Get()));
}

}  // namespace vk2::markup
