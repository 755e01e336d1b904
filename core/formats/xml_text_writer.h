// XML text written in one pass, without a document tree: elements, their text and attributes
// appended to a buffer that goes to a stream a megabyte at a time. The text is what the
// runtime's XML writer gives for the same tree (indented by two spaces, "<Name />" for an empty
// element, the same references), so that either reads the other's files; values go in the form
// xml_safe_text.h picks for them, an element whose values need the percent form saying so.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/formats/xml_safe_text.h"
#include "foundation/text/tstring.h"
#include "interfaces/core/playlist_stream.h"

namespace vk2 {

class XmlTextWriter {
 public:
  // Writes to `stream` from its start.
  explicit XmlTextWriter(PlaylistStream* stream);

  // "<?xml version="1.0"?>" and then `<?target value?>`.
  void Declaration();
  void Instruction(std::string_view target, std::string_view value);
  // An element that will hold elements: "<name>" on a line of its own.
  void Open(std::string_view name);
  void Close(std::string_view name);
  // An element holding `text` alone, on one line; "<name />" when the text is empty.
  void TextElement(std::string_view name, const TString& text);
  void TextElement(std::string_view name, std::string_view asciiText);
  // The same with one attribute.
  void TextElement(std::string_view name, std::string_view attributeName,
                   const TString& attributeValue, const TString& text);
  // Sends what is left to the stream; false when any write failed.
  bool Finish();

 private:
  void Indent();
  void StartTag(std::string_view name);
  // `text` as UTF-8 in `form` (see xml_safe_text.h), into `utf8_`.
  void Encode(const TString& text, XmlTextForm form);
  void AppendEscapedText();
  void AppendEscapedAttribute();
  void FlushWhenFull();

  PlaylistStream* stream_;
  std::string out_;
  std::string utf8_;
  int32_t depth_ = 0;
  bool ok_ = true;
};

}  // namespace vk2
