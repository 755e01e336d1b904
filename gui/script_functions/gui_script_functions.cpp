/*
 * Implements the handlers of the `velkora` script functions for the GUI as a whole: interfaces,
 * languages, windows, status text, knob settings, core text and scrambling. It registers them,
 * together with the file-dialog functions, through the kFunctions table. Each handler reaches its
 * GuiScriptServices through Services(call) and unpacks its arguments with a format string. It
 * returns kHandlerBadArguments when the arguments do not fit, kHandlerNoTarget when a service it
 * needs is absent or refuses, or a reported failure. Every service is an optional getter or
 * callback that is tested before use. LookUpInterface, shared by several handlers, takes a
 * reference made only of digits as an interface id and anything else as a name.
 */
#include "gui/script_functions/gui_script_functions.h"

#include <malloc.h>

#include <vector>

#include "component/object/query.h"
#include "component/script/native_object.h"
#include "component/script/script_args.h"
#include "component/script/script_report.h"
#include "foundation/util/guid_text.h"
#include "gui/script_functions/file_script_functions.h"
#include "gui/script_functions/script_call.h"
#include "interfaces/gui/window_element.h"
#include "interfaces/ids.h"

namespace vk2::gui {
namespace {

// Text domain whose translations decide which languages setlanguage and setlanguage_index may
// choose.
constexpr char16_t kLanguageDomain[] = u"velkora gui";
// Mode masks that SetRasterizer writes and recognises; any other nonzero mask reads back as
// unknown.
constexpr uint64_t kRasterizerPentium = uint64_t{1} << 58;
constexpr uint64_t kRasterizerMmx = uint64_t{1} << 59;
// Names of the integer input settings that the knob getters and setters share.
constexpr char16_t kRadialKnobs[] = u"radialknobcontrol";
constexpr char16_t kKnobSensitivity[] = u"knobsensitivity";

// Null when the services offer no enumerator getter, so every caller must allow for a null result.
InterfaceEnumerator* Interfaces(const GuiScriptServices& s) {
  return s.interfaces ? s.interfaces() : nullptr;
}

// Installs the package at the given path and answers with how many interfaces it added, for
// example "3 interfaces loaded"; a count of 0 still returns done.
int32_t InstallInterface(HandlerCall& call) {
  GuiScriptServices& s = Services(call);
  TString path;
  if (UnpackScriptArgs(call, u"W", &path) < 0) return kHandlerBadArguments;
  InterfaceEnumerator* interfaces = Interfaces(s);
  if (!interfaces) return kHandlerNoTarget;
  uint32_t added = interfaces->InstallPackage(path);
  SetResultText(call, TString::Format(u"%u interfaces loaded", added));
  return kHandlerDone;
}

int32_t Exit(HandlerCall& call) {
  GuiScriptServices& s = Services(call);
  // Without an exit callback the call still reports done.
  if (s.exit) s.exit();
  return kHandlerDone;
}

int32_t Echo(HandlerCall& call) {
  GuiScriptServices& s = Services(call);
  RefPtr<MConsole> console = s.console ? s.console() : nullptr;
  if (!console) return kHandlerNoTarget;
  if (!HasArguments(call)) return kHandlerBadArguments;
  TString text;
  // Only the first argument is used: a scalar is written as its text, and any other object is
  // written as its description.
  if (ArgIsScalar(call, 0)) {
    text = ArgText(call, 0);
  } else if (MScriptObject* value = ArgAt(call, 0)) {
    value->Describe(&text, true, 1);
  }
  console->Write(kConsoleNotice, text.c_str(), 1);
  return kHandlerDone;
}

void ReloadWindows(const GuiScriptServices& s) {
  if (s.reloadWindows) s.reloadWindows();
}

// Makes the looked-up interface the default and then reloads the windows so they take it up; if
// setDefaultInterface refuses, the windows are left as they are.
int32_t LoadInterface(HandlerCall& call) {
  GuiScriptServices& s = Services(call);
  TString reference;
  if (UnpackRequired(call, u"W", &reference) < 0) return kHandlerBadArguments;
  InterfaceRecord record;
  if (!LookUpInterface(Interfaces(s), reference, &record)) {
    return ReportFailure(call, TString::Format(u"Interface %s not installed.\n", reference));
  }
  if (!s.setDefaultInterface || !s.setDefaultInterface(record)) return kHandlerNoTarget;
  ReloadWindows(s);
  return kHandlerDone;
}

// The languages that have the GUI's text domain, in the service's spelling.
std::vector<TString> AvailableLanguages(const GuiScriptServices& s) {
  RefPtr<MLanguageService> service = s.languages ? s.languages() : nullptr;
  if (!service) return {};
  // This is a two-pass query: the first call passes no buffer to learn the count, the second fills
  // a buffer of that size.
  int32_t count = service->GetLanguages(kLanguageDomain, nullptr, 0);
  if (count <= 0) return {};
  std::vector<TString> names(static_cast<size_t>(count));
  count = service->GetLanguages(kLanguageDomain, names.data(), static_cast<uint32_t>(count));
  // The second call may fill fewer names or return a negative failure, so the vector is cut to
  // what was filled; a negative count leaves it empty.
  names.resize(static_cast<size_t>(std::max(count, 0)));
  return names;
}

// Shared tail of both language setters: the windows are reloaded only after setLanguages accepts
// the list.
int32_t ApplyLanguages(HandlerCall& call, const TArray<TString>& chosen) {
  GuiScriptServices& s = Services(call);
  if (!s.setLanguages || !s.setLanguages(chosen)) return kHandlerNoTarget;
  ReloadWindows(s);
  return kHandlerDone;
}

// Each argument is matched without regard to case and stored in the service's spelling, in
// argument order, so preference follows the script's order. Unknown names are reported but do not
// stop the rest: ("english", "xx") reports xx and applies just the match for english. The call
// fails only when nothing matched.
int32_t SetLanguage(HandlerCall& call) {
  GuiScriptServices& s = Services(call);
  const uint32_t count = ArgCount(call);
  if (count == 0) return kHandlerBadArguments;
  std::vector<TString> available = AvailableLanguages(s);
  // When the domain has no languages, nothing can match, so the service counts as absent.
  if (available.empty()) return kHandlerNoTarget;
  TArray<TString> chosen;
  for (uint32_t i = 0; i < count; ++i) {
    const TString wanted = ArgText(call, i);
    bool found = false;
    for (const TString& name : available) {
      if (!name.Equals(wanted, false)) continue;
      chosen.Append(name);
      found = true;
    }
    if (!found) ReportScriptError(call, TString::Format(u"(%s) - Not a valid language.\n", wanted));
  }
  if (chosen.Count() == 0) return ReportFailure(call, u"No languages set.");
  return ApplyLanguages(call, chosen);
}

// The index counts AvailableLanguages from 0, so with three languages index 3 is out of range; an
// empty list makes every index out of range.
int32_t SetLanguageIndex(HandlerCall& call) {
  GuiScriptServices& s = Services(call);
  uint32_t index = 0;
  if (UnpackRequired(call, u"U", &index) < 0) return kHandlerBadArguments;
  std::vector<TString> available = AvailableLanguages(s);
  if (index >= available.size()) return ReportFailure(call, u"Language out of range.");
  TArray<TString> chosen;
  chosen.Append(available[index]);
  return ApplyLanguages(call, chosen);
}

// A name other than pentium or mmx changes nothing. Either way, the answer is the mask read back
// afterwards: 0 is reported as reference, and the two known masks by their own names.
int32_t SetRasterizer(HandlerCall& call) {
  GuiScriptServices& s = Services(call);
  TString name;
  if (UnpackScriptArgs(call, u"w", &name) < 0) return kHandlerBadArguments;
  RefPtr<MRasterizer> rasterizer = s.rasterizer ? s.rasterizer() : nullptr;
  if (!rasterizer) return kHandlerNoTarget;
  // The modes are kept for scripts that ask; drawing is the same in every mode.
  if (name.Equals(u"pentium", false)) rasterizer->SetModeMask(kRasterizerPentium);
  if (name.Equals(u"mmx", false)) rasterizer->SetModeMask(kRasterizerMmx);
  // A case matches only an exact mask; a mask with both bits, or any other bit set, fails as
  // unknown.
  switch (rasterizer->GetModeMask()) {
    case 0:
      SetResultText(call, u"rasterizer=reference\n");
      return kHandlerDone;
    case kRasterizerPentium:
      SetResultText(call, u"rasterizer=pentium\n");
      return kHandlerDone;
    case kRasterizerMmx:
      SetResultText(call, u"rasterizer=mmx\n");
      return kHandlerDone;
    default:
      return ReportFailure(call, u"rasterizer=unknown\n");
  }
}

// Climbs from a window element to its top-level window.
MWindowElement* TopLevel(MWindowElement* window) {
  for (;;) {
    MWindowElement* parent = nullptr;
    // Stops when the parent cannot be read or is null; the element passed in must not be null.
    if (window->GetValue(kValueParent, &parent, sizeof(parent)) < 0 || !parent) return window;
    window = parent;
  }
}

// Serves both Status (tag 0) and LocalStatus (tag 1); only the local form unpacks a fifth
// argument, the context. n is the number of arguments unpacked.
int32_t Status(HandlerCall& call) {
  GuiScriptServices& s = Services(call);
  const bool local = call.handlerTag != 0;
  TString priority;
  TString text;
  double fraction = 0.0;
  TString postText;
  TString context;
  const int32_t n =
      local ? UnpackRequired(call, u"WWdww", &priority, &text, &fraction, &postText, &context)
            : UnpackRequired(call, u"WWdw", &priority, &text, &fraction, &postText);
  if (n < 0) return kHandlerBadArguments;
  StatusRecord record;
  record.text = text;
  // With three or more arguments the record carries a progress fraction and the text after it;
  // with only priority and text (n of 2) it keeps its default kind.
  if (n > 2) {
    record.kind = kStatusValue;
    record.fraction = fraction;
    record.rightText = postText;
  }
  // The priority's index in this table, matched without regard to case, becomes subKind; for
  // example, "Warning" gives 2.
  static constexpr const char16_t* kPriorities[] = {u"default", u"info", u"warning", u"error"};
  bool known = false;
  for (uint32_t i = 0; i < 4; ++i) {
    if (!priority.Equals(kPriorities[i], false)) continue;
    record.subKind = i;
    known = true;
  }
  if (!known) {
    return ReportFailure(call,
                         u"Unknown status type message text for SetStatusText. Valid types are "
                         u"'default', 'info', 'warning' and 'error'.\n");
  }
  if (!local) {
    // With no status listener the broadcast is skipped, but the call still answers set.
    if (s.status) s.status->Broadcast(record);
    SetResultText(call, u"set");
    return kHandlerDone;
  }
  RefPtr<MScriptObject> target;
  if (n > 4) {
    target = FindScriptObject(call, context);
    if (!target) return ReportFailure(call, u"The context provided is invalid.\n");
  } else {
    // Without a context argument, the object carried in call.extra (the script's 'this') is the
    // target.
    target = RefPtr<MScriptObject>(reinterpret_cast<MScriptObject*>(call.extra));
  }
  RefPtr<MWindowElement> window =
      target ? Query<MWindowElement>(target.Get(), kIID_MWindowElement) : nullptr;
  if (!window) {
    return ReportFailure(
        call,
        u"You must be in the context of a window (i.e. have a 'this') to be able to set "
        u"local status.\n");
  }
  // The status goes to the listeners of the top-level window, so it covers the whole window and
  // not just the element that asked.
  MWindowElement* top = TopLevel(window.Get());
  if (RefPtr<MListenerList> listeners = Query<MListenerList>(top, kIID_MListenerList)) {
    listeners->Broadcast(record);
  }
  SetResultText(call, u"set");
  return kHandlerDone;
}

int32_t LaunchRemote(HandlerCall& call) {
  GuiScriptServices& s = Services(call);
  TString reference;
  TString name;
  if (UnpackRequired(call, u"WW", &reference, &name) < 0) return kHandlerBadArguments;
  InterfaceRecord record;
  if (!LookUpInterface(Interfaces(s), reference, &record)) {
    return ReportFailure(call, TString::Format(u"Interface %s not found.\n", reference));
  }
  // A failed open is reported as an error, yet the call still returns done; LaunchAppWindow and
  // LaunchWindow behave the same way.
  if (!s.openRemoteWindow || !s.openRemoteWindow(record, name)) ReportScriptError(call, u"Failed");
  return kHandlerDone;
}

int32_t LaunchAppWindow(HandlerCall& call) {
  GuiScriptServices& s = Services(call);
  TString name;
  if (UnpackRequired(call, u"W", &name) < 0) return kHandlerBadArguments;
  if (!s.openWindow || !s.openWindow(name)) ReportScriptError(call, u"failed");
  return kHandlerDone;
}

// Two forms: (interface, definition identifier, window name [, class identifier]) and
// (interface, window type name, window name [, class identifier]). The menu uses the second
// with the generic window type.
int32_t LaunchWindow(HandlerCall& call) {
  GuiScriptServices& s = Services(call);
  TString reference;
  Guid definition{};
  TString typeName;
  TString name;
  TString classText;
  WindowRequest request;
  // The GUID form is tried first; only when its unpacking fails is the second argument read as a
  // type name, so just one of definition or typeName is filled.
  if (UnpackRequired(call, u"WMWw", &reference, &definition, &name, &classText) >= 0) {
    request.definition = definition;
  } else if (UnpackRequired(call, u"WWWw", &reference, &typeName, &name, &classText) < 0) {
    return kHandlerBadArguments;
  }
  Guid classId{};
  // Class text that does not parse as a GUID is ignored and leaves the request's default class.
  if (!classText.IsEmpty() && ParseGuidText(classText.view(), &classId)) request.classId = classId;
  if (!LookUpInterface(Interfaces(s), reference, &request.record)) {
    return ReportFailure(call, TString::Format(u"Interface %s not found.\n", reference));
  }
  request.name = name;
  request.typeName = typeName;
  if (!s.createWindow || !s.createWindow(request)) ReportScriptError(call, u"Failed");
  return kHandlerDone;
}

// True only when ParseUnsigned's result equals the text's length: "12" counts, "12a" does not (2
// is short of 3), and empty text never does.
bool IsNumber(const TString& text, uint32_t* value) {
  return !text.IsEmpty() && text.ParseUnsigned(value) == static_cast<int32_t>(text.Length());
}

int32_t RemoveInterface(HandlerCall& call) {
  GuiScriptServices& s = Services(call);
  TString reference;
  if (UnpackRequired(call, u"W", &reference) < 0) return kHandlerBadArguments;
  InterfaceEnumerator* interfaces = Interfaces(s);
  uint32_t id = 0;
  // Removes by id when the reference is all digits and by name otherwise, the same split that
  // LookUpInterface uses.
  const bool removed =
      interfaces && (IsNumber(reference, &id) ? interfaces->RemoveById(id, true)
                                              : interfaces->RemoveByName(reference, true));
  if (!removed)
    return ReportFailure(call, TString::Format(u"Interface %s not installed.\n", reference));
  return kHandlerDone;
}

int32_t RemoveInterfacePackage(HandlerCall& call) {
  GuiScriptServices& s = Services(call);
  TString path;
  if (UnpackRequired(call, u"W", &path) < 0) return kHandlerBadArguments;
  InterfaceEnumerator* interfaces = Interfaces(s);
  // A package that removes no interfaces counts as a failure, just as a missing enumerator does.
  if (!interfaces || interfaces->RemoveInterfacesIn(path) == 0) {
    return ReportFailure(
        call, TString::Format(u"Package %s is not registered or does not exist.\n", path));
  }
  return kHandlerDone;
}

int32_t CompactMem(HandlerCall&) {
  ::malloc_trim(0);
  return kHandlerDone;
}

RefPtr<MInputSettings> InputSettings(const GuiScriptServices& s) {
  return s.inputSettings ? s.inputSettings() : nullptr;
}

int32_t SetSetting(const GuiScriptServices& s, const char16_t* name, int32_t value) {
  RefPtr<MInputSettings> settings = InputSettings(s);
  if (!settings) return kHandlerNoTarget;
  // When writing the integer fails, the name is registered as an integer setting with the value
  // instead.
  if (settings->SetInt(name, value) < 0) settings->RegisterInt(name, value, kSettingTypeInteger);
  return kHandlerDone;
}

int32_t SetKnobRadialControl(HandlerCall& call) {
  bool radial = false;
  if (UnpackRequired(call, u"B", &radial) < 0) return kHandlerBadArguments;
  return SetSetting(Services(call), kRadialKnobs, radial ? 1 : 0);
}

int32_t SetKnobSensitivity(HandlerCall& call) {
  uint32_t value = 0;
  if (UnpackRequired(call, u"U", &value) < 0) return kHandlerBadArguments;
  // In this cast, an unsigned value above INT32_MAX becomes a negative setting.
  return SetSetting(Services(call), kKnobSensitivity, static_cast<int32_t>(value));
}

// The getters take no argument.
int32_t ReadSetting(HandlerCall& call, const char16_t* name, int32_t* value) {
  if (HasArguments(call)) return kHandlerBadArguments;
  RefPtr<MInputSettings> settings = InputSettings(Services(call));
  if (!settings) return kHandlerNoTarget;
  int32_t type = 0;
  *value = settings->ReadInt(name, &type);
  return type == kSettingTypeInteger ? kHandlerDone : kHandlerNoTarget;
}

int32_t GetKnobRadialControl(HandlerCall& call) {
  int32_t value = 0;
  int32_t r = ReadSetting(call, kRadialKnobs, &value);
  if (r == kHandlerDone) SetResultText(call, value ? u"true" : u"false");
  return r;
}

int32_t GetKnobSensitivity(HandlerCall& call) {
  int32_t value = 0;
  int32_t r = ReadSetting(call, kKnobSensitivity, &value);
  if (r == kHandlerDone) SetResultText(call, TString::Format(u"%d", value));
  return r;
}

// Shared by GetVersion and GetBuildTime; buildDate chooses which text the core is asked for.
int32_t CoreText(HandlerCall& call, bool buildDate) {
  if (HasArguments(call)) return kHandlerBadArguments;
  GuiScriptServices& s = Services(call);
  MCore* core = s.core ? s.core() : nullptr;
  if (!core) return kHandlerNoTarget;
  TString text;
  if (buildDate) {
    core->GetBuildDate(&text);
  } else {
    core->GetVersion(&text);
  }
  SetResultText(call, text);
  return kHandlerDone;
}

int32_t GetVersion(HandlerCall& call) {
  return CoreText(call, false);
}

int32_t GetBuildTime(HandlerCall& call) {
  return CoreText(call, true);
}

int32_t EnableDithering(HandlerCall& call) {
  bool on = false;
  if (UnpackRequired(call, u"B", &on) < 0) return kHandlerBadArguments;
  RefPtr<MInputSettings> settings = InputSettings(Services(call));
  if (!settings) return kHandlerNoTarget;
  // The setting is written at once as 1 or 0; nothing is reloaded here.
  settings->SetDithering(on ? 1 : 0);
  return kHandlerDone;
}

// Scramble carries datum 1, Unscramble 0.
int32_t Scramble(HandlerCall& call) {
  TString text;
  if (UnpackRequired(call, u"W", &text) < 0) return kHandlerBadArguments;
  GuiScriptServices& s = Services(call);
  MCore* core = s.core ? s.core() : nullptr;
  if (!core) return kHandlerNoTarget;
  // The flag is the inverse of the tag: Scramble's tag 1 passes 0 to ScrambleText, and
  // Unscramble's tag 0 passes 1.
  const int32_t unscramble = call.handlerTag == 0 ? 1 : 0;
  TString out;
  // Empty output counts as a failure just as an error code does, in both directions.
  if (core->ScrambleText(&out, text, unscramble) < 0 || out.IsEmpty()) {
    return ReportFailure(call, u"Data to unscramble was not originally scrambled.");
  }
  SetResultText(call, out);
  return kHandlerDone;
}

// Each row gives a name, help text and handler; an optional fourth value reaches the handler as
// call.handlerTag and selects LocalStatus over Status and Scramble over Unscramble.
const ScriptFunctionRow kFunctions[] = {
    {u"InstallInterface", u"Registers a skin or interface.   Parameters:   Interface path.",
     &InstallInterface},
    {u"OpenFiles", u"Opens / plays media files", &OpenFilesFunction},
    {u"LoadPlaylistFile",
     u"Presents the user with an open file dialogue and allows them to pick a playlist. This file "
     u"is then loaded into the playlist server specified as the argument (e.g. "
     u":velkora.playlists.default). If the second argument is present and true, the items are "
     u"appended to the playlist rather than replacing the existing items.",
     &LoadPlaylistFileFunction},
    {u"SavePlaylistFile",
     u"Presents the user with an save file dialogue and allows them to pick a file name. This "
     u"file is then saved from the playlist server specified as the argument (e.g. "
     u":velkora.playlists.default).",
     &SavePlaylistFileFunction},
    {u"Exit", u"Exit Velkora 2", &Exit},
    {u"echo", u"Echo stuff to the console", &Echo},
    {u"LoadInterface",
     u"Launch a new window with the specified interface.  Parameters:  Interface name, Window "
     u"type (defaults to Frame), Window name (defaults to \"default\").",
     &LoadInterface},
    {u"setlanguage",
     u"Set list of languages to search for translations for in order of descending preference.",
     &SetLanguage},
    {u"setlanguage_index",
     u"Choose a language to use for translation, by numeric index.  Parameter:  Index",
     &SetLanguageIndex},
    {u"SetRasterizer", u"Select a graphics rendering device.  Options are: pentium or mmx ",
     &SetRasterizer},
    {u"Status",
     u"Set the status bar text of all open windows.  Parameters:  Priority, Text, [Progress "
     u"proportion, Post progress text]",
     &Status},
    {u"LocalStatus",
     u"Set the status bar text of this window only.  Parameters:  Priority, Text, [Progress "
     u"proportion, Post progress text], [Context]",
     &Status, 1},
    {u"LaunchRemote", u"Creates a new remote window of the name specified", &LaunchRemote},
    {u"LaunchAppWindow", u"Creates a new application window of the name specified",
     &LaunchAppWindow},
    {u"LaunchWindow", u"Creates a new application window of the name specified", &LaunchWindow},
    {u"RemoveInterface", u"Removes the specified interface", &RemoveInterface},
    {u"RemoveInterfacePackage", u"Removes all interfaces associated with the given package",
     &RemoveInterfacePackage},
    {u"CompactMem", u"Compact Memory", &CompactMem},
    {u"SetKnobRadialControl",
     u"Enables or disables the alternate user interface for knobs. If true, knobs spin to face "
     u"the cursor. If false, up/down and left/right spin the knob.",
     &SetKnobRadialControl},
    {u"GetKnobRadialControl", u"Returns whether knob radial control is enabled or not.",
     &GetKnobRadialControl},
    {u"SetKnobSensitivity",
     u"Alters the sensitivity of knobs to mouse movement. The default is 500. A higher number "
     u"means that knobs will turn faster for the same movement of the mouse, a smaller number "
     u"means slower and more precise movement.",
     &SetKnobSensitivity},
    {u"GetKnobSensitivity", u"Returns the current knob sensitivity setting.", &GetKnobSensitivity},
    {u"GetVersion", u"Returns the version string of Velkora.", &GetVersion},
    {u"GetBuildTime", u"Returns the time and date that this copy of Velkora was built.",
     &GetBuildTime},
    {u"EnableDithering",
     u"Takes a boolean which indicates whether the graphics should be dithered if any display "
     u"has a bit depth less than 24.",
     &EnableDithering},
    {u"AddFile",
     u"Add a file to Velkora.\nAudio,Skins,Visuals, whatever.\nAddFiles( string file [, string "
     u"playlist, bool playimmediately, bool append] )\n",
     &AddFileFunction},
    {u"Scramble", u"Jumbles up a string. Makes it unreadable at a glance.\n", &Scramble, 1},
    {u"Unscramble", u"Reverses 'Scramble' - makes the string back to normal again.\n", &Scramble},
};

}  // namespace

// With a numeric reference, "7" looks up id 7, while "7b" is looked up as a name; a null
// enumerator gives false.
bool LookUpInterface(InterfaceEnumerator* interfaces, const TString& reference,
                     InterfaceRecord* out) {
  if (!interfaces) return false;
  uint32_t id = 0;
  return IsNumber(reference, &id) ? interfaces->FindById(id, out)
                                  : interfaces->FindByName(reference, out);
}

// The services passed here must stay alive for as long as the functions can be called, since every
// handler reaches them through Services(call).
bool RegisterGuiScriptFunctions(MScriptObject* script, GuiScriptServices* services) {
  return AddScriptFunctions(script, kFunctions, services);
}

}  // namespace vk2::gui
