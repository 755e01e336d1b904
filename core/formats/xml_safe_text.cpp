/*
 * Chooses, for each text, the form XML can carry it in, and converts between that form and the
 * text. XmlFormOf scans the text up to its first nul and picks percent, pictures or plain.
 * XmlSafeText and ControlsFromPictures map the pictures form one unit at a time through Mapped,
 * while PercentText and FromPercentText write and read "%XX" bytes. XmlTextAsWritten picks the
 * decoding when reading, from the element's encoding attribute, so writer and reader must agree on
 * the forms.
 */
#include "core/formats/xml_safe_text.h"

#include <string>

#include "foundation/text/utf.h"

namespace vk2 {
namespace {

// For example, U+0001 is written as U+2401 and U+001F as U+241F.
constexpr char16_t kPictures = 0x2400;  // the picture of control c is kPictures + c
constexpr char16_t kReplacement = 0xFFFD;

bool IsForbiddenControl(char16_t c) {
  return c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r';
}

// A picture that reading turns into a control.
bool IsControlPicture(char16_t c) {
  // U+2400 is excluded by the strict comparison. The pictures of tab, line feed and carriage
  // return are excluded by IsForbiddenControl, since those three controls are written as
  // themselves, so such pictures read back unchanged.
  return c > kPictures && c < kPictures + 0x20 && IsForbiddenControl(c - kPictures);
}

bool IsNonCharacter(char16_t c) {
  return c == 0xFFFE || c == 0xFFFF;
}

bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// A copy of `text` with each character through `map`; the text itself when none changes.
template <class Map>
TString Mapped(const TString& text, Map map) {
  const uint32_t length = text.Length();
  uint32_t i = 0;
  // Finds the first unit the map changes. A text with none is returned without building a copy,
  // and otherwise the copy is mapped only from that position on.
  while (i < length && map(text[i]) == text[i])
    ++i;
  if (i == length) return text;
  std::u16string out(text.c_str(), length);
  for (; i < length; ++i)
    out[i] = map(out[i]);
  return TString(out.c_str());
}

void AppendPercent(std::string* out, unsigned byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out->push_back('%');
  out->push_back(kHex[byte >> 4]);
  out->push_back(kHex[byte & 15]);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

XmlTextForm XmlFormOf(const TString& text) {
  bool controls = false;
  // Texts go into documents as C strings did: up to a nul.
  const std::u16string_view units(text.c_str());
  for (char16_t c : units) {
    // Percent outranks pictures, so the scan stops at once. A control only sets the flag, since a
    // picture later in the text would still call for percent.
    if (IsEscapedByte(c) || IsNonCharacter(c) || IsControlPicture(c)) return XmlTextForm::kPercent;
    controls = controls || IsForbiddenControl(c);
  }
  return controls ? XmlTextForm::kPictures : XmlTextForm::kPlain;
}

TString XmlSafeText(const TString& text) {
  return Mapped(text, [](char16_t c) -> char16_t {
    if (IsForbiddenControl(c)) return static_cast<char16_t>(kPictures + c);
    if (IsNonCharacter(c)) return kReplacement;
    return c;
  });
}

TString ControlsFromPictures(const TString& text) {
  return Mapped(text, [](char16_t c) -> char16_t {
    return IsControlPicture(c) ? static_cast<char16_t>(c - kPictures) : c;
  });
}

std::string PercentText(const TString& text) {
  const std::u16string_view units(text.c_str());
  std::string out;
  out.reserve(units.size() + units.size() / 2);
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t c = units[i];
    if (IsEscapedByte(c)) {
      // An escaped byte goes back to the byte it stands for, 0x80 plus its distance from
      // kEscapedByteFirst, so a name that is not UTF-8 is written byte for byte.
      AppendPercent(&out, 0x80u + (c - kEscapedByteFirst));
    } else if (c < 0x20 || c == u'%') {
      // '%' becomes "%25" so reading does not take it for the start of an escape. Controls, tab,
      // line feed and carriage return included, become "%09" and the like.
      AppendPercent(&out, c);
    } else if (IsNonCharacter(c)) {
      // Noncharacters go as their three UTF-8 bytes, %EF%BF%BE or %EF%BF%BF.
      for (const unsigned byte : {0xEFu, 0xBFu, c == 0xFFFE ? 0xBEu : 0xBFu})
        AppendPercent(&out, byte);
    } else if (IsHighSurrogate(c) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      // A valid pair joins into one code point written as one UTF-8 sequence: D83D DE00 gives
      // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      AppendUtf8(0x10000 + ((c - 0xD800u) << 10) + (units[i + 1] - 0xDC00u), &out);
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      // No name holds a lone surrogate that is not a byte: it is no character in any form.
      AppendUtf8(kReplacement, &out);
    } else {
      AppendUtf8(c, &out);
    }
  }
  return out;
}

TString FromPercentText(const TString& text) {
  const std::string in = Utf8(text);
  std::string bytes;
  bytes.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    // Needs two characters after the '%': a trailing "%4" or a "%zG" is copied as it is, one byte
    // at a time.
    const int high = in[i] == '%' && i + 2 < in.size() ? HexValue(in[i + 1]) : -1;
    const int low = high >= 0 ? HexValue(in[i + 2]) : -1;
    if (low < 0) {
      bytes.push_back(in[i]);
      continue;
    }
    bytes.push_back(static_cast<char>(high * 16 + low));
    // Skips the two digits just decoded, so "%25" becomes the single byte '%'.
    i += 2;
  }
  return WideFromNarrow(bytes.data(), static_cast<int32_t>(bytes.size()));
}

TString XmlTextAsWritten(const TString& text, const TString* encoding) {
  // Any other value, or no attribute, takes the pictures reading. That reading leaves a plain text
  // as it is, since a plain text holds no control picture.
  if (encoding && encoding->Trimmed().Equals(u"percent", false)) return FromPercentText(text);
  return ControlsFromPictures(text);
}

}  // namespace vk2
