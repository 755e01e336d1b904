#include "gui/bridge/playlist_file.h"

#include <signal.h>

#include <cerrno>
#include <string_view>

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

}  // namespace

bool ReadPlaylistFile(MPlaylistLoader* loader, MPlaylist* playlist, const TString& path) {
  if (!loader) return false;
  FileStream stream;
  if (!stream.Open(path, kOpenRead | kOpenShareRead | kOpenExisting | kOpenSequential)) {
    return false;
  }
  return loader->ReadIntoPlaylist(&stream, playlist) >= 0;
}

bool WritePlaylistFile(MPlaylistLoader* loader, MPlaylist* playlist, const TString& path,
                       int32_t flagA, int32_t flagB) {
  if (!loader || path.IsEmpty()) return false;
  // Named as the target, so that entries written relative to its folder stay right.
  FileStream stream;
  stream.OpenBuffer(path);
  if (loader->WritePlaylist(&stream, playlist, flagA, flagB) < 0) return false;
  const std::vector<uint8_t>& bytes = stream.Buffer();
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return !WriteFileAtomic(Utf8(path), text);
}

size_t RemoveLeftoverPlaylistTemporaries(const std::string& folder) {
  return RemoveDeadTemporaries(folder) + RemoveUnclaimedFiles(folder, IsDeadPartialFile);
}

}  // namespace vk2::gui
