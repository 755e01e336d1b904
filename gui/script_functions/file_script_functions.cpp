/*
 * Script handlers that open media files into a playlist and load or save playlist files through
 * the file dialogs. Each handler reads its services from the call, unpacks its arguments, runs a
 * modal dialog seeded from a preference section with the last folder and filter, and stores the
 * chosen folder and filter back. Media files are queued through the main object with the stored
 * add options, their append and play-immediately bits taken from the arguments. Playlist files
 * load into a temporary playlist before copying, and saves go through the loader matching the
 * chosen filter index.
 */
#include "gui/script_functions/file_script_functions.h"

#include <algorithm>
#include <string>

#include "component/script/script_args.h"
#include "gui/bridge/playlist_file.h"
#include "gui/main/add_files_job.h"
#include "gui/open_files/url_strip.h"
#include "gui/paths/path_routines.h"
#include "gui/script_functions/file_filters.h"
#include "gui/script_functions/script_call.h"
#include "interfaces/audio/media_types.h"
#include "interfaces/ids.h"
#include "platform/atomic_file_writer.h"

namespace vk2::gui {
namespace {

constexpr char16_t kPlayerSection[] = u"velkora/player";
constexpr char16_t kPlaylistsSection[] = u"velkora/playlists";

// Null when there is no preference service or when the section fails to open.
RefPtr<MPreferenceStore> OpenSection(const GuiScriptServices& s, const char16_t* section) {
  RefPtr<MPreferenceStore> prefs = s.preferences ? s.preferences() : nullptr;
  if (prefs && prefs->OpenSection(section, 1) < 0) return nullptr;
  return prefs;
}

// The starting folder and filter index the preferences remember.
template <class Dialog>
void Remembered(MPreferenceStore* prefs, const char16_t* filterKey, Dialog* dialog) {
  // An empty stored folder leaves the dialog's folder as it is, and a negative stored filter index
  // is not applied.
  if (!prefs) return;
  prefs->PrepString(u"lastdirectory", u"");
  TString folder;
  if (prefs->GetString(u"lastdirectory", &folder) >= 0 && !folder.IsEmpty()) {
    dialog->SetFolder(folder.c_str());
  }
  int32_t filter = 0;
  if (prefs->GetInt(filterKey, &filter) >= 0 && filter >= 0) dialog->SetFilterIndex(filter);
}

void Remember(MPreferenceStore* prefs, const char16_t* filterKey, const TString& path,
              int32_t filter) {
  if (!prefs) return;
  // Only the directory of the first chosen path is stored.
  prefs->SetString(u"lastdirectory", PathDirectory(path.c_str()).c_str());
  prefs->SetInt(filterKey, filter);
}

uint32_t AddFilesOptions(const GuiScriptServices& s) {
  uint32_t options = 0;
  // Without a main object the options stay 0, so both add bits start cleared.
  if (s.main) s.main->GetAddFilesOptions(&options);
  return options;
}

// The options with their append and play-immediately bits replaced; other bits are kept.
uint32_t WithAddFlags(uint32_t options, bool append, bool playImmediately) {
  // For example, stored options with kAddFilesAppend set and append false come back with that bit
  // cleared and every other bit unchanged.
  return (options & ~(kAddFilesAppend | kAddFilesPlayImmediately)) |
         (append ? kAddFilesAppend : 0) | (playImmediately ? kAddFilesPlayImmediately : 0);
}

void Queue(const GuiScriptServices& s, const TString& playlist, const TArray<TString>& files,
           uint32_t options) {
  if (s.main) s.main->QueueFiles(playlist.c_str(), &files, options, 0);
}

std::vector<FileType> PlayerFileTypes(const GuiScriptServices& s) {
  // No player, or a failing extension query, gives an empty list, and the open dialog then gets no
  // filters.
  RefPtr<MPlayer> player = s.players ? s.players->FindPlayer(u"") : nullptr;
  MediaTypeList list;
  std::vector<FileType> types;
  if (!player || player->GetFileExtensions(&list) < 0) return types;
  for (uint32_t i = 0; i < list.Count(); ++i) {
    // Player types all carry order 0.
    types.push_back({list.At(i).pattern, list.At(i).description, 0});
  }
  return types;
}

struct SaveChoice {
  FileType type;
  RefPtr<MPlaylistLoader> loader;
};

std::vector<SaveChoice> PlaylistFileTypes(const GuiScriptServices& s) {
  std::vector<SaveChoice> choices;
  if (!s.playlistLoaders) return choices;
  for (PlaylistLoaderEntry& entry : s.playlistLoaders()) {
    // The narrow description is widened; the priority becomes the type's order, used to sort the
    // save choices.
    FileType type{entry.description.filter, WideFromNarrow(entry.description.description.c_str()),
                  entry.description.priority};
    choices.push_back({type, entry.loader});
  }
  return choices;
}

std::vector<FileType> TypesOf(const std::vector<SaveChoice>& choices) {
  std::vector<FileType> types;
  for (const SaveChoice& choice : choices)
    types.push_back(choice.type);
  return types;
}

RefPtr<MPlaylist> PlaylistAt(HandlerCall& call, const TString& path) {
  RefPtr<MScriptObject> object = FindScriptObject(call, path);
  RefPtr<MPlaylist> playlist;
  // Null when the path names no script object or the object has no MPlaylist interface.
  if (!object || object->QueryInterface(kIID_MPlaylist, playlist.PutVoid(), 1) < 0) return nullptr;
  return playlist;
}

}  // namespace

int32_t RunOpenFilesDialog(const GuiScriptServices& s) {
  return RunOpenFilesDialog(s, AddFilesOptions(s));
}

int32_t RunOpenFilesDialog(const GuiScriptServices& s, uint32_t options) {
  RefPtr<MOpenFileDialog> dialog = s.openDialog ? s.openDialog() : nullptr;
  RefPtr<MPreferenceStore> prefs = OpenSection(s, kPlayerSection);
  // Without a dialog the handler ends quietly with no report.
  if (!dialog) return kHandlerDone;
  // Accepts any int32 value as the stored filter index.
  if (prefs) prefs->PrepInt(u"lastfilter", 0, INT32_MIN, INT32_MAX);
  Remembered(prefs.Get(), u"lastfilter", dialog.Get());
  std::vector<FileType> types = PlayerFileTypes(s);
  if (!types.empty()) {
    std::vector<TString> filters = GroupFilters(types, u"All audio files (%s)");
    dialog->SetFilters(filters.data(), static_cast<uint32_t>(filters.size()));
  }
  dialog->SetMultipleSelection(1);
  UrlStripServices strip;
  strip.preferences = s.preferences;
  strip.textDomain = s.textDomain;
  strip.main = s.main;
  strip.options = options;
  // The strip gets its own copy of the services and of the resolved add options.
  dialog->SetStrip(RefPtr<UrlStrip>(new UrlStrip(std::move(strip))).Get());
  TArray<TString> paths;
  dialog->RunModal(&paths);
  // A cancelled or empty selection stores nothing and queues nothing.
  if (paths.Count() == 0) return kHandlerDone;
  Remember(prefs.Get(), u"lastfilter", paths[0], dialog->GetFilterIndex());
  // Always queued to the "default" playlist, whatever was selected.
  Queue(s, u"default", paths, options);
  return kHandlerDone;
}

// OpenFiles([append [, play immediately]]): the stored options are the defaults, so the menu's
// plain call behaves as before while a playlist's "add" button can ask to append.
int32_t OpenFilesFunction(HandlerCall& call) {
  const GuiScriptServices& s = Services(call);
  const uint32_t options = AddFilesOptions(s);
  bool append = (options & kAddFilesAppend) != 0;
  bool playImmediately = (options & kAddFilesPlayImmediately) != 0;
  // A bad argument list ends the call before any dialog opens.
  if (UnpackRequired(call, u"bb", &append, &playImmediately) < 0) return kHandlerBadArguments;
  return RunOpenFilesDialog(s, WithAddFlags(options, append, playImmediately));
}

int32_t AddFileFunction(HandlerCall& call) {
  const GuiScriptServices& s = Services(call);
  const uint32_t options = AddFilesOptions(s);
  TString file;
  TString playlist = u"default";
  bool playImmediately = (options & kAddFilesPlayImmediately) != 0;
  bool append = (options & kAddFilesAppend) != 0;
  // Here the order is file, playlist, play immediately, append: the reverse of OpenFiles, which
  // takes append first.
  if (UnpackRequired(call, u"Wwbb", &file, &playlist, &playImmediately, &append) < 0)
    return kHandlerBadArguments;
  TArray<TString> files;
  files.Append(file);
  Queue(s, playlist, files, WithAddFlags(options, append, playImmediately));
  return kHandlerDone;
}

int32_t LoadPlaylistFileFunction(HandlerCall& call) {
  const GuiScriptServices& s = Services(call);
  TString path;
  bool append = false;
  if (UnpackRequired(call, u"Wb", &path, &append) < 0) return kHandlerBadArguments;
  RefPtr<MPlaylist> target = PlaylistAt(call, path);
  // The target is checked before any dialog, so a bad path never opens one.
  if (!target) return ReportFailure(call, u"Playlist given to add to was not valid.\n");
  RefPtr<MOpenFileDialog> dialog = s.openDialog ? s.openDialog() : nullptr;
  if (!dialog) return kHandlerDone;
  RefPtr<MPreferenceStore> prefs = OpenSection(s, kPlaylistsSection);
  Remembered(prefs.Get(), u"lastloadfilter", dialog.Get());
  std::vector<TString> filters =
      GroupFilters(TypesOf(PlaylistFileTypes(s)), u"All playlist files (%s)");
  dialog->SetFilters(filters.data(), static_cast<uint32_t>(filters.size()));
  dialog->SetMultipleSelection(0);
  TArray<TString> paths;
  dialog->RunModal(&paths);
  // Without the players service nothing is loaded, and the folder and filter are not stored.
  if (paths.Count() == 0 || !s.players) return kHandlerDone;
  Remember(prefs.Get(), u"lastloadfilter", paths[0], dialog->GetFilterIndex());
  // Loaded into a playlist of its own first, so a file that fails to load changes nothing.
  TString name;
  target->GetName(&name);
  TString temporary;
  // The temporary playlist's own name comes back in temporary; failure ends the call with nothing
  // changed.
  if (s.players->AddTemporaryPlaylist(name, &temporary) < 0) return kHandlerDone;
  RefPtr<MPlaylist> loaded = s.players->FindPlaylist(temporary);
  // Copied only when the temporary was found and the file loaded; CopyFrom gets 1 to append, 0
  // otherwise.
  if (loaded && s.players->LoadIntoPlaylist(temporary, paths[0]) >= 0) {
    target->CopyFrom(loaded.Get(), append ? 1 : 0);
  }
  // Removed whether or not the load or the copy happened.
  s.players->RemovePlaylist(temporary);
  return kHandlerDone;
}

int32_t SavePlaylistFileFunction(HandlerCall& call) {
  const GuiScriptServices& s = Services(call);
  TString path;
  if (UnpackRequired(call, u"W", &path) < 0) return kHandlerBadArguments;
  RefPtr<MPlaylist> playlist = PlaylistAt(call, path);
  if (!playlist) return ReportFailure(call, u"Playlist given to save was not valid.\n");
  RefPtr<MSaveFileDialog> dialog = s.saveDialog ? s.saveDialog() : nullptr;
  if (!dialog) return kHandlerDone;
  RefPtr<MPreferenceStore> prefs = OpenSection(s, kPlaylistsSection);
  Remembered(prefs.Get(), u"lastsavefilter", dialog.Get());
  std::vector<SaveChoice> choices = PlaylistFileTypes(s);
  // A stable sort keeps loaders of equal order in their listed order; filter indexes refer to this
  // sorted list, so the index chosen below picks the matching loader.
  std::stable_sort(choices.begin(), choices.end(), [](const SaveChoice& a, const SaveChoice& b) {
    return a.type.order < b.type.order;
  });
  std::vector<TString> filters = SaveFilters(TypesOf(choices));
  dialog->SetFilters(filters.data(), static_cast<uint32_t>(filters.size()));
  TString chosen;
  dialog->RunModal(&chosen);
  if (chosen.IsEmpty()) return kHandlerDone;
  const int32_t filter = dialog->GetFilterIndex();
  Remember(prefs.Get(), u"lastsavefilter", chosen, filter);
  // An index outside the choices writes nothing, though the folder and filter were already stored.
  if (filter < 0 || static_cast<size_t>(filter) >= choices.size()) return kHandlerDone;
  // The chosen filter's extension is completed onto the name before writing.
  chosen = CompleteExtension(chosen, filters, filter);
  std::string why;
  PlaylistWrite how;
  // A file the person saves where he chooses is as open as his other files, and one he saves
  // over keeps the permissions he gave it.
  how.modes = DocumentModes(ModeLessUmask(0666));
  // A failed write is reported only when a status list exists; otherwise it passes silently.
  if (!WritePlaylistFile(choices[static_cast<size_t>(filter)].loader.Get(), playlist.Get(), chosen,
                         1, 1, how, &why) &&
      s.status) {
    // The status bar's errors reach the console too.
    s.status->Post(
        TString::Format(u"The playlist could not be saved as %s (%s).", chosen, Utf16(why)),
        kStatusError);
  }
  return kHandlerDone;
}

}  // namespace vk2::gui
