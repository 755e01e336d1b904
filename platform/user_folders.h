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
// Every program and module carries its own copy of this code: the runtime says the notes of the
// folders it reads at its start (and hands them to the console), and the others look those
// folders up quietly, so that a process says each note once.
#pragma once

#include <string>
#include <system_error>
#include <vector>

namespace vk2 {

enum class UserFolder { kConfig, kState, kCache, kRuntime };

// Whether a lookup says on stderr why a folder is not used (each note once for this copy).
enum class FolderNote { kSay, kQuiet };

struct UserFolderLookup {
  std::string path;  // empty when there is none to use
  std::error_code error;
  // The folder is there but not the user's own (see above): what it would hold is kept in
  // memory for the run. False for a folder that could not be had at all.
  bool notTheUsersOwn = false;
  // The note this lookup said for the first time; empty when none (or quiet).
  std::string newNote;
};

UserFolderLookup LookUpUserFolder(UserFolder which, FolderNote note = FolderNote::kSay);

// The folder, created when missing; empty with `error` set when it cannot be had or is not
// the user's own (see above).
std::string UserFolderPath(UserFolder which, std::error_code* error = nullptr,
                           FolderNote note = FolderNote::kSay);

// A folder of the desktop's own that the player writes a file into ($XDG_DATA_HOME/applications
// for its desktop entry, $XDG_CONFIG_HOME for mimeapps.list), made when missing and checked as a
// config folder is: used only when it is the user's own. When it is not, the lookup's path is
// empty and a note on stderr (each once, as the other folders' notes) names the folder, why,
// and `without`: what the player goes without.
UserFolderLookup LookUpDesktopFolder(const std::string& folder, const std::string& without);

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
