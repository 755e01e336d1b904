// The texts of a playlist row's cells, by column name: the position, the name (title or the
// URL's file part), author, genre and time; and what the playlist sorts by for each column.
#pragma once

#include <cstdint>

#include "interfaces/core/item_info.h"
#include "foundation/text/tstring.h"
#include "interfaces/core/playlist.h"

namespace vk2::gui {

// "mm:ss" below an hour, "h:mm:ss" from there, rounded to whole seconds.
TString DurationText(double seconds);

// The name shown for an item: its title, else the part of its URL after the last separator.
TString ItemNameText(const ItemInfo& item);

// The cell of `column` for the row at `index`; `item` null while the record cannot be had
// (only "#" shows then).
TString CellText(const ItemInfo* item, const TString& column, int32_t index);

// The playlist's sort key (and token name) for what `column` shows; false for a column the
// playlist cannot sort by (the position).
bool ColumnSortKey(const TString& column, PlaylistSortKey* key, TString* token);

}  // namespace vk2::gui
