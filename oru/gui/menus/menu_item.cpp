/*
 * Holds one menu entry's kind, label, id, flags and submenu, fixed once by MakeCommand or
 * MakeSubmenu. It also parses labels into the text shown and their mnemonic letter.
 */
#include "oru/gui/menus/menu_item.h"

#include <string>

#include "foundation/util/result.h"

namespace vk2::brint {

int32_t MenuItem::GetLabel(TString* label) {
  if (!label) return kErrMissingArg;
  *label = label_;
  return 0;
}

int32_t MenuItem::GetSubmenu(MMenuWindow** out) {
  if (!out) return kErrMissingArg;
  *out = submenu_.Get();
  // With no submenu the out pointer is left null and no reference is taken; otherwise the caller
  // owns the added reference.
  if (!*out) return kErrNotFound;
  (*out)->AddRef();
  return 0;
}

int32_t MenuItem::MakeSubmenu(const char16_t* label, MMenuWindow* submenu, uint32_t flags,
                              uint32_t) {
  if (!submenu) return kErrMissingArg;
  // Set-up happens once: a second Make call fails with kErrWrongState and leaves the item as it
  // was.
  if (kind_ != MenuItemKind::kNone) return kErrWrongState;
  kind_ = MenuItemKind::kSubmenu;
  label_ = label ? label : u"";
  flags_ = flags | kMenuItemSubmenu;
  submenu_ = RefPtr<MMenuWindow>(submenu);
  return 0;
}

int32_t MenuItem::MakeCommand(const char16_t* label, uint32_t, int32_t id, uint32_t flags,
                              uint32_t) {
  if (kind_ != MenuItemKind::kNone) return kErrWrongState;
  kind_ = (flags & kMenuItemSeparator) ? MenuItemKind::kSeparator : MenuItemKind::kCommand;
  label_ = label ? label : u"";
  id_ = id;
  // The submenu bit is masked off, so a command or separator never reports itself as a submenu.
  flags_ = flags & ~kMenuItemSubmenu;
  return 0;
}

int32_t MenuItem::SetTextShadow(int32_t shadow) {
  shadow_ = shadow != 0;
  return 0;
}

int32_t MenuItem::SetFlags(uint32_t flags) {
  // The kind is fixed at set-up; only the state bits change.
  constexpr uint32_t kStateBits = kMenuItemDisabled | kMenuItemChecked;
  flags_ = (flags_ & ~kStateBits) | (flags & kStateBits);
  return 0;
}

MenuLabel ParseMenuLabel(const TString& label) {
  MenuLabel parsed;
  std::u16string shown;
  const std::u16string_view text = label.view();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'&') {
      shown += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == u'&') {
      shown += u'&';
      ++i;
    } else if (i + 1 < text.size() && !parsed.mnemonic) {
      const char16_t c = text[i + 1];
      // Only ASCII capitals are folded (adding 32 turns 'X' into 'x'). The first single "&" that
      // has a following character wins, and later ones are dropped. Example: "Save && E&xit" shows
      // "Save & Exit" with mnemonic 'x'.
      parsed.mnemonic = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    }
  }
  parsed.shown = TString(std::u16string_view(shown));
  return parsed;
}

}  // namespace vk2::brint
