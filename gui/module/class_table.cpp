/*
 * Lists the classes the GUI module registers and the category entries that let scripts find its
 * named windows. Each class row pairs a class ID with an optional name and a factory function. The
 * application row comes first, then the named windows, the window-element types and the preference
 * panes. All preference panes share the template factory CreateNamedPane, instantiated once per
 * pane with one of the name constants below. Both lists are static, so the spans handed out stay
 * valid for the life of the program.
 */
#include "gui/module/class_table.h"

#include <vector>

#include "gui/module/module_application.h"
#include "gui/module/prefs_panes.h"
#include "gui/window_base/window_classes.h"
#include "interfaces/ids.h"

namespace vk2::gui {
namespace {

// Pane names given to CreateNamedPane as template arguments. They are arrays at namespace scope
// because a pointer template argument must name an object with static storage duration.
inline constexpr char16_t kLanguagePrefs[] = u"languagePrefs";
inline constexpr char16_t kPlaylistPrefs[] = u"playlistPrefs";
inline constexpr char16_t kFileTypesPrefs[] = u"fileTypesPrefs";
inline constexpr char16_t kNetworkPrefs[] = u"networkPrefs";
inline constexpr char16_t kMiscPrefs[] = u"miscPrefs";
inline constexpr char16_t kAudioOutPrefs[] = u"audioOutPrefs";
inline constexpr char16_t kVisualPrefs[] = u"visualPrefs";
inline constexpr char16_t kNoSettings[] = u"noSettings";

// In registration order: the application class, the named windows (class objects answering
// kIID_MWindowClassFactory; "playlist" is registered without one), the window-element types
// (answering kIID_MWidgetType) and the preference panes.
const ModuleClass kClasses[] = {
    {kGuiApplicationClass, u"Velkora2", &CreateApplicationObject},
    {kMenuWindowClass, nullptr, &CreateTopMenuWindowObject},
    {kConsoleWindowClass, nullptr, &CreateConsoleWindowObject},
    {kPlaylistWindowClass, nullptr, nullptr},
    {kSettingsWindowClass, nullptr, &CreateSettingsWindowObject},
    {kOnlineWindowClass, nullptr, &CreateOnlineWindowObject},
    {kViewerWindowClass, nullptr, &CreateViewerWindowObject},
    {kFontElementClass, nullptr, &CreateInterfaceWindowType},
    {kDisplayElementClass, nullptr, &CreateDisplayWindowType},
    {kVisualWindowElementClass, nullptr, &CreateVisualWindowType},
    {kEqualizerElementClass, nullptr, &CreateEqualizerWindowType},
    {kPlaylistElementClass, nullptr, &CreatePlaylistWindowType},
    {kBorderElementClass, nullptr, &CreateBorderWindowType},
    {kStatusBarElementClass, nullptr, &CreateStatusBarWindowType},
    {kLanguagePrefsPane, nullptr, &CreateNamedPane<kLanguagePrefs>},
    {kPlaylistPrefsPane, nullptr, &CreateNamedPane<kPlaylistPrefs>},
    {kFileTypesPrefsPane, nullptr, &CreateNamedPane<kFileTypesPrefs>},
    {kNetworkPrefsPane, nullptr, &CreateNamedPane<kNetworkPrefs>},
    {kMiscPrefsPane, nullptr, &CreateNamedPane<kMiscPrefs>},
    {kAudioOutPrefsPane, nullptr, &CreateNamedPane<kAudioOutPrefs>},
    {kVisualPrefsPane, nullptr, &CreateNamedPane<kVisualPrefs>},
    {kNoSettingsPane, nullptr, &CreateNamedPane<kNoSettings>},
};

}  // namespace

// The array converts to a span over all its rows, so adding a row needs no count kept anywhere
// else.
std::span<const ModuleClass> GuiClasses() {
  return kClasses;
}

// The vector is built once, on the first call, since a function-local static is initialised only
// once; every later call sees the same entries.
std::span<const ModuleCategoryMember> GuiCategoryMembers() {
  // The named windows scripts open with DisplayWindow, each joining the window category by its
  // name.
  static const std::vector<ModuleCategoryMember> members = {
      {kCategoryGuiWindows, kMenuWindowClass, u"menu"},
      {kCategoryGuiWindows, kConsoleWindowClass, u"console"},
      {kCategoryGuiWindows, kPlaylistWindowClass, u"playlist"},
      {kCategoryGuiWindows, kSettingsWindowClass, u"settings"},
      {kCategoryGuiWindows, kOnlineWindowClass, u"onlinewindow"},
      {kCategoryGuiWindows, kViewerWindowClass, u"viewer"},
  };
  // The span points into the static vector, so the vector must not be changed after it is built.
  return members;
}

}  // namespace vk2::gui
