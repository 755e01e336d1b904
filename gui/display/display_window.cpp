/*
 * Hosts the display's pages in a module window and offers them to scripts through four functions
 * routed to one handler. After showing, toggling or stepping through history, each page's shown
 * script runs. On the first init notification the display looks for the application state store
 * among its window ancestors. Entries found there are restored; otherwise its own entries are
 * stored under the key and the initial names are shown. Then every page is placed and laid out. A
 * page comes either from a class identifier, made through the runtime, or by name from the
 * interface definition LoadStyle keeps.
 */
#include "gui/display/display_window.h"

#include <memory>
#include <vector>

#include "component/module/runtime_loader.h"
#include "component/object/query.h"
#include "component/script/script_args.h"
#include "component/script/script_functions.h"
#include "component/script/script_report.h"
#include "foundation/util/guid_text.h"
#include "foundation/util/result.h"
#include "gui/display/display_state.h"
#include "gui/display/window_display_page.h"
#include "gui/window_base/style_element.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/console.h"
#include "interfaces/script/handler_call.h"

namespace vk2::gui {
namespace {

constexpr int32_t kScriptFlags = 0x10000;
constexpr int32_t kConsoleLevel = 7;
constexpr int32_t kDefaultAnimationMs = 1000;
constexpr char16_t kAppStateProperty[] = u"_app_state_";
constexpr char16_t kAnimationProperty[] = u"AnimationDuration";

// The handler tag of each script function in Setup's table.
enum DisplayMethod : uintptr_t { kDisplayWindow = 0, kToggleWindow, kHistory, kGetShownPage };

// Identifier text without braces, as the console class is named to the display.
TString BareGuidText(const Guid& id) {
  const TString braced = FormatGuidText(id);
  // Drops the first and last characters, the braces.
  return braced.Mid(1, static_cast<int32_t>(braced.Length()) - 2);
}

void Report(const TString& text) {
  // A console is made for each message; when none can be made, the message is dropped.
  if (RefPtr<MConsole> console = CreateRuntimeObject<MConsole>(kServiceClass, kIID_MConsole))
    console->Write(kConsoleLevel, text.c_str(), 0);
}

int32_t HandleMethod(HandlerCall& call) {
  // handlerData is the DisplayWindow passed to AddScriptFunctions in Setup.
  auto* display = reinterpret_cast<DisplayWindow*>(call.handlerData);
  if (!display) return kHandlerBadArguments;
  DisplayPages& pages = display->Pages();
  switch (call.handlerTag) {
    case kDisplayWindow: {
      TString name;
      if (UnpackScriptArgs(call, u"W", &name) < 0) return kHandlerBadArguments;
      // The script gets "1" or "0", and the shown scripts run either way.
      const bool shown = pages.ShowPage(name, kShowForward, TString(), true);
      SetResultText(call, TString(shown ? u"1" : u"0"));
      display->TellPageShown();
      return kHandlerDone;
    }
    case kToggleWindow: {
      TString name;
      if (UnpackScriptArgs(call, u"W", &name) < 0) return kHandlerBadArguments;
      // Toggle and History return no result to the script.
      pages.TogglePage(name);
      display->TellPageShown();
      return kHandlerDone;
    }
    case kHistory: {
      int32_t step = 0;
      if (UnpackScriptArgs(call, u"I", &step) < 0) return kHandlerBadArguments;
      pages.StepHistory(step);
      display->TellPageShown();
      return kHandlerDone;
    }
    case kGetShownPage:
      // Takes no arguments and runs no shown scripts.
      if (HasArguments(call)) return kHandlerBadArguments;
      SetResultText(call, pages.ShownFillName());
      return kHandlerDone;
    default:
      return kHandlerBadArguments;
  }
}

}  // namespace

// pages_ calls back into this window to make pages and to read the animation duration.
DisplayWindow::DisplayWindow(MUnknown* base, std::function<TString()> initialPages)
    : ModuleWindow(base),
      initialPages_(std::move(initialPages)),
      pages_([this](const TString& name) { return MakePage(name); }, &Report,
             [this] { return AnimationDuration(); }) {}

DisplayWindow::~DisplayWindow() {
  // The pages are released, not closed: they go with the window tree.
  pages_.ReleaseAll();
}

void DisplayWindow::Setup() {
  // Dev-test mode starts off, and LoadStyle sets it from the style.
  pages_.SetDevTest(false, BareGuidText(kConsoleWindowClass));
  MScriptObject* script = Script();
  if (!script) return;
  script->SetClassName(TString(u"Brint Display"));
  script->SetVersion(kScriptFlags);
  const ScriptFunctionRow methods[] = {
      {u"DisplayWindow", u"Choose which window to show in the display", &HandleMethod,
       kDisplayWindow},
      {u"ToggleWindow", u"Toggle a window in the display", &HandleMethod, kToggleWindow},
      {u"History", u"Set display to relative index in history. Negative numbers go back.",
       &HandleMethod, kHistory},
      {u"GetShownPage", u"The name by which the page filling the display was shown", &HandleMethod,
       kGetShownPage},
  };
  AddScriptFunctions(script, methods, this);
}

void DisplayWindow::LoadStyle(MWindowDefinition* markup, MInterfaceDefinition* iface) {
  (void)markup;
  if (!iface) return;
  bool devTest = false;
  if (RefPtr<MXmlNode> app = FindStyleElement(iface, u"Velkora2")) {
    // A missing or unreadable attribute leaves dev-test mode off.
    if (app->GetAttributeBool(u"devtestmode", &devTest) < 0) devTest = false;
  }
  pages_.SetDevTest(devTest, BareGuidText(kConsoleWindowClass));
  // MakePage makes named pages from this definition.
  definition_ = RefPtr<MInterfaceDefinition>(iface);
  if (RefPtr<MXmlNode> area = FindStyleElement(iface, u"VK2_Mood_DisplayArea"))
    background_ = ReadImageAttribute(iface, area.Get(), u"img_background");
}

std::shared_ptr<DisplayPage> DisplayWindow::MakePage(const TString& name) {
  Guid classId;
  // A bare identifier with no braces, such as the console class name used in dev-test mode, names
  // a window class made through the runtime. Any other name, braced identifiers included, is
  // looked up in the interface definition.
  if (ParseGuidText(name.view(), &classId) && name.view().front() != u'{') {
    void* made = nullptr;
    if (RuntimeCreateInstance(classId, kIID_MWindowClassFactory, &made) != kOk || !made)
      return nullptr;
    auto page = RefPtr<MUnknown>::Adopt(static_cast<MUnknown*>(made));
    return WindowPage::Of(page.Get(), this, definition_, false);
  }
  if (!definition_) return nullptr;
  MWindowElement* made = nullptr;
  if (definition_->CreateWindowByName(kBorderElementClass, name.c_str(), this, &made) < 0 || !made)
    return nullptr;
  auto element = RefPtr<MWindowElement>::Adopt(made);
  std::shared_ptr<WindowPage> page = WindowPage::Of(element.Get(), this, definition_, true);
  // An element that cannot become a page is destroyed and null is returned.
  if (!page) element->DestroyWindow();
  return page;
}

void DisplayWindow::TellPageShown() {
  // The script engine is made on first use and kept.
  if (!engine_) engine_ = CreateRuntimeObject<MScriptEngine>(kMmlModuleClass, kIID_MScriptEngine);
  if (!engine_) return;
  // A page's script may change the pages: each is told from a list taken first, and kept.
  std::vector<std::shared_ptr<DisplayPage>> pages;
  for (size_t i = 0; i < pages_.PageCount(); ++i) {
    if (std::shared_ptr<DisplayPage> page = pages_.PageAt(i)) pages.push_back(std::move(page));
  }
  // Holds a reference to the display while the page scripts run.
  RefPtr<MWindowElement> keep(this);
  for (const std::shared_ptr<DisplayPage>& page : pages)
    page->TellShown(engine_.Get());
}

int32_t DisplayWindow::AnimationDuration() {
  PropertyValue value;
  // Only an integer property counts; anything else gives 1000.
  if (GetProperty(kAnimationProperty, &value) == kOk && value.type == kPropertyInteger)
    return value.integer;
  return kDefaultAnimationMs;
}

MAppStateStore* DisplayWindow::FindStateStore() {
  // Walks up from this window until a window holds a store under the property or a parent can't be
  // read. A value that is no store is skipped, and the walk goes on.
  for (MWindowElement* window = this; window;) {
    PropertyValue value;
    if (window->GetProperty(kAppStateProperty, &value) == kOk && value.type == kPropertyInterface) {
      // Any object may be set under the name; only a store answers the store's id. The window
      // holds it while the display uses it.
      if (auto* store = QueryBorrowed<MAppStateStore>(static_cast<MUnknown*>(value.object),
                                                      kIID_MAppStateStore)) {
        return store;
      }
    }
    MWindowElement* parent = nullptr;
    if (window->GetValue(kValueParent, &parent, sizeof parent) != kOk) break;
    window = parent;
  }
  return nullptr;
}

void DisplayWindow::ShowStartPages() {
  MAppStateStore* state = FindStateStore();
  MUnknown* held = nullptr;
  // A stored object brings back the shown pages, the history and the docking order.
  if (state && state->GetObject(kDisplayStateKey, &held) >= 0 && held) {
    // Only a display stores this object under the key.
    pages_.RestoreShown(RefPtr<DisplayEntries>::Adopt(static_cast<DisplayEntries*>(held)));
    return;
  }
  // With nothing stored, the display's own entries go into the store first, so they outlive this
  // window.
  if (state) state->SetObject(kDisplayStateKey, pages_.Entries());
  pages_.ShowInitial(DisplayStateNames(initialPages_ ? initialPages_() : TString()));
}

int32_t DisplayWindow::OnPaint(MCanvas* canvas, const PaintRecord* record) {
  // Returns 1 when either the background or the base painting drew.
  const bool drew = DrawOverWindow(background_.Get(), canvas);
  return (ModuleWindowCore::OnPaint(canvas, record) != 0 || drew) ? 1 : 0;
}

int32_t DisplayWindow::OnNotify(uint32_t code, uintptr_t argument) {
  // The state record reaches the interface window only once the window stands, so the start
  // pages wait for the first init.
  if (code == kNotifyInit && !started_) {
    // started_ makes this branch run once; later created notifications only place and lay out
    // again.
    started_ = true;
    ShowStartPages();
    pages_.Created();
    TellPageShown();
  } else if (code == kNotifyCreated && started_) {
    pages_.Created();
  } else if (code == kNotifyDestroyed) {
    // The pages go with the window tree; only the entries outlive the window.
    pages_.ReleaseAll();
  }
  return ModuleWindowCore::OnNotify(code, argument);
}

}  // namespace vk2::gui
