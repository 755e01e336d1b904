// The file dialogs are GTK's own chooser: the filters, folder, proposed name and multiple
// selection are handed over, the caller's strip becomes the chooser's extra widget.
#include <fnmatch.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/text/display_text.h"
#include "oru/gui/dialogs/file_patterns.h"
#include "oru/gui/dialogs/gtk_dialogs.h"
#include "oru/gui/dialogs/gtk_modal.h"
#include "oru/gui/dialogs/gtk_strip_host.h"

namespace vk2::brint {

namespace {

GtkFileChooserAction ActionFor(const FileDialogRequest& request) {
  if (request.save) return GTK_FILE_CHOOSER_ACTION_SAVE;
  return request.folders ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
}

const char* DefaultTitle(const FileDialogRequest& request) {
  if (request.save) return "Save File";
  if (request.folders) return "Choose Folder";
  return request.multiple ? "Open Files" : "Open File";
}

// A file shows when its name matches one of the filter's globs. The name's own bytes are
// matched, not the name GTK shows: a name that is not UTF-8 is shown with " (invalid encoding)"
// after it, which no pattern of an extension matches, so the file could not be chosen at all.
struct FilterGlobs {
  std::vector<std::string> globs;
};

gboolean MatchesGlobs(const GtkFileFilterInfo* info, gpointer data) {
  const auto* globs = static_cast<const FilterGlobs*>(data);
  std::string name;
  if (info->filename) {
    const char* slash = std::strrchr(info->filename, '/');
    name = slash ? slash + 1 : info->filename;
  } else if (info->display_name) {
    name = info->display_name;
  } else {
    return FALSE;
  }
  for (const std::string& glob : globs->globs) {
    if (::fnmatch(glob.c_str(), name.c_str(), 0) == 0) return TRUE;
  }
  return FALSE;
}

void FreeGlobs(gpointer data) {
  delete static_cast<FilterGlobs*>(data);
}

std::vector<GtkFileFilter*> AddFilters(GtkFileChooser* chooser,
                                       const std::vector<FileFilter>& filters) {
  std::vector<GtkFileFilter*> added;
  for (const FileFilter& filter : filters) {
    GtkFileFilter* gtkFilter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtkFilter, DisplayUtf8(filter.display.view()).c_str());
    auto globs = std::make_unique<FilterGlobs>();
    for (const TString& pattern : SplitPatterns(filter.patterns)) {
      globs->globs.emplace_back(CaseBlindGlob(pattern).c_str());
    }
    gtk_file_filter_add_custom(
        gtkFilter,
        static_cast<GtkFileFilterFlags>(GTK_FILE_FILTER_FILENAME | GTK_FILE_FILTER_DISPLAY_NAME),
        &MatchesGlobs, globs.release(), &FreeGlobs);
    gtk_file_chooser_add_filter(chooser, gtkFilter);  // the chooser takes the floating reference
    added.push_back(gtkFilter);
  }
  return added;
}

// The chooser asks for more room than a small screen has (about 1100 x 880 pixels, with the
// strip below it): a window manager then puts its title bar above the screen's top. Its size is
// kept within the screen's work area, with room for a window manager's frame around it.
void KeepWithinTheScreen(GtkWindow* window) {
  constexpr gint kFrameRoomWidth = 32;
  constexpr gint kFrameRoomHeight = 64;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return;
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  GdkGeometry hints{};
  hints.max_width = std::max(area.width - kFrameRoomWidth, 1);
  hints.max_height = std::max(area.height - kFrameRoomHeight, 1);
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MAX_SIZE);
}

}  // namespace

FileDialogResult RunGtkFileChooser(const FileDialogRequest& request) {
  FileDialogResult result;
  result.filterIndex = request.filterIndex;
  const char* accept = request.save ? "_Save" : "_Open";
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      request.title.IsEmpty() ? DefaultTitle(request) : DisplayUtf8(request.title.view()).c_str(),
      nullptr, ActionFor(request), "_Cancel", GTK_RESPONSE_CANCEL, accept, GTK_RESPONSE_ACCEPT,
      nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_select_multiple(chooser, request.multiple && !request.save);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (request.save) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (!request.fileName.IsEmpty()) {
      gtk_file_chooser_set_current_name(chooser, DisplayUtf8(request.fileName.view()).c_str());
    }
  }
  if (!request.folder.IsEmpty()) {
    gtk_file_chooser_set_current_folder(chooser, Utf8(request.folder).c_str());
  }
  const std::vector<GtkFileFilter*> filters = AddFilters(chooser, request.filters);
  if (request.filterIndex >= 0 && request.filterIndex < static_cast<int32_t>(filters.size())) {
    gtk_file_chooser_set_filter(chooser, filters[request.filterIndex]);
  }

  std::unique_ptr<GtkStripHost> strip;
  if (request.strip) {
    strip = std::make_unique<GtkStripHost>(GTK_DIALOG(dialog), request.strip.Get());
    request.strip->Build(strip.get());
    gtk_file_chooser_set_extra_widget(chooser, strip->Widget());
  }

  KeepWithinTheScreen(GTK_WINDOW(dialog));
  const gint response = RunGtkDialogModally(dialog);

  if (response == GTK_RESPONSE_ACCEPT && !(strip && strip->Closed())) {
    GSList* names = gtk_file_chooser_get_filenames(chooser);
    for (GSList* node = names; node; node = node->next) {
      result.paths.push_back(Utf16(static_cast<const char*>(node->data)));
    }
    g_slist_free_full(names, g_free);
  }
  GtkFileFilter* chosen = gtk_file_chooser_get_filter(chooser);
  for (size_t i = 0; i < filters.size(); ++i) {
    if (filters[i] == chosen) result.filterIndex = static_cast<int32_t>(i);
  }
  DestroyGtkDialog(dialog);
  return result;
}

}  // namespace vk2::brint
