#include "controls/menu_texts.h"

#include "controls/commands.h"

namespace {

constexpr uint32_t DoubleClickSubmenuPosition = 6;  // after two items, a separator, two items, a separator

const MenuItemText ChannelMenu[] = {
    {false, CmdToggleMask, TextMenuToggleMask},
    {false, CmdMaskOthers, TextMenuMaskOthers},
    {false, CmdClearMasks, TextMenuClearMasks},
    {false, CmdInvertMasks, TextMenuInvertMasks},
    {true, DoubleClickSubmenuPosition, TextMenuDoubleClick},
    {false, CmdDoubleClickToggles, TextMenuDoubleClickToggles},
    {false, CmdDoubleClickMasksOthers, TextMenuDoubleClickMasksOthers},
};

const MenuItemText AboutMenu[] = {
    {false, CmdHomePage, TextMenuAbout},
};

}  // namespace

const MenuItemText* MenuItemTexts(int kind, int* count) {
  if (kind == ChannelMenuKind) {
    *count = static_cast<int>(sizeof ChannelMenu / sizeof ChannelMenu[0]);
    return ChannelMenu;
  }
  if (kind == AboutMenuKind) {
    *count = static_cast<int>(sizeof AboutMenu / sizeof AboutMenu[0]);
    return AboutMenu;
  }
  *count = 0;
  return nullptr;
}
