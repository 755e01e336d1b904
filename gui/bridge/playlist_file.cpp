#include "gui/bridge/playlist_file.h"

#include <signal.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "gui/bridge/playlist_refill.h"
#include "platform/atomic_file_writer.h"
#include "platform/file_claim.h"
#include "platform/file_stream.h"
#include "platform/whole_file.h"

namespace vk2::gui {
namespace {

// "<name>.<digits>.partial", the process id in the digits; that process no longer runs.
bool IsDeadPartialFile(std::string_view name) {
  constexpr std::string_view kTail = ".partial";
  if (!name.ends_with(kTail)) return false;
  name.remove_suffix(kTail.size());
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return false;
  long pid = 0;
  for (char c : name.substr(dot + 1)) {
    if (c < '0' || c > '9' || pid > 100'000'000) return false;
    pid = pid * 10 + (c - '0');
  }
  return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// The writers write from the start to the end in one go: that much of a stream goes straight
// into the atomic writer's temporary file, so that a large list is never held whole in memory
// on its way to the disk.
class AtomicWriteStream final : public PlaylistStream {
 public:
  // Named as the target, so that entries written relative to its folder stay right.
  AtomicWriteStream(AtomicFileWriter* file, TString name) : file_(file), name_(std::move(name)) {}
  bool ok() const { return ok_; }

  int64_t Seek(int64_t offset, SeekOrigin origin) override {
    // Only where it already stands: back to the start before anything was written, or nowhere.
    const bool stays = offset == 0 && (origin == SeekOrigin::kCurrent ||
                                       (origin == SeekOrigin::kBegin && written_ == 0));
    return stays ? static_cast<int64_t>(written_) : -1;
  }
  bool Read(void*, uint64_t, uint64_t* read) override {
    if (read) *read = 0;
    return false;
  }
  bool Write(const void* buffer, uint64_t count, uint64_t* written) override {
    if (written) *written = 0;
    if (!ok_ || (!buffer && count > 0)) return false;
    if (count == 0) return true;
    if (file_->Write(std::string_view(static_cast<const char*>(buffer), count))) {
      ok_ = false;
      return false;
    }
    written_ += count;
    if (written) *written = count;
    return true;
  }
  bool GetSize(uint64_t* size) override {
    if (size) *size = written_;
    return size != nullptr;
  }
  bool GetContents(const uint8_t**, uint64_t*) override { return false; }
  void ReleaseContents() override {}
  TString GetName() const override { return name_; }

 private:
  AtomicFileWriter* const file_;
  const TString name_;
  uint64_t written_ = 0;
  bool ok_ = true;
};

}  // namespace

bool ReadPlaylistFile(MPlaylistLoader* loader, MPlaylist* playlist, const TString& path) {
  if (!loader) return false;
  FileStream stream;
  if (!stream.Open(path, kOpenRead | kOpenShareRead | kOpenExisting | kOpenSequential)) {
    return false;
  }
  return loader->ReadIntoPlaylist(&stream, playlist) >= 0;
}

bool RestorePlaylistFile(MPlaylistLoader* loader, MPlaylist* playlist, const TString& path) {
  if (!loader || !playlist) return false;
  ItemInfoArray records;
  {
    FileStream stream;
    if (!stream.Open(path, kOpenRead | kOpenShareRead | kOpenExisting | kOpenSequential)) {
      return false;
    }
    if (loader->Read(&stream, &records) < 0) return false;
  }
  return RefillPlaylist(playlist, std::move(records)) >= 0;
}

bool WritePlaylistFile(MPlaylistLoader* loader, MPlaylist* playlist, const TString& path,
                       int32_t flagA, int32_t flagB) {
  if (!loader || path.IsEmpty()) return false;
  AtomicFileWriter file;
  if (file.Begin(Utf8(path))) return false;
  AtomicWriteStream stream(&file, path);
  if (loader->WritePlaylist(&stream, playlist, flagA, flagB) < 0 || !stream.ok()) return false;
  return !file.Commit();
}

size_t RemoveLeftoverPlaylistTemporaries(const std::string& folder) {
  return RemoveDeadTemporaries(folder) + RemoveUnclaimedFiles(folder, IsDeadPartialFile);
}

}  // namespace vk2::gui
