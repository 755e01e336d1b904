/*
 * Carries out a script's request to make a child window under `window`. RunCreateWindow unpacks
 * the arguments and picks the interface definition to build from: the window's own, or a dialog
 * that LoadFactoryDialog loads from a module's factory when the optional factory id is given. It
 * then resolves the type name to a class and hands a WindowCreateRequest to that definition's
 * CreateWindowEx. A failure either sets a result text and finishes the call, or reports a script
 * error and fails it.
 */
#include "markup/window/script_window_creation.h"

#include <array>

#include "component/object/query.h"
#include "component/script/script_args.h"
#include "component/script/script_report.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "interfaces/prefs_dialog_provider.h"
#include "interfaces/runtime/resource_file.h"
#include "markup/definition/interface_loader.h"
#include "markup/services/markup_services.h"
#include "markup/window/markup_window.h"
#include "markup/window/window_factory.h"
#include "markup/window/window_methods.h"

namespace vk2::markup {
namespace {
// Loads the dialog a module's factory provides, below `current` for the names it lacks. 0 with
// `*out` set; a handler answer otherwise (the result text or error already given).
int32_t LoadFactoryDialog(HandlerCall& call, const Guid& factory, MInterfaceDefinition* current,
                          RefPtr<MInterfaceDefinition>* out) {
  // A factory id with no provider behind it is answered as a finished call with a text, not as a
  // script error.
  RefPtr<MPrefsDialogProvider> provider =
      CreateObject<MPrefsDialogProvider>(factory, kIID_MPrefsDialogProvider);
  if (!provider) {
    SetResultText(call, u"Factory ID specified refers to a non-existant factory");
    return kHandlerDone;
  }
  PrefsPaneRecord pane;
  const bool gotPane = provider->GetPane(&pane);
  // Adopting before the check releases the pane's archive on every return path, even when GetPane
  // failed. The borrowed package is valid only while `archive` holds it.
  auto archive = RefPtr<MUnknown>::Adopt(pane.archive);
  auto* package = archive ? QueryBorrowed<MResourceFile>(archive, kIID_MResourceFile) : nullptr;
  if (!gotPane || !package) {
    SetResultText(call, u"module returned an error while trying to get dialog source");
    return kHandlerDone;
  }
  RefPtr<InterfaceLoader> loader = InterfaceLoader::Make();
  if (!loader) {
    ReportScriptError(call, TString(u"Creation of InterfaceDefinitionSet failed; unable to load "
                                    u"dialog"));
    return kHandlerFailed;
  }
  LoadContext context;
  // With no current definition the context stays default-constructed; otherwise the dialog loads
  // in the same language context as the window's interface.
  if (current) current->GetLanguageContext(&context);
  TString error;
  std::string member = Utf8(pane.resourceName);
  if (loader->LoadFromPackage(package, member.c_str(), &context, &error, current) != kOk) {
    ReportScriptError(call, TString::Format(u"Dialog could not be loaded from XML - %s", error));
    return kHandlerFailed;
  }
  MInterfaceDefinition* dialog = nullptr;
  if (loader->GetByName(pane.interfaceName.c_str(), &dialog) != kOk || !dialog) {
    ReportScriptError(call, TString::Format(u"No dialog called '%s' was found in the provided "
                                            u"resource",
                                            pane.interfaceName));
    return kHandlerFailed;
  }
  *out = RefPtr<MInterfaceDefinition>::Adopt(dialog);
  return kOk;
}

}  // namespace

int32_t RunCreateWindow(HandlerCall& call, MarkupWindow* window) {
  TString typeName, windowName, createName;
  std::array<int32_t, 4> offset{};
  std::array<double, 4> alignment{};
  bool visible = true, belowParent = false, createChildren = true;
  int32_t flags = 0, mmlFlags = 0;
  Guid factory{};
  // The return value is how many arguments were filled. The first ten are required, and an
  // eleventh, the factory id, selects the dialog path below.
  const int32_t count = UnpackScriptArgs(call, u"WWW4I4DBIBIBm", &typeName, &windowName,
                                         &createName, &offset, &alignment, &visible, &flags,
                                         &belowParent, &mmlFlags, &createChildren, &factory);
  constexpr int32_t kRequired = 10;
  if (count < kRequired) return kHandlerBadArguments;
  if (!window) return kHandlerNoTarget;
  RefPtr<MInterfaceDefinition> definition(InterfaceOfWindow(window));
  if (count > kRequired) {
    RefPtr<MInterfaceDefinition> dialog;
    const int32_t r = LoadFactoryDialog(call, factory, definition.Get(), &dialog);
    // A non-kOk answer has already been given to the script by LoadFactoryDialog, so it is passed
    // straight back.
    if (r != kOk || !dialog) return r;
    definition = dialog;
  }
  if (!definition) return kHandlerNoTarget;
  Guid typeClass;
  if (definition->GetWindowTypeClass(typeName.c_str(), &typeClass) != kOk) {
    ReportScriptError(call, TString::Format(u"Failed to find window type \"%s\"", typeName));
    return kHandlerFailed;
  }
  WindowCreateRequest request;
  request.typeClass = typeClass;
  request.windowName = windowName.c_str();
  request.createName = createName.c_str();
  request.parent = window;
  // With placementGiven set, the window factory uses the script's offset and alignment instead of
  // the definition's own rectangles.
  request.placementGiven = true;
  for (int i = 0; i < 4; ++i) {
    request.placement.offset.Edge(i) = offset[i];
    request.placement.alignment.Edge(i) = alignment[i];
  }
  // Visible adds kWindowStyleVisible on top of the script's raw flag bits; the two are otherwise
  // passed unchanged.
  request.style = (visible ? kWindowStyleVisible : 0u) | static_cast<uint32_t>(flags);
  request.mode = belowParent ? kPlaceModeBelowParent : kPlaceModeTop;
  request.mmlFlags = static_cast<uint32_t>(mmlFlags);
  request.createChildren = createChildren;
  MWindowElement* made = nullptr;
  // A negative status or a null window both count as failure, answered with a result text rather
  // than a script error.
  if (definition->CreateWindowEx(&request, &made) < 0 || !made) {
    SetResultText(call, u"failed to create window; window code invalid?");
    return kHandlerDone;
  }
  // The creator is recorded first, and then the reference CreateWindowEx returned is released;
  // this function keeps no pointer to `made`.
  made->AdoptCreator(window);
  made->Release();
  SetResultText(call, u"success");
  return kHandlerDone;
}

}  // namespace vk2::markup
