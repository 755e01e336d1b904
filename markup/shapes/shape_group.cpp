/*
 * Builds a named list of shape primitives from a section and renders it into a cached mask, which
 * is used for canvas clipping, window shaping and hit testing. Load walks the children under the
 * scope's read budget, copies in the primitives of included groups, and gives each new primitive
 * the combine mode of the words written before it. EnsureMask rebuilds the mask only when the
 * rectangle differs from the last build. ClipCanvas, ApplyToWindow and HitTest each take the style
 * lock before calling it, because mask_, built_ and valid_ are shared between calls.
 */
#include "markup/shapes/shape_group.h"

#include <mutex>
#include <new>

#include "markup/module/module_objects.h"
#include "markup/parse/identifiers.h"
#include "markup/report/error_sink.h"
#include "markup/services/markup_services.h"
#include "markup/styles/image_style.h"

namespace vk2::markup {
namespace {

// Unknown tags give null, and Load skips such children silently.
RefPtr<Shape> MakeShapePrimitive(std::u16string_view tag) {
  if (tag == u"shape_rect") return Shape::Make(Shape::Kind::kRect);
  if (tag == u"shape_ellipse") return Shape::Make(Shape::Kind::kEllipse);
  if (tag == u"shape_roundrect") return Shape::Make(Shape::Kind::kRoundRect);
  if (tag == u"shape_raster") return Shape::Make(Shape::Kind::kRaster);
  return nullptr;
}

}  // namespace

RefPtr<ShapeGroup> ShapeGroup::Make() {
  return RefPtr<ShapeGroup>(new (std::nothrow) ShapeGroup());
}

bool ShapeGroup::Load(const StyleScope& outer, const Element& element) {
  if (!element) return false;
  StyleRead ownRead;
  const StyleScope scope = outer.Within(&ownRead);
  // A name set by an earlier load is kept.
  if (name_.IsEmpty()) name_ = ReadIdentifierAttribute(element, u"name", u"_unnamed_");
  // The combine word is the section's text between the previous child and this one.
  const TString text = element.Text();
  // Marks the end of the text already taken, so each child's word is the text from there up to the
  // child's own text position.
  int32_t previousEnd = 0;
  // Children are taken one at a time, so a read that stops early never looks at the rest.
  for (int32_t i = 0; !scope.read->Spent(); ++i) {
    const Element child = element.Child(nullptr, i);
    if (!child || !scope.Spend(1, &child)) break;
    int32_t position = child.TextPosition();
    // A child without a text position adds no word, and positions past the text are clamped to its
    // length. Example: previousEnd 0 and position 5 take text[0,5), such as " AND ", which trims
    // to AND.
    int32_t end = position < 0 ? previousEnd : std::min<int32_t>(position, text.Length());
    std::u16string_view word;
    if (end > previousEnd) word = text.view().substr(previousEnd, end - previousEnd);
    // The marker advances even when the child is later skipped for its language or an unknown tag,
    // so the words before that child are dropped rather than carried to the next one.
    if (end > previousEnd) previousEnd = end;
    if (!LanguageAllows(child, scope.language)) continue;
    TString tag = child.Tag();
    if (tag == u"include") {
      RefPtr<ShapeGroup> included =
          FindIncludedGroup<ShapeGroup>(scope, child, &MInterfaceDefinition::GetShape);
      // The budget is checked against the total after adding the include, so an include is taken
      // whole or not at all. The same primitive objects are shared and keep their own combine
      // modes.
      if (!included || !scope.Draws(primitives_.size() + included->primitives_.size(), &child))
        continue;
      for (const auto& primitive : included->primitives_)
        primitives_.push_back(primitive);
      continue;
    }
    RefPtr<Shape> primitive = MakeShapePrimitive(tag.view());
    // The budget is checked before parsing. A primitive that fails to parse is dropped without
    // reaching the list.
    if (!primitive || !scope.Draws(primitives_.size() + 1, &child) ||
        !primitive->Parse(scope, child))
      continue;
    primitive->SetCombineMode(CombineModeOfWord(word));
    primitives_.push_back(primitive);
  }
  return true;
}

bool ShapeGroup::EnsureMask(const RectI& rect) {
  // Returns the cached result for the same rectangle. A mask that failed to be created stays
  // failed until the rectangle changes.
  if (valid_ && rect == built_) return mask_ != nullptr;
  // Negative widths and heights are clamped to zero.
  const int32_t w = rect.Width() > 0 ? rect.Width() : 0, h = rect.Height() > 0 ? rect.Height() : 0;
  SurfaceView view;
  // The existing mask is reused when its size still matches.
  if (!mask_ || mask_->GetView(&view) != 0 || view.width != w || view.height != h) {
    mask_ = nullptr;
    RefPtr<MThreadImageService> images = ImageService();
    if (!images || images->CreateMask(w, h, mask_.Put()) != 0) mask_ = nullptr;
  }
  built_ = rect;
  valid_ = true;
  ++builds_;
  if (!mask_) return false;
  // The mask is cleared before the primitives combine into it, in list order.
  mask_->CombineRect(RectI{}, kClipReplace);
  const RectI local{0, 0, w, h};
  bool any = false;
  for (const auto& primitive : primitives_)
    any |= primitive->Apply(local, mask_.Get());
  // With no primitives, any stays false and the whole rectangle is set, so an empty group does not
  // clip anything.
  if (!any) mask_->CombineRect(local, kClipReplace);
  return true;
}

bool ShapeGroup::ClipCanvas(const RectI& rect, MCanvas* canvas, int32_t mode, int32_t push) {
  if (!canvas) return false;
  std::lock_guard lock(StyleLock());
  SurfaceView view;
  // Without a mask, the rectangle is pushed as the clip instead, so the caller's pop still has a
  // matching push.
  if (!EnsureMask(rect) || mask_->GetView(&view) != 0) {
    canvas->PushClipRect(rect, mode, push);
    return true;
  }
  // The mask is built in local coordinates, so it is placed at the rectangle's origin.
  canvas->ClipToMask(view, rect.left, rect.top, mode, push);
  return true;
}

bool ShapeGroup::ApplyToWindow(const RectI& rect, MMaskImage* target) {
  if (!target) return false;
  std::lock_guard lock(StyleLock());
  if (!EnsureMask(rect)) {
    target->CombineRect(rect, kClipReplace);
    return true;
  }
  target->CombineMask(mask_.Get(), rect.left, rect.top, kClipReplace);
  return true;
}

int32_t ShapeGroup::HitTest(const RectI& rect, int32_t x, int32_t y) {
  std::lock_guard lock(StyleLock());
  // Returns 0, a miss, when there is no mask. Otherwise x and y are made relative to the mask.
  if (!EnsureMask(rect)) return 0;
  return mask_->Value(x - rect.left, y - rect.top);
}

RefPtr<ShapeGroup> LoadShape(const StyleScope& scope, const Element& element) {
  return LoadStyleGroup<ShapeGroup>(scope, element);
}

RefPtr<ShapeGroup> FindShape(const StyleScope& scope, std::u16string_view name,
                             const Element* reportOn) {
  return FindStyleGroup<ShapeGroup>(scope, name, reportOn, &MInterfaceDefinition::GetShape);
}

}  // namespace vk2::markup
