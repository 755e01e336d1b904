// Helpers on the tree of script objects that windows and modules build.
#pragma once

#include "interfaces/script/script_object.h"

namespace vk2 {

// Takes `child` out of its parent's children (it keeps its own), so that its name is free for
// another child there at once; false when it had no parent that could let it go.
bool DetachFromScriptParent(MScriptObject* child);

}  // namespace vk2
