/*
 * Implements the raster primitive. ParseOwn reads the image, fill mode, nine-slice margins, tile
 * size, rotation settings, palette and film-strip frame count and width from the element. DrawOwn
 * picks the frame for the animation time through ChooseFrame and, when blending, cross-fades it
 * with the next frame into a per-thread scratch surface. It then passes the resulting source to
 * DrawSource, which dispatches on the fill mode to a clipped blit, DrawTiles, DrawNineSlice, a
 * stretch or DrawRotated. DrawOwn reads palette_'s entries, so it relies on ParseOwn having run
 * first.
 */
#include "markup/styles/raster_style.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

#include "markup/parse/scalar_parsers.h"
#include "markup/report/error_sink.h"
#include "markup/resources/image_source.h"
#include "markup/services/markup_services.h"

namespace vk2::markup {
namespace {

// A nine-slice margin or piece size: never negative, never beyond an image side, so sums with
// placed coordinates stay in range.
int32_t Margin(int64_t value) {
  // The input is int64 so that callers' differences of two int32 fields cannot overflow before
  // clamping. For example, -5 becomes 0.
  return static_cast<int32_t>(std::clamp<int64_t>(value, 0, kMaxImageSide));
}

// a + b, held inside the range placed coordinates use.
int32_t Shifted(int32_t a, int32_t b) {
  // The sum is formed in double so that two large int32 values cannot overflow before TruncToInt
  // brings the result back to int32.
  return TruncToInt(static_cast<double>(a) + b);
}

// The result is not normalised: disjoint inputs give left >= right or top >= bottom, which callers
// treat as empty through Empty() or as a loop that never runs.
RectI Intersect(const RectI& a, const RectI& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

// The ramp from black to white every raster without a palette of its own shares.
RefPtr<Palette> DefaultPalette() {
  // Detach hands the built palette's reference to the static pointer, which keeps it for the life
  // of the process. If BuildPalette yields null, the next call tries again.
  static std::mutex mutex;
  static Palette* shared = nullptr;
  std::lock_guard lock(mutex);
  if (!shared) shared = BuildPalette(nullptr, nullptr).Detach();
  return RefPtr<Palette>(shared);
}

// Returns 0, meaning no conversion, when the attribute is absent or names none of the five words.
// The match ignores case, and an unknown word is reported.
int32_t EightBitConversion(const Element& element) {
  if (!element.HasAttribute(u"force8bit")) return 0;
  TString word = element.Attribute(u"force8bit");
  const std::pair<const char16_t*, int32_t> kWords[] = {{u"alpha", kEightBitAlpha},
                                                        {u"red", kEightBitRed},
                                                        {u"green", kEightBitGreen},
                                                        {u"blue", kEightBitBlue},
                                                        {u"intensity", kEightBitIntensity}};
  for (const auto& [name, source] : kWords) {
    if (word.Equals(TString(name), false)) return source;
  }
  ReportMmlError(&element,
                 TString::Format(u"force8bit=\"%s\"\nNot a valid 8bit conversion type.\n", word));
  return 0;
}

// Non-index pixels are read as they are. An index8 pixel goes through the palette, or without one
// through a grey ramp (index 0x40 gives 0xFF404040). The colour is then premultiplied with
// rounding so it matches premultiplied ARGB frames: alpha 128 on channel 255 gives
// (255*128+127)/255 = 128.
uint32_t ArgbOf(const SurfaceView& view, const uint32_t* palette, int32_t x, int32_t y) {
  if (view.format != PixelFormat::kIndex8) return view.Argb(y)[x];
  uint8_t index = view.Row(y)[x];
  uint32_t straight = palette ? palette[index] : 0xFF000000u | (index * 0x010101u);
  uint32_t a = straight >> 24;
  auto premultiply = [a](uint32_t c) { return (c * a + 127) / 255; };
  return (a << 24) | (premultiply((straight >> 16) & 0xFF) << 16) |
         (premultiply((straight >> 8) & 0xFF) << 8) | premultiply(straight & 0xFF);
}

}  // namespace

void CrossFadeFrames(const SurfaceView& a, const SurfaceView& b, const uint32_t* palette,
                     int32_t weight, const SurfaceView& out) {
  const int32_t w = std::min({a.width, b.width, out.width});
  const int32_t h = std::min({a.height, b.height, out.height});
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* row = out.Argb(y);
    for (int32_t x = 0; x < w; ++x) {
      uint32_t pa = ArgbOf(a, palette, x, y), pb = ArgbOf(b, palette, x, y), mixed = 0;
      for (int32_t shift = 0; shift < 32; shift += 8) {
        int32_t ca = static_cast<int32_t>((pa >> shift) & 0xFF);
        int32_t cb = static_cast<int32_t>((pb >> shift) & 0xFF);
        mixed |= static_cast<uint32_t>(ca + (cb - ca) * weight / 256) << shift;
      }
      row[x] = mixed;
    }
  }
}

// With nothrow new, a failed allocation gives a null result instead of throwing.
RefPtr<ImageStyle> RasterStyle::Make() {
  return RefPtr<ImageStyle>(new (std::nothrow) RasterStyle());
}

// A source that fails to load, or loads no image, fails the primitive. Without a source, image_
// stays as it was, and source_offset is not read.
bool RasterStyle::ParseOwn(const StyleScope& scope, const Element& element) {
  MResourceFile* package = scope.Package();
  TString source = element.Attribute(u"source");
  if (IsNotBlank(source.view())) {
    ImageSourceResult loaded;
    if (!LoadImageSource(source.view(), package, &element, ImageSourceMode::kImage, true,
                         &loaded) ||
        !loaded.image)
      return false;
    image_ = loaded.image;
    PointD offset;
    if (ParsePointAttribute(element, u"source_offset", &offset, true, package, scope.collections)) {
      offsetX_ = TruncToInt(offset.x);
      offsetY_ = TruncToInt(offset.y);
    }
  }
  // With no image the bounds are empty, so the size given to ParseFillMode and the default frame
  // width are both 0.
  RectI bounds = image_ ? image_->Bounds() : RectI{};
  fillMode_ = ParseFillMode(element, &inner_, &outer_, &tile_, {bounds.Width(), bounds.Height()},
                            package, scope.collections);
  // Bilinear interpolation is honoured only for the modes that resample the image.
  if (fillMode_ == kFillStretch || fillMode_ == kFillRotate || fillMode_ == kFillRotateTile) {
    if (element.AttributeBool(u"interpolate", false)) SetBlendBits(kBlendBilinear);
  }
  if (fillMode_ == kFillRotate || fillMode_ == kFillRotateTile) {
    zoom_ = element.AttributeNumber(u"zoom", 1.0);
    angleDirection_ = element.AttributeNumber(u"angle_direction", 1.0);
    angle_ = element.AttributeNumber(u"angle", 0.0);
    destCenter_.Parse(&element, u"center_offset", u"center_alignment", package, scope.collections);
    sourceCenter_.Parse(&element, u"source_center_offset", u"source_center_alignment", package,
                        scope.collections);
  }
  // The image is replaced only when the conversion reports success and yields an image; otherwise
  // the original stays.
  int32_t conversion = EightBitConversion(element);
  if (image_ && conversion != 0) {
    RefPtr<MRasterImage> converted;
    if (image_->ConvertToEightBit(conversion, converted.Put()) == 0 && converted)
      image_ = converted;
  }
  palette_ = ParsePalette(element, scope.collections, false);
  if (!palette_) palette_ = DefaultPalette();
  blendFrames_ = element.AttributeBool(u"blend_frames", false);
  frames_ = 1;
  if (element.HasAttribute(u"num_frames"))
    ParseUnsignedMarkup(element.Attribute(u"num_frames").view(), &frames_);
  frameWidth_ = 0;
  if (element.HasAttribute(u"frame_width"))
    ParseUnsignedMarkup(element.Attribute(u"frame_width").view(), &frameWidth_);
  // Each frame defaults to an equal share of the strip: a 400-pixel strip with num_frames=4 gives
  // 100. When frames_ is 0 the width stays 0, which avoids dividing by zero.
  if (frameWidth_ == 0 && frames_ != 0)
    frameWidth_ = static_cast<uint32_t>(bounds.Width()) / frames_;
  return true;
}

// Reduces t to its fractional part f in [0,1). fmod keeps the sign of t, so a negative time is
// shifted up: t=-0.25 gives f=0.75. Non-finite times count as 0. Only true is returned.
bool RasterStyle::ChooseFrame(double t, int32_t* frame, double* fraction) const {
  const double n = frames_;
  if (!std::isfinite(t)) t = 0;
  double f = std::fmod(t, 1.0);
  if (t < 0) f += 1.0;
  // A whole negative time lands on 1.0; it is the same whole time as any other.
  if (f >= 1.0) f = 0.0;
  int32_t chosen;
  // At a whole non-zero time without blending, the last frame is shown, so time 2.0 with 4 frames
  // ends on frame 3 rather than wrapping to frame 0.
  if (f == 0.0 && t != 0.0 && !blendFrames_)
    chosen = static_cast<int32_t>(frames_) - 1;
  else
    chosen = static_cast<int32_t>(n * f);
  *frame = chosen;
  *fraction = (f - chosen / n) * n;
  // The fraction is n*f minus the frame, in [0,1): t=0.6 with 4 frames gives frame 2, fraction
  // 0.4. The last-frame case gives (0-3/4)*4 = -3, which is clamped to 0.
  if (*fraction < 0) *fraction = 0;
  return true;
}

// Returns true even when nothing is drawn, for example with no image or no readable view.
bool RasterStyle::DrawOwn(const RectD& placed, MCanvas* canvas, const AnimationParams& params,
                          int32_t opacity) {
  if (!image_) return true;
  SurfaceView view;
  if (image_->GetView(&view) != 0 || view.Empty()) return true;
  RectI p = TruncRect(placed);
  const RectI bounds = image_->Bounds();
  BlitSource source{view, bounds, palette_->Entries()};
  if (frames_ <= 1) {
    DrawSource(source, p, canvas, params, opacity);
    return true;
  }
  int32_t frame = 0;
  double r = 0;
  ChooseFrame(TimeValue(params), &frame, &r);
  const int64_t fw = frameWidth_;
  // The multiplication is done in int64, and the result is clamped to the strip and intersected
  // with it. With fw=100, frame 2 of a 0..400 strip spans 200..300. A frame past the strip's end
  // is empty, and nothing is drawn for it.
  auto frameRect = [&](int32_t index) {
    int64_t left = fw * index;
    RectI rect{static_cast<int32_t>(std::min<int64_t>(left, bounds.right)), bounds.top,
               static_cast<int32_t>(std::min<int64_t>(left + fw, bounds.right)), bounds.bottom};
    return Intersect(rect, bounds);
  };
  source.rect = frameRect(frame);
  if (source.rect.Empty()) return true;
  // Truncated, so r=0.4 gives weight 102. Because r is below 1, the weight stays within 0..255.
  const int32_t weight = static_cast<int32_t>(r * 256);
  if (!blendFrames_ || weight <= 0) {
    DrawSource(source, p, canvas, params, opacity);
    return true;
  }
  // The last frame fades into frame 0, so the strip loops.
  int32_t next = frame + 1 >= static_cast<int32_t>(frames_) ? 0 : frame + 1;
  RectI nextRect = frameRect(next);
  // Only the overlap of the two frames' sizes is mixed, so a frame narrowed by the strip's end
  // limits the blend.
  const int32_t w = std::min(source.rect.Width(), nextRect.Width());
  const int32_t h = std::min(source.rect.Height(), nextRect.Height());
  if (w <= 0 || h <= 0) {
    DrawSource(source, p, canvas, params, opacity);
    return true;
  }
  // The two frames mixed into the drawing thread's scratch surface, which is then the source:
  // one surface per thread, reused by every raster, instead of one per draw.
  SurfaceView mixed;
  RefPtr<MSurface> scratch;
  RefPtr<MThreadImageService> service = ImageService();
  // The scratch surface must be ARGB32 and at least w by h pixels; anything else takes the
  // unblended path.
  if (!service || service->GetScratch(w, h, scratch.Put()) != 0 || !scratch ||
      scratch->GetView(&mixed) != 0 || mixed.format != PixelFormat::kArgb32 || mixed.width < w ||
      mixed.height < h) {
    // No scratch to be had (out of memory): the frame without its neighbour.
    DrawSource(source, p, canvas, params, opacity);
    return true;
  }
  // Copies the view and moves its start to the rect's top-left (1 byte per pixel for index8,
  // otherwise 4). Only the start, width and height differ from the whole image.
  auto sub = [&view](const RectI& rect) {
    SurfaceView part = view;
    int32_t bytes = view.format == PixelFormat::kIndex8 ? 1 : 4;
    part.bits = view.Row(rect.top) + rect.left * bytes;
    part.width = rect.Width();
    part.height = rect.Height();
    return part;
  };
  CrossFadeFrames(sub(source.rect), sub(nextRect), palette_->Entries(), weight, mixed);
  // The mixed pixels are already premultiplied ARGB, so this source has no palette and reads from
  // the scratch surface's top-left.
  DrawSource(BlitSource{mixed, RectI{0, 0, w, h}, nullptr}, p, canvas, params, opacity);
  return true;
}

void RasterStyle::DrawSource(const BlitSource& source, const RectI& p, MCanvas* canvas,
                             const AnimationParams& params, int32_t opacity) {
  // BlendCode carries the blend bits set in ParseOwn, such as bilinear.
  const uint64_t b = BlendCode();
  switch (fillMode_) {
    case kFillOnce:
      // The image's top-left lands at P's top-left moved by the source offset; nothing
      // outside P.
      canvas->PushClipRect(p, kClipIntersect, 1);
      canvas->Blit(source, Shifted(p.left, offsetX_), Shifted(p.top, offsetY_), b, opacity);
      canvas->PopClip(1);
      break;
    case kFillTile:
      DrawTiles(source, p, canvas, opacity);
      break;
    case kFillResize:
    case kFillResizeNoCorner:
    case kFillResizeCornerOnly:
      DrawNineSlice(source, p, canvas, opacity);
      break;
    case kFillStretch:
      canvas->StretchBlit(source, p, b, opacity);
      break;
    case kFillRotate:
    case kFillRotateTile:
      DrawRotated(source, p, canvas, params, opacity);
      break;
    // Fill modes outside the enum draw nothing.
    default:
      break;
  }
}

// Each step blits the whole source rect: a tile size smaller than the source makes tiles overlap,
// and a larger one leaves gaps. All drawing is clipped to P.
void RasterStyle::DrawTiles(const BlitSource& source, const RectI& p, MCanvas* canvas,
                            int32_t opacity) {
  if (p.Empty()) return;
  const uint64_t b = BlendCode();
  int32_t tw = tile_.width > 0 ? tile_.width : source.rect.Width();
  int32_t th = tile_.height > 0 ? tile_.height : source.rect.Height();
  // A zero tile size would make the loops never advance, so nothing is drawn.
  if (tw <= 0 || th <= 0) return;
  canvas->PushClipRect(p, kClipIntersect, 1);
  const int64_t x0 = static_cast<int64_t>(p.left) + offsetX_;
  const int64_t y0 = static_cast<int64_t>(p.top) + offsetY_;
  if (tw == source.rect.Width() && th == source.rect.Height()) {
    // Tiles as large as the source: the canvas repeats it in one call.
    RectI dest{Shifted(p.left, offsetX_), Shifted(p.top, offsetY_), p.right, p.bottom};
    if (!dest.Empty()) canvas->TileBlit(source, dest, 0, 0, b, opacity);
  } else {
    // Other tile sizes step by the tile size; only the tiles that reach the visible part.
    RectI visible = p;
    RectI clip;
    // If the clip bounds cannot be read, P alone bounds the loops.
    if (canvas->GetClipBounds(&clip) == 0) visible = Intersect(visible, clip);
    int64_t startX = x0, startY = y0;
    // Whole tiles that end before the visible left are skipped: x0=0, tw=30, visible.left=100
    // gives startX = 90, whose tile covers 90..120.
    if (startX + tw <= visible.left) startX += (visible.left - startX) / tw * tw;
    if (startY + th <= visible.top) startY += (visible.top - startY) / th * th;
    for (int64_t y = startY; y < visible.bottom; y += th) {
      for (int64_t x = startX; x < visible.right; x += tw)
        canvas->Blit(source, static_cast<int32_t>(x), static_cast<int32_t>(y), b, opacity);
    }
  }
  canvas->PopClip(1);
}

// The margins come from inner_ and outer_. With inner 10,10,90,90 and outer 0,0,100,100, each
// margin is 10 and the repeating edge piece is 80 wide and 80 high. Pieces are cut relative to the
// frame's top-left and intersected with it, so none reaches outside the frame. Only corners and
// edges are drawn here.
void RasterStyle::DrawNineSlice(const BlitSource& source, const RectI& p, MCanvas* canvas,
                                int32_t opacity) {
  const uint64_t b = BlendCode();
  const int32_t sx = source.rect.left, sy = source.rect.top;
  const int32_t left = Margin(inner_.left), top = Margin(inner_.top);
  const int32_t right = Margin(int64_t{outer_.right} - inner_.right);
  const int32_t bottom = Margin(int64_t{outer_.bottom} - inner_.bottom);
  const int32_t innerW = Margin(int64_t{inner_.right} - inner_.left);
  const int32_t innerH = Margin(int64_t{inner_.bottom} - inner_.top);
  // One piece of the source (relative to its top-left) at a point of the canvas.
  auto piece = [&](int32_t x, int32_t y, int32_t w, int32_t h, int32_t destX, int32_t destY) {
    if (w <= 0 || h <= 0) return;
    BlitSource part = source;
    const int32_t fromX = Shifted(sx, x), fromY = Shifted(sy, y);
    part.rect = Intersect(RectI{fromX, fromY, Shifted(fromX, w), Shifted(fromY, h)}, source.rect);
    if (!part.rect.Empty()) canvas->Blit(part, destX, destY, b, opacity);
  };
  // Corners go to P's four corners at their natural size; kFillResizeNoCorner leaves them out.
  if (fillMode_ != kFillResizeNoCorner) {
    piece(0, 0, left, top, p.left, p.top);
    piece(inner_.right, 0, right, top, p.right - right, p.top);
    piece(0, inner_.bottom, left, bottom, p.left, p.bottom - bottom);
    piece(inner_.right, inner_.bottom, right, bottom, p.right - right, p.bottom - bottom);
  }
  // A zero inner width or height would give a step of 0 and a loop that never ends, so the edges
  // are skipped.
  if (fillMode_ == kFillResizeCornerOnly || innerW <= 0 || innerH <= 0) return;
  RectI clip;
  if (canvas->GetClipBounds(&clip) != 0) clip = p;
  // Edges repeat along P's sides; only the repeats that reach the visible part are drawn.
  auto firstStep = [](int64_t start, int32_t step, int32_t visibleStart) {
    return start + step <= visibleStart ? start + (visibleStart - start) / step * step : start;
  };
  // The band between the left and right margins is clipped, so the last repeat of the top and
  // bottom edges cannot spill into the corners.
  canvas->PushClipRect(RectI{p.left + left, p.top, p.right - right, p.bottom}, kClipIntersect, 1);
  int64_t endX = std::min(p.right - right, clip.right);
  for (int64_t x = firstStep(p.left + left, innerW, clip.left); x < endX; x += innerW) {
    piece(inner_.left, 0, innerW, top, static_cast<int32_t>(x), p.top);
    piece(inner_.left, inner_.bottom, innerW, bottom, static_cast<int32_t>(x), p.bottom - bottom);
  }
  canvas->PopClip(1);
  // In the same way, the left and right edges repeat down the band between the top and bottom
  // margins.
  canvas->PushClipRect(RectI{p.left, p.top + top, p.right, p.bottom - bottom}, kClipIntersect, 1);
  int64_t endY = std::min(p.bottom - bottom, clip.bottom);
  for (int64_t y = firstStep(p.top + top, innerH, clip.top); y < endY; y += innerH) {
    piece(0, inner_.top, left, innerH, p.left, static_cast<int32_t>(y));
    piece(inner_.right, inner_.top, right, innerH, p.right - right, static_cast<int32_t>(y));
  }
  canvas->PopClip(1);
}

// A single-frame raster does not follow time through its strip. The angle and zoom count only in
// the rotate modes.
bool RasterStyle::FollowsTime() const {
  if (ImageStyle::FollowsTime()) return true;
  if (frames_ > 1 && TimeFollowsTime()) return true;
  const bool rotated = fillMode_ == kFillRotate || fillMode_ == kFillRotateTile;
  return rotated && (AngleFollowsTime() || ZoomFollowsTime());
}

void RasterStyle::DrawRotated(const BlitSource& source, const RectI& p, MCanvas* canvas,
                              const AnimationParams& params, int32_t opacity) {
  // The combined zoom is divided by √2, so zoom 1 gives a scale of about 0.707. The angle is in
  // degrees: a=90, direction -1 and angle 30 give -60.
  const double a = AngleValue(params), z = ZoomValue(params);
  RotateArgs args;
  args.scaleX = args.scaleY = z * zoom_ / std::sqrt(2.0);
  args.angle = (a * angleDirection_ + angle_) * kDegreesToRadians;
  // The anchored centres are resolved within P and within the frame rect, and each is added to
  // that rect's top-left.
  PointD dest = destCenter_.Resolve(RectD::FromRect(p));
  args.destCenterX = p.left + dest.x;
  args.destCenterY = p.top + dest.y;
  PointD from = sourceCenter_.Resolve(RectD::FromRect(source.rect));
  args.sourceCenterX = source.rect.left + from.x;
  args.sourceCenterY = source.rect.top + from.y;
  // kFillRotateTile adds the tiling bit to the same blend code.
  uint64_t code = BlendCode() | (fillMode_ == kFillRotateTile ? kBlendRotateTile : 0);
  canvas->RotateBlit(source, args, code, opacity);
}

}  // namespace vk2::markup
