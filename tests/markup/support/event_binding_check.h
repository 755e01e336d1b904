// Event scripts that nothing will ever run: a script named as an event ("On" and an upper-case
// letter) on a window whose type never fires that event. A window's type is resolved through
// its interface definition (its own window types, then its parents'), and what the type fires
// is read from the markup engine's own event table, so a new event or control needs no change
// here.
#pragma once

#include <string>
#include <vector>

#include "foundation/text/tstring.h"
#include "interfaces/markup/interface_definition.h"
#include "markup/dom/element.h"

namespace vk2::test {

// True for a script name that binds an event; other names are functions that scripts call.
bool IsEventName(const TString& name);

// Every unfired event script under `interfaceElement` (an `interface` element of a document,
// read as `definition`), as "line N: window W (T): OnX is never fired"; a window type the
// definition cannot resolve is reported as well.
std::vector<std::string> UnfiredEventScripts(MInterfaceDefinition* definition,
                                             const markup::Element& interfaceElement);

}  // namespace vk2::test
