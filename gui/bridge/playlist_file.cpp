/*
 * Reads and writes playlist files through the playlist loader. Reading opens a FileStream and
 * hands it to the loader, and restoring reads records and then refills the playlist with them.
 * Writing streams the loader's output through AtomicWriteStream into an AtomicFileWriter, and
 * commits only after the loader and every write succeeded. Failures come back as false or
 * kRefused, with a reason text where the caller asks for one. Leftover temporaries are swept by
 * checking whether the process named in them still runs.
 */
#include "gui/bridge/playlist_file.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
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
  // For "list.m3u.1234.partial", the tail is stripped, the last dot found, and "1234" read as the
  // process id. A name with no dot, a leading dot or nothing after the dot is not one.
  constexpr std::string_view kTail = ".partial";
  if (!name.ends_with(kTail)) return false;
  name.remove_suffix(kTail.size());
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return false;
  long pid = 0;
  for (char c : name.substr(dot + 1)) {
    // The digits are capped before each step, so the value stays far inside long.
    if (c < '0' || c > '9' || pid > 100'000'000) return false;
    pid = pid * 10 + (c - '0');
  }
  // Signal 0 only probes. The file counts as dead only when the probe fails with ESRCH, so a
  // process that exists but refuses the probe keeps it.
  return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// The writers write from the start to the end in one go: that much of a stream goes straight
// into the atomic writer's temporary file, so that a large list is never held whole in memory
// on its way to the disk.
class AtomicWriteStream final : public PlaylistStream {
 public:
  // Named as the target, so that entries written relative to its folder stay right.
  AtomicWriteStream(AtomicFileWriter* file, TString name, uint64_t maxBytes)
      : file_(file), name_(std::move(name)), maxBytes_(maxBytes) {}
  bool ok() const { return !error_; }
  // What stopped the writing: the disk's refusal, or file_too_large past the limit.
  std::error_code error() const { return error_; }

  // A writer asking where it stands gets the bytes written so far. Rewinding to the start works
  // only before the first byte, since nothing written can be taken back.
  int64_t Seek(int64_t offset, SeekOrigin origin) override {
    // Only where it already stands: back to the start before anything was written, or nowhere.
    const bool stays = offset == 0 && (origin == SeekOrigin::kCurrent ||
                                       (origin == SeekOrigin::kBegin && written_ == 0));
    return stays ? static_cast<int64_t>(written_) : -1;
  }
  // Write-only: a read reports zero bytes and fails.
  bool Read(void*, uint64_t, uint64_t* read) override {
    if (read) *read = 0;
    return false;
  }
  bool Write(const void* buffer, uint64_t count, uint64_t* written) override {
    if (written) *written = 0;
    // The first error is sticky: later writes fail at once, so error() keeps the first cause.
    if (error_) return false;
    if (!buffer && count > 0) return false;
    if (count == 0) return true;
    // Compared as room left, so the sum cannot overflow; written_ never passes maxBytes_. With a
    // limit of 10 and 8 written, a 3-byte write fails with file_too_large.
    if (count > maxBytes_ - written_) {
      error_ = std::make_error_code(std::errc::file_too_large);
      return false;
    }
    if (std::error_code ec =
            file_->Write(std::string_view(static_cast<const char*>(buffer), count))) {
      error_ = ec;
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
  // The contents exist only on disk, so none can be handed out.
  bool GetContents(const uint8_t**, uint64_t*) override { return false; }
  void ReleaseContents() override {}
  TString GetName() const override { return name_; }

 private:
  AtomicFileWriter* const file_;
  const TString name_;
  const uint64_t maxBytes_;
  uint64_t written_ = 0;
  std::error_code error_;
};

std::string SizeText(uint64_t bytes) {
  // Whole mebibytes print as such: 8388608 gives "8 MiB", and 8388609 gives "8388609 bytes".
  constexpr uint64_t kMiB = 1 << 20;
  return bytes % kMiB == 0 ? std::to_string(bytes / kMiB) + " MiB"
                           : std::to_string(bytes) + " bytes";
}

}  // namespace

bool ReadPlaylistFile(MPlaylistLoader* loader, MPlaylist* playlist, const TString& path) {
  if (!loader) return false;
  FileStream stream;
  if (!stream.Open(path, kOpenRead | kOpenShareRead | kOpenExisting | kOpenSequential)) {
    return false;
  }
  return loader->ReadIntoPlaylist(&stream, playlist) >= 0;
}

KeptListRead ReadPlaylistRecords(MPlaylistLoader* loader, const TString& path,
                                 ItemInfoArray* records, std::string* why) {
  std::string reason;
  const KeptListRead read = [&] {
    struct stat st {};
    // Only a path that does not exist, not even as a dangling link, counts as missing. An lstat
    // failing for any other reason falls through to the open and is reported as refused.
    if (::lstat(Utf8(path).c_str(), &st) != 0 && errno == ENOENT) return KeptListRead::kMissing;
    if (!loader) {
      reason = "no playlist reader";
      return KeptListRead::kRefused;
    }
    FileStream stream;
    if (!stream.Open(path, kOpenRead | kOpenShareRead | kOpenExisting | kOpenSequential)) {
      const std::error_code ec = stream.OpenError();
      reason = ec ? ec.message() : "it cannot be opened";
      return KeptListRead::kRefused;
    }
    if (loader->Read(&stream, records) < 0) {
      reason = "it is no playlist the player reads";
      return KeptListRead::kRefused;
    }
    return KeptListRead::kRead;
  }();
  // The reason is stored even on success, then empty, so a reused string never keeps an old one.
  if (why) *why = reason;
  return read;
}

bool RestorePlaylistFile(MPlaylistLoader* loader, MPlaylist* playlist, const TString& path) {
  if (!loader || !playlist) return false;
  ItemInfoArray records;
  // Missing and refused both leave the playlist untouched.
  if (ReadPlaylistRecords(loader, path, &records, nullptr) != KeptListRead::kRead) return false;
  return RefillPlaylist(playlist, std::move(records)) >= 0;
}

bool WritePlaylistFile(MPlaylistLoader* loader, MPlaylist* playlist, const TString& path,
                       int32_t flagA, int32_t flagB, const PlaylistWrite& how, std::string* why) {
  std::string reason;
  const bool wrote = [&] {
    if (!loader || path.IsEmpty()) {
      reason = "no playlist writer or no file name";
      return false;
    }
    AtomicFileWriter file;
    if (std::error_code ec = file.Begin(Utf8(path).c_str(), how.modes)) {
      reason = ec.message();
      return false;
    }
    AtomicWriteStream stream(&file, path, how.maxBytes);
    const int32_t r = loader->WritePlaylist(&stream, playlist, flagA, flagB);
    // The size limit is tested before stream.ok(), since it also fails the stream, so that it gets
    // its own message.
    if (stream.error() == std::errc::file_too_large) {
      reason = "the list comes to more than the " + SizeText(how.maxBytes) +
               " that a playlist file may hold to be read back";
      return false;
    }
    if (!stream.ok()) {
      reason = stream.error().message();
      return false;
    }
    // Stream errors are reported ahead of the loader's own failure.
    if (r < 0) {
      reason = "the playlist writer failed";
      return false;
    }
    // Commit runs only after the loader and every write succeeded; each earlier return skips it.
    if (std::error_code ec = file.Commit()) {
      reason = ec.message();
      return false;
    }
    return true;
  }();
  if (why) *why = reason;
  return wrote;
}

// Both sweeps run and their counts add up: the writer's dead temporaries, and the unclaimed
// ".partial" files whose process is gone.
size_t RemoveLeftoverPlaylistTemporaries(const std::string& folder) {
  return RemoveDeadTemporaries(folder) + RemoveUnclaimedFiles(folder, IsDeadPartialFile);
}

}  // namespace vk2::gui
