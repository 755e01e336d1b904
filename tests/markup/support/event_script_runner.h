// Runs every event script of a live window tree the way the engine runs it: each script of a
// window that is named as an event its type fires (the markup engine's own event table) is
// raised through the notification or query that raises it in use, with a point inside the
// window, a position of 0, the first item, or an unnamed dock point as the event's values.
// OnDestroy runs when the tree is destroyed, so it is not raised here.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "foundation/text/tstring.h"
#include "interfaces/gui/window_element.h"

namespace vk2::test {

// Raises the events of `root` and every window below it, but not those whose script text `skip`
// picks; call it on the windows' loop. Answers what it raised, as "window.OnX", in the order
// raised.
std::vector<std::string> RaiseEventScripts(
    MWindowElement* root, const std::function<bool(const TString& text)>& skip = nullptr);

}  // namespace vk2::test
