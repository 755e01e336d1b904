/*
 * Implements the helpers every format shares. StreamText rewinds a stream and borrows its whole
 * contents, and releases them on destruction only if GetContents succeeded. WriteAll counts a
 * short write as a failure. PlaylistTextUtf8 turns UTF-16 that starts with a byte order mark into
 * UTF-8 before readers split lines. ReplaceFileWith writes a buffered playlist over its file
 * atomically.
 */
#include "core/formats/playlist_io.h"

#include <string>

#include "platform/whole_file.h"

namespace vk2 {

StreamText::StreamText(PlaylistStream* stream) : stream_(stream) {
  if (!stream_ || stream_->Seek(0, SeekOrigin::kBegin) != 0) return;
  const uint8_t* data = nullptr;
  uint64_t size = 0;
  if (!stream_->GetContents(&data, &size)) return;
  held_ = true;
  bytes_ = std::string_view(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
  ok_ = true;
}

StreamText::~StreamText() {
  // A null stream, a failed seek or a failed GetContents left nothing borrowed, so nothing is
  // released.
  if (held_) stream_->ReleaseContents();
}

bool WriteAll(PlaylistStream* stream, std::string_view text) {
  uint64_t written = 0;
  // An empty text succeeds without calling Write.
  if (text.empty()) return true;
  return stream->Write(text.data(), text.size(), &written) && written == text.size();
}

std::string_view SkipByteOrderMark(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return bytes;
}

std::string_view PlaylistTextUtf8(std::string_view bytes, std::string* converted) {
  const bool little = bytes.starts_with("\xFF\xFE");
  const bool big = bytes.starts_with("\xFE\xFF");
  if (!little && !big) return SkipByteOrderMark(bytes);
  // Bytes after the two-byte mark pair into units, and integer division drops an odd last byte;
  // for example, 7 bytes give 2 units.
  std::u16string units((bytes.size() - 2) / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    const auto first = static_cast<uint8_t>(bytes[2 + 2 * i]);
    const auto second = static_cast<uint8_t>(bytes[3 + 2 * i]);
    // Little-endian "FF FE 41 00" gives unit 0x0041.
    units[i] = static_cast<char16_t>(little ? first | second << 8 : first << 8 | second);
  }
  *converted = Utf8(std::u16string_view(units));
  return *converted;
}

TString DecodePlaylistText(std::string_view bytes) {
  // FromNarrowString takes an int32 length, so longer text is cut to INT32_MAX bytes.
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) bytes = bytes.substr(0, INT32_MAX);
  return FromNarrowString(bytes.data(), static_cast<int32_t>(bytes.size()));
}

int32_t ReplaceFileWith(const TString& path, const FileStream& buffer) {
  const auto& bytes = buffer.Buffer();
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::string target = Utf8(path).c_str();
  // Saves killed before their rename left temporaries here; nobody else would ever clear them.
  const size_t slash = target.rfind('/');
  // For "/a/b.m3u" the folder is "/a/"; a path with no '/' uses ".".
  RemoveDeadTemporaries(slash == std::string::npos ? "." : target.substr(0, slash + 1));
  return WriteFileAtomic(target, text, DocumentModes(0644)) ? kErrPlaylistWrite : 0;
}

}  // namespace vk2
