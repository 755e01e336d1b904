#include <gtk/gtk.h>

#include "foundation/text/display_text.h"
#include "oru/gui/dialogs/gtk_dialogs.h"
#include "oru/gui/dialogs/gtk_modal.h"

namespace vk2::brint {

namespace {

GtkButtonsType ButtonsFor(int32_t buttons) {
  switch (buttons) {
    case kMessageBoxOkCancel:
      return GTK_BUTTONS_OK_CANCEL;
    case kMessageBoxYesNo:
      return GTK_BUTTONS_YES_NO;
    default:
      return GTK_BUTTONS_OK;
  }
}

int32_t AnswerFor(gint id, int32_t buttons) {
  switch (id) {
    case GTK_RESPONSE_OK:
      return kAnswerOk;
    case GTK_RESPONSE_YES:
      return kAnswerYes;
    case GTK_RESPONSE_NO:
      return kAnswerNo;
    case GTK_RESPONSE_CANCEL:
      return kAnswerCancel;
    default:  // closed by the window manager: the gentlest answer the box offers
      return buttons == kMessageBoxYesNo ? kAnswerNo
             : buttons == kMessageBoxOk  ? kAnswerOk
                                         : kAnswerCancel;
  }
}

GtkMessageType MessageTypeFor(int32_t kind) {
  switch (kind) {
    case kMessageBoxError:
      return GTK_MESSAGE_ERROR;
    case kMessageBoxQuestion:
      return GTK_MESSAGE_QUESTION;
    case kMessageBoxWarning:
      return GTK_MESSAGE_WARNING;
    default:  // information, and the plain notice
      return GTK_MESSAGE_INFO;
  }
}

GtkWidget* NewMessageDialog(const MessageBoxRequest& request) {
  GtkWidget* dialog = gtk_message_dialog_new(
      nullptr, GTK_DIALOG_MODAL, MessageTypeFor(request.kind), ButtonsFor(request.buttons), "%s",
      DisplayUtf8(request.text.view()).c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), DisplayUtf8(request.caption.view()).c_str());
  if (request.keepAbove) {
    // Set before the window is shown, so that it maps above the others; showing it presents
    // it, which asks for the focus.
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  }
  return dialog;
}

}  // namespace

int32_t RunGtkMessageDialog(const MessageBoxRequest& request) {
  GtkWidget* dialog = NewMessageDialog(request);
  const gint response = RunGtkDialogModally(dialog);
  DestroyGtkDialog(dialog);
  return AnswerFor(response, request.buttons);
}

}  // namespace vk2::brint
