// Conversions between the widths: narrow text is UTF-8 (invalid bytes kept as escaped bytes),
// measured before anything is written so that no conversion can overrun its buffer.
#include <cstring>
#include <string>

#include "foundation/text/display_text.h"
#include "foundation/text/tstring.h"
#include "foundation/text/utf.h"

namespace vk2 {
namespace {

template <class CharT>
size_t Measure(const CharT* text, int32_t maximum) {
  if (maximum < 0) return std::char_traits<CharT>::length(text);
  size_t n = 0;
  while (n < static_cast<size_t>(maximum) && text[n])
    ++n;
  return n;
}

// Converts `count` units of `text` to the target's width and replaces or appends them.
template <class To, class From, class MeasureFn, class ConvertFn>
bool AssignConverted(BasicTString<To>& target, const From* text, size_t count, bool replace,
                     MeasureFn measure, ConvertFn convert) {
  const size_t units = measure(text, count);
  const uint32_t old = replace ? 0 : target.Length();
  if (units >= UINT32_MAX - old) return false;  // Reserve refuses what the block cannot hold
  if (replace) target.Release();  // a shared buffer need not be copied before it is overwritten
  if (!target.Reserve(old + static_cast<uint32_t>(units) + 1)) return false;
  convert(text, count, target.WritableData() + old);
  return true;
}

}  // namespace

bool AssignNarrow(TString& target, const char* text, int32_t maximum, bool replace) {
  if (!text) {
    if (replace) target.Release();
    return true;
  }
  return AssignConverted(target, text, Measure(text, maximum), replace, Utf16LengthOfUtf8,
                         Utf8ToUtf16);
}

bool AssignWide(NarrowString& target, const char16_t* text, int32_t maximum, bool replace) {
  if (!text) {
    if (replace) target.Release();
    return true;
  }
  return AssignConverted(target, text, Measure(text, maximum), replace, Utf8LengthOfUtf16,
                         Utf16ToUtf8);
}

TString WideFromNarrow(const char* text, int32_t count) {
  TString s;
  AssignNarrow(s, text, count);
  return s;
}

NarrowString NarrowFromWide(const char16_t* text, int32_t count) {
  NarrowString s;
  AssignWide(s, text, count);
  return s;
}

TString FromNarrowText(const char* text) {
  return WideFromNarrow(text, -1);
}

TString FromNarrowString(const char* text, int32_t count) {
  return WideFromNarrow(text, count);
}

TString FromNarrowParts(const char* p1, const char* p2, const char* p3, const char* p4,
                        const char* p5, const char* p6, const char* p7, const char* p8) {
  TString s;
  for (const char* part : {p1, p2, p3, p4, p5, p6, p7, p8})
    AssignNarrow(s, part, -1, false);
  return s;
}

NarrowString FromWide(const TString& text) {
  NarrowString s;
  if (text.Length()) {
    AssignConverted(s, text.c_str(), text.Length(), true, Utf8LengthOfUtf16, Utf16ToUtf8);
  }
  return s;
}

NarrowString FromWideN(const char16_t* text, int32_t count) {
  return NarrowFromWide(text, count);
}

std::string Utf8(std::u16string_view text) {
  std::string out(Utf8LengthOfUtf16(text.data(), text.size()), '\0');
  Utf16ToUtf8(text.data(), text.size(), out.data());
  return out;
}

std::string Utf8(const TString& text) {
  return Utf8(text.view());
}

std::string Utf8(const char16_t* text) {
  return text ? Utf8(std::u16string_view(text)) : std::string();
}

std::string DisplayUtf8(std::u16string_view text) {
  std::string out(DisplayUtf8LengthOfUtf16(text.data(), text.size()), '\0');
  Utf16ToDisplayUtf8(text.data(), text.size(), out.data());
  return out;
}

namespace {

// Index of the first escaped byte at or after `from`; the low half of a pair is none.
size_t NextEscapedByte(std::u16string_view text, size_t from) {
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      ++i;
    } else if (IsEscapedByte(text[i])) {
      return i;
    }
  }
  return text.size();
}

}  // namespace

TString DisplayText(const TString& text) {
  const std::u16string_view view = text.view();
  size_t i = NextEscapedByte(view, 0);
  if (i == view.size()) return text;
  TString shown(text);
  if (!shown.MakeUnique()) return text;
  char16_t* units = shown.WritableData();
  for (; i < view.size(); i = NextEscapedByte(view, i + 1))
    units[i] = u'\uFFFD';
  return shown;
}

}  // namespace vk2
