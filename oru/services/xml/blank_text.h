// The parser drops text made of blanks alone (space, tab, line feed, carriage return) as layout,
// yet a document can hold such text as character references ("&#9;"), and a caller can set it.
// Written as it stands it would not be read back, so it is written as references instead.
#pragma once

#include <pugixml.hpp>
#include <string>

namespace vk2::oru {

// The document as `doc.save` writes it in `format`, but with every text node made of blanks
// alone written as character references. Everything else is written exactly as before.
std::string SaveKeepingBlankText(const pugi::xml_document& doc, unsigned format);

}  // namespace vk2::oru
