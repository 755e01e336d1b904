/*
 * Base of every image-style primitive. It reads the attributes they all share, resolves animated
 * quantities through configurable value sources, turns a blend value into the opacity of one draw,
 * and runs each subclass's DrawOwn inside placement and a clip push and pop. Parse must run before
 * Draw, and it ends by calling the subclass's ParseOwn, whose result becomes its own.
 */
#include "markup/styles/image_style.h"

#include <cmath>
#include <limits>

#include "markup/parse/identifiers.h"
#include "markup/parse/scalar_parsers.h"
#include "markup/report/error_sink.h"
#include "markup/resources/image_source.h"
#include "markup/resources/palette.h"
#include "markup/shapes/shape_group.h"

namespace vk2::markup {

ImageStyle::~ImageStyle() = default;

namespace {

// An absent or unparsable attribute gives the fallback; a parsed code is narrowed to int32.
int32_t ReadSource(const Element& element, const char16_t* attribute, int32_t fallback) {
  uint64_t code = 0;
  if (!element.HasAttribute(attribute)) return fallback;
  if (!ParseValueSource(element.Attribute(attribute).view(), &code)) return fallback;
  return static_cast<int32_t>(code);
}

double ReadOpacity(const StyleScope& scope, const Element& element) {
  TString text = element.Attribute(u"opacity");
  // A blank attribute means full opacity.
  if (!IsNotBlank(text.view())) return 1.0;
  double value = 1.0;
  // If the layer cannot be loaded, the opacity falls back to 1.0.
  if (ParseMarkupNumber(text.view(), &value) == 0) {
    // Not a number: the opacity of a layer of a layered document.
    ImageSourceResult layer;
    value = LoadImageSource(text.view(), scope.Package(), &element, ImageSourceMode::kOpacity, true,
                            &layer)
                ? layer.opacity
                : 1.0;
  }
  // The value is clamped to 0..1.
  if (!(value >= 0.0)) return 0.0;  // NaN too
  return value > 1.0 ? 1.0 : value;
}

double SourceValue(int32_t source, const AnimationParams& p, bool angle) {
  double value;
  // With angle set, the value is scaled by 360. The angle source gives back p.angle in degrees,
  // and other sources count as fractions of a turn, so a time of 0.25 gives 90 degrees. Position
  // returns early and is never scaled.
  switch (source) {
    case kSourceOpacity:
      value = p.opacity;
      break;
    case kSourceAngle:
      value = p.angle / 360.0;
      break;
    case kSourceAnimTime:
      value = p.time;
      break;
    case kSourceZoom:
      value = p.zoom;
      break;
    case kSourcePosition:
      return p.position;
    default:
      value = 1.0;
      break;
  }
  return angle ? value * 360.0 : value;
}

}  // namespace

bool ImageStyle::Parse(const StyleScope& scope, const Element& element, uint64_t defaultBlend) {
  if (!element) return false;
  // kBlendOpacity is always added, so subclasses apply the draw's opacity.
  blend_ = ParseBlendModeAttribute(element, defaultBlend, scope.Package(), scope.collections) |
           kBlendOpacity;
  opacity_ = static_cast<float>(ReadOpacity(scope, element));
  invertBlend_ = element.AttributeBool(u"invert_blend", false);
  // Only the normal, hover and hit bits are kept.
  states_ = static_cast<uint32_t>(ParseStateAttribute(element)) & 7u;
  // The curve replaces the identity only when blend_curve is non-blank; otherwise the index itself
  // is used as the curve value.
  if (IsNotBlank(element.Attribute(u"blend_curve").view())) {
    curve_ = ParseBlendCurve(element);
    identityCurve_ = false;
  }
  ParseAnchoredRect(&element, u"offset", u"alignment", scope.Package(), scope.collections,
                    &placement_);
  clip_ = element.AttributeBool(u"clip", true);
  angleSource_ = ReadSource(element, u"angle_source", kSourceAngle);
  timeSource_ = ReadSource(element, u"animtime_source", kSourceAnimTime);
  zoomSource_ = ReadSource(element, u"zoom_source", kSourceZoom);
  opacitySource_ = ReadSource(element, u"opacity_source", kSourceOpacity);
  TString shapeName = ReadIdentifierAttribute(element, u"shape");
  if (!shapeName.IsEmpty()) {
    // The shape is looked up in the nested scope. A missing shape is reported, and the primitive
    // then clips to its rectangle only.
    shape_ = FindShape(scope.Nested(), shapeName.view());
    if (!shape_)
      ReportMmlError(&element, TString::Format(u"Couldn't find shape: \"%s\"", shapeName));
  }
  return ParseOwn(scope, element);
}

int32_t ImageStyle::DrawOpacity(double x, const AnimationParams& params) const {
  double a = 1.0;
  // For x in (0,1], index = trunc(255x), c = curve[index] / 255 and a = c / x, or (x - c) / x when
  // inverted. With the identity curve, x = 0.5 gives index 127 and a of about 0.996. Above 1, a
  // stays 1.
  if (x > 0.0 && x <= 1.0) {
    int32_t index = static_cast<int32_t>(255.0 * x);
    double c = (identityCurve_ ? index : curve_[static_cast<size_t>(index)]) / 255.0;
    a = invertBlend_ ? (x - c) / x : c / x;
  } else if (!(x > 1.0)) {
    a = 0.0;  // x <= 0, and NaN
  }
  // The result is scaled to 0..256. Example: a = 1, a source value of 1 and opacity_ 0.5 give 128.
  double result = a * SourceValue(opacitySource_, params, false) * opacity_ * 256.0;
  if (!(result > 0.0)) return 0;
  return result >= 256.0 ? 256 : static_cast<int32_t>(result);
}

double ImageStyle::AngleValue(const AnimationParams& params) const {
  return SourceValue(angleSource_, params, true);
}
double ImageStyle::TimeValue(const AnimationParams& params) const {
  return SourceValue(timeSource_, params, false);
}
double ImageStyle::ZoomValue(const AnimationParams& params) const {
  return SourceValue(zoomSource_, params, false);
}

bool ImageStyle::Draw(const RectI& rect, MCanvas* canvas, uint32_t states,
                      const AnimationParams& params, double blend) {
  // A primitive whose states share no bit with the draw's states is skipped and reports no
  // drawing.
  if (!canvas || (states & states_) == 0) return false;
  RectD placed = placement_.Resolve(RectD::FromRect(rect));
  bool pushed = false;
  if (clip_) {
    // A requested push always happens (also when the clip ends up empty), so the pop pairs.
    pushed = true;
    // The clip uses the unplaced rectangle, while DrawOwn draws in the placed one.
    if (shape_)
      pushed = shape_->ClipCanvas(rect, canvas, kClipIntersect, 1);
    else
      canvas->PushClipRect(rect, kClipIntersect, 1);
  }
  bool drew = DrawOwn(placed, canvas, params, DrawOpacity(blend, params));
  if (pushed) canvas->PopClip(1);
  return drew;
}

}  // namespace vk2::markup
