/*
 * Builds XML text in the string out_ one call at a time and passes it to the stream in chunks.
 * Open and Close change depth_, which sets the two-space indent of every later line. Encode first
 * puts each value into utf8_, and AppendEscapedText or AppendEscapedAttribute then copies it into
 * out_ with references. Close flushes once out_ passes a megabyte. Finish must come last to send
 * the rest and learn whether any write failed, since a failure only clears ok_ and later calls
 * carry on.
 */
#include "core/formats/xml_text_writer.h"

#include <algorithm>
#include <cstring>

#include "core/formats/playlist_io.h"
#include "foundation/text/utf.h"

namespace vk2 {
namespace {

// Checked only in Close, so a flush happens between elements and out_ may run past this size by
// what one element adds.
constexpr size_t kXmlFlushBytes = 1 << 20;

bool IsXmlBlankByte(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Writes a byte's decimal digits least significant first into `digits`, then in reverse: 13 gives
// "13".
void AppendByteDecimal(std::string* out, unsigned value) {
  char digits[4];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && n < 4);
  while (n > 0)
    out->push_back(digits[--n]);
}

}  // namespace

XmlTextWriter::XmlTextWriter(PlaylistStream* stream) : stream_(stream) {
  // Room beyond the threshold for what is appended before the next Close notices it.
  out_.reserve(kXmlFlushBytes + 64 * 1024);
  // Writing starts at the stream's start. When that seek fails, ok_ is false: the calls still
  // build text, but nothing is written and Finish reports false.
  ok_ = stream_ && stream_->Seek(0, SeekOrigin::kBegin) == 0;
}

void XmlTextWriter::Declaration() {
  out_ += "<?xml version=\"1.0\"?>\n";
}

void XmlTextWriter::Instruction(std::string_view target, std::string_view value) {
  Indent();
  out_ += "<?";
  out_ += target;
  out_ += ' ';
  out_ += value;
  out_ += "?>\n";
}

void XmlTextWriter::Open(std::string_view name) {
  StartTag(name);
  out_ += ">\n";
  // Every line written inside this element gets two more spaces.
  ++depth_;
}

void XmlTextWriter::Close(std::string_view name) {
  // Decremented before indenting so the closing tag lines up with its opening tag.
  --depth_;
  Indent();
  out_ += "</";
  out_ += name;
  out_ += ">\n";
  FlushWhenFull();
}

void XmlTextWriter::TextElement(std::string_view name, const TString& text) {
  TextElement(name, {}, TString(), text);
}

void XmlTextWriter::TextElement(std::string_view name, std::string_view asciiText) {
  StartTag(name);
  if (asciiText.empty()) {
    out_ += " />\n";
    return;
  }
  out_ += '>';
  // ASCII text needs no form; it is only escaped.
  utf8_.assign(asciiText);
  AppendEscapedText();
  out_ += "</";
  out_ += name;
  out_ += ">\n";
}

void XmlTextWriter::TextElement(std::string_view name, std::string_view attributeName,
                                const TString& attributeValue, const TString& text) {
  // One form for the element's values: its one marker speaks for both.
  XmlTextForm form = XmlFormOf(text);
  // The forms are ordered plain, pictures, percent, so max picks the stronger. A plain attribute
  // beside a value that needs percent is percent-written too, and one Encoding marker decodes
  // both.
  if (!attributeName.empty()) form = std::max(form, XmlFormOf(attributeValue));
  StartTag(name);
  if (!attributeName.empty()) {
    out_ += ' ';
    out_ += attributeName;
    out_ += "=\"";
    Encode(attributeValue, form);
    // Escaped at once, because the Encode of the text below reuses utf8_.
    AppendEscapedAttribute();
    out_ += '"';
  }
  if (form == XmlTextForm::kPercent) {
    out_ += ' ';
    out_ += kXmlEncodingAttribute;
    out_ += "=\"";
    out_ += kXmlPercentEncoding;
    out_ += '"';
  }
  Encode(text, form);
  // The encoded text, not the original, decides on "<name />", so an empty percent-form text still
  // carries its marker.
  if (utf8_.empty()) {
    out_ += " />\n";
    return;
  }
  out_ += '>';
  AppendEscapedText();
  out_ += "</";
  out_ += name;
  out_ += ">\n";
}

bool XmlTextWriter::Finish() {
  // Once a write has failed, the remaining buffer is dropped, not sent.
  if (ok_ && !out_.empty()) ok_ = WriteAll(stream_, out_);
  out_.clear();
  return ok_;
}

void XmlTextWriter::Indent() {
  out_.append(static_cast<size_t>(depth_) * 2, ' ');
}

void XmlTextWriter::StartTag(std::string_view name) {
  Indent();
  out_ += '<';
  out_ += name;
}

void XmlTextWriter::Encode(const TString& text, XmlTextForm form) {
  if (form == XmlTextForm::kPercent) {
    utf8_ = PercentText(text);
    return;
  }
  const TString safe = XmlSafeText(text);
  // Written as the document's C strings were: up to a nul, which XmlSafeText leaves none of.
  const std::u16string_view units(safe.c_str());
  // Sized to the exact UTF-8 length so the conversion writes straight into utf8_.
  utf8_.resize(Utf8LengthOfUtf16(units.data(), units.size()));
  Utf16ToUtf8(units.data(), units.size(), utf8_.data());
}

void XmlTextWriter::AppendEscapedText() {
  // Text of blanks alone would be dropped by a reader that trims blank text: it goes as
  // references, one per byte.
  bool blank = !utf8_.empty();
  // An empty text is not blank, and one non-blank byte anywhere clears the flag.
  for (char c : utf8_)
    blank = blank && IsXmlBlankByte(c);
  if (blank) {
    for (char c : utf8_) {
      out_ += "&#";
      // Each blank byte becomes a decimal reference: " \t" is written "&#32;&#9;".
      AppendByteDecimal(&out_, static_cast<unsigned char>(c));
      out_ += ';';
    }
    return;
  }
  size_t from = 0;
  for (size_t i = 0; i < utf8_.size(); ++i) {
    const char* reference = nullptr;
    switch (utf8_[i]) {
      case '&':
        reference = "&amp;";
        break;
      case '<':
        reference = "&lt;";
        break;
      case '>':
        reference = "&gt;";
        break;
      case '\r':
        // Reading turns a bare carriage return into a line feed.
        reference = "&#13;";
        break;
      default:
        continue;
    }
    // Copies the run of plain bytes since the last reference, then the reference.
    out_.append(utf8_, from, i - from);
    out_ += reference;
    from = i + 1;
  }
  // The run after the last reference, or the whole text when none was needed.
  out_.append(utf8_, from, std::string::npos);
}

void XmlTextWriter::AppendEscapedAttribute() {
  size_t from = 0;
  for (size_t i = 0; i < utf8_.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8_[i]);
    // Bytes are unsigned, so UTF-8 bytes of 0x80 and above pass unchanged.
    if (c != '&' && c != '<' && c != '"' && c >= 0x20) continue;
    out_.append(utf8_, from, i - from);
    if (c == '&') {
      out_ += "&amp;";
    } else if (c == '<') {
      out_ += "&lt;";
    } else if (c == '"') {
      out_ += "&quot;";
    } else {
      // Reading normalises blanks in attribute values: controls go as two-digit references.
      out_ += "&#";
      // Only codes below 0x20 reach here, so two digits always suffice: tab is "&#09;".
      out_ += static_cast<char>('0' + c / 10);
      out_ += static_cast<char>('0' + c % 10);
      out_ += ';';
    }
    from = i + 1;
  }
  out_.append(utf8_, from, std::string::npos);
}

void XmlTextWriter::FlushWhenFull() {
  if (out_.size() < kXmlFlushBytes) return;
  if (ok_) ok_ = WriteAll(stream_, out_);
  // Cleared even after a failure so the buffer does not keep growing.
  out_.clear();
}

}  // namespace vk2
