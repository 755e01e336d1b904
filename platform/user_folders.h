// The per-user folders of the program, each "<base>/velkora2":
//   config   $XDG_CONFIG_HOME or ~/.config        (registry, preferences)
//   state    $XDG_STATE_HOME or ~/.local/state    (console log)
//   cache    $XDG_CACHE_HOME or ~/.cache          (stream cache)
//   runtime  $XDG_RUNTIME_DIR, else a private folder in $TMPDIR or /tmp named with the uid,
//            else one in the cache base named with the host (instance lock, sockets)
// Variables holding relative paths are ignored, as the XDG rules ask. Folders are created on
// demand with mode 0700. A runtime folder that another user owns or can write, or that lies on a
// path another user can change, is passed over for the next, with a note on stderr. A config,
// state or cache folder that is not the user's own in the same way (after its links: owned by
// the user, on a path no other user can change) is not used at all, with a note on stderr: what
// it would hold lives in memory for the run, since another user could read, replace or plant it.
#pragma once

#include <string>
#include <system_error>
#include <vector>

namespace vk2 {

enum class UserFolder { kConfig, kState, kCache, kRuntime };

// The folder, created when missing; empty with `error` set when it cannot be had or is not
// the user's own (see above).
std::string UserFolderPath(UserFolder which, std::error_code* error = nullptr);

// The notes said on stderr so far about refused folders, each once, in order (for the console).
std::vector<std::string> UserFolderNotes();

// Creates `path` and any missing parents with mode 0700; no error when it is a directory after.
std::error_code MakeFolders(const std::string& path);

// Makes `path` a folder only the user can enter: created with mode 0700, or when it exists a
// real directory (not a link) owned by the user that no one else can write, whose mode is then
// narrowed to 0700. Errors: not_a_directory, operation_not_permitted (another owner),
// permission_denied (others can write it).
std::error_code MakePrivateFolder(const std::string& path);

}  // namespace vk2
