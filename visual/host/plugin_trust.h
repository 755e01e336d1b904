// Visual plug-ins are native code: one is loaded only from a file that no user but this one and
// root can have put there or can change, found through its real path (every link resolved), so
// that what is loaded is what was checked. A refused file is named in the runtime console with
// the reason.
#pragma once

#include <cstdint>

#include "foundation/text/tstring.h"

namespace vk2 {

// The real path of the plug-in file `given` to load (the module name rule applied: "x." is
// "x.so"), 0; the module loader's "not found" or "load failed" when the path cannot be resolved;
// kErrAccessDenied when it is refused.
int32_t TrustedPluginPath(const TString& given, TString* real);

}  // namespace vk2
