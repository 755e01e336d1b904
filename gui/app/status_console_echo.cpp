#include "gui/app/status_console_echo.h"

namespace vk2::gui {

int32_t StatusConsoleEcho::LevelOf(const StatusRecord& record) {
  if (record.kind != kStatusText || record.text.IsEmpty()) return 0;
  // A failure the status bar shows is logged as a warning: the error level stays the program's
  // and the scripts' own faults, which tools and tests look for.
  return record.subKind == kStatusWarning || record.subKind == kStatusError ? kConsoleWarning : 0;
}

void StatusConsoleEcho::OnStatus(const StatusRecord& record, bool) {
  const int32_t level = LevelOf(record);
  if (level == 0 || !console_) return;
  TString text = record.text;
  // One entry a text: a text's own line ends would close it early.
  while (!text.IsEmpty() && (text[text.Length() - 1] == u'\n' || text[text.Length() - 1] == u'\r'))
    text = text.Mid(0, static_cast<int32_t>(text.Length() - 1));
  console_->Write(level, text.c_str(), 1);
}

}  // namespace vk2::gui
