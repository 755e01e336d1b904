// A preference store on a named subsection of another, as the control objects keep their
// settings in the player's section.
#pragma once

#include "foundation/util/ref_ptr.h"
#include "interfaces/runtime/preference_store.h"

namespace vk2 {

// A store on the subsection `name` of `section` (made when missing), or null.
RefPtr<MPreferenceStore> OpenPreferenceSubsection(MPreferenceStore* section, const char16_t* name);

}  // namespace vk2
