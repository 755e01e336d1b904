// Text that an XML 1.0 document may hold. XML 1.0 allows no control character but tab, line
// feed and carriage return, not even written as a character reference, so a playlist that
// carried one (a tag's stray escape, a file name with a control in it) was a file other XML
// readers refuse. Each such control is written as its picture from the Control Pictures block
// (U+0001 as U+2401, ..., U+001F as U+241F), which shows where it was; the non-characters
// U+FFFE and U+FFFF become U+FFFD.
#pragma once

#include "foundation/text/tstring.h"

namespace vk2 {

TString XmlSafeText(const TString& text);
// The pictures back to their controls, so that what was written reads back as it was: a file
// whose name holds a control is still found, a title is the tag's own. (A title that held a
// picture itself comes back as the control; pictures are rare in names, controls rarer still.)
TString ControlsFromPictures(const TString& text);

}  // namespace vk2
