// Text that an XML 1.0 document may hold, written so that reading gives back exactly what was
// written. XML 1.0 allows no control character but tab, line feed and carriage return, not even
// written as a character reference, and a document is UTF-8 throughout; a playlist's texts may
// hold both (a tag's stray escape, a file name with a control in it, a file name that is not
// UTF-8, whose bytes a text keeps as escaped bytes, see foundation/text/utf.h). Each text takes
// the first of three forms that reads back as itself:
// - plain: as it is;
// - pictures: each control as its picture from the Control Pictures block (U+0001 as U+2401,
//   ..., U+001F as U+241F), which shows where it was; for a text with controls but no picture of
//   its own (a picture in such a text would read back as a control) and nothing else XML lacks;
// - percent: the text's bytes as UTF-8 with every control, '%', escaped byte and non-character
//   (U+FFFE, U+FFFF) written as "%XX" per byte; the element says so with the attribute
//   Encoding="percent". Any text at all, bytes of any name included, comes back exactly.
// Files written before this form existed held controls as pictures or as references and bytes
// that are not UTF-8 as they were; they read as they always did.
#pragma once

#include <string>

#include "foundation/text/tstring.h"

namespace vk2 {

enum class XmlTextForm { kPlain, kPictures, kPercent };

// The attribute, and its value, that marks an element whose texts are in the percent form.
inline constexpr char kXmlEncodingAttribute[] = "Encoding";
inline constexpr char kXmlPercentEncoding[] = "percent";

// The form `text` needs.
XmlTextForm XmlFormOf(const TString& text);

// The pictures form; a text without controls comes back as it is.
TString XmlSafeText(const TString& text);
// The pictures back to their controls, so that what was written reads back as it was: a file
// whose name holds a control is still found, a title is the tag's own.
TString ControlsFromPictures(const TString& text);

// The percent form as UTF-8, and a text read back from it (a '%' not followed by two hexadecimal
// digits stays as it is).
std::string PercentText(const TString& text);
TString FromPercentText(const TString& text);

// A text as an XPL reader found it back as written: through FromPercentText when its element
// says Encoding="percent" (`encoding`, compared without regard to case), else through
// ControlsFromPictures.
TString XmlTextAsWritten(const TString& text, const TString* encoding);

}  // namespace vk2
