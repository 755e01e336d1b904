/*
 * Supplies the factories for the GUI's named windows and window-element types. Each element-type
 * factory instantiates CreateElementTypeObject with an Assemble function, which builds the element
 * on its base object and gives it what it needs. Depending on the element, that is the GUI main
 * object and display font, a reader for the stored display pages, playlist lookups into the media
 * core, or the system clock. Named-window factories pass their dependencies straight to
 * CreateModuleWindowAs. The helpers reach the module-wide application through TheApplication and
 * yield null or empty values when it, or the part they ask for, is absent.
 */
#include "gui/window_base/window_classes.h"

#include "component/module/runtime_loader.h"
#include "gui/border/border_window.h"
#include "gui/console_window/console_window.h"
#include "gui/display/display_window.h"
#include "gui/equalizer_window/equalizer_window.h"
#include "gui/fonts/interface_fonts.h"
#include "gui/interface_window/interface_window.h"
#include "gui/main/core_access.h"
#include "gui/module/module_application.h"
#include "gui/online_window/online_window.h"
#include "gui/packages/interface_enumerator.h"
#include "gui/playlist_view/playlist_window.h"
#include "gui/settings_window/settings_window.h"
#include "gui/status_bar/status_bar_window.h"
#include "gui/top_menu/top_menu_sources.h"
#include "gui/top_menu/top_menu_window.h"
#include "gui/viewer_window/viewer_window.h"
#include "gui/window_base/element_type.h"
#include "interfaces/runtime/language_service.h"
#include "interfaces/runtime/preference_store.h"

namespace vk2::gui {
namespace {

// Returns the MGuiMain interface pointer of the application's main object without adding a
// reference; null when there is no application or no main object.
MGuiMain* GuiMainObjectOrNull() {
  GuiApplication* application = TheApplication();
  GuiMainObject* main = application ? application->GuiMain() : nullptr;
  return main ? static_cast<MGuiMain*>(main) : nullptr;
}

// The installed interfaces in the enumerator's order.
std::vector<InterfaceRecord> InstalledInterfaces() {
  GuiApplication* application = TheApplication();
  InterfaceEnumerator* enumerator = application ? application->Interfaces() : nullptr;
  std::vector<InterfaceRecord> records;
  std::vector<uint32_t> ids;
  // A failed id listing yields an empty list. An id the enumerator cannot find is skipped rather
  // than ending the loop, so one missing record does not hide the later ones.
  if (!enumerator || !enumerator->GetIds(&ids)) return records;
  for (uint32_t id : ids) {
    InterfaceRecord record;
    if (enumerator->FindById(id, &record)) records.push_back(std::move(record));
  }
  return records;
}

TopMenuSources RunningProgramSources() {
  RefPtr<MLanguageService> languages =
      CreateRuntimeObject<MLanguageService>(kServiceClass, kIID_MLanguageService);
  // The language service reference lives until this statement ends, so the raw pointer passed on
  // stays valid for the whole call. It is null when the runtime cannot supply the service.
  return TopMenuSourcesFrom(languages.Get(), InstalledInterfaces(), false);
}

MFont* DisplayFontOrNull() {
  GuiApplication* application = TheApplication();
  InterfaceFonts* fonts = application ? application->Fonts() : nullptr;
  return fonts ? fonts->DisplayFont() : nullptr;
}

// The pages a display shows when no state record names them.
TString DisplayStatePreference() {
  RefPtr<MPreferenceStore> prefs =
      CreateRuntimeObject<MPreferenceStore>(kServiceClass, kIID_MPreferenceStore);
  TString text;
  // A negative result from any step counts as failure, and the function then returns an empty
  // string rather than whatever text held.
  if (!prefs || prefs->OpenSection(u"velkora/gui/brint", 1) < 0 ||
      prefs->GetString(u"display_state", &text) < 0) {
    return TString();
  }
  return text;
}

// The media core's playlists and players, held by each view that asks.
PlaylistSources RuntimePlaylistSources() {
  // Both lambdas capture the same shared core access, which stays alive as long as any copy of the
  // sources does. The player lookup always passes an empty name.
  auto core = std::make_shared<RuntimeCoreAccess>();
  return PlaylistSources{[core](const TString& name) { return core->FindPlaylist(name); },
                         [core] { return core->FindPlayer(TString()); }};
}

// The GUI main object and the display font are looked up when the element is assembled, not when
// its type factory was created.
RefPtr<InterfaceWindow> AssembleInterfaceWindow(RefPtr<MBaseObject> base) {
  return AssembleOnBase<InterfaceWindow>(std::move(base), GuiMainObjectOrNull(),
                                         DisplayFontOrNull());
}
RefPtr<DisplayWindow> AssembleDisplayWindow(RefPtr<MBaseObject> base) {
  // The function itself is passed, so the preference is read each time the display calls it rather
  // than once here.
  return AssembleOnBase<DisplayWindow>(std::move(base), &DisplayStatePreference);
}
RefPtr<EqualizerWindow> AssembleEqualizerWindow(RefPtr<MBaseObject> base) {
  return AssembleOnBase<EqualizerWindow>(std::move(base));
}
RefPtr<PlaylistWindow> AssemblePlaylistWindow(RefPtr<MBaseObject> base) {
  return AssembleOnBase<PlaylistWindow>(std::move(base), RuntimePlaylistSources());
}
RefPtr<BorderWindow> AssembleBorderWindow(RefPtr<MBaseObject> base) {
  return AssembleOnBase<BorderWindow>(std::move(base));
}
RefPtr<StatusBarWindow> AssembleStatusBarWindow(RefPtr<MBaseObject> base) {
  return AssembleOnBase<StatusBarWindow>(std::move(base), SystemClock());
}

// Wraps Build in a plain function pointer that CreateModuleWindowAs can take.
void BuildRegistryTree(PreferenceTree* tree) {
  tree->Build();
}

}  // namespace

// The element-type factories differ only in the element class and the Assemble function, both
// given as template arguments.
int32_t CreateInterfaceWindowType(const Guid& iid, void** out, MUnknown* outer) {
  return CreateElementTypeObject<InterfaceWindow, &AssembleInterfaceWindow>(iid, out, outer);
}

int32_t CreateDisplayWindowType(const Guid& iid, void** out, MUnknown* outer) {
  return CreateElementTypeObject<DisplayWindow, &AssembleDisplayWindow>(iid, out, outer);
}

int32_t CreateEqualizerWindowType(const Guid& iid, void** out, MUnknown* outer) {
  return CreateElementTypeObject<EqualizerWindow, &AssembleEqualizerWindow>(iid, out, outer);
}

int32_t CreatePlaylistWindowType(const Guid& iid, void** out, MUnknown* outer) {
  return CreateElementTypeObject<PlaylistWindow, &AssemblePlaylistWindow>(iid, out, outer);
}

int32_t CreateBorderWindowType(const Guid& iid, void** out, MUnknown* outer) {
  return CreateElementTypeObject<BorderWindow, &AssembleBorderWindow>(iid, out, outer);
}

int32_t CreateStatusBarWindowType(const Guid& iid, void** out, MUnknown* outer) {
  return CreateElementTypeObject<StatusBarWindow, &AssembleStatusBarWindow>(iid, out, outer);
}

int32_t CreateSettingsWindowObject(const Guid& iid, void** out, MUnknown* outer) {
  return CreateModuleWindowAs<SettingsWindow>(iid, out, outer, &BuildRegistryTree,
                                              &MakeRuntimePaneProvider);
}

int32_t CreateConsoleWindowObject(const Guid& iid, void** out, MUnknown* outer) {
  return CreateModuleWindowAs<ConsoleWindow>(iid, out, outer);
}

int32_t CreateTopMenuWindowObject(const Guid& iid, void** out, MUnknown* outer) {
  // The GUI main object is read now, when the window is created. The program sources and display
  // font go in as functions, which the window can call later for current values.
  return CreateModuleWindowAs<TopMenuWindow>(iid, out, outer, &RunningProgramSources,
                                             GuiMainObjectOrNull(), &DisplayFontOrNull);
}

int32_t CreateViewerWindowObject(const Guid& iid, void** out, MUnknown* outer) {
  return CreateModuleWindowAs<ViewerWindow>(iid, out, outer, GuiMainObjectOrNull());
}

int32_t CreateOnlineWindowObject(const Guid& iid, void** out, MUnknown* outer) {
  return CreateModuleWindowAs<OnlineWindow>(iid, out, outer, GuiMainObjectOrNull());
}

}  // namespace vk2::gui
