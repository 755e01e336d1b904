/*
 * Draws one playlist item as a list view row and supplies its cell texts and widths. Drawing and
 * measuring ask the row context for the skin, the row count, the player's item and state, and the
 * search text. Cell texts come from the item's record, which Record reads from the playlist once
 * and caches until MarkNotFetched. Activating the row asks the player to seek to the item.
 */
#include "gui/playlist_view/playlist_row.h"

#include <utility>

#include "gui/playlist_view/playlist_cells.h"
#include "gui/playlist_view/playlist_drawing.h"
#include "gui/playlist_view/playlist_row_context.h"
#include "interfaces/core/player.h"
#include "interfaces/core/playlist.h"

namespace vk2::gui {

std::optional<ItemInfo> PlaylistRow::Record() {
  // fetched_ is set only after a successful read, so a failed read is tried again on the next use.
  if (!fetched_) {
    ItemInfo fresh;
    MPlaylist* playlist = context_->Playlist();
    // With no playlist or a failed read the row has no record, and cells are built without one.
    haveRecord_ = playlist && playlist->GetUIDInfo(id_, &fresh) >= 0;
    fetched_ = haveRecord_;
    if (haveRecord_) record_ = std::move(fresh);
  }
  if (!haveRecord_) return std::nullopt;
  return record_;
}

TString PlaylistRow::Text(const TString& columnName, int32_t rowIndex) {
  // The number column needs only the row index, so no record is read for it.
  if (columnName == u"#") return CellText(nullptr, columnName, rowIndex);
  std::optional<ItemInfo> record = Record();
  return CellText(record ? &*record : nullptr, columnName, rowIndex);
}

bool PlaylistRow::DrawBackground(MCanvas* canvas, const RectI& rect, int32_t rowIndex,
                                 uint32_t state) {
  const PlaylistSkin& skin = context_->Skin();
  const int32_t count = context_->RowCount();
  // The plain row image for this position is always drawn first.
  bool drew = DrawSkinImage(skin.sets[kSetRow].Pick(rowIndex, count), canvas, rect);
  SkinSet layer = kSetRow;
  // Bit 1 is selected and bit 2 current; state 0 keeps the row set, so the plain image is drawn
  // again on top of itself.
  switch (state & 3) {
    case 1:
      layer = kSetSelectedRow;
      break;
    case 2:
      layer = kSetCurrentRow;
      break;
    case 3:
      layer = kSetCurrentSelectedRow;
      break;
    default:
      break;
  }
  drew |= DrawSkinImage(skin.sets[layer].Pick(rowIndex, count), canvas, rect);
  // The player's item gets one more mark: the playing image while playing, else the current-song
  // image.
  if (id_ == context_->PlayersItem()) {
    MImageStyleDrawing* mark =
        context_->PlayerPlaying() ? skin.playingRow.Get() : skin.currentSongRow.Get();
    drew |= DrawSkinImage(mark, canvas, rect);
  }
  return drew;
}

bool PlaylistRow::DrawCell(MCanvas* canvas, const RectI& rect, const TString& columnName,
                           int32_t rowIndex, uint32_t state) {
  const PlaylistSkin& skin = context_->Skin();
  bool drew = DrawSkinImage(skin.item.Get(), canvas, rect);
  // The colour is picked from the state, then overridden for the player's item when the skin gave
  // that colour.
  const uint32_t colour = ItemTextColour(skin.itemColours, state, id_ == context_->PlayersItem(),
                                         context_->PlayerPlaying());
  const TString text = Text(columnName, rowIndex);
  const RectI textRect = OffsetRect(rect, skin.itemText);
  drew |= DrawLine(skin.itemFont.Get(), canvas, text, textRect,
                   skin.itemJustification | kTextVCenter, colour);
  const TString search = context_->SearchText();
  const bool searchable =
      columnName == u"Name" || columnName == u"Author" || columnName == u"Genre";
  // The match is highlighted only on the current row, for the Name, Author and Genre columns, with
  // a search text, a font and a highlight image.
  if ((state & kRowCurrent) && !search.IsEmpty() && searchable && skin.itemFont &&
      skin.searchHighlight) {
    const int32_t at = text.Find(search.c_str(), false);
    if (at >= 0) {
      MFont* font = skin.itemFont.Get();
      const int32_t before = font->TextWidth(text.c_str(), at);
      const int32_t through =
          font->TextWidth(text.c_str(), at + static_cast<int32_t>(search.Length()));
      // Widths count from the start of the text and are clipped to the cell: left 100, right 130,
      // before 10, through 40 marks 110 to 130.
      RectI mark{rect.left + before, rect.top, std::min(rect.left + through, rect.right),
                 rect.bottom};
      if (mark.left < mark.right) drew |= DrawSkinImage(skin.searchHighlight.Get(), canvas, mark);
    }
  }
  return drew;
}

int32_t PlaylistRow::MeasureCell(const TString& columnName, int32_t rowIndex) {
  const PlaylistSkin& skin = context_->Skin();
  if (!skin.itemFont) return 0;
  const TString text = Text(columnName, rowIndex);
  // The text insets are added: the default offsets {1,1,-1,-1} give the text width plus 2.
  return skin.itemFont->TextWidth(text.c_str(), static_cast<int32_t>(text.Length())) +
         skin.itemText.left - skin.itemText.right;
}

void PlaylistRow::Activate() {
  // Posted: the GUI thread never waits for the player's thread.
  if (MPlayer* player = context_->Player()) player->SeekToUID(id_, 0.0, 1, 1, 1);
}

}  // namespace vk2::gui
