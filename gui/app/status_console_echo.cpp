#include "gui/app/status_console_echo.h"

namespace vk2::gui {

int32_t StatusConsoleEcho::LevelOf(const StatusRecord& record) {
  if (record.kind != kStatusText || record.text.IsEmpty()) return 0;
  switch (record.subKind) {
    case kStatusCurrent:
    case kStatusProgress:
      return kConsoleNotice;
    // A failure the status bar shows is logged as a warning: the error level stays the
    // program's and the scripts' own faults, which tools and tests look for.
    case kStatusWarning:
    case kStatusError:
      return kConsoleWarning;
    default:
      return 0;
  }
}

void StatusConsoleEcho::OnStatus(const StatusRecord& record, bool) {
  const int32_t level = LevelOf(record);
  if (level == 0 || !console_) return;
  TString text = record.text;
  // One entry a text: a text's own line ends would close it early.
  while (!text.IsEmpty() && (text[text.Length() - 1] == u'\n' || text[text.Length() - 1] == u'\r'))
    text = text.Mid(0, static_cast<int32_t>(text.Length() - 1));
  {
    // The same text again (a display refreshed) says nothing new.
    std::lock_guard lock(mutex_);
    if (text == last_) return;
    last_ = text;
  }
  console_->Write(level, text.c_str(), 1);
}

}  // namespace vk2::gui
