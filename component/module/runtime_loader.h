// Finding, loading and binding the component runtime from a module or a program. Each
// deliverable links its own copy of this code, so the binding is per deliverable.
#pragma once

#include <cstdint>

#include "component/module/runtime_access.h"
#include "foundation/text/tstring.h"
#include "interfaces/runtime/entry_points.h"
#include "interfaces/unknown.h"

namespace vk2 {

// Where the runtime lies: $ORU_SHARED_PATH when set and not empty; otherwise the registry value
// `sharedpath` under HKEY_CLASSES_ROOT\ORU; otherwise empty.
TString LocateRuntimePath();
// The runtime beside the program: <folder of /proc/self/exe>/../lib/velkora2/oru.
TString DefaultRuntimePath();

// Loads the runtime (LocateRuntimePath, else DefaultRuntimePath), binds MCreateInstance and
// attaches to its registrar. True when bound; a second call while bound does nothing.
bool LoadRuntime();
// Detaches (when this deliverable was the runtime's first user) and unloads the runtime.
void UnloadRuntime();
bool IsRuntimeBound();
// True when this deliverable's Attach answered 1.
bool IsRuntimeFirstUser();

// MCreateInstance of the bound runtime, or null while unbound. Everything else reaches it
// through RuntimeCreateInstance (runtime_access.h), which a test can hook.
MCreateInstanceFn BoundCreateInstance();

}  // namespace vk2
