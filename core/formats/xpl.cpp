#include "core/formats/xpl.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "core/formats/held_names.h"
#include "core/formats/playlist_io.h"
#include "core/formats/playlist_paths.h"
#include "core/formats/xml_text_writer.h"
#include "core/formats/xpl_document.h"
#include "core/formats/xpl_scanner.h"
#include "foundation/util/result.h"

namespace vk2 {
namespace {

// The instruction, and the list element for a file whose instruction is damaged: such a file is
// a damaged playlist of this format, refused by its reader, not a list of lines.
constexpr std::string_view kSniff = "<?xpl ";
constexpr std::string_view kInstruction = "<?xpl";
constexpr std::string_view kList = "<xpl";

bool IsXmlBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

constexpr std::string_view kDurationAscii[] = {"Estimate", "Verified", "Unknown", "Infinite"};
constexpr std::string_view kScanAscii[] = {"ScanInadvisable", "BasicScan", "CompleteScan",
                                           "Unreadable"};

// The URL written for `url`: relative to the folder (with `relative`) when that reads back as
// the same URL, else as it is (a name that resolving would change, "a//b", stays whole).
TString WrittenUrl(const TString& folder, const TString& url, bool relative) {
  if (!relative || !IsFileUrl(url)) return url;
  const TString shorter = TString(u"file://").Concat(UrlToEntry(folder, url, true));
  return SameUrl(ResolveUrl(folder, shorter), url) ? shorter : url;
}

}  // namespace

bool IsXplFile(PlaylistStream* stream) {
  if (!stream) return false;
  StreamText text(stream);
  std::string converted;
  const std::string_view bytes = text.ok() ? PlaylistTextUtf8(text.bytes(), &converted) : "";
  if (bytes.size() <= kSniff.size()) return false;
  const size_t last = bytes.size() - kSniff.size();
  const auto at = [&](size_t i, std::string_view what) {
    return NarrowCompare(bytes.data() + i, what.data(), false, static_cast<int32_t>(what.size())) ==
           0;
  };
  for (size_t i = 0; i < last; ++i) {
    if (bytes[i] != '<') continue;
    if (at(i, kInstruction)) return true;
    const char after = bytes[i + kList.size()];
    if (at(i, kList) && (after == '>' || after == '/' || IsXmlBlank(after))) return true;
  }
  return false;
}

int32_t ReadXpl(PlaylistStream* stream, ItemInfoArray* items, const PlaylistDocuments& documents) {
  if (!items) return kErrMissingArg;
  items->Clear();
  if (!stream) return kErrPlaylistNoStream;
  RefPtr<MXmlDocument> doc = documents.newXml ? documents.newXml() : nullptr;
  if (!doc) return kErrPlaylistNoDocument;
  StreamText text(stream);
  if (!text.ok()) return kErrPlaylistUnreadable;
  const TString folder = PlaylistFolder(stream->GetName());
  bool full = false;
  const auto add = [&](XplEntry& entry) {
    ItemInfo item;
    if (!XplEntryToItem(entry, folder, &item)) return true;
    full = !items->Append(std::move(item));
    return !full;
  };
  // One pass over the text; what the scanner leaves alone goes through the XML document.
  XplOutline outline;
  int32_t r = kOk;
  if (!ScanXplText(text.bytes(), &outline, add) && !full) {
    items->Clear();
    r = ReadXplDocument(doc.Get(), text.bytes(), &outline, add);
  }
  if (full) r = kErrOutOfMemory;
  if (r >= 0) r = CheckXplOutline(outline);
  if (r < 0) {
    items->Clear();
    return r;
  }
  return static_cast<int32_t>(items->Count());
}

int32_t WriteXpl(PlaylistStream* stream, const ItemInfoArray& items, bool relative,
                 const PlaylistDocuments& documents) {
  if (!stream) return kErrPlaylistNoStream;
  // The format is the runtime's: without its documents it is not written either.
  if (!documents.newXml) return kErrPlaylistNoDocument;
  // Written straight as text, one entry after another: a tree of a million entries would cost
  // many times the text in memory and time.
  XmlTextWriter out(stream);
  out.Declaration();
  out.Instruction("xpl", "version=1.0");
  bool any = false;
  const TString folder = PlaylistFolder(stream->GetName());
  int32_t written = 0;
  for (const ItemInfo& item : items) {
    if (!item.Has(kUrlPresent) || item.url.IsEmpty()) continue;
    if (!any) out.Open("xpl");
    any = true;
    out.Open("Entry");
    out.TextElement("URL", WrittenUrl(folder, item.url, relative));
    if (item.Has(kTitlePresent)) out.TextElement("Title", item.title);
    if (item.Has(kAuthorPresent)) out.TextElement("Author", item.author);
    if (item.Has(kDurationTypePresent)) {
      const uint32_t type = item.GetDurationType();
      const bool named = type >= kDurationEstimate && type <= kDurationInfinite;
      out.TextElement("Duration_Type", named ? kDurationAscii[type - 1] : "Unknown");
    }
    if (item.Has(kDurationPresent) && std::isfinite(item.duration)) {
      // Six decimals, as "%#f" gives; a zero is written without its sign.
      const double seconds = item.duration == 0 ? 0.0 : static_cast<double>(item.duration);
      char number[64];
      const auto made =
          std::to_chars(number, number + sizeof number, seconds, std::chars_format::fixed, 6);
      if (made.ec == std::errc()) {
        out.TextElement("Duration", std::string_view(number, made.ptr - number));
      }
    }
    if (item.Has(kTokensPresent)) {
      for (const ItemToken& token : item.tokens)
        out.TextElement("Token", "Name", token.name, token.value);
    }
    if (item.Has(kScanPresent)) {
      const uint32_t scan = item.GetScan();
      if (scan >= kScanInadvisable && scan <= kScanUnreadable)
        out.TextElement("ScanCompletedness", kScanAscii[scan - 1]);
    }
    out.Close("Entry");
    ++written;
  }
  if (any) {
    out.Close("xpl");
  } else {
    out.TextElement("xpl", "");
  }
  return out.Finish() ? written : kErrPlaylistWrite;
}

}  // namespace vk2
