/*
 * Serves a preferences pane built from a dialog document held in memory. GetPane loads that
 * document into a new dialog registry and hands it out through the record. CreatePrefsPaneProvider
 * makes the provider object, answering only the dialog-provider interface.
 */
#include "component/module/prefs_pane_provider.h"

#include <new>

#include "component/module/runtime_access.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/prefs_dialog_registry.h"

namespace vk2 {
namespace {
constexpr char kPaneResource[] = "dlgs.xml";
}  // namespace

bool PrefsPaneProvider::GetPane(PrefsPaneRecord* pane) {
  if (!pane) return false;
  RefPtr<MPrefsDialogRegistry> archive =
      CreateRuntimeObject<MPrefsDialogRegistry>(kServiceClass, kIID_MPrefsDialogRegistry);
  if (!archive) return false;
  // A zero answer from the load is treated as failure, and the record is left untouched.
  if (archive->LoadFromMemory(document_.data, document_.size, kPaneResource, 0) == 0) {
    return false;
  }
  // A registry already held in the record is released first, and the new registry's reference then
  // moves into the record.
  if (pane->archive) pane->archive->Release();
  pane->archive = archive.Detach();
  pane->resourceName = u"dlgs.xml";
  pane->interfaceName = document_.interfaceName;
  pane->moduleName = moduleName_;
  return true;
}

int32_t CreatePrefsPaneProvider(const PaneDocument& document, const char16_t* moduleName,
                                const Guid& iid, void** out) {
  if (!out) return kErrMissingArg;
  *out = nullptr;
  if (!(iid == kIID_MPrefsDialogProvider)) return kErrNoInterface;
  auto* provider = new (std::nothrow) PrefsPaneProvider(document, moduleName);
  if (!provider) return kErrOutOfMemory;
  provider->AddRef();
  *out = static_cast<MPrefsDialogProvider*>(provider);
  return kOk;
}

}  // namespace vk2
