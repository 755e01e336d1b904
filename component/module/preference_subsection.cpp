/*
 * Opens a new preference store from the runtime, bases it on the given section and opens the named
 * subsection in it, returning null if any step fails.
 */
#include "component/module/preference_subsection.h"

#include "component/module/runtime_access.h"
#include "interfaces/ids.h"

namespace vk2 {

RefPtr<MPreferenceStore> OpenPreferenceSubsection(MPreferenceStore* section, const char16_t* name) {
  if (!section) return nullptr;
  auto store = CreateRuntimeObject<MPreferenceStore>(kServiceClass, kIID_MPreferenceStore);
  if (!store || store->SetBase(section) < 0 || store->OpenSection(name, 1) < 0) return nullptr;
  return store;
}

}  // namespace vk2
