/*
 * Turns the M3U, PLS and XPL format descriptions into loader objects that share one class. The
 * adapter functions give each format's reader and writer the signatures PlaylistFormat expects.
 * FormatLoader forwards describe, can-read, read and write calls to the description's function
 * pointers and passes along the PlaylistDocuments it holds. Calls that take a playlist go through
 * a record array: a read fills the records and then replaces the playlist's items, and a write
 * first takes a snapshot of the playlist and then writes that snapshot.
 */
#include "core/loaders/format_loader.h"

#include <new>

#include "component/object/com_object.h"
#include "core/formats/m3u.h"
#include "core/formats/pls.h"
#include "core/formats/xpl.h"
#include "core/loaders/playlist_transfer.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"

namespace vk2 {
namespace {

// The M3U reader has no use for the documents; this adapter drops them so the function fits the
// `read` pointer.
int32_t ReadM3uWith(PlaylistStream* stream, ItemInfoArray* items, const PlaylistDocuments&) {
  return ReadM3u(stream, items);
}
// The first flag becomes M3U's `extended`, and only the `warn` member of the documents is passed
// on.
int32_t WriteM3uWith(PlaylistStream* stream, const ItemInfoArray& items, bool extended,
                     bool relative, const PlaylistDocuments& documents) {
  return WriteM3u(stream, items, extended, relative, documents.warn);
}
int32_t WritePlsWith(PlaylistStream* stream, const ItemInfoArray& items, bool cached, bool relative,
                     const PlaylistDocuments& documents) {
  return WritePls(stream, items, cached, relative, documents);
}
// The XPL writer has no first flag, so its value is dropped here.
int32_t WriteXplWith(PlaylistStream* stream, const ItemInfoArray& items, bool, bool relative,
                     const PlaylistDocuments& documents) {
  return WriteXpl(stream, items, relative, documents);
}

class FormatLoader final
    : public ComObject<FormatLoader, Face<MPlaylistLoader, kIID_MPlaylistLoader>> {
 public:
  FormatLoader(const PlaylistFormat& format, const PlaylistDocuments& documents)
      : format_(format), documents_(documents) {}

  int32_t Describe(std::vector<PlaylistLoaderDescription>* out) override {
    if (!out) return kErrMissingArg;
    // Each loader describes exactly one format: its filter, description and priority.
    out->assign(1, {format_.filter, format_.description, format_.priority});
    return kOk;
  }
  bool CanRead(PlaylistStream* stream) override {
    if (!stream) return false;
    // A null canRead accepts every stream, as kM3uFormat does.
    return !format_.canRead || format_.canRead(stream);
  }
  int32_t ReadIntoPlaylist(PlaylistStream* stream, MPlaylist* playlist) override {
    if (!playlist) return kErrMissingArg;
    ItemInfoArray records;
    const int32_t r = Read(stream, &records);
    // A failed read returns here, so ReplacePlaylistItems runs only after a successful read.
    if (r < 0) return r;
    return ReplacePlaylistItems(playlist, std::move(records));
  }
  int32_t Read(PlaylistStream* stream, ItemInfoArray* items) override {
    if (!items) return kErrMissingArg;
    return format_.read(stream, items, documents_);
  }
  int32_t WritePlaylist(PlaylistStream* stream, MPlaylist* playlist, int32_t flagA,
                        int32_t flagB) override {
    ItemInfoArray records;
    const int32_t r = SnapshotPlaylist(playlist, &records);
    if (r < 0) return r;
    return Write(stream, records, flagA, flagB);
  }
  int32_t Write(PlaylistStream* stream, const ItemInfoArray& items, int32_t flagA,
                int32_t flagB) override {
    // Any nonzero flag counts as true.
    return format_.write(stream, items, flagA != 0, flagB != 0, documents_);
  }

 private:
  ~FormatLoader() override = default;

  // Only a reference is kept, so the description must outlive the loader; the three format
  // constants below have static storage. The documents, by contrast, are copied into the loader.
  const PlaylistFormat& format_;
  const PlaylistDocuments documents_;
};

}  // namespace

// The generic loader sorts loaders by descending priority, so XPL (768) is asked before PLS (512)
// and M3U (0).
const PlaylistFormat kM3uFormat{u"*.m3u", "M3U Playlist Files", 0,
                                nullptr,  &ReadM3uWith,         &WriteM3uWith};
const PlaylistFormat kPlsFormat{u"*.pls", "PLS Playlist Files", 512, &IsPlsFile,
                                &ReadPls, &WritePlsWith};
const PlaylistFormat kXplFormat{u"*.xpl", "XPL Playlist Files", 768, &IsXplFile,
                                &ReadXpl, &WriteXplWith};

RefPtr<MPlaylistLoader> MakeFormatLoader(const PlaylistFormat& format,
                                         const PlaylistDocuments& documents) {
  // Under nothrow new a failed allocation yields null, and the caller then receives an empty
  // RefPtr.
  auto* loader = new (std::nothrow) FormatLoader(format, documents);
  return RefPtr<MPlaylistLoader>(loader);
}

}  // namespace vk2
