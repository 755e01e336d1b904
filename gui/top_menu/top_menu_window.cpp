#include "gui/top_menu/top_menu_window.h"

#include <memory>

#include "component/module/runtime_loader.h"
#include "component/window/window_font.h"
#include "gui/main/gui_main_object.h"
#include "gui/top_menu/drop_down_menu.h"
#include "gui/top_menu/menu_command_run.h"
#include "gui/window_base/menu_realize.h"
#include "gui/window_base/style_element.h"
#include "interfaces/gui/controls.h"
#include "interfaces/script/script_engine.h"

namespace vk2::gui {
namespace {

constexpr int32_t kBarMargin = 8;
constexpr int32_t kDefaultBarHeight = 22;
constexpr uint32_t kPlainBar = 0x88888888;
constexpr uint64_t kAllChannels = 0xF;

}  // namespace

TopMenuWindow::TopMenuWindow(MUnknown* base, std::function<TopMenuSources()> sources,
                             MGuiMain* guiMain, std::function<MFont*()> defaultFont)
    : ModuleWindow(base),
      sources_(std::move(sources)),
      guiMain_(guiMain),
      defaultFont_(std::move(defaultFont)) {}

TopMenuWindow::~TopMenuWindow() {
  Listen(false);
}

void TopMenuWindow::Listen(bool on) {
  if (!guiMain_ || listening_ == on) return;
  guiMain_->AddRemoveListener(&listener_, on ? 1 : 0);
  listening_ = on;
}

void TopMenuWindow::InterfacesListener::OnGuiMainEvent(int32_t code, uintptr_t, uintptr_t) {
  if (code != kInterfacesChanged || window_->destroyed_.load()) return;
  // Told on whatever thread changed the list: the menu is rebuilt on the window's loop, and
  // the task holds the window until it has run.
  auto* keep = new RefPtr<TopMenuWindow>(window_);
  if (window_->PostTask(&RebuildOnLoop, keep) != 0) delete keep;
}

void TopMenuWindow::RebuildOnLoop(void* context) {
  std::unique_ptr<RefPtr<TopMenuWindow>> keep(static_cast<RefPtr<TopMenuWindow>*>(context));
  if (!(*keep)->destroyed_.load()) (*keep)->Rebuild();
}

uint32_t TopMenuWindow::CreatedFlags() const {
  uint32_t flags = 0;
  MImageStyleDrawing* background = style_.bar.background.Get();
  if (!background || background->IsTransparent()) flags |= kWindowFlagSeeThrough;
  // Opaque only when every item image, and the empty space beside them, covers what is below.
  MImageStyleDrawing* checked[] = {style_.bar.items[0].Get(), style_.bar.items[1].Get(),
                                   style_.bar.items[2].Get(), style_.bar.items[3].Get(),
                                   style_.emptyLeft.Get()};
  for (MImageStyleDrawing* image : checked) {
    if (!image || image->IsTransparent()) {
      flags |= kWindowFlagComposite;
      break;
    }
  }
  return flags;
}

bool TopMenuWindow::Rebuild() {
  // The menu draws its labels with the application's default font, and fades as its style says.
  if (MFont* font = defaultFont_ ? defaultFont_() : nullptr) markup::SetWindowFont(this, font);
  if (style_.loaded) {
    PropertyValue fade;
    fade.type = kPropertyInteger;
    fade.integer = style_.bar.fadeMs;
    SetProperty(kPropFadeDuration, kPropertyInteger, &fade);
  }
  TopMenuSources sources = sources_ ? sources_() : TopMenuSources{};
  sources.reduced = sources.reduced || style_.reduced;
  const MenuEntry model = BuildTopMenu(sources, &commands_);
  if (!bar_) {
    bar_ = NewMenuWindow();
    MWindowElement* element = bar_ ? bar_->Element() : nullptr;
    if (!element) return false;
    // The bar fills the window; its commands come to this window as 257.
    PlacementRecord placement;
    placement.parent = static_cast<MWindowElement*>(this);
    placement.rect.alignment.right = 1;
    placement.rect.alignment.bottom = 1;
    placement.flags = kPlaceVisible | kPlaceEnabled;
    placement.mode = kPlaceModeTop;
    element->PostCommand(kCmdPlacement, 0, 0, reinterpret_cast<uintptr_t>(&placement), this, 0, 0);
  }
  // Styled, the bar lets this window's background show through and each drop-down takes the
  // drop-down look; plain, the bar keeps the GUI layer's look and the drop-downs are grey.
  if (style_.loaded) DressMenuWindow(bar_.Get(), style_.bar, true);
  const MenuLevelLook* drop = style_.loaded ? &style_.drop : nullptr;
  const bool filled =
      FillMenuWindow(bar_.Get(), model, style_.textShadow,
                     [drop](MMenuWindow* submenu) { DressDropDownMenu(submenu, drop); });
  Listen(true);
  return filled;
}

int32_t TopMenuWindow::OnPaint(MCanvas* canvas, const PaintRecord* record) {
  bool drew = false;
  if (!style_.loaded && canvas) {
    SizeI size;
    GetValue(kValueSize, &size, sizeof size);
    canvas->FillRect(RectD{0, 0, static_cast<double>(size.width), static_cast<double>(size.height)},
                     kPlainBar, kAllChannels, 256, false);
    drew = true;
  } else {
    drew = DrawOverWindow(style_.bar.background.Get(), canvas);
  }
  return (ModuleWindowCore::OnPaint(canvas, record) != 0 || drew) ? 1 : 0;
}

int32_t TopMenuWindow::PageSize() {
  // A line of the menu's font and a margin above and below it. The display lays its pages out
  // first before this window is created and given its font: measured with the font the bar is
  // built with, the strip is as high then as in every later layout, so the bars below it do not
  // move down a pixel at the first change of page.
  MFont* font = markup::WindowFont(this);
  if (!font && defaultFont_) font = defaultFont_();
  if (!font) font = markup::InheritedWindowFont(this);
  const int32_t line = markup::FontLineHeight(font);
  return line > 0 ? line + kBarMargin : kDefaultBarHeight;
}

bool TopMenuWindow::AttachPage(MInterfaceDefinition* definition, const TString& argument) {
  (void)argument;
  if (!LoadTopMenuStyle(definition, &style_)) return false;
  // The bar fades as the style says.
  PropertyValue fade;
  fade.type = kPropertyInteger;
  fade.integer = style_.bar.fadeMs;
  SetProperty(kPropFadeDuration, kPropertyInteger, &fade);
  if (bar_) Rebuild();
  return true;
}

int32_t TopMenuWindow::OnNotify(uint32_t code, uintptr_t argument) {
  if (code == kNotifyCreated) {
    AddWindowFlags(CreatedFlags());
    Rebuild();
  } else if (code == kNotifyDestroyed) {
    destroyed_.store(true);
    Listen(false);
  } else if (code == kNotifyMenuCommand) {
    MWindowElement* parent = nullptr;
    GetValue(kValueParent, &parent, sizeof parent);
    auto* context = parent ? QueryBorrowed<MScriptObject>(parent, kIID_MScriptObject) : nullptr;
    RefPtr<MScriptEngine> engine =
        CreateRuntimeObject<MScriptEngine>(kMmlModuleClass, kIID_MScriptEngine);
    RunMenuCommand(commands_, static_cast<int32_t>(argument), engine.Get(), context);
  }
  return ModuleWindowCore::OnNotify(code, argument);
}

}  // namespace vk2::gui
