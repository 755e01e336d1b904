// The module vk2_visual: one class, "Visual handler", whose class object makes every object of
// the visualisation host by interface id. The handler itself is one per process.
#include <new>

#include "component/module/module_glue.h"
#include "component/module/runtime_access.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "interfaces/prefs_dialog_provider.h"
#include "visual/audio_tap.h"
#include "visual/fullscreen/runtime_fullscreen_platform.h"
#include "visual/host/host_global.h"
#include "visual/post_effect.h"

namespace vk2 {
namespace {

// Hands the object's reference to the caller through `out`, as a pointer of the requested
// interface type. A null object, such as a failed nothrow allocation, gives kErrOutOfMemory.
template <class Face, class T>
int32_t HandOut(RefPtr<T> object, void** out) {
  if (!object) return kErrOutOfMemory;
  *out = static_cast<Face*>(object.Detach());
  return kOk;
}

// `*out` is cleared first, so every failure leaves it null. A non-null `outer` is refused, since
// no object here can be aggregated.
int32_t CreateVisualObject(const Guid& iid, void** out, MUnknown* outer) {
  if (!out) return kErrMissingArg;
  *out = nullptr;
  if (outer) return kErrNoInterface;
  // Both interface ids give a new tap that reads the shared host's history.
  if (iid == kIID_MVisualEndpoint || iid == kIID_MAudioModule) {
    RefPtr<VisualHostObject> host = TheVisualHost();
    if (!host) return kErrOutOfMemory;
    return HandOut<MVisualEndpoint>(
        AudioTap::Make(host->History(), RefPtr<MUnknown>(host->Identity())), out);
  }
  // Every request for the host returns the same process-wide object, which `TheVisualHost`
  // provides.
  if (iid == kIID_MVisualHost) return HandOut<MVisualHost>(TheVisualHost(), out);
  if (iid == kIID_MVisualPostEffect)
    return HandOut<MVisualPostEffect>(VisualPostEffect::Make(), out);
  if (iid == kIID_MPrefsDialogProvider) {
    return HandOut<MPrefsDialogProvider>(MakePostEffectPaneProvider(), out);
  }
  if (iid == kIID_MVisualWindow) {
    RefPtr<MPreferenceStore> root =
        CreateRuntimeObject<MPreferenceStore>(kServiceClass, kIID_MPreferenceStore);
    return HandOut<MVisualWindow>(
        FullscreenService::Make(MakeRuntimeFullscreenPlatform(), root.Get()), out);
  }
  return kErrNoInterface;
}

const ModuleClass kClasses[] = {{kVisualHandlerClass, u"Visual handler", &CreateVisualObject}};
const ModuleCategoryMember kMembers[] = {
    {kCategoryVisuals, kVisualHandlerClass, u"Velkora1 Vis Effects"}};

// Releases the process-wide host once the module's last user detaches.
void OnLastDetach() {
  ReleaseVisualHost();
}

}  // namespace

const ModuleDefinition kVisualModule{kClasses, kMembers, nullptr, &OnLastDetach};

}  // namespace vk2

VK2_MODULE_ENTRY_POINTS(vk2::kVisualModule)
