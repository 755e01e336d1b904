/*
 * Reads the playlist view's skin from the interface's "VK2_PlaylistWindow" style block into a
 * fresh PlaylistViewStyle, then moves it over the caller's. Each image set is read as a base name
 * with five suffixes, and whether a set's base image was given is kept per set so CompleteSets can
 * fill the selected, current and current-selected sets left out. The shared drop hint and the
 * redraw flags are worked out after all reading. Without a block, every field keeps its default
 * except the playlist name, which is carried over from the caller's style.
 */
#include "gui/playlist_view/playlist_style.h"

#include "gui/window_base/style_element.h"

namespace vk2::gui {
namespace {

// Base attribute names of the image sets, indexed by set number; each is joined with every entry
// suffix below.
constexpr const char16_t* kSetNames[kSkinSetCount] = {
    u"img_header", u"img_sortheader", u"img_column",      u"img_selectcolumn",
    u"img_row",    u"img_currentrow", u"img_selectedrow", u"img_currentselectedrow"};
// Suffixes in entry order; the empty one reads the bare base name, so set 0 gives
// "img_header_first", "img_header", "img_header_last" and so on.
constexpr const char16_t* kEntrySuffixes[5] = {u"_first", u"", u"_last", u"_even", u"_last_even"};

// The current offsets go in first and the RectI is overwritten only when the attribute was read,
// so a missing attribute keeps what the style already had.
void ReadTextOffsets(MInterfaceDefinition* iface, MXmlNode* block, const char16_t* name,
                     RectI* out) {
  std::array<int32_t, 4> rect{out->left, out->top, out->right, out->bottom};
  if (ReadRectAttribute(iface, block, name, &rect))
    *out = RectI{rect[0], rect[1], rect[2], rect[3]};
}

}  // namespace

// Answers false and leaves *style untouched when either pointer is null; otherwise always true,
// with or without a style block.
bool LoadPlaylistViewStyle(MInterfaceDefinition* iface, PlaylistViewStyle* style) {
  if (!iface || !style) return false;
  // Built apart and moved in at the end, so fields absent from the block fall back to defaults
  // rather than to the caller's old values.
  PlaylistViewStyle loaded;
  // The one field carried over: a block without "playlistname" keeps the current name.
  loaded.playlistName = style->playlistName;
  PlaylistSkin& skin = loaded.skin;
  RefPtr<MXmlNode> found = FindStyleElement(iface, u"VK2_PlaylistWindow");
  MXmlNode* block = found.Get();
  // One flag per set, true only when that set's base image was read; all false without a block.
  bool given[kSkinSetCount] = {};
  RefPtr<MImageStyleDrawing> sharedDropHint;
  if (block) {
    TString name;
    // GetAttribute answers 0 on success; any other answer leaves the name as it was.
    if (block->GetAttribute(u"playlistname", &name) == 0) loaded.playlistName = name;
    ReadRectAttribute(iface, block, u"rect_borderoffset", &loaded.border);
    skin.contentBackground = ReadImageAttribute(iface, block, u"img_content_background");
    skin.headerBackground = ReadImageAttribute(iface, block, u"img_header_background");
    // Builds each attribute name from set and suffix; for example set 1 with entry 2 reads
    // "img_sortheader_last".
    for (int32_t set = 0; set < kSkinSetCount; ++set) {
      for (int32_t entry = 0; entry < 5; ++entry) {
        TString attribute(kSetNames[set]);
        attribute += kEntrySuffixes[entry];
        skin.sets[set].entries[entry] = ReadImageAttribute(iface, block, attribute.c_str());
      }
      // Only the base entry marks a set as given; its variants alone do not.
      given[set] = skin.sets[set].entries[kSetBase] != nullptr;
    }
    skin.playingRow = ReadImageAttribute(iface, block, u"img_playingrow");
    skin.currentSongRow = ReadImageAttribute(iface, block, u"img_currentsongrow");
    skin.item = ReadImageAttribute(iface, block, u"img_item");
    skin.headerDropHint = ReadImageAttribute(iface, block, u"img_headerdrophintstyle");
    skin.itemDropHint = ReadImageAttribute(iface, block, u"img_itemdrophintstyle");
    // Not stored in the skin: kept aside and handed to FillDropHints once reading is done.
    sharedDropHint = ReadImageAttribute(iface, block, u"img_drophintstyle");
    skin.searchHighlight = ReadImageAttribute(iface, block, u"img_searchhighlightstyle");
    skin.sortForward = ReadImageAttribute(iface, block, u"img_sortheader_sortforwardimage");
    skin.sortReverse = ReadImageAttribute(iface, block, u"img_sortheader_sortreverseimage");
    ReadRectAttribute(iface, block, u"rect_list_offsets", &skin.listOffsets);
    ReadRectAttribute(iface, block, u"rect_header_offsets", &skin.headerOffsets);
    ReadRectAttribute(iface, block, u"rect_row_offsets", &skin.rowOffsets);
    ReadRectAttribute(iface, block, u"rect_cell_offsets", &skin.cellOffsets);
    ReadTextOffsets(iface, block, u"rect_headertext_offsets", &skin.headerText);
    ReadTextOffsets(iface, block, u"rect_itemtext_offsets", &skin.itemText);
    skin.headerFont = ReadFontAttribute(iface, block, u"font_header");
    skin.sortHeaderFont = ReadFontAttribute(iface, block, u"font_headersort");
    skin.itemFont = ReadFontAttribute(iface, block, u"font_item");
    ReadColorAttribute(iface, block, u"font_header_color", &skin.headerColour);
    ReadColorAttribute(iface, block, u"font_headersort_color", &skin.sortHeaderColour);
    ItemTextColours& colours = skin.itemColours;
    ReadColorAttribute(iface, block, u"font_item_color", &colours.plain);
    ReadColorAttribute(iface, block, u"font_selecteditem_color", &colours.selected);
    ReadColorAttribute(iface, block, u"font_currentitem_color", &colours.current);
    ReadColorAttribute(iface, block, u"font_currentselecteditem_color", &colours.currentSelected);
    // Only the playing and current-song colours record whether the block gave them.
    colours.playingGiven =
        ReadColorAttribute(iface, block, u"font_playingitem_color", &colours.playing);
    colours.currentSongGiven =
        ReadColorAttribute(iface, block, u"font_currentsonbitem_color", &colours.currentSong);
    ReadJustificationAttribute(iface, block, u"font_header_justification",
                               &skin.headerJustification);
    ReadJustificationAttribute(iface, block, u"font_headersort_justification",
                               &skin.sortHeaderJustification);
    ReadJustificationAttribute(iface, block, u"font_item_justification", &skin.itemJustification);
    MXmlNode* child = nullptr;
    // Taken only on a non-negative answer with a non-null child; Adopt takes over the reference
    // GetChild handed out instead of adding one.
    if (block->GetChild(u"Scrollbar", 0, kXmlElement, &child) >= 0 && child)
      loaded.scrollBar = RefPtr<MXmlNode>::Adopt(child);
  }
  // Runs whether or not a block was found, so the sets are always completed from the flags.
  skin.CompleteSets(given[kSetSelectedRow], given[kSetCurrentRow], given[kSetCurrentSelectedRow]);
  skin.FillDropHints(sharedDropHint.Get());
  // Last, so the flags see the completed sets and the filled drop hints.
  skin.ComputeRedrawFlags();
  *style = std::move(loaded);
  return true;
}

}  // namespace vk2::gui
