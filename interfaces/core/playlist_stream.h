// `PlaylistStream`: what the playlist formats read from and write to. A file opened by name or a
// block of memory stands behind it; the formats see only positions, bytes, the whole contents
// and the name (the playlist path rules take the playlist's folder from it).
//
// Threads: one stream, one thread: the one that reads or writes the playlist file.
#pragma once

#include <cstdint>

#include "foundation/bytes/byte_source.h"
#include "foundation/text/tstring.h"

namespace vk2 {

class PlaylistStream {
 public:
  // The new position, or -1 (unchanged) for a bad origin or a position before the start.
  // From the end means size + offset.
  virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
  // False when nothing could be read (at or past the end, or an error).
  virtual bool Read(void* buffer, uint64_t count, uint64_t* read) = 0;
  // False when nothing could be written as asked; what was written shows in *written.
  virtual bool Write(const void* buffer, uint64_t count, uint64_t* written) = 0;
  virtual bool GetSize(uint64_t* size) = 0;
  // The whole contents as one block, held until as many ReleaseContents as GetContents calls.
  virtual bool GetContents(const uint8_t** data, uint64_t* size) = 0;
  virtual void ReleaseContents() = 0;
  // The name the stream was opened under; empty for memory without a folder.
  virtual TString GetName() const = 0;

 protected:
  ~PlaylistStream() = default;
};

}  // namespace vk2
