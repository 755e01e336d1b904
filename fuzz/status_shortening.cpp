// Shortening a status text to a width: any text at any width comes back whole, fitted with the
// name it ends on kept, or beginning "…/" with every folder gone; never with a pair of
// surrogates split. A character's width is 1 to 3 units, by its value, so that cuts fall at
// uneven places.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/text/tstring.h"
#include "gui/status_bar/status_shortening.h"

namespace {

int32_t Units(const vk2::TString& text) {
  int32_t units = 0;
  for (uint32_t i = 0; i < text.Length(); ++i)
    units += 1 + text[i] % 3;
  return units;
}

bool EndsWith(const vk2::TString& text, const vk2::TString& tail) {
  return tail.Length() <= text.Length() &&
         text.Mid(static_cast<int32_t>(text.Length() - tail.Length())) == tail;
}

// Every high surrogate followed by a low one, and every low one after a high one.
bool WellPaired(const vk2::TString& text) {
  for (uint32_t i = 0; i < text.Length(); ++i) {
    const bool high = text[i] >= 0xD800 && text[i] <= 0xDBFF;
    const bool low = text[i] >= 0xDC00 && text[i] <= 0xDFFF;
    const bool nextLow = i + 1 < text.Length() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    const bool afterHigh = i > 0 && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF;
    if ((high && !nextLow) || (low && !afterHigh)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int32_t width = data[0] | ((data[1] & 0x3) << 8);
  const vk2::TString text = vk2::FromNarrowString(
      reinterpret_cast<const char*>(data + 2), static_cast<int32_t>(size < 4096 ? size - 2 : 4094));
  const vk2::TString shown = vk2::gui::FitKeepingName(text, width, Units);
  if (shown == text) return 0;
  // Shortened: only a text with a '/', and what follows its last '/' is kept whole.
  const int32_t slash = [&] {
    int32_t at = -1;
    for (int32_t i = 0; i < static_cast<int32_t>(text.Length()); ++i)
      if (text[static_cast<uint32_t>(i)] == u'/') at = i;
    return at;
  }();
  if (slash < 0) std::abort();
  if (!EndsWith(shown, text.Mid(slash))) std::abort();
  const bool fits = Units(shown) <= width;
  // What does not fit has lost every folder and all before the first name: it begins "…/",
  // one ellipsis in place of the text before that name and of its folders.
  const bool namesAlone = shown.Length() >= 2 && shown[0] == u'\u2026' && shown[1] == u'/' &&
                          shown.Length() <= text.Length() + 1;
  if (!fits && !namesAlone) std::abort();
  if (WellPaired(text) && !WellPaired(shown)) std::abort();
  return 0;
}
