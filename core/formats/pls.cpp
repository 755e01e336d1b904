#include "core/formats/pls.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/formats/held_names.h"
#include "core/formats/playlist_io.h"
#include "core/formats/playlist_paths.h"
#include "core/formats/pls_section.h"
#include "foundation/util/result.h"

namespace vk2 {
namespace {

constexpr char kSection[] = "playlist";
constexpr std::string_view kMarker = "[playlist]";

std::string Key(const char* name, uint32_t n) {
  return name + std::to_string(n);
}

// The URL a "file" value stands for, as reading takes it (its blanks trimmed, as the section's
// reader trims every value).
TString EntryValueUrl(const TString& folder, std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
    value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
    value.remove_suffix(1);
  return EntryToUrl(folder, DecodePlaylistText(value));
}

// The "file" value written for `url`: the first of its forms that reads back as the same URL;
// none when no form does (a line break in the name, a blank at either end).
std::optional<std::string> EntryValue(const TString& folder, const TString& url, bool relative) {
  for (const TString& form : EntryForms(folder, url, relative)) {
    std::string value = FromWide(form).c_str();
    if (value.find_first_of("\r\n") != std::string::npos) continue;
    if (SameUrl(EntryValueUrl(folder, value), url)) return value;
  }
  return std::nullopt;
}

// Titles and authors are single lines in the file.
NarrowString OneLine(const TString& text) {
  NarrowString line = FromWide(text);
  if (line.FindChar('\r') < 0 && line.FindChar('\n') < 0) return line;
  char* p = line.WritableData();
  for (uint32_t i = 0; i < line.Length(); ++i) {
    if (p[i] == '\r' || p[i] == '\n') p[i] = ' ';
  }
  return line;
}

}  // namespace

bool IsPlsFile(PlaylistStream* stream) {
  if (!stream) return false;
  StreamText text(stream);
  std::string converted;
  const std::string_view bytes = text.ok() ? PlaylistTextUtf8(text.bytes(), &converted) : "";
  if (bytes.size() <= kMarker.size()) return false;
  const size_t last = bytes.size() - kMarker.size();
  for (size_t i = 0; i < last; ++i) {
    if (bytes[i] != '[') continue;
    if (NarrowCompare(bytes.data() + i, kMarker.data(), false,
                      static_cast<int32_t>(kMarker.size())) == 0) {
      return true;
    }
  }
  return false;
}

int32_t ReadPls(PlaylistStream* stream, ItemInfoArray* items, const PlaylistDocuments& documents) {
  if (!items) return kErrMissingArg;
  items->Clear();
  if (!stream) return kErrPlaylistNoStream;
  // Reading needs no document, but the format is the runtime's: without its documents it is not
  // read either way.
  if (!documents.newIni) return kErrPlaylistNoDocument;
  StreamText text(stream);
  if (!text.ok()) return kErrPlaylistUnreadable;
  std::string converted;
  std::string_view bytes = PlaylistTextUtf8(text.bytes(), &converted);
  while (bytes != SkipByteOrderMark(bytes))
    bytes = SkipByteOrderMark(bytes);

  // Every entry takes a line of its own, so a file cannot hold more entries than lines; a
  // declared count beyond that counts for nothing.
  const uint64_t lines = static_cast<uint64_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
  const uint32_t maxNumber = static_cast<uint32_t>(std::min<uint64_t>(lines, INT32_MAX));
  const PlsSectionText section = ScanPlsSection(bytes, maxNumber);
  const int32_t declared = std::max(PlsInteger(section.numberOfEntries).value_or(0), 0);
  const uint32_t count = std::min(static_cast<uint32_t>(declared), maxNumber);
  const std::optional<int32_t> cached = PlsInteger(section.cachedInfo);
  const bool withInfo = cached ? *cached != 0 : PlsInteger(section.version).value_or(0) >= 2;

  const TString folder = PlaylistFolder(stream->GetName());
  const uint32_t present = std::min<uint32_t>(count, section.entries.size());
  if (!items->Reserve(present)) return kErrOutOfMemory;
  for (uint32_t n = 1; n <= present; ++n) {
    const PlsEntryText& entry = section.entries[n - 1];
    if (!entry.file.data()) continue;
    ItemInfo item;
    item.SetUrl(EntryValueUrl(folder, entry.file));
    if (withInfo) {
      if (const std::optional<int32_t> length = PlsInteger(entry.length)) {
        if (*length >= 0) {
          item.SetDuration(static_cast<float>(*length), kDurationEstimate);
        } else {
          item.SetDurationType(kDurationUnknown);
          item.Set(kDurationTypePresent);
        }
      }
      if (entry.title.data()) item.SetTitle(DecodePlaylistText(entry.title));
      if (entry.author.data()) item.SetAuthor(DecodePlaylistText(entry.author));
    }
    if (!items->Append(std::move(item))) return kErrOutOfMemory;
  }
  return static_cast<int32_t>(items->Count());
}

int32_t WritePls(PlaylistStream* stream, const ItemInfoArray& items, bool cachedInfo, bool relative,
                 const PlaylistDocuments& documents) {
  if (!stream) return kErrPlaylistNoStream;
  RefPtr<MIniFile> ini = documents.newIni ? documents.newIni() : nullptr;
  if (!ini) return kErrPlaylistNoDocument;
  // An entry without a URL, or whose name the format cannot hold, cannot be read back; the
  // others are numbered without gaps.
  const TString folder = PlaylistFolder(stream->GetName());
  LeftOutNames leftOut("PLS", stream->GetName(), documents.warn);
  std::vector<std::optional<std::string>> values;
  values.reserve(items.Count());
  int32_t total = 0;
  for (const ItemInfo& item : items) {
    if (!item.Has(kUrlPresent) || item.url.IsEmpty()) {
      values.emplace_back();
      continue;
    }
    values.push_back(EntryValue(folder, item.url, relative));
    if (values.back()) {
      ++total;
    } else {
      leftOut.Add(item.url);
    }
  }
  int32_t r = ini->WriteInt(kSection, "NumberOfEntries", total);
  if (r >= 0 && cachedInfo) r = ini->WriteInt(kSection, "CachedInfo", 1);
  if (r >= 0 && cachedInfo) r = ini->WriteInt(kSection, "Version", 2);
  uint32_t n = 0;
  for (uint32_t i = 0; i < items.Count(); ++i) {
    if (r < 0) break;
    if (!values[i]) continue;
    const ItemInfo& item = items[i];
    ++n;
    r = ini->WriteString(kSection, Key("file", n).c_str(), values[i]->c_str());
    if (r < 0 || !cachedInfo) continue;
    const uint32_t type = item.GetDurationType();
    if (item.Has(kDurationTypePresent) && item.Has(kDurationPresent) &&
        (type == kDurationEstimate || type == kDurationVerified) && std::isfinite(item.duration)) {
      const double seconds = std::floor(static_cast<double>(item.duration) + 0.5);
      r = ini->WriteInt(kSection, Key("length", n).c_str(),
                        static_cast<int32_t>(std::fmin(std::fmax(seconds, 0.0), 2147483647.0)));
    }
    if (r >= 0 && item.Has(kTitlePresent))
      r = ini->WriteString(kSection, Key("title", n).c_str(), OneLine(item.title).c_str());
    if (r >= 0 && item.Has(kAuthorPresent))
      r = ini->WriteString(kSection, Key("author", n).c_str(), OneLine(item.author).c_str());
  }
  if (r < 0) return r;
  NarrowString text;
  if (ini->SaveToMemory(&text) < 0) return kErrPlaylistWrite;
  if (stream->Seek(0, SeekOrigin::kBegin) != 0 || !WriteAll(stream, text.view()))
    return kErrPlaylistWrite;
  leftOut.Tell();
  return total;
}

}  // namespace vk2
