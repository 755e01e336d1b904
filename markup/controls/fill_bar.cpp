/*
 * FillBar is a markup window for a bar that fills to a value, with an optional handle. The window
 * owns the geometry and three style triples, while the value lives in a part found under
 * kIID_MFillBar. Paint hands drawing to the generic part, which calls back ValuePaint through
 * Face. ValuePaint draws the definition, the part's own painting, and then the empty, filled and
 * handle styles placed by LayOutFillBar. Face passes position-at-point and orientation calls to
 * the part, and answers HandleCentre and TrackRect from the window's geometry. Query and Notify
 * track the pointer to choose the normal, hover or hit look, and fire hover-position script
 * events.
 */
#include "markup/controls/fill_bar.h"

#include <algorithm>

#include "foundation/text/tstring.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "markup/controls/control_properties.h"
#include "markup/controls/position_events.h"
#include "markup/window/event_table.h"
#include "markup/window/script_events.h"
#include "markup/window/window_properties.h"

namespace vk2::markup {
namespace {

// Help texts given to RegisterPositionMethods, in the order of PositionMethodHelp's fields.
constexpr PositionMethodHelp kHelp = {
    u"Get the sliders's relative position, 0.0 to 1.0",
    u"Get the sliders's integral position",
    u"Set the sliders's relative position, 0.0 to 1.0",
    u"Set the sliders's integral position",
    u"Get the sliders's minimal integral position",
    u"Set the sliders's minimal integral position",
    u"Get the sliders's maximal integral position",
    u"Set the sliders's maximal integral position",
};

// Any of these three words makes the bar vertical; every other orientation, left_to_right
// included, lays it out horizontally.
bool IsVerticalWord(const TString& text) {
  for (const char16_t* word : {u"vertical", u"top_to_bottom", u"bottom_to_top"}) {
    if (text.Equals(word, false)) return true;
  }
  return false;
}

void CopySides(const int32_t from[4], int32_t to[4]) {
  std::copy(from, from + 4, to);
}

void CopySides(const double from[4], double to[4]) {
  std::copy(from, from + 4, to);
}

// Half-open: a point on the right or bottom edge is outside.
bool Holds(const RectI& rect, const PointI& point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
         point.y < rect.bottom;
}

// Null when there is no definition or the lookup fails.
RefPtr<MImageStyleDrawing> FindStyle(MWindowDefinition* definition, const TString& name) {
  RefPtr<MImageStyleDrawing> style;
  if (!definition || definition->FindImageStyle(name.c_str(), style.Put()) != kOk) return nullptr;
  return style;
}

}  // namespace

FillBar::FillBar(MUnknown* controlling) : MarkupWindow(controlling), face_(this) {}

int32_t FillBar::Face::SetVertical(int32_t vertical) {
  MFillBar* part = OwnerControl()->FillPart();
  // Without a part the call reports kErrNotFound; the two position queries below fall back to 0.
  return part ? part->SetVertical(vertical) : kErrNotFound;
}
int32_t FillBar::Face::IntPosAtPoint(const PointI* point) {
  MFillBar* part = OwnerControl()->FillPart();
  return part ? part->IntPosAtPoint(point) : 0;
}
double FillBar::Face::RealPosAtPoint(const PointI* point) {
  MFillBar* part = OwnerControl()->FillPart();
  return part ? part->RealPosAtPoint(point) : 0.0;
}

int32_t FillBar::Face::ValuePaint(MCanvas* canvas, const PaintRecord* record) {
  return OwnerControl()->ValuePaint(canvas, record);
}
// Only the position is used; the other arguments are ignored.
int32_t FillBar::Face::HandleCentre(PointI* out, uint32_t, double position, uint32_t, uint32_t,
                                    uint32_t) {
  return OwnerControl()->HandleCentre(out, position);
}
int32_t FillBar::Face::TrackRect(RectI* out) {
  return OwnerControl()->TrackRect(out);
}

// Finds the part lazily and caches it, as EditBox::EditPart does; a failed lookup is retried on
// the next call.
MFillBar* FillBar::FillPart() {
  if (!part_)
    part_ = static_cast<MFillBar*>(FindPartFace(kIID_MFillBar, static_cast<MFillBar*>(&face_)));
  return part_;
}

MUnknown* FillBar::QueryMore(const Guid& iid) {
  if (iid == kIID_MFillBar) return static_cast<MFillBar*>(&face_);
  return MarkupWindow::QueryMore(iid);
}

void FillBar::SetUpControl() {
  // Styles and geometry are cleared even when there is no script to set up.
  Reset();
  MScriptObject* script = Script();
  if (!script) return;
  script->SetClassName(TString(u"MML_Fillbar"));
  RegisterHoverMethods(script, static_cast<MWindowElement*>(this));
  RegisterPositionMethods(script, this, kHelp);
}

void FillBar::Reset() {
  // Each triple is indexed by Look, as StyleFor reads it.
  for (StyleTriple* triple : {&background_, &foreground_, &handle_}) {
    for (auto& style : *triple)
      style = nullptr;
  }
  geometry_ = FillBarGeometry{};
  drawFillRelative_ = false;
  pressed_ = false;
  look_ = kLookNormal;
}

SizeI FillBar::Size() {
  SizeI size;
  GetValue(kValueVirtualSize, &size, sizeof size);
  return size;
}

// ---- Markup --------------------------------------------------------------------------------

void FillBar::LoadProperties(MInterfaceDefinition* iface) {
  // Reset first, so styles and geometry from an earlier load do not survive this one.
  Reset();
  LoadDefinition();
  const Element property = PropertyElementOf(GetDefinition());
  if (property) {
    const ControlProperties read(property, iface);
    if (read.Has(u"orientation")) {
      const TString orientation = read.Text(u"orientation");
      // Stored as a window property, which ValuePaint reads back to decide whether to swap the two
      // regions.
      WriteStringProperty(this, u"orientation", orientation);
      geometry_.vertical = IsVerticalWord(orientation);
    }
    WriteIntegerProperty(this, u"relative", read.Bool(u"relative", false) ? 1 : 0);
    // Without a bar offset, the align is set to the whole window first. A bar_align_rect read next
    // can still override it.
    if (!read.IntRect(u"bar_offset_rect", geometry_.barOffset)) {
      const double whole[4] = {0.0, 0.0, 1.0, 1.0};
      CopySides(whole, geometry_.barAlign);
    }
    read.Rect(u"bar_align_rect", geometry_.barAlign);
    read.IntRect(u"fill_offset_rect", geometry_.fillOffset);
    read.IntRect(u"empty_offset_rect", geometry_.emptyOffset);
    read.IntRect(u"outer_handle_offset_rect", geometry_.outerHandleOffset);
    read.Rect(u"outer_handle_align_rect", geometry_.outerHandleAlign);
    // An inner handle without its own offsets or align copies the outer handle's values.
    if (!read.IntRect(u"inner_handle_offset_rect", geometry_.innerHandleOffset))
      CopySides(geometry_.outerHandleOffset, geometry_.innerHandleOffset);
    if (!read.Rect(u"inner_handle_align_rect", geometry_.innerHandleAlign))
      CopySides(geometry_.outerHandleAlign, geometry_.innerHandleAlign);
    drawFillRelative_ = read.Bool(u"draw_fill_relative", false);
  } else {
    // Nothing places the bar: it spans the window.
    const double whole[4] = {0.0, 0.0, 1.0, 1.0};
    CopySides(whole, geometry_.barAlign);
  }
  // Runs after the geometry is read, since it sets geometry_.hasHandle.
  LoadStyles();
  Invalidate(nullptr);
}

// A name covering all looks fills the whole triple, then numbered names 1 to 3 override single
// looks. For example, "handle" plus "barhandle2" give handle_ = {handle, barhandle2, handle}.
void FillBar::LoadStyles() {
  MWindowDefinition* definition = GetDefinition();
  struct Kind {
    StyleTriple* triple;
    const char16_t* all;
    const char16_t* numbered;
  };
  const Kind kinds[] = {{&background_, u"barempty", u"barbackground%d"},
                        {&foreground_, u"barfilled", u"barforeground%d"},
                        {&handle_, u"handle", u"barhandle%d"}};
  for (const Kind& kind : kinds) {
    if (RefPtr<MImageStyleDrawing> style = FindStyle(definition, TString(kind.all))) {
      kind.triple->fill(style);
    }
  }
  for (const Kind& kind : kinds) {
    for (int32_t i = 0; i < 3; ++i) {
      if (RefPtr<MImageStyleDrawing> style =
              FindStyle(definition, TString::Format(kind.numbered, i + 1))) {
        (*kind.triple)[i] = style;
      }
    }
  }
  // Whether there is a handle depends only on the normal look's handle style.
  geometry_.hasHandle = handle_[0] != nullptr;
}

// ---- Drawing -------------------------------------------------------------------------------

FillBarLayout FillBar::Layout(double position) {
  const SizeI size = Size();
  return LayOutFillBar(geometry_, size.width, size.height, position);
}

int32_t FillBar::Paint(MCanvas* canvas, const PaintRecord* record) {
  // The part calls back ValuePaint, which draws the definition as well.
  MWindowElement* part = Part();
  return part ? part->Paint(canvas, record) : 0;
}

MImageStyleDrawing* FillBar::StyleFor(const StyleTriple& triple) const {
  // Falls back to the normal look's style when the current look has none.
  return triple[look_] ? triple[look_].Get() : triple[kLookNormal].Get();
}

void FillBar::ShowLook(Look look) {
  // Repaints only when the look actually changes.
  if (look == look_) return;
  look_ = look;
  Invalidate(nullptr);
}

void FillBar::TrackLook(uint32_t code, const PointI* point) {
  // A left press shows the hit look. A release or lost capture clears pressed_ and then re-checks
  // hover. Moves are ignored while pressed, so the hit look stays during a drag. Other codes
  // change nothing.
  switch (code) {
    case kQueryLeftDown:
      pressed_ = true;
      ShowLook(kLookHit);
      return;
    case kQueryLeftUp:
    case kQueryCaptureLost:
      pressed_ = false;
      break;
    case kQueryPointerMove:
      if (pressed_) return;
      break;
    default:
      return;
  }
  // Query passes no point on capture loss, which returns the bar to the normal look.
  if (!point) {
    ShowLook(kLookNormal);
    return;
  }
  const FillBarLayout layout = Layout(PositionReal());
  // Hover is tested against the handle when there is one, otherwise against the whole bar.
  const RectI& over = geometry_.hasHandle ? layout.handle : layout.bar;
  ShowLook(Holds(over, *point) ? kLookHover : kLookNormal);
}

// Clips to one region but draws the style into `into`. When `into` is the whole bar, the image is
// cut at the fill edge instead of being squeezed into the region.
void FillBar::DrawClipped(MImageStyleDrawing* style, MCanvas* canvas, const RectI& clip,
                          const RectI& into, const VisualParameters& params, bool* drew) {
  if (!style) return;
  canvas->PushClipRect(clip, kClipIntersect, 1);
  *drew |= style->Draw(into, canvas, kStyleStateNormal, 1.0, params) != 0;
  canvas->PopClip(1);
}

int32_t FillBar::ValuePaint(MCanvas* canvas, const PaintRecord* record) {
  if (!canvas) return 0;
  uint32_t state = 0;
  GetValue(kValueStateFlags, &state, sizeof state);
  // The disabled look halves only the definition's opacity; the bar styles below are drawn at 1.0.
  const double opacity = (state & kStateDisabledLook) ? 0.5 : 1.0;
  const VisualParameters params = ReadVisualParameters(this);
  const SizeI size = Size();
  bool drew = false;
  if (MWindowDefinition* definition = GetDefinition()) {
    drew = definition->Draw(RectI{0, 0, size.width, size.height}, canvas, nullptr, 0, 0, opacity,
                            params) != 0;
  }
  MFillBar* part = FillPart();
  KeepRangeOnLoop();
  if (part && part->ValuePaint(canvas, record) > 0) drew = true;
  // Lays out from the part's position, or from 0 without a part.
  const FillBarLayout layout = Layout(part ? part->GetRealPos() : 0.0);
  RectI first = layout.first;
  RectI second = layout.second;
  const TString orientation = ReadStringProperty(this, u"orientation");
  // Normally the region before the position gets the empty style. For example, left_to_right with
  // bar 0..200 and position 0.25 swaps the regions, so 0..50 is drawn filled and 50..200 empty.
  if (orientation.Equals(u"bottom_to_top") || orientation.Equals(u"left_to_right"))
    std::swap(first, second);
  DrawClipped(StyleFor(background_), canvas, first, drawFillRelative_ ? first : layout.bar, params,
              &drew);
  DrawClipped(StyleFor(foreground_), canvas, second, drawFillRelative_ ? second : layout.bar,
              params, &drew);
  MImageStyleDrawing* handle = StyleFor(handle_);
  // The handle goes last, on top, and is skipped when its rectangle is empty.
  if (handle && !layout.handle.Empty())
    drew |= handle->Draw(layout.handle, canvas, kStyleStateNormal, 1.0, params) != 0;
  return drew ? 1 : 0;
}

int32_t FillBar::HandleCentre(PointI* out, double position) {
  // Returns 1 on success rather than kOk. The centre is truncated to whole pixels.
  if (!out) return kErrMissingArg;
  const FillBarLayout layout = Layout(position);
  *out = PointI{static_cast<int32_t>(layout.centreX), static_cast<int32_t>(layout.centreY)};
  return 1;
}

int32_t FillBar::TrackRect(RectI* out) {
  if (!out) return kErrMissingArg;
  const SizeI size = Size();
  *out = FillBarTrack(geometry_, size.width, size.height);
  return kOk;
}

int32_t FillBar::HasNoLook() {
  MWindowDefinition* definition = GetDefinition();
  // Reports 1 only when the definition is absent or empty and no normal-look style exists.
  const bool empty = !definition || definition->IsEmpty(0) != 0;
  return empty && !background_[0] && !foreground_[0] && !handle_[0] ? 1 : 0;
}

// ---- Notifications -------------------------------------------------------------------------

int32_t FillBar::Notify(uint32_t code, uintptr_t argument) {
  // A position notification the helper answers ends here, without reaching the base class.
  if (const auto answer = AnswerPositionNotification(*this, Script(), code, argument))
    return *answer;
  // When the pointer leaves (argument 0), the look goes back to normal unless a press is in
  // progress.
  if (code == kNotifyPointerTop && argument == 0 && !pressed_) ShowLook(kLookNormal);
  if (code == kNotifyCreated) {
    const Element property = PropertyElementOf(GetDefinition());
    const ControlProperties read(property, nullptr);
    // Read on creation with no interface. The hover flag is 0 when the definition has no property
    // element.
    WriteIntegerProperty(this, kPropButtonHover, property && read.Bool(u"hover", false) ? 1 : 0);
  }
  return MarkupWindow::Notify(code, argument);
}

int32_t FillBar::Query(uint32_t code, uintptr_t a, uintptr_t b, uintptr_t c) {
  // For codes TrackLook ignores, `a` is never read as a point.
  if (code == kQueryCaptureLost)
    TrackLook(code, nullptr);
  else
    TrackLook(code, reinterpret_cast<const PointI*>(a));
  // Reports the hovered position, both integral and relative, to the script.
  if (code == kQueryPositionAtPoint && a && Script()) {
    const auto* point = reinterpret_cast<const PointI*>(a);
    if (MFillBar* part = FillPart()) {
      RefPtr<MScriptObject> params =
          MakePositionParams(part->IntPosAtPoint(point), part->RealPosAtPoint(point));
      FireScriptEvent(Script(), kEventHoverPosChange, params.Get());
    }
  }
  return MarkupWindow::Query(code, a, b, c);
}

}  // namespace vk2::markup
