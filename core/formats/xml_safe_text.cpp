#include "core/formats/xml_safe_text.h"

#include <string>

namespace vk2 {
namespace {

constexpr char16_t kPictures = 0x2400;  // the picture of control c is kPictures + c
constexpr char16_t kReplacement = 0xFFFD;

bool IsForbiddenControl(char16_t c) {
  return c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r';
}

// A copy of `text` with each character through `map`; the text itself when none changes.
template <class Map>
TString Mapped(const TString& text, Map map) {
  const uint32_t length = text.Length();
  uint32_t i = 0;
  while (i < length && map(text[i]) == text[i])
    ++i;
  if (i == length) return text;
  std::u16string out(text.c_str(), length);
  for (; i < length; ++i)
    out[i] = map(out[i]);
  return TString(out.c_str());
}

}  // namespace

TString XmlSafeText(const TString& text) {
  return Mapped(text, [](char16_t c) -> char16_t {
    if (IsForbiddenControl(c)) return static_cast<char16_t>(kPictures + c);
    if (c == 0xFFFE || c == 0xFFFF) return kReplacement;
    return c;
  });
}

TString ControlsFromPictures(const TString& text) {
  return Mapped(text, [](char16_t c) -> char16_t {
    const char16_t control = static_cast<char16_t>(c - kPictures);
    return c > kPictures && c < kPictures + 0x20 && IsForbiddenControl(control) ? control : c;
  });
}

}  // namespace vk2
