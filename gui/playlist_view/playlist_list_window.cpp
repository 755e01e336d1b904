/*
 * Wraps a list view part made by the GUI layer in a window that answers the part's callbacks
 * itself. Create makes the part with this window as its outer object, keeps the part's inner
 * unknown and a borrowed MPlaylistView face of it, then builds the PlaylistListControl. Window
 * operations go first to the control for keys and typed text and otherwise to the part. Drawing
 * callbacks read images and redraw flags from the skin pointer, which Orphan swaps for an empty
 * skin.
 */
#include "gui/playlist_view/playlist_list_window.h"

#include "component/module/runtime_loader.h"
#include "component/object/query.h"
#include "foundation/util/result.h"
#include "gui/playlist_view/playlist_drawing.h"

namespace vk2::gui {

int32_t MakeBrintPart(const Guid& iid, MUnknown* outer, void** out) {
  return RuntimeCreateInstance(kBrintClass, iid, out, outer);
}

RefPtr<PlaylistListWindow> PlaylistListWindow::Create(MPlaylist* playlist, MPlayer* player,
                                                      const PlaylistSkin* skin,
                                                      GuiPartMaker makePart) {
  // Not yet aggregated; if the part cannot be made, returning null drops this only reference and
  // the window goes.
  RefPtr<PlaylistListWindow> window(new PlaylistListWindow(skin));
  void* inner = nullptr;
  // The window is passed as the outer unknown, so the part's own faces answer through this
  // window's reference count.
  if (makePart(kIID_MPlaylistView, static_cast<MPlaylistView*>(window.Get()), &inner) < 0 ||
      !inner) {
    return nullptr;
  }
  window->partInner_ = static_cast<MUnknown*>(inner);
  // Borrowed: the reference is held by partInner_ alone, so part_ lives exactly as long as that
  // pointer.
  window->part_ = QueryBorrowed<MPlaylistView>(window->partInner_, kIID_MPlaylistView);
  if (!window->part_) return nullptr;
  // Made last, once part_ is valid, since the control is handed this window and the part's
  // callbacks reach control_ through it.
  window->control_ = std::make_unique<PlaylistListControl>(window.Get(), playlist, player, skin);
  return window;
}

void PlaylistListWindow::Orphan() {
  // A function-local static, so skin_ stays pointing at a live object after the owner's skin is
  // gone, and every skin read below finds absent images and false flags.
  static const PlaylistSkin kNoSkin;
  if (control_) control_->Orphan(&kNoSkin);
  skin_ = &kNoSkin;
}

PlaylistListWindow::~PlaylistListWindow() {
  // The control goes first, while the part it may reach through this window is still held.
  control_.reset();
  if (partInner_) partInner_->Release();
}

MUnknown* PlaylistListWindow::QueryMore(const Guid& iid) {
  return QueryBorrowed<MUnknown>(partInner_, iid);
}

int32_t PlaylistListWindow::HitCode(const PointI* point) {
  // A zero code means the point missed the list; that stays zero so a miss never claims the focus.
  const int32_t code = part_->HitCode(point);
  // The list takes the keyboard when pressed.
  return code ? (code | kHitInputFocus) : code;
}

int32_t PlaylistListWindow::Notify(uint32_t code, uintptr_t argument) {
  // Columns are added only when the part has none, so a second creation notice does not add them
  // twice; the notice still reaches the part.
  if (code == kNotifyCreated && control_ && part_->ColumnCount() == 0) control_->AddColumns();
  return part_->Notify(code, argument);
}

int32_t PlaylistListWindow::Query(uint32_t code, uintptr_t a, uintptr_t b, uintptr_t c) {
  // For key-down queries `a` points at a KeyEvent; a key the control uses answers 1 and never
  // reaches the part.
  if (control_ && code == kQueryKeyDown && a) {
    const auto* key = reinterpret_cast<const KeyEvent*>(a);
    if (control_->KeyDown(key->key, key->modifiers)) return 1;
  }
  // For text queries `a` is the UTF-16 text and `b` its length.
  if (control_ && code == kQueryText && a) {
    if (control_->Text(reinterpret_cast<const char16_t*>(a), static_cast<int32_t>(b))) return 1;
  }
  return part_->Query(code, a, b, c);
}

int32_t PlaylistListWindow::DropRows(MListViewRow* const* rows, int32_t count, int32_t target) {
  // 1 only when there is a control and it took the rows; an orphaned or control-less window
  // refuses drops.
  return control_ && control_->DropRows(rows, count, target) ? 1 : 0;
}

int32_t PlaylistListWindow::DrawHeaderBackground(MCanvas* canvas, const RectI* rect) {
  // 1 only when a rectangle came and the skin image drew; each of the three drawing callbacks
  // below follows this pattern.
  return rect && DrawSkinImage(skin_->headerBackground.Get(), canvas, *rect) ? 1 : 0;
}

int32_t PlaylistListWindow::DrawContentBackground(MCanvas* canvas, const RectI* rect) {
  return rect && DrawSkinImage(skin_->contentBackground.Get(), canvas, *rect) ? 1 : 0;
}

int32_t PlaylistListWindow::DrawHeaderDropHint(MCanvas* canvas, const RectI* rect) {
  return rect && DrawSkinImage(skin_->headerDropHint.Get(), canvas, *rect) ? 1 : 0;
}

int32_t PlaylistListWindow::DrawItemDropHint(MCanvas* canvas, const RectI* rect) {
  return rect && DrawSkinImage(skin_->itemDropHint.Get(), canvas, *rect) ? 1 : 0;
}

int32_t PlaylistListWindow::ContentRedrawMode() {
  // The flag comes from PlaylistSkin::ComputeRedrawFlags; 0 asks for no whole redraw.
  return skin_->redrawContent ? kListRedrawWhole : 0;
}

int32_t PlaylistListWindow::HeaderBackgroundRedrawMode() {
  return skin_->redrawHeaderBackground ? kListRedrawWhole : 0;
}

int32_t PlaylistListWindow::HeaderRedrawMode() {
  return skin_->redrawHeader ? kListRedrawWhole : 0;
}

int32_t PlaylistListWindow::SelectionChanged() {
  // Selection and current changes both lead to the same control update; the part gets 0 either
  // way.
  if (control_) control_->SelectionOrCurrentChanged();
  return 0;
}

int32_t PlaylistListWindow::CurrentChanged() {
  if (control_) control_->SelectionOrCurrentChanged();
  return 0;
}

int32_t PlaylistListWindow::ColumnClicked(int32_t column) {
  return control_ && control_->ColumnClicked(column) ? 1 : 0;
}

}  // namespace vk2::gui
