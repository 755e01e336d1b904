// Letters beyond the display's keyboard layout, put on a key for good before a test types them.
#pragma once

#include <string>

namespace vk2::test {

// xdotool types a letter that no key of the display carries by binding it to a spare key just
// for the moment of the press. A program busy for longer than that moment looks the key up
// after the binding has gone and reads nothing, so the letter is lost. With the letter bound
// to a spare key for good, it is typed as any other. `keysym` names it as X does
// ("adiaeresis"). False when the display cannot be reached or has no spare key.
bool PutLetterOnASpareKey(const std::string& display, const std::string& keysym);

}  // namespace vk2::test
