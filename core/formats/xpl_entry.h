// What an XPL document holds, as both of its readers (the one-pass scanner and the XML document)
// hand it over, and the records made of it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/text/tstring.h"
#include "interfaces/core/item_info.h"

namespace vk2 {

// The members of one "Entry" as the document gives them: the text of the first child element of
// each name (its own text and CDATA joined, entities decoded), and every "Token" child in order
// with its first "Name" attribute (empty when it has none); each text as it was before it was
// written (XmlTextAsWritten, by its element's "Encoding").
struct XplEntry {
  std::optional<TString> url;
  std::optional<TString> title;
  std::optional<TString> author;
  std::optional<TString> durationType;
  std::optional<TString> duration;
  std::optional<TString> scan;
  std::vector<ItemToken> tokens;
};

struct XplOutline {
  // The value of the first "xpl" instruction at the top of the document.
  std::optional<TString> instruction;
  // The document has a top-level "xpl" element (the first one holds the entries).
  bool hasList = false;
};

// kOk when the outline is a playlist's: an "xpl" instruction "version=<number>" of 1.0 or
// more and a list element; else kErrPlaylistMalformed or kErrPlaylistVersion.
int32_t CheckXplOutline(const XplOutline& outline);

// A URL as read from a playlist in `folder`: a local URL whose path is relative was written
// relative to the folder and is resolved against it.
TString ResolveUrl(const TString& folder, const TString& url);

// The record of an entry with a non-empty URL (a local one written relative to the playlist's
// `folder` resolved against it); false for an entry that names nothing to play.
bool XplEntryToItem(const XplEntry& entry, const TString& folder, ItemInfo* item);

}  // namespace vk2
