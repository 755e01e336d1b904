// One "add files" request: entries to load into a playlist, and what to do with them.
#pragma once

#include <cstdint>

#include "foundation/containers/tarray.h"
#include "foundation/text/tstring.h"

namespace vk2::gui {

struct AddFilesJob {
  TString playlistName;   // empty: "default"
  TArray<TString> files;  // files, folders, URLs, playlist files or interface packages
  uint32_t flags = 0;     // kAddFilesAppend, kAddFilesPlayImmediately
  uint32_t startIndex = 0;
};

// What a job needs of the rest of the player. Called on the worker thread.
class AddFilesServices {
 public:
  // A fresh temporary playlist for a job aimed at `playlistName`; its name goes to `tempName`.
  virtual int32_t CreateTemporaryPlaylist(const TString& playlistName, TString* tempName) = 0;
  virtual void RemoveTemporaryPlaylist(const TString& tempName) = 0;
  // Loads one entry (file, folder, URL or playlist file) into the playlist: the number of items
  // added, or a negative code.
  virtual int32_t LoadEntry(const TString& playlistName, const TString& entry) = 0;
  virtual int32_t InstallPackage(const TString& path) = 0;
  virtual int32_t LoadVisual(const TString& path) = 0;
  // From now on adds what arrives in the temporary playlist to the target (empty name:
  // "default") batch by batch while the job loads, so that the target's count grows as the load
  // goes; CopyToTarget then adds only the rest. Nothing by default: all goes at CopyToTarget.
  // `flags` are the job's: a replacing job stops the target's player before the target first
  // changes and, with play-immediately, has it play once the first items are in.
  virtual void FollowTemporary(const TString& tempName, const TString& target, uint32_t flags) {
    (void)tempName, (void)target, (void)flags;
  }
  // Copies the temporary playlist's items, those not added yet, into the target (empty name:
  // "default") in batches, so that the target's count grows as it goes; the number copied, or a
  // failure. `flags` as for FollowTemporary. `*played` is set when the target's player was asked
  // to play already, as the first items went in: the job asks no more of it.
  virtual int32_t CopyToTarget(const TString& tempName, const TString& target, uint32_t flags,
                               bool* played) = 0;
  // Asks the named player (empty: "default") to play, without waiting for it.
  virtual int32_t Play(const TString& playerName) = 0;
  // The message of a result code; empty when it has none.
  virtual TString ErrorMessage(int32_t code) = 0;

 protected:
  ~AddFilesServices() = default;
};

}  // namespace vk2::gui
