/*
 * Binds a letter's keysym to a keycode that carries no symbols, unless some key already carries
 * it, by reading the display's keyboard map and rewriting one key. Returns true once the letter is
 * on a key.
 */
#include "tests/launcher/e2e/spare_key.h"

#include <X11/Xlib.h>

namespace vk2::test {

bool PutLetterOnASpareKey(const std::string& display, const std::string& keysym) {
  const KeySym letter = XStringToKeysym(keysym.c_str());
  if (letter == NoSymbol) return false;
  ::Display* x = XOpenDisplay(display.c_str());
  if (!x) return false;
  int first = 0;
  int last = 0;
  XDisplayKeycodes(x, &first, &last);
  int perKey = 0;
  // The map holds perKey keysyms for each keycode, one key after another. With first 8 and perKey
  // 7, keycode 10 is entries 14 to 20.
  KeySym* map = XGetKeyboardMapping(x, static_cast<KeyCode>(first), last - first + 1, &perKey);
  if (!map) {
    XCloseDisplay(x);
    return false;
  }
  bool bound = false;
  int spare = -1;
  for (int code = first; code <= last && !bound; ++code) {
    bool empty = true;
    for (int i = 0; i < perKey; ++i) {
      const KeySym sym = map[(code - first) * perKey + i];
      bound = bound || sym == letter;
      empty = empty && sym == NoSymbol;
    }
    // The last spare key: xdotool takes the first for its own short bindings.
    if (empty) spare = code;
  }
  XFree(map);
  // A letter already on some key leaves the map as it is.
  if (!bound && spare >= 0) {
    KeySym both[2] = {letter, letter};  // with and without Shift
    XChangeKeyboardMapping(x, spare, 2, both, 1);
    bound = true;
  }
  XSync(x, False);
  XCloseDisplay(x);
  return bound;
}

}  // namespace vk2::test
