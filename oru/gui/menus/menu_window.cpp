/*
 * Draws and drives menus. A MenuPart is the window part of one MenuWindowObject, laid out as a bar
 * inside another host or opened in its own popup host as a drop-down. Open drop-downs form a chain
 * through parent_ and child_: the loop's popup list closes them on outside presses, and keys go to
 * the deepest open level. Choosing a command closes the chain, notifies the owner element with
 * kNotifyMenuCommand and, for Popup, ends the nested loop through popupDone_. Popup runs that
 * modal loop and hands the keyboard to the popup and back.
 */
#include "oru/gui/menus/menu_window.h"

#include <algorithm>

#include "foundation/util/result.h"
#include "interfaces/graphics/canvas.h"
#include "oru/gui/controls/flat_paint.h"
#include "oru/gui/loop/gui_loop.h"
#include "oru/gui/menus/menu_font.h"
#include "oru/gui/menus/menu_item.h"
#include "oru/gui/menus/menu_look.h"

namespace vk2::brint {

namespace {

constexpr int32_t kArrowSize = 4;  // the submenu mark
constexpr int32_t kCheckSize = 6;

MenuMetrics Metrics() {
  return MenuMetrics{};
}

TString LabelShown(MMenuItem* item) {
  TString label;
  item->GetLabel(&label);
  return ParseMenuLabel(label).shown;
}

}  // namespace

// ---- The part ----

RefPtr<MenuPart> MenuPart::Make(MenuWindowObject* menu) {
  return RefPtr<MenuPart>(new MenuPart(menu));
}

MenuModel* MenuPart::Model() const {
  // Null when menu_ is null; every method that needs the model then returns early.
  return menu_ ? &menu_->Model() : nullptr;
}

std::vector<RectI> MenuPart::Layout() const {
  MenuModel* model = Model();
  if (!model) return {};
  // IsBar chooses the bar or drop-down layout; widths come from the menu font, or 7 pixels a
  // character without one.
  return model->Layout(IsBar(), Metrics(),
                       [](const TString& shown) { return MenuTextWidth(shown); });
}

bool MenuPart::OpenAt(PointI screen, MenuPart* parent, MWindowElement* owner) {
  // A point is opened as an empty rectangle, so the drop-down's corner lands at the point itself.
  return OpenFrom(RectI{screen.x, screen.y, screen.x, screen.y}, DropDownOpening::kUnder, parent,
                  owner);
}

bool MenuPart::OpenFrom(const RectI& item, DropDownOpening opening, MenuPart* parent,
                        MWindowElement* owner) {
  MenuModel* model = Model();
  GuiLoop* loop = Loop();
  // A part that is already open, placed inside another part or hosted cannot open, so one menu
  // never shows in two places.
  if (!model || !loop || popupHost_ || Parent() || Host()) return false;
  RefPtr<HostWindowObject> host;
  if (HostWindowObject::CreatePopup(loop, &host) != 0) return false;
  popupHost_ = host;  // from here on the layout is a drop-down's
  const std::vector<RectI> rects = Layout();
  int32_t width = Metrics().minimumWidth;
  int32_t height = 0;
  for (const RectI& r : rects) {
    // The window fits the widest and lowest item rectangle, never narrower than minimumWidth;
    // kMenuShadow is added on each axis for the shadow drawn right and below.
    width = std::max(width, r.right);
    height = std::max(height, r.bottom);
  }
  parent_ = parent;
  owner_ = RefPtr<MWindowElement>(owner);
  // Linking into the parent lets Deepest reach this level and lets the parent close it before
  // itself.
  if (parent_) parent_->child_ = this;
  // Each opening starts with nothing highlighted.
  model->Highlight(-1);
  host->SetRoot(Self());
  const SizeI size{width + kMenuShadow, height + kMenuShadow};
  const RectI screen = ScreenAround(PointI{item.left, item.top}, loop->Backend().Monitors());
  // Without a known monitor around the item, the drop-down opens plainly under or beside it,
  // without PlaceDropDown's placement.
  const PointI at = screen.Empty()
                        ? (opening == DropDownOpening::kUnder ? PointI{item.left, item.bottom}
                                                              : PointI{item.right, item.top})
                        : PlaceDropDown(item, size, opening, screen);
  const RectI rect{at.x, at.y, at.x + size.width, at.y + size.height};
  host->SetScreenRect(&rect);
  host->SetAlwaysOnTop(1);
  host->Show(1);
  // A drop-down with a fade of its own comes in from transparent.
  const int32_t fadeMs = ReadMenuLook(*this).fadeMs;
  if (fadeMs > 0) {
    const int32_t clear = 0;
    SetValue(kValueOpacity, &clear, sizeof(clear));
    Self()->PostCommand(kCmdShow, 0, fadeMs, 1, nullptr, 0, 0);
  }
  // A press outside the chain closes it; one in a menu of the chain closes what lies deeper.
  loop->AddPopup(host.Get(), [this] {
    // A drop-down under another drop-down closes only its own level and deeper. A top drop-down,
    // or one under a bar, closes the whole chain with no choice.
    if (parent_ && !parent_->IsBar()) {
      CloseLevel();
    } else {
      CloseChain(-1);
    }
  });
  return true;
}

void MenuPart::CloseLevel() {
  // Children close first, deepest first, so each unlinks from a parent that is still open.
  if (child_) child_->CloseLevel();
  if (!popupHost_) return;
  // Taking popupHost_ out first makes a repeated call see this level as closed; keep holds the
  // part through the host's close.
  RefPtr<HostWindowObject> host = std::move(popupHost_);
  RefPtr<MenuPart> keep(this);
  if (GuiLoop* loop = Loop()) loop->RemovePopup(host.Get());
  // Taken off the host first: closing a host destroys its root, and this part is reused.
  host->SetRoot(nullptr);
  host->Close();
  if (parent_) {
    if (parent_->child_ == this) parent_->child_ = nullptr;
    // A bar shows no highlight without its drop-down; a drop-down keeps its item lit.
    MenuModel* model = parent_->Model();
    if (model && parent_->IsBar()) model->Highlight(-1);
    parent_->Repaint();
  }
  // Clearing the links leaves the part ready to be opened again.
  parent_ = nullptr;
  owner_ = nullptr;
}

void MenuPart::CloseChain(int32_t chosen) {
  MenuPart* first = this;
  // Climbs to the first drop-down of the chain, stopping below a bar, so the whole drop-down chain
  // closes from its top.
  while (first->parent_ && !first->parent_->IsBar())
    first = first->parent_;
  RefPtr<MenuPart> keep(first);
  MenuWindowObject* menu = first->menu_;
  MenuPart* bar = first->parent_;
  first->CloseLevel();
  // A command or a press outside ends the bar's keyboard mode as well.
  if (bar) bar->LeaveBar();
  // The menu of the first drop-down hears the result; for Popup this sets popupDone_ and ends the
  // nested loop.
  if (menu) menu->Finished(chosen);
}

void MenuPart::TakeKeyboard() {
  HostWindowObject* host = Host();
  // When the bar already has focus, the element saved earlier is kept rather than replaced by the
  // bar itself.
  if (!host || host->FocusPart() == this) return;
  WindowPart* before = host->FocusPart();
  // The element is held as a counted reference, so LeaveBar can check that its part still lives in
  // this host before refocusing it.
  focusBefore_ = RefPtr<MWindowElement>(before ? before->Outer() : nullptr);
  host->SetFocusPart(this, this);
}

void MenuPart::LeaveBar() {
  if (child_) child_->CloseLevel();
  Highlight(-1);
  RefPtr<MWindowElement> before = std::move(focusBefore_);
  HostWindowObject* host = Host();
  // Focus is handed back only while the bar still holds it; if focus moved elsewhere meanwhile, it
  // stays there.
  if (!host || host->FocusPart() != this) return;
  WindowPart* part = before ? FromElement(before.Get()) : nullptr;
  // The saved part gets focus back only while it is in this host, visible and not being destroyed;
  // otherwise focus is cleared.
  if (part && part->Host() == host && !part->IsDestroying() && part->IsVisible()) {
    host->SetFocusPart(part, this);
  } else {
    host->SetFocusPart(nullptr, this);
  }
}

void MenuPart::OpenTitleByKey() {
  MenuModel* model = Model();
  if (!model || model->Highlighted() < 0) return;
  // This opens the title's submenu; its first choosable item is then lit, so arrows and Enter act
  // at once.
  ChooseHighlighted();
  if (child_) {
    if (MenuModel* sub = child_->Model()) {
      sub->Highlight(-1);
      sub->Step(1);
    }
    child_->Repaint();
  }
}

void MenuPart::SwitchTitle(int32_t direction) {
  MenuModel* model = Model();
  if (!model) return;
  const int32_t title = model->Highlighted();
  if (child_) child_->CloseLevel();  // which clears the bar's highlight
  // The title is relit after CloseLevel cleared it, so Step moves to its neighbour instead of
  // starting from an end.
  model->Highlight(title);
  model->Step(direction);
  Repaint();
  // Only a title with a submenu is opened; a plain command title stays lit without running.
  if (model->Choose().kind == MenuAction::Kind::kOpenSubmenu) OpenTitleByKey();
}

bool MenuPart::BarKey(const KeyEvent& key) {
  MenuModel* model = Model();
  if (!model) return false;
  switch (key.key) {
    case kKeyLeft:
    case kKeyRight:
      model->Step(key.key == kKeyLeft ? -1 : 1);
      Repaint();
      return true;
    case kKeyDown:
    case kKeyEnter:
      OpenTitleByKey();
      return true;
    case kKeyEscape:
      LeaveBar();
      return true;
    default:
      // Any other character jumps by mnemonic; Backspace, Delete, Tab and space are left for
      // others to handle.
      if (key.key > 0 && key.key < 0x110000 && key.key != kKeyBackspace && key.key != kKeyDelete &&
          key.key != kKeyTab && key.key != ' ') {
        const bool only = model->JumpTo(static_cast<char16_t>(key.key));
        Repaint();
        // A unique match opens at once; with several matches, repeated presses cycle through them.
        if (only) OpenTitleByKey();
        return true;
      }
      return false;
  }
}

MenuPart* MenuPart::Deepest() {
  MenuPart* deepest = this;
  while (deepest->child_)
    deepest = deepest->child_;
  return deepest;
}

void MenuPart::Highlight(int32_t index) {
  MenuModel* model = Model();
  // Repaints only when the highlight really changed.
  if (model && model->Highlight(index)) Repaint();
}

void MenuPart::OpenSubmenu(int32_t index) {
  MenuModel* model = Model();
  if (!model) return;
  RefPtr<MMenuItem> item = model->At(index);
  RefPtr<MMenuWindow> submenu;
  {
    MMenuWindow* raw = nullptr;
    if (!item || item->GetSubmenu(&raw) != 0) return;
    // GetSubmenu hands over a reference, so it is adopted rather than added again.
    submenu = RefPtr<MMenuWindow>::Adopt(raw);
  }
  MenuWindowObject* sub = MenuWindowOf(submenu.Get());
  // The submenu already open is left alone, so pointer moves over its item do not reopen it.
  if (!sub || (child_ && child_ == sub->Part())) return;
  if (child_) child_->CloseLevel();
  const std::vector<RectI> rects = Layout();
  // An index outside the layout opens nothing, though any previous child has already closed.
  if (index < 0 || index >= static_cast<int32_t>(rects.size())) return;
  // Where the window really is: a window manager may have moved it without the host hearing.
  const RectI host = Host() ? Host()->ShownRect() : RectI{};
  const RectI inHost = RectInHost();
  RectI itemRect = rects[static_cast<size_t>(index)];
  // Part coordinates become screen ones. Example: an item at (0, 20) in a part at (5, 0) of a host
  // shown at (300, 200) lands at (305, 220).
  itemRect.Offset(host.left + inHost.left, host.top + inHost.top);
  // From a bar: under the item; from a drop-down: beside it.
  MWindowElement* owner = IsBar() ? (Parent() ? Parent()->Outer() : Self()) : owner_.Get();
  sub->Part()->OpenFrom(itemRect, IsBar() ? DropDownOpening::kUnder : DropDownOpening::kBeside,
                        this, owner);
  Highlight(index);
}

void MenuPart::ChooseHighlighted() {
  MenuModel* model = Model();
  if (!model) return;
  const MenuAction action = model->Choose();
  switch (action.kind) {
    case MenuAction::Kind::kCommand: {
      // The owner of the first drop-down (or the bar's window) hears of it.
      RefPtr<MWindowElement> owner = owner_;
      if (IsBar()) owner = RefPtr<MWindowElement>(Parent() ? Parent()->Outer() : Self());
      // A bar's own command only leaves keyboard mode; a drop-down's command closes the chain and
      // reports the id to the menu.
      if (IsBar()) {
        LeaveBar();
      } else {
        CloseChain(action.id);
      }
      // The owner hears the command after the menus have closed.
      if (owner) owner->Notify(kNotifyMenuCommand, static_cast<uintptr_t>(action.id));
      break;
    }
    case MenuAction::Kind::kOpenSubmenu:
      OpenSubmenu(action.index);
      break;
    case MenuAction::Kind::kNothing:
      break;
  }
}

bool MenuPart::Key(const KeyEvent& key) {
  MenuModel* model = Model();
  if (!model) return false;
  if (IsBar()) return BarKey(key);
  // A drop-down opened from a bar uses Left and Right to switch to the neighbouring title.
  const bool fromBar = parent_ && parent_->IsBar();
  switch (key.key) {
    case kKeyUp:
    case kKeyDown:
      model->Step(key.key == kKeyUp ? -1 : 1);
      Repaint();
      return true;
    case kKeyEnter:
      ChooseHighlighted();
      return true;
    case kKeyRight:
      // Right opens the highlighted submenu. Without one it moves to the next title under a bar,
      // and deeper down it does nothing.
      if (model->Choose().kind == MenuAction::Kind::kOpenSubmenu) {
        ChooseHighlighted();
      } else if (fromBar) {
        parent_->SwitchTitle(1);
      }
      return true;
    case kKeyLeft:
      if (fromBar) {
        parent_->SwitchTitle(-1);
      } else if (parent_) {
        CloseLevel();
      }
      return true;
    case kKeyEscape:
      if (fromBar) {
        // Back to the bar with the title still lit, as the keyboard left it.
        MenuPart* bar = parent_;
        const int32_t title = bar->Model() ? bar->Model()->Highlighted() : -1;
        CloseLevel();
        bar->Highlight(title);
      } else if (parent_) {
        CloseLevel();
      } else {
        // A top drop-down with no parent ends the whole chain with no choice.
        CloseChain(-1);
      }
      return true;
    default:
      if (key.key > 0 && key.key < 0x110000 && key.key != kKeyBackspace && key.key != kKeyDelete &&
          key.key != kKeyTab) {
        const bool only = model->JumpTo(static_cast<char16_t>(key.key));
        Repaint();
        // In a drop-down a unique match is chosen at once, running its command or opening its
        // submenu.
        if (only) ChooseHighlighted();
        return true;
      }
      return false;
  }
}

bool MenuPart::OnPaint(MCanvas* canvas, const PaintRecord& record) {
  (void)record;
  MenuModel* model = Model();
  if (!model) return false;
  const SizeI size = Size();
  const bool dropDown = !IsBar();
  // A drop-down keeps kMenuShadow pixels on its right and bottom for the shadow; a bar uses its
  // whole size.
  const RectI body{0, 0, size.width - (dropDown ? kMenuShadow : 0),
                   size.height - (dropDown ? kMenuShadow : 0)};
  if (dropDown) {
    FillFlat(canvas, RectI{kMenuShadow, body.bottom, size.width, size.height}, kMenuShadowColor);
    FillFlat(canvas, RectI{body.right, kMenuShadow, size.width, body.bottom}, kMenuShadowColor);
  }
  const MenuLook look = ReadMenuLook(*this);
  // A clear fill leaves what lies under a bar (its parent's drawing) showing.
  if (look.background >> 24) FillFlat(canvas, body, look.background);
  const bool imaged = DrawMenuImage(look.image, canvas, body, false);
  // The flat frame is drawn only when no background image was drawn.
  if (dropDown && !imaged) FrameFlat(canvas, body, kMenuFrame, kMenuFrame);
  const std::vector<RectI> rects = Layout();
  MFont* font = MenuFont();
  for (int32_t i = 0; i < model->Count(); ++i) {
    RefPtr<MMenuItem> item = model->At(i);
    RectI r = rects[static_cast<size_t>(i)];
    // Items reach the body's right edge, the same width as the popup that OpenFrom sized.
    if (dropDown) r.right = body.right;
    if (item->GetKind() == MenuItemKind::kSeparator) {
      const int32_t middle = (r.top + r.bottom) / 2;
      // A separator is a one-pixel line across its middle, 2 pixels in from each side.
      FillFlat(canvas, RectI{r.left + 2, middle, r.right - 2, middle + 1}, kMenuFrame);
      continue;
    }
    const bool highlighted = model->Highlighted() == i;
    const bool disabled = (item->GetFlags() & kMenuItemDisabled) != 0;
    MImageStyleDrawing* itemImage = look.items[PlaceOf(i, model->Count())];
    // An item image replaces the flat highlight; only without one is a lit item filled with the
    // highlight colour.
    if (!DrawMenuImage(itemImage, canvas, r, highlighted) && highlighted)
      FillFlat(canvas, r, look.highlight);
    const uint32_t color = disabled ? kMenuTextDisabled : highlighted ? look.litText : look.text;
    const int32_t padding = Metrics().padding;
    if (item->GetFlags() & kMenuItemChecked) {
      const int32_t middle = (r.top + r.bottom) / 2;
      // The check is a kCheckSize square at the left of the item, centred vertically.
      FillFlat(canvas,
               RectI{r.left + 1, middle - kCheckSize / 2, r.left + 1 + kCheckSize,
                     middle + kCheckSize / 2},
               color);
    }
    if (dropDown && item->GetKind() == MenuItemKind::kSubmenu) {
      const int32_t middle = (r.top + r.bottom) / 2;
      // The arrow is kArrowSize one-pixel columns, each two pixels shorter than the last, pointing
      // right: heights 8, 6, 4 and 2.
      for (int32_t k = 0; k < kArrowSize; ++k) {
        FillFlat(canvas,
                 RectI{r.right - padding + k, middle - kArrowSize + k, r.right - padding + k + 1,
                       middle + kArrowSize - k},
                 color);
      }
    }
    // Without a font, labels are not drawn, though layout still measured them.
    if (font) {
      const TString shown = LabelShown(item.Get());
      const RectI text{r.left + padding, r.top, r.right - padding, r.bottom};
      font->DrawText(canvas, shown.c_str(), static_cast<int32_t>(shown.Length()), text,
                     kTextVCenter | kTextSingleLine, 0xF, color, 256);
    }
  }
  return true;
}

int32_t MenuPart::OnQuery(uint32_t code, uintptr_t a, uintptr_t b, uintptr_t c) {
  (void)b;
  (void)c;
  MenuModel* model = Model();
  if (!model) return 0;
  const auto* point = reinterpret_cast<const PointI*>(a);
  switch (code) {
    case kQueryPointerMove: {
      if (!point) return 0;
      // The point is in the part's own coordinates, the same as the layout's.
      const int32_t index = MenuModel::ItemAt(Layout(), point->x, point->y);
      if (IsBar()) {
        // With a drop-down open from the bar, moving along the bar switches it.
        if (child_ && index >= 0 && index != model->Highlighted() &&
            model->At(index)->GetKind() == MenuItemKind::kSubmenu) {
          OpenSubmenu(index);
        }
        return 1;
      }
      // Moving off every item keeps the current highlight.
      if (index < 0) return 1;
      Highlight(index);
      // Resting on a submenu item opens it; on another item closes what is open.
      if (model->Choose().kind == MenuAction::Kind::kOpenSubmenu) {
        OpenSubmenu(index);
      } else if (child_) {
        child_->CloseLevel();
      }
      return 1;
    }
    case kQueryLeftDown: {
      // Only a bar acts on press; a drop-down waits for the release.
      if (!point || !IsBar()) return 1;
      // The bar takes focus first, so the arrow keys reach it while its drop-down is open.
      TakeKeyboard();
      const int32_t index = MenuModel::ItemAt(Layout(), point->x, point->y);
      if (index < 0) return 1;
      if (child_ && model->Highlighted() == index) {
        child_->CloseLevel();  // a second press on the open item closes it
        return 1;
      }
      Highlight(index);
      ChooseHighlighted();
      return 1;
    }
    case kQueryLeftUp: {
      if (!point || IsBar()) return 1;
      const int32_t index = MenuModel::ItemAt(Layout(), point->x, point->y);
      if (index < 0) return 1;
      Highlight(index);
      // Releasing over a submenu item chooses nothing; only a command runs on release.
      if (model->Choose().kind == MenuAction::Kind::kCommand) ChooseHighlighted();
      return 1;
    }
    case kQueryKeyDown: {
      const auto* key = reinterpret_cast<const KeyEvent*>(a);
      if (!key) return 0;
      // Whichever part gets the key, it is handled by the deepest open level.
      MenuPart* deepest = Deepest();
      return deepest->Key(*key) ? 1 : 0;
    }
    default:
      return 0;
  }
}

// ---- The window object ----

MenuWindowObject::MenuWindowObject() : part_(MenuPart::Make(this)) {}

MenuWindowObject::~MenuWindowObject() {
  // Any open drop-down is closed, so no popup host is left showing this menu's part.
  part_->CloseLevel();
  part_->Forget();
}

RefPtr<MenuWindowObject> MenuWindowObject::Make() {
  return RefPtr<MenuWindowObject>(new MenuWindowObject);
}

MenuWindowObject* MenuWindowOf(MMenuWindow* window) {
  return dynamic_cast<MenuWindowObject*>(window);
}

int32_t MenuWindowObject::AddItem(MMenuItem* item) {
  if (!item) return kErrMissingArg;
  // Add's result is ignored; it fails only on a null item, which is checked above.
  model_.Add(item);
  part_->Repaint();
  return 0;
}

int32_t MenuWindowObject::InsertItem(int32_t index, MMenuItem* item) {
  if (!item) return kErrMissingArg;
  if (!model_.Insert(index, item)) return kErrOutOfRange;
  part_->Repaint();
  return 0;
}

int32_t MenuWindowObject::RemoveAll() {
  // Open levels close before the items go, so no drop-down is left showing removed items.
  part_->CloseLevel();
  model_.RemoveAll();
  part_->Repaint();
  return 0;
}

int32_t MenuWindowObject::GetItem(int32_t index, MMenuItem** out) {
  if (!out) return kErrMissingArg;
  RefPtr<MMenuItem> item = model_.At(index);
  if (!item) return kErrNotFound;
  *out = item.Detach();
  return 0;
}

void MenuWindowObject::Finished(int32_t chosen) {
  popupChosen_ = chosen;
  // popupDone_ is what Popup's RunUntil watches, so setting it ends that nested loop.
  popupDone_ = 1;
}

int32_t MenuWindowObject::Popup(const PointI* screen, MWindowElement* owner, int32_t* chosen) {
  if (!screen) return kErrMissingArg;
  if (chosen) *chosen = -1;
  GuiLoop* loop = WindowPart::Loop();
  if (!loop || !loop->IsLoopThread()) return kErrWrongState;
  // A second Popup on the same menu while one is running fails, as does a popup of an empty menu.
  if (inPopup_ || model_.Count() == 0) return kErrWrongState;
  // The menu and the owner are held through the nested loop, where handlers could release them.
  RefPtr<MenuWindowObject> keep(this);
  const RefPtr<MWindowElement> keepOwner(owner);
  popupDone_ = 0;
  popupChosen_ = -1;
  if (!part_->OpenAt(*screen, nullptr, owner)) return kErrFailed;
  // A popup window takes no keyboard of itself: it is given it while open, and the owner's
  // window has it back after.
  loop->Backend().GiveKeyboard(part_->PopupHost()->BackendWindow());
  inPopup_ = true;
  // Modal for the caller; the loop keeps serving posts, timers and other windows.
  loop->RunUntil(&popupDone_);
  inPopup_ = false;
  if (!popupDone_) part_->CloseLevel();  // the application quit meanwhile
  WindowPart* ownerPart = owner ? WindowPart::FromElement(owner) : nullptr;
  // The owner's host gets the keyboard back only while the owner's part still exists and is not
  // being destroyed.
  HostWindowObject* ownerHost =
      ownerPart && !ownerPart->IsDestroying() ? ownerPart->Host() : nullptr;
  if (ownerHost) loop->Backend().GiveKeyboard(ownerHost->BackendWindow());
  // Stays -1 when nothing was chosen: an outside press, Escape or a quit.
  if (chosen) *chosen = popupChosen_;
  return 0;
}

}  // namespace vk2::brint
