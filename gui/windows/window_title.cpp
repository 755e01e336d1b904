/*
 * Builds the main window's title: the song's whitespace runs are collapsed to single spaces, then
 * the program's name is appended.
 */
#include "gui/windows/window_title.h"

namespace vk2::gui {

TString MainWindowTitle(const TString& song) {
  TString line;
  bool space = false;
  for (uint32_t i = 0; i < song.Length(); ++i) {
    const char16_t c = song[i];
    if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
      // A space is marked only after text and emitted only before more text, so "  a\tb " becomes
      // "a b".
      space = !line.IsEmpty();
      continue;
    }
    if (space) line += u' ';
    space = false;
    line += c;
  }
  if (line.IsEmpty()) return TString(kProgramTitle);
  line += u" - ";
  line += kProgramTitle;
  return line;
}

}  // namespace vk2::gui
