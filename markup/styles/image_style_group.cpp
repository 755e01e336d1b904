/*
 * Loads an ordered list of image-style primitives from a section and draws them in that order.
 * Load walks the children under the scope's read budget, copies in the primitives of included
 * groups, and keeps only the primitives whose Parse succeeds. Draw, States and FollowsTime each
 * fold over the whole list.
 */
#include "markup/styles/image_style_group.h"

#include <new>

#include "markup/parse/identifiers.h"
#include "markup/report/error_sink.h"
#include "markup/styles/color_styles.h"
#include "markup/styles/gradient_styles.h"
#include "markup/styles/raster_style.h"
#include "markup/styles/style_library.h"
#include "markup/styles/text_style.h"

namespace vk2::markup {

RefPtr<ImageStyleGroup> ImageStyleGroup::Make() {
  return RefPtr<ImageStyleGroup>(new (std::nothrow) ImageStyleGroup());
}

// Unknown tags give null, and Load skips such children silently.
RefPtr<ImageStyle> MakeImageStylePrimitive(std::u16string_view tag) {
  using C = ColorStyle::Kind;
  using G = GradientStyle::Kind;
  if (tag == u"color_fill") return ColorStyle::Make(C::kFill);
  if (tag == u"color_rect") return ColorStyle::Make(C::kRect);
  if (tag == u"color_ellipse") return ColorStyle::Make(C::kEllipse);
  if (tag == u"color_point") return ColorStyle::Make(C::kPoint);
  if (tag == u"color_line") return ColorStyle::Make(C::kLine);
  if (tag == u"raster") return RasterStyle::Make();
  if (tag == u"gradient_fourpoint") return GradientStyle::Make(G::kFourPoint);
  if (tag == u"gradient_linear") return GradientStyle::Make(G::kLinear);
  if (tag == u"gradient_circular") return GradientStyle::Make(G::kCircular);
  if (tag == u"gradient_radial") return GradientStyle::Make(G::kRadial);
  if (tag == u"text") return TextStyle::Make();
  return nullptr;
}

bool ImageStyleGroup::Load(const StyleScope& outer, const Element& element) {
  if (!element) return false;
  StyleRead ownRead;
  const StyleScope scope = outer.Within(&ownRead);
  // A name set by an earlier load is kept.
  if (name_.IsEmpty()) name_ = ReadIdentifierAttribute(element, u"name", u"_unnamed_");
  transparent_ = element.AttributeBool(u"transparent", false);
  // Children are taken one at a time, so a read that stops early never looks at the rest.
  for (int32_t i = 0; !scope.read->Spent(); ++i) {
    const Element child = element.Child(nullptr, i);
    if (!child || !scope.Spend(1, &child)) break;
    if (!LanguageAllows(child, scope.language)) continue;
    TString tag = child.Tag();
    if (tag == u"include") {
      RefPtr<ImageStyleGroup> included =
          FindIncludedGroup<ImageStyleGroup>(scope, child, &MInterfaceDefinition::GetImageStyle);
      // The budget is checked against the total after adding the include, so an include is taken
      // whole or not at all, sharing the same primitive objects.
      if (!included || !scope.Draws(primitives_.size() + included->primitives_.size(), &child))
        continue;
      for (const auto& primitive : included->primitives_)
        primitives_.push_back(primitive);
      continue;
    }
    RefPtr<ImageStyle> primitive = MakeImageStylePrimitive(tag.view());
    // The budget is checked before parsing. A primitive whose Parse fails is dropped, and the next
    // child is read.
    if (!primitive || !scope.Draws(primitives_.size() + 1, &child)) continue;
    // Text primitives get their own default blend code, and every other primitive gets the group
    // default.
    uint64_t blend = tag == u"text" ? kTextDefaultBlend : kStyleDefaultBlend;
    if (primitive->Parse(scope, child, blend)) primitives_.push_back(primitive);
  }
  return true;
}

bool ImageStyleGroup::Draw(const RectI& rect, MCanvas* canvas, uint32_t states,
                           const AnimationParams& params, double blend) {
  // An empty rectangle draws nothing.
  if (rect.Empty()) return false;
  bool drew = false;
  for (const auto& primitive : primitives_)
    drew |= primitive->Draw(rect, canvas, states, params, blend);
  return drew;
}

uint32_t ImageStyleGroup::States() const {
  // The union of the primitives' state bits, which shows which window states the group paints.
  uint32_t states = 0;
  for (const auto& primitive : primitives_)
    states |= primitive->GetStates();
  return states;
}

bool ImageStyleGroup::FollowsTime() const {
  for (const RefPtr<ImageStyle>& primitive : primitives_) {
    // Stops at the first primitive that follows the time.
    if (primitive->FollowsTime()) return true;
  }
  return false;
}

}  // namespace vk2::markup
