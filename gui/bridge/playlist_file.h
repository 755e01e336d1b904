// Playlist files read and written through a playlist loader. A write goes as it is made into
// the atomic writer's temporary beside the target, which is flushed to disk and renamed over it
// once the loader is done, so that a failed, interrupted or killed save never leaves a half-written
// playlist in place of the last good one, nor a temporary that stays.
#pragma once

#include <sys/types.h>

#include <string>

#include "foundation/text/tstring.h"
#include "interfaces/core/playlist.h"
#include "interfaces/core/playlist_loader.h"
#include "platform/whole_file.h"

namespace vk2::gui {

// The largest playlist file written: files are read whole, and a larger one would be refused
// when read back, so it is not written in place of one that can be read.
inline constexpr uint64_t kMaxPlaylistFileBytes = kMaxWholeFileBytes;

// False when the file cannot be opened or the loader refuses it.
bool ReadPlaylistFile(MPlaylistLoader* loader, MPlaylist* playlist, const TString& path);

// How reading a kept list ended.
enum class KeptListRead {
  kRead,     // the records came
  kMissing,  // there is no such file
  kRefused,  // the file is there, but cannot be opened or the loader refuses it
};
// Reads the records of the file at `path`; `why` (may be null) gets the cause of a refusal.
KeptListRead ReadPlaylistRecords(MPlaylistLoader* loader, const TString& path,
                                 ItemInfoArray* records, std::string* why);
// Reads the file through the loader and puts its entries at the top of the playlist, before
// what it holds, in bounded batches (see playlist_refill.h), so that a long list kept from the
// last session does not hold the playlist's lock for the whole load. False as
// ReadPlaylistFile answers false.
bool RestorePlaylistFile(MPlaylistLoader* loader, MPlaylist* playlist, const TString& path);

// How a playlist file is written.
struct PlaylistWrite {
  // A list that comes out larger is not written (the old file stays).
  uint64_t maxBytes = kMaxPlaylistFileBytes;
  // The permissions the file gets. Whichever they are, a symbolic link at the path is
  // replaced by the file, never written through.
  FileModes modes = kPrivateFile;
};
// `flagA` and `flagB` as the loader's WritePlaylist takes them. `why` (may be null) gets the
// cause of a failure, in words.
bool WritePlaylistFile(MPlaylistLoader* loader, MPlaylist* playlist, const TString& path,
                       int32_t flagA, int32_t flagB, const PlaylistWrite& how = {},
                       std::string* why = nullptr);
// Removes what killed writers of the playlist files in `folder` left: the atomic writer's dead
// temporaries, and the "<name>.<process>.partial" files of earlier versions whose process is
// gone. The count removed.
size_t RemoveLeftoverPlaylistTemporaries(const std::string& folder);

}  // namespace vk2::gui
