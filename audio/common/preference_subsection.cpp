/*
 * Opens a named section beneath an existing preference store by creating a new store, basing it on
 * `section` and opening `name` on it; any failing step gives null.
 */
#include "audio/common/preference_subsection.h"

#include "audio/common/audio_runtime.h"
#include "interfaces/ids.h"

namespace vk2 {

RefPtr<MPreferenceStore> OpenPreferenceSubsection(MPreferenceStore* section, const char16_t* name) {
  if (!section) return nullptr;
  auto store = AudioCreate<MPreferenceStore>(kServiceClass, kIID_MPreferenceStore);
  if (!store || store->SetBase(section) < 0 || store->OpenSection(name, 1) < 0) return nullptr;
  return store;
}

}  // namespace vk2
