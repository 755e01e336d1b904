/*
 * Draws a playlist column's body and header cell from the skin the row context supplies, and hands
 * out the column's width share and limits. The header takes the sort-header look, the direction
 * mark and the sort font only for the column the context reports as sorted; the result is true
 * when any piece drew.
 */
#include "gui/playlist_view/playlist_column.h"

#include <algorithm>

#include "gui/playlist_view/playlist_drawing.h"
#include "gui/playlist_view/playlist_row_context.h"

namespace vk2::gui {

void PlaylistColumn::GetWidthSpec(double* share, int32_t* minimum, int32_t* maximum) {
  // Each out-pointer may be null, so a caller asks only for what it needs.
  if (share) *share = share_;
  if (minimum) *minimum = minimum_;
  if (maximum) *maximum = maximum_;
}

bool PlaylistColumn::DrawColumn(MCanvas* canvas, const RectI& rect, int32_t columnIndex) {
  const PlaylistSkin& skin = context_->Skin();
  const ImageSet& set = skin.sets[(flags_ & kColumnSelectedSet) ? kSetSelectedColumn : kSetColumn];
  return DrawSkinImage(set.Pick(columnIndex, context_->ColumnCount()), canvas, rect);
}

bool PlaylistColumn::DrawHeader(MCanvas* canvas, const RectI& rect, int32_t columnIndex) {
  const PlaylistSkin& skin = context_->Skin();
  const int32_t count = context_->ColumnCount();
  bool ascending = true;
  if (context_->SortedColumn(&ascending) != columnIndex) {
    bool drew = DrawSkinImage(skin.sets[kSetHeader].Pick(columnIndex, count), canvas, rect);
    drew |= DrawLine(skin.headerFont.Get(), canvas, name_, OffsetRect(rect, skin.headerText),
                     skin.headerJustification, skin.headerColour);
    return drew;
  }
  // The column the list is sorted by: the sort header's look, and the direction's mark in a
  // square at the cell's right end, beside the name.
  const ImageSet& set = skin.sets[skin.sets[kSetSortHeader].Empty() ? kSetHeader : kSetSortHeader];
  bool drew = DrawSkinImage(set.Pick(columnIndex, count), canvas, rect);
  MImageStyleDrawing* mark = ascending ? skin.sortForward.Get() : skin.sortReverse.Get();
  RectI text = OffsetRect(rect, skin.headerText);
  if (mark) {
    // The mark takes a square as tall as the cell unless the cell is narrower: a 100x20 cell gives
    // a 20x20 square at its right end, and the text's right edge stops at that square's left.
    const int32_t side = std::min(rect.Height(), rect.Width());
    const RectI square{rect.right - side, rect.top, rect.right, rect.top + side};
    drew |= DrawSkinImage(mark, canvas, square);
    text.right = std::min(text.right, square.left);
  }
  drew |= DrawLine(skin.sortHeaderFont.Get(), canvas, name_, text, skin.sortHeaderJustification,
                   skin.sortHeaderColour);
  return drew;
}

}  // namespace vk2::gui
