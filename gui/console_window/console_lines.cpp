#include "gui/console_window/console_lines.h"

#include "gui/console_window/console_levels.h"
#include "interfaces/runtime/console.h"

namespace vk2::gui {

TString ConsoleDisplayText(const TString& text) {
  constexpr uint32_t kTabStop = 4;
  TString out;
  uint32_t column = 0;
  for (uint32_t i = 0; i < text.Length(); ++i) {
    const char16_t c = text[i];
    if (c == u'\n') {
      out += c;
      column = 0;
    } else if (c == u'\t') {
      do {
        out += u' ';
      } while (++column % kTabStop != 0);
    } else if (c >= 0x20 && c != 0x7F) {
      out += c;
      ++column;
    }
  }
  return out;
}

std::vector<ConsoleLine> LayOutConsoleLines(MConsole* console, int32_t minLevel,
                                            int32_t usableHeight,
                                            const std::function<int32_t(const TString&)>& measure,
                                            std::optional<uint32_t> from) {
  std::vector<ConsoleLine> lines;
  uint32_t newest = 0;
  uint32_t count = 0;
  if (!console || console->GetNewest(&newest, &count) != 0) return lines;
  if (from) {
    // Only messages the console still keeps, from the one asked for down.
    const uint32_t back = newest - *from;
    if (back >= count) return lines;
    newest = *from;
    count -= back;
  }
  int32_t bottom = usableHeight;
  for (uint32_t walked = 0; walked < count && bottom > 0; ++walked) {
    ConsoleLine line;
    // Messages dropped by the console while we walk end the walk.
    if (console->GetEntry(&line.text, newest - walked, &line.level) != 0) break;
    if (line.level < minLevel) continue;
    line.text = ConsoleDisplayText(line.text);
    line.height = measure ? measure(line.text) : 0;
    // A line that measures nothing would keep the walk going through the whole log.
    if (line.height <= 0) continue;
    line.top = bottom - line.height;
    line.color = ConsoleLevelColor(line.level);
    bottom = line.top;
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace vk2::gui
