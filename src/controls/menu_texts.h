// Which text of the language's table each item of the popup menus shows: the
// menus' resources give their layout, this gives their words.
#pragma once
#include <cstdint>

#include "base/texts.h"

struct MenuItemText {
  bool ByPosition;  // a submenu has no command: found by its position
  uint32_t Item;    // command id, or position in the popup
  TextId Text;
};

// The items of the popup menu of `kind` (ChannelMenuKind, AboutMenuKind);
// *count receives how many (0 for an unknown kind).
const MenuItemText* MenuItemTexts(int kind, int* count);
