// XPL reading: any bytes give records or a clean error; what was read writes back, every name
// of it, and reads again to the same names.
#include <cstddef>
#include <cstdint>

#include "core/formats/xpl.h"
#include "fuzz/playlist_documents.h"
#include "fuzz/playlist_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const vk2::PlaylistDocuments documents = vk2::fuzz::RuntimeDocuments();
  vk2::fuzz::CheckPlaylistRoundTrip(
      data, size, u"/m/x/list.xpl",
      [&](vk2::FileStream* in, vk2::ItemInfoArray* items) {
        vk2::IsXplFile(in);
        return vk2::ReadXpl(in, items, documents);
      },
      [&](vk2::FileStream* out, const vk2::ItemInfoArray& items, bool relative) {
        return vk2::WriteXpl(out, items, relative, documents);
      },
      true);
  return 0;
}
