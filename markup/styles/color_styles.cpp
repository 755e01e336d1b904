/*
 * Draws the solid-colour primitives: a fill, a rectangle (framed or filled, optionally rounded),
 * an ellipse, a point and a line. ParseOwn reads the colour, thickness, filled flag and
 * antialiasing, and writes a console warning when a colour is given but does not parse. DrawOwn
 * chooses the canvas call by kind and passes the base class's blend code and the opacity it
 * computed.
 */
#include "markup/styles/color_styles.h"

#include <new>

#include "markup/services/markup_services.h"

namespace vk2::markup {
namespace {

// Level of the console warnings about colours.
constexpr int32_t kConsoleWarning = 6;

// Line breaks out of the switch so that the final return covers it.
const char16_t* InvalidColorWarning(ColorStyle::Kind kind) {
  switch (kind) {
    case ColorStyle::Kind::kFill:
      return u"Warning: color_fill ImageStyle had invalid colour\n";
    case ColorStyle::Kind::kRect:
      return u"Warning: color_rect ImageStyle had invalid colour\n";
    case ColorStyle::Kind::kEllipse:
      return u"Warning: colorellipse ImageStyle had invalid colour\n";
    case ColorStyle::Kind::kPoint:
      return u"Warning: colorpoint ImageStyle had invalid colour\n";
    case ColorStyle::Kind::kLine:
      break;
  }
  return u"Warning: colorline ImageStyle had invalid colour\n";
}

}  // namespace

RefPtr<ImageStyle> ColorStyle::Make(Kind kind) {
  return RefPtr<ImageStyle>(new (std::nothrow) ColorStyle(kind));
}

bool ColorStyle::ParseOwn(const StyleScope& scope, const Element& element) {
  // The default colour. It is set again after a failed parse, so a colour that does not parse is
  // never used.
  color_ = 0xFF000000;
  if (element.HasAttribute(u"color") &&
      ParseColor(element.Attribute(u"color").view(), &color_, &element, scope.collections) <= 0) {
    WriteConsole(kConsoleWarning, TString(InvalidColorWarning(kind_)));
    color_ = 0xFF000000;
  }
  thickness_ = static_cast<float>(element.AttributeNumber(u"thickness", 1.0));
  filled_ = element.AttributeBool(u"filled", false);
  if (kind_ == Kind::kRect) {
    // For rectangles, antialiasing defaults on exactly when cornerradius is nonzero. Every other
    // kind defaults it off.
    cornerRadius_ = static_cast<float>(element.AttributeNumber(u"cornerradius", 0.0));
    rounded_ = cornerRadius_ != 0.0f;
    antialiased_ = element.AttributeBool(u"antialiased", rounded_);
  } else {
    antialiased_ = element.AttributeBool(u"antialiased", false);
  }
  return true;
}

bool ColorStyle::DrawOwn(const RectD& p, MCanvas* canvas, const AnimationParams&, int32_t opacity) {
  const uint64_t b = BlendCode();
  const RectD rect{p.left, p.top, p.right, p.bottom};
  const double cx = (p.left + p.right) / 2, cy = (p.top + p.bottom) / 2;
  switch (kind_) {
    case Kind::kFill:
      canvas->FillRect(rect, color_, b, opacity, false);
      break;
    case Kind::kRect:
      // Rectangles without rounding use the parsed antialias flag for both the filled and the
      // framed case.
      if (rounded_ && cornerRadius_ != 0.0f) {
        if (filled_)
          canvas->FillRoundRect(rect, cornerRadius_, cornerRadius_, color_, b, opacity,
                                antialiased_);
        else
          canvas->FrameRoundRect(rect, cornerRadius_, cornerRadius_, thickness_, color_, b, opacity,
                                 antialiased_);
      } else if (filled_) {
        canvas->FillRect(rect, color_, b, opacity, antialiased_);
      } else {
        canvas->FrameRect(rect, thickness_, thickness_, color_, b, opacity, antialiased_);
      }
      break;
    case Kind::kEllipse: {
      // The radii leave twice the thickness free at each side, filled or not.
      double rx = p.Width() / 2 - 2 * thickness_, ry = p.Height() / 2 - 2 * thickness_;
      // Example: a 20 by 10 area with thickness 1 gives radii 8 and 3. With thickness 3 the
      // vertical radius is -1, so nothing is drawn.
      if (rx > 0 && ry > 0)
        canvas->Ellipse(cx, cy, rx, ry, color_, filled_, b, thickness_, opacity, true);
      break;
    }
    case Kind::kPoint:
      // The point is drawn at the centre of the placed rectangle.
      canvas->Point(cx, cy, color_, b, opacity, antialiased_);
      break;
    case Kind::kLine:
      // The line runs from the placed rectangle's top-left corner to its bottom-right corner.
      canvas->Line(p.left, p.top, p.right, p.bottom, color_, b, thickness_, opacity, antialiased_);
      break;
  }
  return true;
}

}  // namespace vk2::markup
