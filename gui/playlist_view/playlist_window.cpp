/*
 * Hosts the playlist list inside a module window. Setup opens the view's preference section and
 * registers the script methods; LoadStyle reads the skin; the created notification builds the
 * list, sets it to fill the window and restores its saved state. A docked scroll bar follows the
 * list, and each scroll or location change from a child reoffsets the list's right edge by the
 * bar's width. State is saved at extro and at destroy, after which the list is orphaned and
 * released.
 */
#include "gui/playlist_view/playlist_window.h"

#include <utility>

#include "component/module/runtime_loader.h"
#include "component/window/window_font.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"

namespace vk2::gui {
namespace {

constexpr int32_t kScriptFlags = 0x10000;
constexpr char16_t kViewSection[] = u"velkora/gui/playlistview";

}  // namespace

PlaylistWindow::PlaylistWindow(MUnknown* base, PlaylistSources sources)
    : ModuleWindow(base), sources_(std::move(sources)) {}

PlaylistWindow::~PlaylistWindow() {
  // The list reads this window's skin and follows the playlist: both end before the skin goes.
  if (list_) list_->Orphan();
}

void PlaylistWindow::Setup() {
  section_ = CreateRuntimeObject<MPreferenceStore>(kServiceClass, kIID_MPreferenceStore);
  // A section that fails to open is dropped, so the list's state is then neither loaded nor saved.
  if (section_ && section_->OpenSection(kViewSection, 1) < 0) section_ = nullptr;
  MScriptObject* script = Script();
  if (!script) return;
  script->SetClassName(TString(u"Brint Playlist Window"));
  script->SetVersion(kScriptFlags);
  RegisterPlaylistMethods(script, this);
}

void PlaylistWindow::LoadStyle(MWindowDefinition* markup, MInterfaceDefinition* iface) {
  (void)markup;
  // A failed load leaves the scroll bar's style unread as well.
  if (!LoadPlaylistViewStyle(iface, &style_)) return;
  scrollBar_.LoadStyle(iface, style_.scrollBar.Get());
}

MPlaylistView* PlaylistWindow::ListView() {
  return list_ ? static_cast<MPlaylistView*>(list_.Get()) : nullptr;
}

MUnknown* PlaylistWindow::QueryMore(const Guid& iid) {
  if (iid == kIID_MPlaylistView) return ListView();
  return ModuleWindow::QueryMore(iid);
}

void PlaylistWindow::CreateList() {
  // Built once; a repeated created notification keeps the existing list.
  if (list_) return;
  PlaylistSkin& skin = style_.skin;
  // Without fonts of their own the header and the items take the window's.
  if (!skin.headerFont) skin.headerFont = RefPtr<MFont>(markup::InheritedWindowFont(this));
  if (!skin.itemFont) skin.itemFont = RefPtr<MFont>(markup::InheritedWindowFont(this));
  // Falls back to the header font, which by this point may itself be the window's inherited one.
  if (!skin.sortHeaderFont) skin.sortHeaderFont = skin.headerFont;
  RefPtr<MPlaylist> playlist =
      sources_.playlist ? sources_.playlist(style_.playlistName) : RefPtr<MPlaylist>();
  RefPtr<MPlayer> player = sources_.player ? sources_.player() : RefPtr<MPlayer>();
  list_ = PlaylistListWindow::Create(playlist.Get(), player.Get(), &skin);
  if (!list_) return;
  list_->Control()->PublishPlaylist(Script());
  PlacementRecord fill;
  fill.parent = static_cast<MUnknown*>(static_cast<MWindowElement*>(this));
  // Right and bottom alignment at 1.0 stretch the list to the window's far edges.
  fill.rect.alignment.right = fill.rect.alignment.bottom = 1.0;
  fill.flags = kPlaceVisible | kPlaceEnabled;
  fill.mode = kPlaceModeTop;
  list_->PostCommand(kCmdPlacement, 0, 0, reinterpret_cast<uintptr_t>(&fill), nullptr, 0, 0);
  // Only when the preference section opened in Setup.
  if (section_) list_->LoadState(section_.Get());
  // Two integer properties set on this window itself, not on the list.
  for (const auto& [name, value] : {std::pair{u"arrowspeed", 1000}, std::pair{u"pagespeed", 8}}) {
    PropertyValue speed;
    speed.type = kPropertyInteger;
    speed.integer = value;
    SetProperty(name, kPropertyInteger, &speed);
  }
  // Attached before FollowList so the first follow already sees the list's scroll target.
  scrollBar_.Attach(this, list_->ScrollTarget());
  FollowList();
}

void PlaylistWindow::FollowList() {
  // Nothing is posted unless Follow answers true.
  if (!list_ || !scrollBar_.Follow(list_->ScrollTarget())) return;
  TweenRecord edges;
  // The third word becomes minus the bar's width while it is shown, e.g. -16 for a 16-wide bar,
  // and 0 when hidden; start and end are the same.
  edges.to.words[2] = scrollBar_.Shown() ? -scrollBar_.Width() : 0;
  edges.from = edges.to;
  list_->PostCommand(kCmdOffset, 0, 0, reinterpret_cast<uintptr_t>(&edges), nullptr, 0, 0);
}

int32_t PlaylistWindow::ChildNotify(uint32_t code, MWindowElement* child, uintptr_t argument) {
  // Only these two codes move the bar; every code still goes on to the base class.
  if (code == kNotifyScrollChanged || code == kNotifyLocationChanged) FollowList();
  return ModuleWindow::ChildNotify(code, child, argument);
}

void PlaylistWindow::SaveListState() {
  if (list_ && section_) list_->SaveState(section_.Get());
}

int32_t PlaylistWindow::OnNotify(uint32_t code, uintptr_t argument) {
  if (code == kNotifyCreated) {
    CreateList();
  } else if (code == kNotifyExtro) {
    // Saved at extro too, before the destroy notification saves again.
    SaveListState();
  } else if (code == kNotifyDestroyed) {
    SaveListState();
    // State is saved before the bar and list are let go, since saving needs the list.
    scrollBar_.Release();
    // The window tree may hold the list a while longer: it lets go of this window first.
    if (list_) list_->Orphan();
    list_ = nullptr;
  }
  // Every code, including those handled above, reaches the core's own handling.
  return ModuleWindowCore::OnNotify(code, argument);
}

}  // namespace vk2::gui
