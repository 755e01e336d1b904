// What both managers take from the runtime, each replaceable by a test: preference stores and
// the console the registry writes its lines to.
#pragma once

#include <functional>

#include "core/registry/named_object_registry.h"
#include "foundation/util/ref_ptr.h"
#include "interfaces/runtime/preference_store.h"

namespace vk2 {

using PreferenceMaker = std::function<RefPtr<MPreferenceStore>()>;

// A store on `section` (made when absent), from `make` or, when it is null, from the runtime;
// null when none can be had.
RefPtr<MPreferenceStore> OpenPreferenceSection(const PreferenceMaker& make,
                                               const char16_t* section);

// Writes registry lines to the runtime's console.
RegistryLog RuntimeConsoleLog();

// What becomes of an object the registry let go. When everything goes at once (the core going
// away) each object is shut down, whoever still holds it. A single removal only drops the
// registry's reference: the object shuts itself down as its last reference goes, so whoever
// still reaches it, or reaches it again through a table of its own, keeps a working object.
// Deciding from the reference count instead would race with such a lookup, which can take a
// reference between the count being read and the shutdown.
template <class Object>
void ShutDownIfAllGo(Object* object, bool all) {
  if (all) object->Shutdown();
}

}  // namespace vk2
