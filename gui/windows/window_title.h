// The main window's title, which a window manager lists it by: the program's name, after the
// song's while one plays.
#pragma once

#include "foundation/text/tstring.h"

namespace vk2::gui {

inline constexpr char16_t kProgramTitle[] = u"Velkora2";

// "Velkora2" for no song (or a blank one), else "<song> - Velkora2" with the song's text on one
// line: a title bar shows one line.
TString MainWindowTitle(const TString& song);

}  // namespace vk2::gui
