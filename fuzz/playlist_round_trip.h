// The check every playlist format's target makes: any bytes give records or a clean error (and a
// failed read leaves no records); what was read writes back, plainly and with relative paths, and
// reads again to the same names, in order. A line-based format may leave out a name it cannot
// hold (a blank at either end of it, say), never write it as another; with `everyName` (XPL)
// every name is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "interfaces/core/item_info.h"
#include "platform/file_stream.h"

namespace vk2::fuzz {

// `read(stream, items)` and `write(stream, items, relative)` wrap the format's own functions.
template <class Read, class Write>
void CheckPlaylistRoundTrip(const uint8_t* data, size_t size, const char16_t* path, Read read,
                            Write write, bool everyName = false) {
  FileStream in;
  in.OpenMemory(const_cast<uint8_t*>(data), size, true, nullptr, nullptr, path);
  ItemInfoArray items;
  const int32_t n = read(&in, &items);
  if (n < 0) {
    if (items.Count() != 0) std::abort();
    return;
  }
  if (static_cast<uint32_t>(n) != items.Count()) std::abort();
  for (bool relative : {false, true}) {
    FileStream out;
    out.OpenBuffer(path);
    const int32_t written = write(&out, items, relative);
    if (written < 0 || written > n || (everyName && written != n)) std::abort();
    FileStream again;
    again.OpenMemory(const_cast<uint8_t*>(out.Buffer().data()), out.Buffer().size(), true, nullptr,
                     nullptr, path);
    ItemInfoArray back;
    if (read(&again, &back) != written) std::abort();
    // Each name read back is one that was written, in the same order.
    uint32_t at = 0;
    for (const ItemInfo& item : back) {
      while (at < items.Count() && items[at].url != item.url)
        ++at;
      if (at == items.Count()) std::abort();
      ++at;
    }
  }
}

}  // namespace vk2::fuzz
