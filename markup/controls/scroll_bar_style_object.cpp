/*
 * Builds a scroll-bar style from a markup element. Load resolves image-style names through the
 * interface into track, thumb and arrow drawings for each orientation, and reads two pixel sizes.
 * For then hands one orientation's four drawings to a bar. A style counts as loaded once Load has
 * a node, even if none of its names resolves.
 */
#include "markup/controls/scroll_bar_style_object.h"

#include <algorithm>
#include <new>

#include "component/object/query.h"
#include "foundation/util/result.h"
#include "markup/controls/control_properties.h"

namespace vk2::markup {
namespace {

// Bounds markup numbers to sizes a bar can have.
constexpr int32_t kLargestPixels = 4096;

}  // namespace

RefPtr<ScrollBarStyle> ScrollBarStyle::Make() {
  return RefPtr<ScrollBarStyle>(new (std::nothrow) ScrollBarStyle());
}

// A null object gives null. An object whose MScrollBarStyle face is not this module's class also
// gives null, through the dynamic_cast.
ScrollBarStyle* ScrollBarStyle::From(MUnknown* object) {
  auto* style = object ? QueryBorrowed<MScrollBarStyle>(object, kScrollBarStyleClass) : nullptr;
  return style ? dynamic_cast<ScrollBarStyle*>(style) : nullptr;
}

int32_t ScrollBarStyle::Load(MInterfaceDefinition* iface, MXmlNode* node) {
  if (!node) return kErrMissingArg;
  loaded_ = true;
  const Element element{RefPtr<MXmlNode>(node)};
  const ControlProperties properties(element, iface);
  // A name that is not found leaves what was there.
  const auto take = [&](const char16_t* attribute, RefPtr<MImageStyleDrawing>* field) {
    if (RefPtr<MImageStyleDrawing> style = InterfaceImageStyle(iface, properties.Text(attribute)))
      *field = style;
  };
  take(u"img_background_vertical", &verticalTrack_);
  take(u"img_background_horizontal", &horizontalTrack_);
  // The shared img_background fills only an orientation that its own attribute left empty, so a
  // per-orientation track wins over the shared one.
  if (RefPtr<MImageStyleDrawing> both =
          InterfaceImageStyle(iface, properties.Text(u"img_background"))) {
    if (!verticalTrack_) verticalTrack_ = both;
    if (!horizontalTrack_) horizontalTrack_ = both;
  }
  // img_bar is read before the per-orientation thumb names, and those overwrite it only where they
  // resolve. The order differs from the track's but gives the same precedence.
  if (RefPtr<MImageStyleDrawing> both = InterfaceImageStyle(iface, properties.Text(u"img_bar"))) {
    verticalThumb_ = both;
    horizontalThumb_ = both;
  }
  take(u"img_bar_vertical", &verticalThumb_);
  take(u"img_bar_horizontal", &horizontalThumb_);
  take(u"img_upbutton", &up_);
  take(u"img_downbutton", &down_);
  take(u"img_leftbutton", &left_);
  take(u"img_rightbutton", &right_);
  const auto pixels = [&](const char16_t* attribute) {
    // 10 is passed as the fallback for a missing attribute. For example, a markup value of 5000
    // becomes 4096 and -3 becomes 0.
    return std::clamp(properties.Integer(attribute, 10), 0, kLargestPixels);
  };
  thickness_ = pixels(u"pixel_scrollbarthickness");
  minThumb_ = pixels(u"pixel_minscrollbarsize");
  return kOk;
}

ScrollBarStyle::Looks ScrollBarStyle::For(bool vertical) const {
  if (vertical) return Looks{verticalTrack_, verticalThumb_, up_, down_};
  return Looks{horizontalTrack_, horizontalThumb_, left_, right_};
}

}  // namespace vk2::markup
