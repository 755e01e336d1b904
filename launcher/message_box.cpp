/*
 * Writes a fatal error to stderr and flushes it, then also shows it as a modal GTK error dialog
 * when a display is set and VK2_NONINTERACTIVE is not. The dialog blocks until it is dismissed.
 */
#include "launcher/message_box.h"

#include <gtk/gtk.h>

#include <cstdio>

#include "platform/environment.h"

namespace vk2::launcher {
namespace {

bool MayShowDialog() {
  // Checked before the display variables, so setting it keeps the dialog off even in a desktop
  // session.
  if (GetEnv("VK2_NONINTERACTIVE")) return false;
  return GetEnv("DISPLAY") || GetEnv("WAYLAND_DISPLAY");
}

}  // namespace

void ShowMessageBox(const std::string& text, const std::string& caption) {
  std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
  if (!MayShowDialog()) return;
  gtk_disable_setlocale();  // the process keeps reading and writing numbers the "C" way
  // If GTK cannot open the display, returning is enough, because the text is already on stderr.
  if (!gtk_init_check(nullptr, nullptr)) return;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  // No main loop runs here, so pending events are drained until none are left.
  while (gtk_events_pending())
    gtk_main_iteration();
}

}  // namespace vk2::launcher
