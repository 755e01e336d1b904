// Helpers for the playlist format tests: streams over text, records made in one line.
#pragma once

#include <string>
#include <string_view>

#include "interfaces/core/item_info.h"
#include "platform/file_stream.h"

namespace vk2::test {

// A read-only stream over `text`, named as if it were the file `name`.
class TextStream {
 public:
  explicit TextStream(std::string text, const char* name = "/m/x/list.m3u")
      : text_(std::move(text)) {
    stream_.OpenMemory(reinterpret_cast<uint8_t*>(text_.data()), text_.size(), true, nullptr,
                       nullptr, Utf16(name));
  }
  FileStream* get() { return &stream_; }

 private:
  std::string text_;
  FileStream stream_;
};

inline std::string BufferText(const FileStream& s) {
  return std::string(s.Buffer().begin(), s.Buffer().end());
}

// `text` as UTF-16 bytes in either byte order, its byte order mark first.
inline std::string Utf16Bytes(std::u16string_view text, bool little) {
  std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
  for (const char16_t unit : text) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    bytes += little ? std::string{low, high} : std::string{high, low};
  }
  return bytes;
}

inline ItemInfo Item(const char* url) {
  ItemInfo info;
  info.SetUrl(Utf16(url));
  return info;
}

}  // namespace vk2::test
