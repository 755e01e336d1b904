/*
 * Shows a file dialog or message box on the dialog thread. An installed answerer takes precedence
 * over GTK, which is used only when dialog windows are allowed; with neither, the request's
 * defaults come back unanswered.
 */
#include <cstdio>

#include "oru/gui/dialogs/dialog_loop.h"
#include "oru/gui/dialogs/dialogs.h"
#include "oru/gui/dialogs/gtk_dialogs.h"
#include "oru/gui/dialogs/memory_strip_host.h"

namespace vk2::brint {

// The answerer, like a person, answers on the loop thread while the loop goes on.
FileDialogResult ShowFileDialog(const FileDialogRequest& request) {
  FileDialogResult result;
  // With no answerer and no windows the result keeps the requested filter index and no paths.
  result.filterIndex = request.filterIndex;
  RunOnDialogThread([&] {
    if (FileDialogAnswerer answerer = CurrentFileDialogAnswerer()) {
      MemoryStripHost strip(request.strip.Get());
      // The strip is built against an in-memory host so the answerer can inspect and press its
      // controls.
      if (request.strip) request.strip->Build(&strip);
      result = answerer(request, request.strip ? &strip : nullptr);
      // A strip that closed the dialog counts as a cancel, whatever paths the answerer chose.
      if (strip.Closed()) result.paths.clear();
    } else if (DialogWindowsAllowed()) {
      result = RunGtkFileChooser(request);
    }
  });
  return result;
}

int32_t ShowMessageBox(const MessageBoxRequest& request) {
  // The message is always written to stderr first, so it is seen even when no window or answerer
  // shows it.
  std::fprintf(stderr, "%s: %s\n", Utf8(request.caption).c_str(), Utf8(request.text).c_str());
  std::fflush(stderr);
  // The default answer stands when nothing answers: Yes for a yes/no box, otherwise Ok.
  int32_t answer = request.buttons == kMessageBoxYesNo ? kAnswerYes : kAnswerOk;
  RunOnDialogThread([&] {
    if (MessageBoxAnswerer answerer = CurrentMessageBoxAnswerer()) {
      answer = answerer(request);
    } else if (DialogWindowsAllowed()) {
      answer = RunGtkMessageDialog(request);
    }
  });
  return answer;
}

}  // namespace vk2::brint
