/*
 * Draws a caption: a background from one or two image-style looks picked by state bits, then the
 * caption text in the window's font, vertically centred, with an optional shadow. SetAll or
 * SetAllIndexed install the text and a look table that Draw and GetFlags read later; the table is
 * stored as a pointer only, so it must outlive its use here. Measure and Draw use the same margin
 * rule built from the font's line height.
 */
#include "markup/window/caption.h"

#include <new>

#include "component/object/query.h"
#include "component/window/window_font.h"
#include "foundation/util/result.h"
#include "interfaces/graphics/font.h"
#include "markup/definition/state_styles.h"
#include "markup/tween/tween.h"

namespace vk2::markup {
namespace {

constexpr uint64_t kTextBlend = 0x1000001000Full;  // PS_NORMAL
constexpr uint32_t kLookBits[4] = {0x10, 2, 4, 8};
// Shadow alpha is the text alpha times this over 256: a fully opaque 0xFF text gives 255*192>>8 =
// 191.
constexpr uint32_t kShadowAlpha = 0xC0;

}  // namespace

RefPtr<Caption> Caption::Make() {
  return RefPtr<Caption>(new (std::nothrow) Caption());
}

// The bits are tested in array order and the first set one wins: stateBits 0x06 gives index 1,
// since 2 is tested before 4; no listed bit gives -1.
int32_t Caption::LookIndex(uint32_t stateBits) {
  for (int32_t i = 0; i < 4; ++i) {
    if (stateBits & kLookBits[i]) return i;
  }
  return -1;
}

int32_t Caption::Measure(SizeI* out, MWindowElement* window, int32_t half) {
  if (!out) return kErrMissingArg;
  *out = SizeI{0, 0};
  MFont* font = WindowFont(window);
  if (!font) return kOk;
  const int32_t h = FontLineHeight(font);
  // Half margins round down per side: with a line height of 15, half gives 14 and full gives 30
  // added to the text width.
  const int32_t margin = half ? 2 * (h / 2) : 2 * h;
  out->width = font->TextWidth(text_.c_str(), static_cast<int32_t>(text_.Length())) + 1 + margin;
  out->height = h + 5;
  return kOk;
}

int32_t Caption::Draw(const RectI& rect, MCanvas* canvas, const double* weights,
                      int32_t weightCount, MWindowElement* window, uint32_t stateBits) {
  const int32_t look = LookIndex(stateBits);
  // Returns 0 without drawing when the state picks no look or that look has no style.
  if (rect.Empty() || !canvas || !window || !table_ || look < 0 || !table_[look].style) return 0;
  const TextFontLook& first = table_[look];
  MImageStyleDrawing* styles[2] = {first.style, nullptr};
  int32_t count = 1;
  bool transparent = first.transparent != 0;
  // The second set sits four entries after the first, so with secondSet_ the table must hold eight
  // looks.
  if (secondSet_ && table_[look + 4].style) {
    styles[count++] = table_[look + 4].style;
    transparent = transparent || table_[look + 4].transparent != 0;
  }
  StateStyleSet set;
  set.styles = styles;
  set.count = count;
  set.weights = weights;
  set.weightCount = weightCount;
  DrawStateStyles(rect, canvas, set, transparent, 1.0, VisualParameters{});

  MFont* font = WindowFont(window);
  if (text_.IsEmpty() || !font) return 1;
  const int32_t h = FontLineHeight(font);
  const int32_t margin = (stateBits & kTextFontHalfMargin) ? h / 2 : h;
  RectI textRect{rect.left + margin, rect.top + 2, rect.right - margin, rect.bottom - 2};
  // Centres one line in the inset rect: a 24-high rect becomes 20 high, and with h = 15 the top
  // moves down by 5/2 = 2.
  textRect.top += (textRect.Height() - h) / 2;

  uint32_t state = 0;
  window->GetValue(kValueStateFlags, &state, sizeof state);
  uint32_t color = first.disabledColor;
  if (!(state & kStateDisabledLook)) {
    const double normal = weights && weightCount > 0 ? weights[0] : 1.0;
    // Outside the disabled look the colour blends the two look colours by one minus the first
    // weight; with no weights the factor is 0.
    color = tween::LerpArgb(1.0 - normal, first.colorB, first.colorA);
  }
  const auto length = static_cast<int32_t>(text_.Length());
  if (shadow_) {
    // The shadow keeps only a scaled alpha with zero colour bits and is drawn one pixel right and
    // down, before the text so the text lands on top.
    const uint32_t alpha = ((color >> 24) * kShadowAlpha) >> 8;
    if (alpha != 0) {
      const RectI shadowRect{textRect.left + 1, textRect.top + 1, textRect.right + 1,
                             textRect.bottom + 1};
      font->DrawText(canvas, text_.c_str(), length, shadowRect, first.justification, kTextBlend,
                     alpha << 24, 256);
    }
  }
  font->DrawText(canvas, text_.c_str(), length, textRect, first.justification, kTextBlend, color,
                 256);
  return 1;
}

int32_t Caption::GetFlags(uint32_t stateBits) {
  if (!table_) return flags_;
  // A state that selects no look has nothing behind its text either.
  const int32_t look = LookIndex(stateBits);
  // A missing look, a look without style or a transparent look adds kTextFontNoBackground to the
  // stored flags.
  if (look < 0 || !table_[look].style || table_[look].transparent)
    return flags_ + kTextFontNoBackground;
  return flags_;
}

int32_t Caption::SetAll(const char16_t* text, const TextFontLook* table, MUnknown* attached,
                        int32_t flags, int32_t secondSet) {
  // A null text is stored as empty; the attached object is held by reference, and the index is
  // reset to -1.
  text_ = TString(text ? text : u"");
  table_ = table;
  attached_ = RefPtr<MUnknown>(attached);
  flags_ = flags;
  secondSet_ = secondSet != 0;
  index_ = -1;
  return kOk;
}

int32_t Caption::SetAllIndexed(const char16_t* text, const TextFontLook* table, int32_t index,
                               int32_t flags, int32_t secondSet) {
  // Unlike SetAll, leaves the attached object as it was and sets the index from the argument.
  text_ = TString(text ? text : u"");
  table_ = table;
  index_ = index;
  flags_ = flags;
  secondSet_ = secondSet != 0;
  return kOk;
}

int32_t Caption::SetShadow(int32_t shadow) {
  shadow_ = shadow != 0;
  return kOk;
}

int32_t Caption::SetText(const char16_t* text) {
  text_ = TString(text ? text : u"");
  return kOk;
}

int32_t Caption::GetText(TString* out) {
  if (!out) return kErrMissingArg;
  *out = text_;
  return kOk;
}

int32_t Caption::SetIndex(int32_t index) {
  index_ = index;
  return kOk;
}

int32_t Caption::SetData(MUnknown* data) {
  data_ = RefPtr<MUnknown>(data);
  return kOk;
}

}  // namespace vk2::markup
