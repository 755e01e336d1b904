// Which console messages the console window shows: the newest ones that fit above the command
// entry, at or above the least severe level chosen, bottom up.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "foundation/text/tstring.h"

namespace vk2 {
class MConsole;
}

namespace vk2::gui {

struct ConsoleLine {
  TString text;
  int32_t level = 0;
  uint32_t color = 0;
  int32_t top = 0;  // may be negative: the oldest line shown can be cut at the top
  int32_t height = 0;
};

// A message as the console's font can draw it: a tab becomes the spaces to the next stop of
// four columns, a carriage return or another control character (the font has no glyph for
// them, it would draw a box) is left out; line ends stay.
TString ConsoleDisplayText(const TString& text);

// Newest first, each text as ConsoleDisplayText gives it. `measure` gives a text's height at the
// window's width. `bottom` names the console index of the newest message to show (the window
// scrolled back); by default it is the newest.
std::vector<ConsoleLine> LayOutConsoleLines(MConsole* console, int32_t minLevel,
                                            int32_t usableHeight,
                                            const std::function<int32_t(const TString&)>& measure,
                                            std::optional<uint32_t> bottom = std::nullopt);

}  // namespace vk2::gui
