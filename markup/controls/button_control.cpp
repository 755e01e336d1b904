/*
 * Joins a GUI button part (face_) to its markup window definition. LoadProperties reads the markup
 * attributes into fields and window properties, and sets up the part. SetUpControl registers the
 * control's script methods. Paint draws the state image styles blended by the part's weights, then
 * the part itself, then the caption. The caption is the one piece of shared state: scripts may
 * replace it from other threads, so captionLock_ guards every read and write, and each change
 * posts a repaint.
 */
#include "markup/controls/button_control.h"

#include <utility>
#include <vector>

#include "component/script/script_args.h"
#include "foundation/util/result.h"
#include "interfaces/graphics/canvas.h"
#include "interfaces/graphics/font.h"
#include "interfaces/ids.h"
#include "markup/controls/control_methods.h"
#include "markup/controls/switch_methods.h"
#include "markup/window/window_properties.h"

namespace vk2::markup {
namespace {

constexpr uint64_t kCaptionBlend = 0x1000001000Full | kBlendOpacity;
// This repeat delay is used when the markup has no default_delay, and it is handed to the part's
// SetRepeatDelay.
constexpr int32_t kDefaultRepeatDelay = 150;
// SetButtonState accepts logic states 0 to 3; a state of 4 or more is refused with a script
// failure.
constexpr int32_t kLogicStates = 4;

ButtonControl* ButtonOf(const HandlerCall& call) {
  return ControlOfCall<ButtonControl>(call);
}

int32_t SetText(HandlerCall& call) {
  TString text;
  // "W" unpacks a single text argument. With no arguments, or with one that does not unpack, the
  // caption is left unchanged.
  if (!HasArguments(call) || UnpackScriptArgs(call, u"W", &text) < 0) return kHandlerBadArguments;
  ButtonOf(call)->SetCaption(text);
  return kHandlerDone;
}

int32_t SetButtonState(HandlerCall& call) {
  uint32_t state = 0;
  // notify starts as true before unpacking, and is handed to the part as 1 or 0.
  bool notify = true;
  if (!HasArguments(call) || UnpackScriptArgs(call, u"Ub", &state, &notify) < 0)
    return kHandlerBadArguments;
  if (state >= kLogicStates)
    return ReportFailure(call, TString(u"Not a valid logic state: \"0\" - \"3\"."));
  ButtonControl* button = ButtonOf(call);
  MButton* part = button->ButtonPart();
  if (!part) return kHandlerNoTarget;
  // A toggle's state is its checked flag: 1 checks it, 0 clears it.
  if (button->IsToggle() && state <= 1) part->SetChecked(static_cast<int32_t>(state));
  // A toggle always gets logic state 0, and its checked flag carries the value. For example, state
  // 1 on a toggle sets checked to 1 and the logic state to 0, while state 2 on a plain button sets
  // the logic state to 2. State 2 or 3 on a toggle leaves its checked flag alone.
  part->SetLogicState(button->IsToggle() ? 0 : state, notify ? 1 : 0);
  button->Invalidate(nullptr);
  return kHandlerDone;
}

int32_t GetButtonState(HandlerCall& call) {
  ButtonControl* button = ButtonOf(call);
  MButton* part = button->ButtonPart();
  // This mirrors SetButtonState: a toggle reports its checked flag and a plain button its logic
  // state. Without a part the answer is 0. The result goes back as decimal text.
  const int32_t state = !part ? 0 : button->IsToggle() ? part->GetChecked() : part->GetLogicState();
  SetResultText(call, TString::Format(u"%d", state));
  return kHandlerDone;
}

// Kept apart from kMethods because SetUpControl adds it only for a button that stands alone.
constexpr ScriptFunctionRow kSetText[] = {{u"SetText", u"Set the display text", &SetText}};

constexpr ScriptFunctionRow kMethods[] = {
    {u"SetButtonState", u"Set the button's logic state", &SetButtonState},
    {u"GetButtonState", u"Get the button's logic state", &GetButtonState},
};

}  // namespace

void ButtonControl::SetUpControl() {
  MScriptObject* script = Script();
  // Without a script object, no method is registered at all.
  if (!script) return;
  // Aggregated, the outer object's own caption rules: no SetText.
  if (StandsAlone()) AddScriptFunctions(script, kSetText, this);
  // The name comes from the virtual ScriptClassName, so a derived control such as the check box
  // registers under its own class name.
  script->SetClassName(TString(ScriptClassName()));
  AddScriptFunctions(script, kMethods, this);
  auto* window = static_cast<MWindowElement*>(this);
  RegisterToggleMethods(script, window);
  RegisterHoverMethods(script, window);
}

MUnknown* ButtonControl::QueryMore(const Guid& iid) {
  // Only kIID_MButton is answered, with face_ itself; every other id gets null from this method.
  if (iid == kIID_MButton) return static_cast<MButton*>(&face_);
  return nullptr;
}

void ButtonControl::SetCaption(const TString& text) {
  {
    std::lock_guard lock(captionLock_);
    caption_ = text;
  }
  PostCommand(kCmdRepaint, 0, 0, 0, nullptr, 0, 0);
}

TString ButtonControl::Caption() {
  // Returns a copy taken under the lock, so a caller never reads a caption that is halfway through
  // being replaced.
  std::lock_guard lock(captionLock_);
  return caption_;
}

void ButtonControl::LoadProperties(MInterfaceDefinition* iface) {
  MWindowDefinition* definition = GetDefinition();
  if (!definition) return;
  const Defaults defaults = ButtonDefaults();
  // The default text font is looked up first, so font_ is set even when font_style is missing or
  // empty.
  LookUpTextFont(iface, TString(), &font_);
  const Element element = PropertyElementOf(definition);
  const ControlProperties properties(element, iface);
  const int32_t delay = properties.Integer(u"default_delay", kDefaultRepeatDelay);
  const int32_t fadeMs = properties.Integer(u"fade_duration", 0);
  const bool hover = properties.Bool(u"hover", defaults.hover);
  const bool toggle = properties.Bool(u"toggle", defaults.toggle);
  if (properties.Has(u"text")) SetCaption(properties.Text(u"text"));
  justification_ = properties.Alignment(u"font_justification", defaults.justification);
  textColor_ = properties.Color(u"font_color", textColor_);
  const TString fontName = properties.Text(u"font_style");
  if (!fontName.IsEmpty()) LookUpTextFont(iface, fontName, &font_);
  properties.IntRect(u"text_offset_rect", textOffset_);
  LoadOwnProperties(properties, iface);

  if (MButton* part = ButtonPart()) {
    // The part gets one state for each "state*" image style, which is the same count DrawStates
    // uses to size its weights.
    part->SetStateCount(definition->CountImageStyles(u"state*"));
    part->SetRepeatDelay(delay);
  }
  auto* self = static_cast<MWindowElement*>(this);
  // Hover, toggle and fade are kept as window properties; IsToggle reads the toggle flag back from
  // here.
  WriteIntegerProperty(self, kPropButtonHover, hover ? 1 : 0);
  WriteIntegerProperty(self, kPropButtonToggle, toggle ? 1 : 0);
  WriteIntegerProperty(self, kPropFadeDuration, fadeMs);
  LoadDefinition();
}

bool ButtonControl::IsToggle() {
  const auto toggle = ReadIntegerProperty(static_cast<MWindowElement*>(this), kPropButtonToggle);
  // A missing property reads as not a toggle.
  return toggle && *toggle != 0;
}

RectI ButtonControl::Bounds() {
  SizeI extent;
  // Bounds start at 0,0: the control paints in its own coordinates, sized by its virtual size.
  GetValue(kValueVirtualSize, &extent, sizeof extent);
  return RectI{0, 0, extent.width, extent.height};
}

double ButtonControl::Opacity() {
  uint32_t state = 0;
  GetValue(kValueStateFlags, &state, sizeof state);
  return (state & kStateDisabledLook) ? 0.5 : 1.0;
}

bool ButtonControl::DrawStates(MCanvas* canvas, const RectI& rect, double opacity) {
  MWindowDefinition* definition = GetDefinition();
  if (!definition || !canvas) return false;
  uint32_t flags = 0;
  GetValue(kValueStateFlags, &flags, sizeof flags);
  const VisualParameters params = ReadVisualParameters(this);
  const int32_t composite = (flags & kStateComposite) ? 1 : 0;
  const int32_t count = definition->CountImageStyles(u"state*");
  // Without a part, or without any state styles, the definition draws with no weights.
  if (!ButtonPart() || count <= 0)
    return definition->Draw(rect, canvas, nullptr, 0, composite, opacity, params) != 0;

  // The part gives the weights (normal, hit, hover per look), cross-fading between looks; a
  // style without a hit or hover image shows its normal image for that weight.
  std::vector<double> weights(static_cast<size_t>(count) * 3, 0.0);
  // Each look has three weights, all zero at first. When the part gives none, the normal image of
  // look 0 gets full weight.
  MWindowElement* element = Part();
  if (!element || element->Query(kQueryStateWeights, reinterpret_cast<uintptr_t>(weights.data()),
                                 static_cast<uintptr_t>(count), 0) <= 0)
    weights[0] = 1.0;
  for (int32_t look = 0; look < count; ++look) {
    double* triple = weights.data() + static_cast<size_t>(look) * 3;
    // Looks with no hit or hover weight need no folding and are skipped.
    if (triple[1] == 0.0 && triple[2] == 0.0) continue;
    RefPtr<MImageStyleDrawing> style;
    const TString name = TString::Format(u"state%d", look);
    // A style that is not found counts as having no hit and no hover image, so all its weight
    // falls back to normal.
    const bool found = definition->FindImageStyle(name.c_str(), style.Put()) == kOk && style;
    for (const auto& [index, mask] : {std::pair{1, kStyleStateHit}, {2, kStyleStateHover}}) {
      // Example: if look 1 has weights {0.2, 0.8, 0} and its style has no hit image, the 0.8 moves
      // onto normal, giving {1.0, 0, 0}.
      if (triple[index] == 0.0 || (found && style->CountStyles(mask) > 0)) continue;
      triple[0] += triple[index];
      triple[index] = 0.0;
    }
  }
  return definition->Draw(rect, canvas, weights.data(), static_cast<int32_t>(weights.size()),
                          composite, opacity, params) != 0;
}

bool ButtonControl::DrawCaption(MCanvas* canvas, const RectI& rect, double opacity) {
  if (!canvas) return false;
  // The lock is held for the whole draw, so a script on another thread cannot replace caption_
  // while its characters are being read.
  std::lock_guard lock(captionLock_);
  if (caption_.IsEmpty()) return false;
  RefPtr<MFont> font = GetTextFont(font_);
  if (!font) return false;
  canvas->PushClipRect(rect, kClipIntersect, 1);
  // Opacity from 0 to 1 is scaled to 0 to 256; for example, the disabled look's 0.5 becomes 128.
  font->DrawText(canvas, caption_.c_str(), static_cast<int32_t>(caption_.Length()), rect,
                 justification_, kCaptionBlend, textColor_, static_cast<int32_t>(opacity * 256.0));
  canvas->PopClip(1);
  return true;
}

int32_t ButtonControl::Paint(MCanvas* canvas, const PaintRecord* record) {
  // The state images are drawn first, then the part's own paint, then the caption on top. Only the
  // first two decide the return value.
  const RectI bounds = Bounds();
  const double opacity = Opacity();
  bool drew = DrawStates(canvas, bounds, opacity);
  MWindowElement* part = Part();
  drew |= part && part->Paint(canvas, record) > 0;
  // text_offset_rect moves each edge on its own. For example, offsets {4, 2, -4, -2} on a 100x20
  // control give a caption rect from 4,2 to 96,18.
  const RectI captionRect{bounds.left + textOffset_[0], bounds.top + textOffset_[1],
                          bounds.right + textOffset_[2], bounds.bottom + textOffset_[3]};
  DrawCaption(canvas, captionRect, opacity);
  return drew ? 1 : 0;
}

int32_t ButtonControl::HasNoLook() {
  MWindowDefinition* definition = GetDefinition();
  // Passes on the definition's emptiness check; without a definition the answer is 0.
  return definition ? definition->IsEmpty(1) : 0;
}

}  // namespace vk2::markup
