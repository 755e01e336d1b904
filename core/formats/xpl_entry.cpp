/*
 * Turns what the readers found in an XPL file into item records, and checks the file's outline.
 * XplEntryToItem sets a member and its presence flag only for values that read correctly. An entry
 * without a URL gives no item, while an unknown duration type, scan name or number is simply left
 * out. CheckXplOutline checks the instruction's version and the presence of the list. ResolveUrl
 * turns relative file URLs into full ones against the playlist's folder.
 */
#include "core/formats/xpl_entry.h"

#include <cmath>

#include "core/formats/playlist_io.h"
#include "core/formats/playlist_paths.h"
#include "foundation/containers/tarray.h"
#include "foundation/parse/tokenizer.h"
#include "foundation/text/number_parse.h"
#include "foundation/util/result.h"

namespace vk2 {
namespace {

constexpr int32_t kFileSchemeLength = 7;

// Position i holds value i + 1, in the same order as the names the writer uses.
const char16_t* const kDurationNames[] = {u"Estimate", u"Verified", u"Unknown", u"Infinite"};
const char16_t* const kScanNames[] = {u"ScanInadvisable", u"BasicScan", u"CompleteScan",
                                      u"Unreadable"};

// 1-based position of `text` in `names` (ASCII case folded), or 0.
uint32_t NameIndex(const TString& text, const char16_t* const (&names)[4]) {
  const TString trimmed = text.Trimmed();
  // Trimmed and case folded: " basicscan " gives 2.
  for (uint32_t i = 0; i < 4; ++i) {
    if (trimmed.Equals(names[i], false)) return i + 1;
  }
  return 0;
}

// A whole text that reads as a finite number.
bool ReadWholeNumber(const TString& text, double* value) {
  const TString trimmed = text.Trimmed();
  if (trimmed.IsEmpty()) return false;
  const int32_t used = ParseNumberText(trimmed.c_str(), value);
  // The whole trimmed text must be consumed, so "215.5s" is refused, and so is any infinite or NaN
  // result.
  return used == static_cast<int32_t>(trimmed.Length()) && std::isfinite(*value);
}

}  // namespace

TString ResolveUrl(const TString& folder, const TString& url) {
  // URLs of other schemes, and any URL when the folder is unknown, are kept as they are.
  if (!IsFileUrl(url) || folder.IsEmpty()) return url;
  // The path after the scheme is joined to the folder by ResolveEntryPath.
  const TString path = url.Mid(kFileSchemeLength);
  return TString(u"file://").Concat(ResolveEntryPath(folder, path));
}

// "version=<number>", as the key/value tokenizer splits it.
int32_t CheckXplOutline(const XplOutline& outline) {
  if (!outline.instruction) return kErrPlaylistMalformed;
  const TString& text = *outline.instruction;
  TokenizerSpec spec;
  InitKeyValueSpec(&spec);
  TArray<TString> words;
  TokenizeWide(text.c_str(), static_cast<int32_t>(text.Length()), spec, &words);
  double version = 0;
  // Exactly two words are needed: "version=1.0" splits into "version" and "1.0". Extra words or a
  // missing or non-numeric value make the instruction malformed.
  if (words.Count() != 2 || !words[0].Equals(u"version", false) ||
      !ReadWholeNumber(words[1], &version)) {
    return kErrPlaylistMalformed;
  }
  // 0.9 gives the version error; anything from 1.0 up is accepted.
  if (version < 1.0) return kErrPlaylistVersion;
  // Checked last, so a bad instruction is reported before a missing list.
  return outline.hasList ? kOk : kErrPlaylistMalformed;
}

bool XplEntryToItem(const XplEntry& entry, const TString& folder, ItemInfo* item) {
  // The readers hand the texts over as they were before they were written (xml_safe_text.h).
  if (!entry.url) return false;
  const TString& url = *entry.url;
  // An empty URL names nothing that could be played or written back.
  if (url.IsEmpty()) return false;
  // The URL is stored resolved, so a relative entry becomes a full file URL.
  item->SetUrl(ResolveUrl(folder, url));
  if (entry.title) item->SetTitle(*entry.title);
  if (entry.author) item->SetAuthor(*entry.author);
  if (entry.durationType) {
    // Zero means an unknown name: the type and its flag stay unset.
    if (const uint32_t type = NameIndex(*entry.durationType, kDurationNames)) {
      item->SetDurationType(type);
      item->Set(kDurationTypePresent);
    }
  }
  double seconds = 0;
  if (entry.duration && ReadWholeNumber(*entry.duration, &seconds) &&
      std::fabs(seconds) <= 3.0e38) {
    item->duration = static_cast<float>(seconds);
    item->Set(kDurationPresent);
  }
  // The flag is set only when there is at least one token, so an entry without tokens has no
  // tokens marked present.
  if (!entry.tokens.empty()) item->Set(kTokensPresent);
  for (const ItemToken& token : entry.tokens)
    item->tokens.Append(token);
  if (entry.scan) {
    if (const uint32_t scan = NameIndex(*entry.scan, kScanNames)) {
      item->SetScan(scan);
      item->Set(kScanPresent);
    }
  }
  return true;
}

}  // namespace vk2
