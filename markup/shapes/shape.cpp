/*
 * Turns one shape element into a primitive and combines it into a group's 1-bit mask. Parse reads
 * the placement, and then by kind either the corner size or a raster's mask with its fill mode and
 * margins. Apply resolves the placement against the mask's rectangle and combines the primitive
 * with the combine mode the group set through SetCombineMode. The nine-slice fill modes build
 * their cells bit by bit in a second mask of the target's size, using Bit and SetBit, and combine
 * it into the target once at the end.
 */
#include "markup/shapes/shape.h"

#include <algorithm>
#include <new>

#include "markup/resources/image_source.h"
#include "markup/services/markup_services.h"
#include "markup/styles/image_style.h"

namespace vk2::markup {
namespace {

// Fill-mode codes as ParseFillMode returns them. Apply treats tile like a plain rectangle, once as
// the mask placed at the area's corner, and the three resize modes as nine-slice; any other code
// combines nothing.
constexpr int32_t kFillOnceMode = 0, kFillTileMode = 1, kFillResizeMode = 2,
                  kFillResizeNoCornerMode = 3, kFillResizeCornerOnlyMode = 4;

// Bits are read most significant first, so x = 10 reads byte 1 shifted right by 7 - 2 = 5.
// Coordinates outside the view read as clear, so nine-slice lookups past the image, or the -1 row
// and column, add no bit.
bool Bit(const SurfaceView& m, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= m.width || y >= m.height) return false;
  return (m.Row(y)[x >> 3] >> (7 - (x & 7))) & 1;
}

// Does no bounds check. ApplyNineSlice passes only visible target coordinates, and the collecting
// mask has the target's size.
void SetBit(const SurfaceView& m, int32_t x, int32_t y) {
  m.Row(y)[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
}

// Null when there is no image service or creation fails. Callers then skip the step that needed
// the mask.
RefPtr<MMaskImage> NewMask(int32_t width, int32_t height) {
  RefPtr<MThreadImageService> images = ImageService();
  RefPtr<MMaskImage> mask;
  if (!images || images->CreateMask(width, height, mask.Put()) != 0) return nullptr;
  return mask;
}

// Positive modulo.
int32_t Wrap(int64_t value, int32_t step) {
  // The % operator keeps the dividend's sign, so Wrap(-3, 5) takes r = -3 and returns 2. Step must
  // be nonzero; the callers check innerW and innerH first.
  int64_t r = value % step;
  return static_cast<int32_t>(r < 0 ? r + step : r);
}

}  // namespace

// The word is trimmed, then compared ignoring case. "OR", an empty word and any unknown word all
// give union.
int32_t CombineModeOfWord(std::u16string_view word) {
  TString text = TString(word).Trimmed();
  if (text.Equals(TString(u"AND"), false)) return kClipIntersect;
  if (text.Equals(TString(u"XOR"), false)) return kClipXor;
  if (text.Equals(TString(u"DIFF"), false)) return kClipDifference;
  return kClipUnion;
}

RefPtr<Shape> Shape::Make(Kind kind) {
  return RefPtr<Shape>(new (std::nothrow) Shape(kind));
}

bool Shape::Parse(const StyleScope& scope, const Element& element) {
  if (!element) return false;
  MResourceFile* package = scope.Package();
  if (kind_ == Kind::kRaster) {
    TString source = element.Attribute(u"source");
    RectI bounds;
    if (!source.IsEmpty()) {
      ImageSourceResult loaded;
      if (!LoadImageSource(source.view(), package, &element, ImageSourceMode::kImage, true,
                           &loaded) ||
          !loaded.image)
        return false;
      bounds = loaded.image->Bounds();
      // If extraction fails, image_ stays null and Apply later combines the plain placed rectangle
      // instead.
      if (loaded.image->ExtractMask(0xFF000000, 0x80, image_.Put()) != 0) image_ = nullptr;
      PointD offset;
      // The shift copies the mask into a new mask of the same size, so any part moved past an edge
      // is lost. Offsets truncate, and if the new mask cannot be made the unshifted mask is kept.
      if (image_ && ParsePointAttribute(element, u"source_offset", &offset, true, package,
                                        scope.collections)) {
        SurfaceView view;
        image_->GetView(&view);
        if (RefPtr<MMaskImage> moved = NewMask(view.width, view.height)) {
          moved->CombineMask(image_.Get(), TruncToInt(offset.x), TruncToInt(offset.y),
                             kClipReplace);
          image_ = moved;
        }
      }
    }
    ParseAnchoredRect(&element, u"offset", u"alignment", package, scope.collections, &placement_);
    // With no source, bounds stay empty, so the fill-mode margins are read against a 0 by 0 image.
    fillMode_ = ParseFillMode(element, &inner_, &outer_, &tile_, {bounds.Width(), bounds.Height()},
                              package, scope.collections);
    // A raster without a source attribute still succeeds; only a source that fails to load returns
    // false.
    return true;
  }
  ParseAnchoredRect(&element, u"offset", u"alignment", package, scope.collections, &placement_);
  if (kind_ == Kind::kRoundRect) {
    PointD size;
    // Without corner_size the corner dimensions keep their zero defaults.
    if (ParseSizeAttribute(element, u"corner_size", &size, true, package, scope.collections)) {
      cornerWidth_ = TruncToInt(size.x);
      cornerHeight_ = TruncToInt(size.y);
    }
  }
  return true;
}

bool Shape::Apply(const RectI& rect, MMaskImage* mask) const {
  if (!mask) return true;
  // The placement is resolved in doubles and then truncated to whole pixels.
  RectI p = TruncRect(placement_.Resolve(RectD::FromRect(rect)));
  if (p.Empty()) {
    // An empty area leaves nothing of an intersection.
    if (mode_ == kClipReplace || mode_ == kClipIntersect) mask->CombineRect(RectI{}, kClipReplace);
    return true;
  }
  switch (kind_) {
    case Kind::kRect:
      mask->CombineRect(p, mode_);
      break;
    case Kind::kEllipse:
      mask->CombineEllipse(p, mode_);
      break;
    case Kind::kRoundRect:
      mask->CombineRoundRect(p, cornerWidth_, cornerHeight_, mode_);
      break;
    case Kind::kRaster:
      // Tile mode and a raster without an extracted mask both combine the placed rectangle itself.
      if (!image_ || fillMode_ == kFillTileMode)
        mask->CombineRect(p, mode_);
      else if (fillMode_ == kFillOnceMode)
        mask->CombineMask(image_.Get(), p.left, p.top, mode_);
      else if (fillMode_ >= kFillResizeMode && fillMode_ <= kFillResizeCornerOnlyMode)
        ApplyNineSlice(p, mask);
      break;
  }
  return true;
}

// The nine cells of P, each taken from the matching part of the image mask: corners as they
// stand, edges repeated along their side, the centre solid. Collected apart, then combined.
void Shape::ApplyNineSlice(const RectI& p, MMaskImage* mask) const {
  SurfaceView target, image;
  // Apply calls this only when image_ is set. If either view fails, or the collecting mask cannot
  // be made, the target stays unchanged.
  if (mask->GetView(&target) != 0 || image_->GetView(&image) != 0) return;
  RefPtr<MMaskImage> collected = NewMask(target.width, target.height);
  SurfaceView out;
  if (!collected || collected->GetView(&out) != 0) return;
  // Margins held to an image's side, so sums with placed coordinates stay in range.
  auto margin = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, kMaxImageSide));
  };
  // Left and top are the inner rectangle's origin in the image, right and bottom the gaps from its
  // far edges to outer's, and innerW and innerH its size; each is clamped to 0..kMaxImageSide.
  // Example: inner {4,4,12,12} with outer {0,0,16,16} gives margins of 4 and an 8 by 8 middle.
  const int32_t left = margin(inner_.left), top = margin(inner_.top);
  const int32_t right = margin(int64_t{outer_.right} - inner_.right);
  const int32_t bottom = margin(int64_t{outer_.bottom} - inner_.bottom);
  const int32_t innerW = margin(int64_t{inner_.right} - inner_.left);
  const int32_t innerH = margin(int64_t{inner_.bottom} - inner_.top);
  // The no-corner mode drops the four corners; the corner-only mode drops the edges and the
  // centre.
  const bool corners = fillMode_ != kFillResizeNoCornerMode;
  const bool edges = fillMode_ != kFillResizeCornerOnlyMode;
  // Only pixels inside both the placed area and the target are visited.
  const RectI visible = RectI{std::max(p.left, 0), std::max(p.top, 0),
                              std::min(p.right, target.width), std::min(p.bottom, target.height)};
  for (int32_t y = visible.top; y < visible.bottom; ++y) {
    // Which band the row is in and the image row it reads (-1: none).
    int32_t band, sy;
    // The tests run top band first, so when the area is shorter than top + bottom the top band
    // wins the overlap. Band 1 repeats inner rows with period innerH. Example: p.top 10, top 4,
    // innerH 8: y = 14 reads inner_.top, and y = 22 wraps back to inner_.top.
    if (y < p.top + top) {
      band = 0, sy = y - p.top;
    } else if (y >= p.bottom - bottom) {
      band = 2, sy = TruncToInt(static_cast<double>(inner_.bottom) + (y - (p.bottom - bottom)));
    } else {
      band = 1,
      sy = innerH > 0
               ? TruncToInt(static_cast<double>(inner_.top) + Wrap(y - (p.top + top), innerH))
               : -1;
    }
    for (int32_t x = visible.left; x < visible.right; ++x) {
      int32_t column, sx;
      if (x < p.left + left) {
        column = 0, sx = x - p.left;
      } else if (x >= p.right - right) {
        column = 2, sx = TruncToInt(static_cast<double>(inner_.right) + (x - (p.right - right)));
      } else {
        column = 1,
        sx = innerW > 0
                 ? TruncToInt(static_cast<double>(inner_.left) + Wrap(x - (p.left + left), innerW))
                 : -1;
      }
      // A corner reads the image directly. The centre is solid whenever edges are drawn and the
      // inner area is non-empty, without reading any image bits.
      bool corner = band != 1 && column != 1;
      bool centre = band == 1 && column == 1;
      bool in;
      if (corner)
        in = corners && Bit(image, sx, sy);
      else if (centre)
        in = edges && innerW > 0 && innerH > 0;
      else
        in = edges && innerW > 0 && innerH > 0 && Bit(image, sx, sy);
      if (in) SetBit(out, x, y);
    }
  }
  // The collected mask is already in target coordinates, so it is combined at 0,0 with the shape's
  // own mode, in one step.
  mask->CombineMask(collected.Get(), 0, 0, mode_);
}

}  // namespace vk2::markup
