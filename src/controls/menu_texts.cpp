/*
 * Pairs the items of each popup menu with their texts, one table per menu kind. Items with a
 * command are found by id, so their order here is free.
 */
#include "controls/menu_texts.h"

#include "controls/commands.h"

namespace {

// Positions start at 0 and separators count: 0, 1, separator 2, 3, 4, separator 5. Changing the
// menu's layout above the submenu changes this number.
constexpr uint32_t DoubleClickSubmenuPosition = 6;  // after two items, a separator, two items, a separator

const MenuItemText ChannelMenuItems[] = {
    {false, CmdToggleMask, TextMenuToggleMask},
    {false, CmdMaskOthers, TextMenuMaskOthers},
    {false, CmdClearMasks, TextMenuClearMasks},
    {false, CmdInvertMasks, TextMenuInvertMasks},
    {true, DoubleClickSubmenuPosition, TextMenuDoubleClick},
    {false, CmdDoubleClickToggles, TextMenuDoubleClickToggles},
    {false, CmdDoubleClickMasksOthers, TextMenuDoubleClickMasksOthers},
};

const MenuItemText AboutMenuItems[] = {
    {false, CmdHomePage, TextMenuAbout},
};

}  // namespace

const MenuItemText* MenuItemTexts(int kind, int* count) {
  if (kind == ChannelMenuKind) {
    *count = static_cast<int>(sizeof ChannelMenuItems / sizeof ChannelMenuItems[0]);
    return ChannelMenuItems;
  }
  if (kind == AboutMenuKind) {
    *count = static_cast<int>(sizeof AboutMenuItems / sizeof AboutMenuItems[0]);
    return AboutMenuItems;
  }
  *count = 0;
  // With a count of 0, a loop over the items never touches the null pointer.
  return nullptr;
}
