/*
 * Builds the visual window, which wires a VisualDisplay to the running program's services and
 * drives a frame loop for it. The constructor hands the display the services plus a repaint
 * callback, and points the script target at it. LoadStyle reads the element's attributes into the
 * display and the paint settings. On creation the window opens the display and starts a chain of
 * timed frame commands; each tick calls FrameTick and posts the next one, until destruction
 * cancels the chain and closes the display. Painting passes the styles, blend code, opacity and
 * the kept scratch image to PaintVisualWindow.
 */
#include "gui/visual_window/visual_window_object.h"

#include <algorithm>

#include "component/module/runtime_loader.h"
#include "foundation/util/result.h"
#include "gui/app/gui_application_object.h"
#include "gui/main/core_access.h"
#include "gui/module/module_application.h"
#include "gui/visual_window/visual_paint.h"
#include "gui/window_base/style_element.h"
#include "interfaces/core/core.h"
#include "interfaces/graphics/canvas.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/xml_document.h"

namespace vk2::gui {
namespace {

constexpr uint32_t kScriptFlags = 0x10000;
// Every channel written, the source over what is there.
constexpr uint64_t kAllChannels = 0xF;
// The canvas weighs by the opacity argument only when the code asks it to; no markup blend
// keyword does, so the window's "opacity" would otherwise never show.
constexpr uint64_t kWithOpacity = kBlendOpacity;
// The window's own timed command: at its start the window looks for a new frame.
constexpr uint32_t kFrameCommand = kCmdCustom;
// Integer division gives 16 ms between ticks, so the loop runs a little faster than 60 times a
// second when the delay is met exactly.
constexpr int32_t kFrameMs = 1000 / 60;

// Null when the media core cannot be made, has no player manager, or Find reports a negative
// result.
RefPtr<MPlayer> FindCorePlayer(const TString& name) {
  RefPtr<MCore> core = CreateRuntimeObject<MCore>(kMediaCoreClass, kIID_MCore);
  RefPtr<MPlayer> player;
  if (!core || !core->GetPlayerManager() || core->GetPlayerManager()->Find(name, &player) < 0) {
    return nullptr;
  }
  return player;
}

// The runtime's code is always stored in `result`, even on failure, so the caller can turn it into
// a message. On success the new object is adopted, which takes over the reference the creation
// returned.
RefPtr<MVisualPostEffect> CreateRuntimeEffect(const Guid& classId, int32_t* result) {
  void* made = nullptr;
  *result = RuntimeCreateInstance(classId, kIID_MVisualPostEffect, &made);
  if (*result < 0 || !made) return nullptr;
  return RefPtr<MVisualPostEffect>::Adopt(static_cast<MVisualPostEffect*>(made));
}

// The section is opened with mode 1. Null when the store cannot be made or the open fails.
RefPtr<MPreferenceStore> OpenRuntimeSection(const TString& path) {
  RefPtr<MPreferenceStore> store =
      CreateRuntimeObject<MPreferenceStore>(kServiceClass, kIID_MPreferenceStore);
  if (!store || store->OpenSection(path.c_str(), 1) < 0) return nullptr;
  return store;
}

// Null while there is no application object.
MVisualControl* ApplicationVisualControl() {
  GuiApplication* application = TheApplication();
  return application ? application->VisualControlObject() : nullptr;
}

}  // namespace

// Each call makes its own host object. `repaint` stays empty because only the window knows what to
// invalidate.
VisualDisplayServices RuntimeVisualDisplayServices() {
  VisualDisplayServices services;
  services.host = CreateRuntimeObject<MVisualHost>(kVisualHandlerClass, kIID_MVisualHost);
  services.control = &ApplicationVisualControl;
  services.findPlayer = &FindCorePlayer;
  services.createEffect = &CreateRuntimeEffect;
  services.openSettings = &OpenRuntimeSection;
  return services;
}

RefPtr<VisualWindow> AssembleVisualWindow(RefPtr<MBaseObject> base) {
  return AssembleOnBase<VisualWindow>(std::move(base), RuntimeVisualDisplayServices());
}

// The default blend writes every channel and also carries the opacity flag, so an "opacity"
// attribute takes effect even when no "blendmode" is given. The repaint lambda captures `this`;
// that is sound because the display holding it is owned by the window and is destroyed with it.
// The script target is pointed at the display only after the display exists.
VisualWindow::VisualWindow(MUnknown* base, VisualDisplayServices services)
    : ModuleWindow(base), blendCode_(kAllChannels | kWithOpacity) {
  services.repaint = [this] { Repaint(); };
  display_ = std::make_unique<VisualDisplay>(std::move(services));
  scriptTarget_.display = display_.get();
  scriptTarget_.errorMessage = &RuntimeErrorMessage;
}

// Called by AssembleOnBase once the part is in place. It does nothing when the base object has no
// script object.
void VisualWindow::Setup() {
  if (MScriptObject* script = Script()) {
    script->SetClassName(TString(kVisualWindowClassName));
    script->SetVersion(kScriptFlags);
    RegisterVisualWindowMethods(script, &scriptTarget_);
  }
}

// An empty "player" is ignored, but "group" is passed on even when empty. Opacity is truncated and
// clamped to 0..256: 300.7 becomes 256 and -5 becomes 0. A blendmode that fails to parse keeps the
// previous code. A parsed mode gets the opacity flag added back. Background and foreground are
// always replaced, so a missing attribute leaves them null.
void VisualWindow::LoadStyle(MWindowDefinition* markup, MInterfaceDefinition* iface) {
  MXmlNode* element = markup ? markup->GetPropertyElement() : nullptr;
  if (!element) return;
  TString text;
  if (element->GetAttribute(u"player", &text) == 0 && !text.IsEmpty()) {
    display_->SetPlayerName(text);
  }
  if (element->GetAttribute(u"group", &text) == 0) display_->SetInitialGroup(text);
  double opacity = 0;
  if (element->GetAttributeNumber(u"opacity", &opacity) == 0) {
    opacity_ = std::clamp(static_cast<int32_t>(opacity), 0, 256);
  }
  uint64_t code = 0;
  if (iface && element->GetAttribute(u"blendmode", &text) == 0 &&
      iface->ParseBlitModeValue(text.c_str(), &code) >= 0) {
    blendCode_ = code | kWithOpacity;
  }
  background_ = ReadImageAttribute(iface, element, u"background");
  foreground_ = ReadImageAttribute(iface, element, u"foreground");
}

// Posts the window's own frame command to arrive after kFrameMs; OnNotify posts it again on each
// arrival, so the commands form a chain.
void VisualWindow::ScheduleFrame() {
  PostCommand(kFrameCommand, kFrameMs, 0, 0, nullptr, 0, 0);
}

// On creation the display is opened before the first repaint and tick. On destruction `open_` is
// cleared first, so a tick that is already queued returns without touching the closed display.
// Only the frame command is consumed here; every other code, and the two above once handled, goes
// on to the window behind.
int32_t VisualWindow::OnNotify(uint32_t code, uintptr_t argument) {
  switch (code) {
    case kNotifyCreated:
      display_->Open();
      open_ = true;
      Repaint();
      ScheduleFrame();
      break;
    case kNotifyDestroyed:
      open_ = false;
      CancelCommands(kFrameCommand, 0, -1, 0, 0, nullptr, 0);
      display_->Close();
      break;
    case kFrameCommand:
      // A tick that arrives after destruction does not post another one, which ends the chain.
      if (!open_) return 0;
      display_->FrameTick();
      ScheduleFrame();
      return 0;
    default:
      break;
  }
  return ModuleWindowCore::OnNotify(code, argument);
}

// A null canvas goes straight to the window behind. The size is read on each paint, and
// PaintVisualWindow reallocates the image when that size changes. The window behind paints after
// the visual, so anything it draws lands on top. The return is always 1 when a canvas was given.
int32_t VisualWindow::OnPaint(MCanvas* canvas, const PaintRecord* record) {
  if (!canvas) return ModuleWindowCore::OnPaint(canvas, record);
  SizeI size;
  GetValue(kValueSize, &size, sizeof size);
  VisualPaintStyle style;
  style.background = background_.Get();
  style.foreground = foreground_.Get();
  style.blendCode = blendCode_;
  style.opacity = opacity_;
  PaintVisualWindow(canvas, size, *display_, style, &image_);
  ModuleWindowCore::OnPaint(canvas, record);
  return 1;
}

}  // namespace vk2::gui
