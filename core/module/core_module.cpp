// The media core module vk2_core: the media core class, whose class object hands out the
// module's objects by id, and the three playlist-loader classes of the loader category.
#include "component/module/media_error_table.h"
#include "component/module/module_glue.h"
#include "core/loaders/format_loader.h"
#include "core/module/core_objects.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"

namespace vk2 {
namespace {

// Factory for the media core class: refuses aggregation, then lets the requested interface id pick
// which module object GetCoreObjectByClassId returns.
int32_t CreateCoreObject(const Guid& iid, void** out, MUnknown* outer) {
  if (!out) return kErrMissingArg;
  *out = nullptr;
  if (outer) return kErrNoInterface;
  return GetCoreObjectByClassId(iid, out);
}

// One instance per format, bound by reference. Each loader class answers only
// kIID_MPlaylistLoader, and GetFormatLoader keeps one loader per format, so repeated requests get
// the same object.
template <const PlaylistFormat& format>
int32_t CreateLoader(const Guid& iid, void** out, MUnknown* outer) {
  if (!out) return kErrMissingArg;
  *out = nullptr;
  if (outer || !(iid == kIID_MPlaylistLoader)) return kErrNoInterface;
  return GetFormatLoader(format, out);
}

bool OnFirstAttach() {
  // Registers the module's error table once, when the module is first attached.
  RegisterMediaSystemTable(ModuleErrorRegistry());
  return true;
}

void OnLastDetach() {
  // Drops the module's cached objects; any still referenced elsewhere live on.
  ReleaseCoreModuleObjects();
}

// Each class pairs its id with a display name and its creator; the three loader classes differ
// only in the format they pass.
const ModuleClass kClasses[] = {
    {kMediaCoreClass, u"velkora media core", &CreateCoreObject},
    {kPlsLoaderClass, u"PLS Playlist Loader factory", &CreateLoader<kPlsFormat>},
    {kM3uLoaderClass, u"M3U Playlist Loader factory", &CreateLoader<kM3uFormat>},
    {kXplLoaderClass, u"XPL Playlist Loader factory", &CreateLoader<kXplFormat>},
};
const ModuleCategoryMember kMembers[] = {
    {kCategoryPlaylistLoaders, kPlsLoaderClass, u"PLS Playlist Loader"},
    {kCategoryPlaylistLoaders, kM3uLoaderClass, u"M3U Playlist Loader"},
    {kCategoryPlaylistLoaders, kXplLoaderClass, u"XPL Playlist Loader"},
};
const ModuleDefinition kModule{kClasses, kMembers, &OnFirstAttach, &OnLastDetach};

}  // namespace
}  // namespace vk2

VK2_MODULE_ENTRY_POINTS(vk2::kModule)
