/*
 * EditBox draws a single-line text field from markup, while the text, caret and selection live in
 * a separate part found through FindPartFace under kIID_MEditBox. Its nested Face implements
 * MEditBox for that part. Most Face calls go back to the part, but CaretIndexAt is answered by the
 * window from its own font, offsets and scroll. LoadProperties reads colours, background styles,
 * text offsets, the initial text and secret mode. Paint then draws the background, selection, text
 * and caret, clipped to the text rectangle, and shifts a horizontal scroll so the caret stays in
 * view. Scripts gain GetText and SetText, which go through the same part.
 */
#include "markup/controls/edit_box.h"

#include <string>

#include "component/script/script_args.h"
#include "component/script/script_functions.h"
#include "component/script/script_report.h"
#include "component/window/window_font.h"
#include "foundation/util/result.h"
#include "interfaces/graphics/font.h"
#include "interfaces/ids.h"
#include "markup/controls/control_font.h"
#include "markup/controls/control_properties.h"
#include "markup/controls/edit_layout.h"
#include "markup/definition/interface_definition.h"
#include "markup/definition/style_readers.h"
#include "markup/tween/tween.h"
#include "markup/window/event_table.h"
#include "markup/window/script_events.h"
#include "markup/window/window_methods.h"
#include "markup/window/window_properties.h"

namespace vk2::markup {
namespace {

// Source over (PS_NORMAL): the colour's own alpha blends it. Interpolating every channel
// instead would carry a translucent selection's alpha into the window, which would then show
// the desktop through the selection.
constexpr uint64_t kFillCode = 0x1000001000Full;
// The same with the opacity bit: the text fades when the window is disabled.
constexpr uint64_t kTextCode = 0x1000001000Full | kBlendOpacity;
// The mask handed to markup::ShownText when secret_ is set. Measuring and drawing both use that
// result, so caret hit-testing matches what is on screen.
constexpr char16_t kMask = u'*';
// The caret's width in pixels, drawn rightward from the caret's x position.
constexpr int32_t kCaretWidth = 1;

// handlerData is the EditBox that SetUpControl registered with each handler, so this cast relies
// on that registration.
EditBox* EditOf(const HandlerCall& call) {
  return reinterpret_cast<EditBox*>(call.handlerData);
}

// Refuses any arguments. If no part has been found, the result is an empty string rather than an
// error.
int32_t GetTextMethod(HandlerCall& call) {
  if (HasArguments(call)) return kHandlerBadArguments;
  MEditBox* part = EditOf(call)->EditPart();
  TString text;
  if (part) part->GetText(&text);
  SetResultText(call, text);
  return kHandlerDone;
}

// A missing argument or a failed unpack gives kHandlerBadArguments. A missing part still answers
// done.
int32_t SetTextMethod(HandlerCall& call) {
  TString text;
  if (!HasArguments(call) || UnpackScriptArgs(call, u"W", &text) < 0) return kHandlerBadArguments;
  if (MEditBox* part = EditOf(call)->EditPart()) part->SetText(text.c_str());
  return kHandlerDone;
}

// An image style of the interface by name (the interface-level definitions only).
RefPtr<MImageStyleDrawing> InterfaceStyle(MInterfaceDefinition* iface, const TString& name) {
  MMarkupDefinition* record = nullptr;
  // A missing interface, an empty name, a failed lookup or a null record all give null, so the
  // caller can fall back.
  if (!iface || name.IsEmpty() || iface->GetImageStyle(name.c_str(), &record) != kOk || !record)
    return nullptr;
  // Adopt takes over the reference the lookup handed back, so it is released on every return
  // below; the node at the next step is handled the same way.
  auto held = RefPtr<MMarkupDefinition>::Adopt(record);
  MXmlNode* node = nullptr;
  if (held->GetElement(&node) != kOk || !node) return nullptr;
  return ReadImageStyleDrawing(Element(RefPtr<MXmlNode>::Adopt(node)),
                               static_cast<InterfaceDefinition*>(iface));
}

}  // namespace

// face_ gets the owner so that its forwarding calls can reach this window's part.
EditBox::EditBox(MUnknown* controlling) : MarkupWindow(controlling), face_(this) {}

EditBox::Face::Face(EditBox* owner) : ElementFace(owner), edit_(owner) {}

// Declares a local `part` and returns, so each use must be a function's whole body. With no part,
// the call returns the given fallback instead.
#define VK2_TO_PART(call, fallback)   \
  MEditBox* part = edit_->EditPart(); \
  return part ? part->call : fallback

int32_t EditBox::Face::SetText(const char16_t* text) {
  VK2_TO_PART(SetText(text), kErrNotFound);
}

int32_t EditBox::Face::GetText(TString* text) {
  VK2_TO_PART(GetText(text), kErrNotFound);
}

// secret_ is set on the window even when there is no part, so ShownText masks whether or not the
// forward succeeds.
int32_t EditBox::Face::SetSecret(int32_t secret) {
  edit_->secret_ = secret != 0;
  VK2_TO_PART(SetSecret(secret), kErrNotFound);
}

int32_t EditBox::Face::SetMaxLength(int32_t length) {
  VK2_TO_PART(SetMaxLength(length), kErrNotFound);
}

// Without a part the caret reads as index 0, not as an error code.
int32_t EditBox::Face::GetCaret() {
  VK2_TO_PART(GetCaret(), 0);
}

int32_t EditBox::Face::SetSelection(int32_t start, int32_t end) {
  VK2_TO_PART(SetSelection(start, end), kErrNotFound);
}

int32_t EditBox::Face::GetSelection(int32_t* start, int32_t* end) {
  VK2_TO_PART(GetSelection(start, end), kErrNotFound);
}

// Without a part the caret counts as hidden (0).
int32_t EditBox::Face::CaretVisible() {
  VK2_TO_PART(CaretVisible(), 0);
}

#undef VK2_TO_PART

// Answered by the window rather than the part, since it needs the font, text offsets and scroll_.
int32_t EditBox::Face::CaretIndexAt(const PointI* point) {
  return edit_->CaretIndexAt(point);
}

// Finds the part lazily and caches it. A failed lookup leaves part_ null, so the next call
// searches again.
MEditBox* EditBox::EditPart() {
  if (!part_)
    part_ = static_cast<MEditBox*>(FindPartFace(kIID_MEditBox, static_cast<MEditBox*>(&face_)));
  return part_;
}

// Querying the window for MEditBox yields the embedded Face, not the part itself.
MUnknown* EditBox::QueryMore(const Guid& iid) {
  if (iid == kIID_MEditBox) return static_cast<MEditBox*>(&face_);
  return MarkupWindow::QueryMore(iid);
}

// Registers nothing unless the script has a member registry. Each handler gets `this` as data,
// which EditOf reads back.
void EditBox::SetUpControl() {
  MScriptObject* script = Script();
  if (!script || !script->GetMemberRegistry()) return;
  script->SetClassName(TString(u"MML_Edit"));
  AddScriptFunction(script, u"GetText", u"Get the text contents of the edit control",
                    &GetTextMethod, this);
  AddScriptFunction(script, u"SetText", u"Set the text contents of the edit control",
                    &SetTextMethod, this);
}

// The caret and selection colours are reset before the early return below, so a definition without
// a property element does not keep colours from an earlier load.
void EditBox::LoadProperties(MInterfaceDefinition* iface) {
  LoadDefinition();
  MWindowDefinition* definition = GetDefinition();
  const Element property = PropertyElementOf(definition);
  caretOn_ = kDefaultCaretOn;
  caretOff_ = kDefaultCaretOff;
  selection_ = kDefaultSelection;
  const ControlProperties read(property, iface);
  // Falls back to the interface's default font (a null style name) when there is no property
  // element or font_style does not resolve.
  RefPtr<MFont> font = property ? FontOfStyle(iface, read.Text(u"font_style").c_str()) : nullptr;
  if (!font) font = FontOfStyle(iface, nullptr);
  SetWindowFont(this, font.Get());
  if (!property) return;
  // The window's own image styles first, then the interface's.
  for (auto [name, style] :
       {std::pair{u"background_inactive", &inactive_}, std::pair{u"background_active", &active_}}) {
    const TString styleName = read.Text(name);
    *style = nullptr;
    if (styleName.IsEmpty()) continue;
    // The window definition's own styles win; InterfaceStyle is only asked when this lookup leaves
    // the style null.
    if (definition) definition->FindImageStyle(styleName.c_str(), style->Put());
    if (!*style) *style = InterfaceStyle(iface, styleName);
  }
  fontColor_ = read.Color(u"font_color", kDefaultFontColor);
  caretOn_ = read.Color(u"cursor_on_color", kDefaultCaretOn);
  caretOff_ = read.Color(u"cursor_off_color", kDefaultCaretOff);
  selection_ = read.Color(u"selection_color", kDefaultSelection);
  // offsets_ is read in left, top, right, bottom order. TextRect treats the last two as insets
  // from the right and bottom edges.
  read.IntRect(u"text_offset_rect", offsets_);
  MEditBox* part = EditPart();
  // The text is set only when the key is present, so a definition without "text" leaves the part's
  // current text alone.
  if (part && read.Has(u"text")) part->SetText(read.Text(u"text").c_str());
  // This only ever turns secret mode on; a false or absent value leaves secret_ as it was.
  if (read.Bool(u"secret", false)) {
    secret_ = true;
    if (part) part->SetSecret(1);
  }
  Invalidate(nullptr);
}

// ---- Input ---------------------------------------------------------------------------------

int32_t EditBox::HitCode(const PointI* point) {
  // With no definition the window reports no hit. Otherwise the input-focus flag is added to
  // whatever the base class reports.
  if (!GetDefinition()) return kHitNone;
  return MarkupWindow::HitCode(point) | kHitInputFocus;
}

int32_t EditBox::Notify(uint32_t code, uintptr_t argument) {
  // Holds a reference for the rest of the call, so the window outlives any release caused by the
  // script event or the base Notify.
  RefPtr<MWindowElement> keep(static_cast<MWindowElement*>(this));
  if (code == kNotifyFocus) {
    // focused_ picks the active background and enables the caret in Paint, so a focus change needs
    // a repaint.
    focused_ = argument != 0;
    Invalidate(nullptr);
  } else if (code == kNotifyEditEnter && Script()) {
    FireScriptEvent(Script(), kEventEditSend);
  }
  return MarkupWindow::Notify(code, argument);
}

// Returns -1 without a point or a font.
int32_t EditBox::CaretIndexAt(const PointI* point) {
  MFont* font = WindowFont(this);
  if (!point || !font) return -1;
  const TString shown = ShownText();
  const RectI text = TextRect();
  // Converts to shown-text coordinates. For example, point x 50, text.left 4 and scroll_ 20 give
  // 66 pixels into the text, which NearestCaretIndex matches against prefix widths.
  return NearestCaretIndex([&](int32_t n) { return font->TextWidth(shown.c_str(), n); },
                           static_cast<int32_t>(shown.Length()), point->x - text.left + scroll_);
}

// ---- Drawing -------------------------------------------------------------------------------

RectI EditBox::TextRect() {
  // For example, a 200×30 virtual size with offsets {4, 2, 4, 2} gives the rect {4, 2, 196, 28}.
  SizeI size;
  GetValue(kValueVirtualSize, &size, sizeof size);
  return RectI{offsets_[0], offsets_[1], size.width - offsets_[2], size.height - offsets_[3]};
}

TString EditBox::ShownText() {
  TString text;
  if (MEditBox* part = EditPart()) part->GetText(&text);
  // Both Paint and CaretIndexAt measure this string, so masking changes widths consistently in
  // both.
  return TString(markup::ShownText(std::u16string(text.view()), secret_, kMask));
}

// The definition is drawn first and the active or inactive style on top of it. The result is true
// if either one drew.
bool EditBox::DrawBackground(MCanvas* canvas, bool active, const SizeI& size) {
  MImageStyleDrawing* style = active ? active_.Get() : inactive_.Get();
  const RectI rect{0, 0, size.width, size.height};
  bool drew = false;
  if (MWindowDefinition* definition = GetDefinition()) {
    drew = definition->Draw(rect, canvas, nullptr, 0, 0, 1.0, ReadVisualParameters(this)) != 0;
  }
  if (style) drew |= style->Draw(rect, canvas, kStyleStateNormal, 1.0, VisualParameters{}) != 0;
  return drew;
}

void EditBox::DrawCaret(MCanvas* canvas, const RectI& rect, double blink) {
  // Paint passes only 1.0 or 0.0 from CaretVisible, so the caret takes one endpoint colour or the
  // other, never a mix.
  const uint32_t color = tween::LerpArgb(blink, caretOn_, caretOff_);
  canvas->FillRect(
      RectD{double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)}, color,
      kFillCode, 256, false);
}

void EditBox::DrawSelection(MCanvas* canvas, const RectI& rect) {
  canvas->FillRect(
      RectD{double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)},
      selection_, kFillCode, 0, false);
}

int32_t EditBox::Paint(MCanvas* canvas, const PaintRecord* record) {
  (void)record;
  if (!canvas) return 0;
  SizeI size;
  GetValue(kValueVirtualSize, &size, sizeof size);
  bool drew = DrawBackground(canvas, focused_, size);
  MFont* font = WindowFont(this);
  MEditBox* part = EditPart();
  // Without a font or a part, only the background is drawn.
  if (!font || !part) return drew ? 1 : 0;

  const TString shown = ShownText();
  const auto length = static_cast<int32_t>(shown.Length());
  // Counts of zero or less measure as 0 without calling the font.
  auto width = [&](int32_t n) { return n <= 0 ? 0 : font->TextWidth(shown.c_str(), n); };
  const RectI text = TextRect();
  int32_t start = 0, end = 0;
  part->GetSelection(&start, &end);
  const int32_t caret = part->GetCaret();
  const int32_t textWidth = width(length);
  // The scroll is recomputed on every paint and kept in scroll_, which CaretIndexAt uses, so
  // hit-testing follows the last painted scroll.
  scroll_ = ScrollToShowCaret(scroll_, width(caret), textWidth, text.Width());
  const int32_t x0 = text.left - scroll_;

  FontMetrics metrics;
  font->GetMetrics(&metrics);
  const int32_t lineTop = text.top + (text.Height() - metrics.lineHeight) / 2;
  const RectI line{text.left, lineTop, text.right, lineTop + metrics.lineHeight};

  // Keeps scrolled text and the selection inside the offsets. No return comes before the matching
  // PopClip.
  canvas->PushClipRect(text, kClipIntersect, 1);
  // The selection is drawn before the text so the glyphs sit on top of it.
  if (start != end)
    DrawSelection(canvas, RectI{x0 + width(start), line.top, x0 + width(end), line.bottom});
  uint32_t state = 0;
  GetValue(kValueStateFlags, &state, sizeof state);
  if (length > 0) {
    // The right edge gets one extra pixel. A disabled look draws the text at 128 instead of 256.
    font->DrawText(canvas, shown.c_str(), length,
                   RectI{x0, text.top, x0 + textWidth + 1, text.bottom},
                   kTextVCenter | kTextSingleLine, kTextCode, fontColor_,
                   (state & kStateDisabledLook) ? 128 : 256);
    drew = true;
  }
  // The caret is drawn whenever the field has focus; blinking only switches its colour.
  if (focused_) {
    const int32_t x = x0 + width(caret);
    DrawCaret(canvas, RectI{x, line.top, x + kCaretWidth, line.bottom},
              part->CaretVisible() ? 1.0 : 0.0);
    drew = true;
  }
  canvas->PopClip(1);
  return drew ? 1 : 0;
}

}  // namespace vk2::markup
