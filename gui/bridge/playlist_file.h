// Playlist files read and written through a playlist loader. A write goes as it is made into
// the atomic writer's temporary beside the target, which is flushed to disk and renamed over it
// once the loader is done, so that a failed, interrupted or killed save never leaves a half-written
// playlist in place of the last good one, nor a temporary that stays.
#pragma once

#include <string>

#include "foundation/text/tstring.h"
#include "interfaces/core/playlist.h"
#include "interfaces/core/playlist_loader.h"

namespace vk2::gui {

// False when the file cannot be opened or the loader refuses it.
bool ReadPlaylistFile(MPlaylistLoader* loader, MPlaylist* playlist, const TString& path);
// Reads the file through the loader and puts its entries in place of the playlist's items as
// ReadPlaylistFile does, but in bounded batches (see playlist_refill.h), so that a long list
// kept from the last session does not hold the playlist's lock for the whole load. False as
// ReadPlaylistFile answers false.
bool RestorePlaylistFile(MPlaylistLoader* loader, MPlaylist* playlist, const TString& path);
// `flagA` and `flagB` as the loader's WritePlaylist takes them.
bool WritePlaylistFile(MPlaylistLoader* loader, MPlaylist* playlist, const TString& path,
                       int32_t flagA, int32_t flagB);
// Removes what killed writers of the playlist files in `folder` left: the atomic writer's dead
// temporaries, and the "<name>.<process>.partial" files of earlier versions whose process is
// gone. The count removed.
size_t RemoveLeftoverPlaylistTemporaries(const std::string& folder);

}  // namespace vk2::gui
