/*
 * Carries out on the window what the platform-free plans decide. DispatchCommand runs a
 * WM_COMMAND; the double-click and right-press handlers first record the channel in the menu
 * state, then post a mask command or open the channel menu, whose choice comes back as another
 * WM_COMMAND for that channel.
 */
#include "controls/commands_win32.h"

#include <shellapi.h>

#include "controls/about_win32.h"
#include "controls/commands.h"
#include "controls/menu_texts.h"
#include "link/command_channel.h"
#include "link/masks_win32.h"

namespace {

// The resource's words give way to the language's table, so both languages
// come from one place.
void SetMenuTexts(HMENU popup, int kind, Language language) {
  int count = 0;
  const MenuItemText* items = MenuItemTexts(kind, &count);
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    // Only the text is replaced; ids, marks and submenus stay as the resource has them.
    info.fMask = MIIM_STRING;
    // The cast is for the struct's non-const pointer; setting an item only reads the text.
    info.dwTypeData = const_cast<wchar_t*>(UiText(language, items[i].Text));
    SetMenuItemInfoW(popup, items[i].Item, items[i].ByPosition ? TRUE : FALSE, &info);
  }
}

// A build with a home page opens it; the default build has none and answers
// with the About box.
void OpenHomePage(HWND window, Language language) {
  if (ZORVANE_HOME_PAGE[0] == '\0') {
    ShowAboutBox(window, language);
  } else {
    ShellExecuteA(window, "open", "explorer", ZORVANE_HOME_PAGE, nullptr, SW_SHOWDEFAULT);
  }
}

// The module the window belongs to, whose resources hold the menus.
HINSTANCE InstanceOf(HWND window) { return reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE)); }

}  // namespace

void DispatchCommand(HWND window, uint32_t id, const CommandContext& context) {
  // The high word of a WM_COMMAND wParam tells a menu from an accelerator or control, so it is cut
  // off.
  const CommandPlan p = PlanCommand(id & 0xFFFF);
  switch (p.Action) {
    case ActionClose: PostMessageA(window, WM_DESTROY, 0, 0); break;
    // CloseWindow minimises the window; it does not destroy it.
    case ActionMinimise: CloseWindow(window); break;
    case ActionShortCommand: SendShortCommand(p.ShortCommand, p.ShortArgument); break;
    case ActionAboutMenu:
      ShowContextMenu(window, AboutMenuKind, context.PressPosition.x, context.PressPosition.y,
                      context.TextLanguage);
      break;
    case ActionUnitChange: {
      const int32_t next = ChangedUnitCount(context.Units, p.UnitDelta);
      // 0 means the count stays, so ChangeUnits is not called for it.
      if (next != 0 && context.ChangeUnits) context.ChangeUnits(window, next);
      break;
    }
    // Toggling starts from the masks in the snapshot; masking the others is given only the
    // channel.
    case ActionToggleMask: ToggleChannelMask(*context.Shown, context.Menu->MenuChannel); break;
    case ActionMaskOthers: MaskOtherChannels(context.Menu->MenuChannel); break;
    case ActionClearMasks: ClearChannelMasks(); break;
    case ActionInvertMasks: InvertChannelMasks(*context.Shown); break;
    case ActionSetDoubleClick: context.Menu->DoubleClickAction = p.DoubleClickValue; break;
    case ActionHomePage: OpenHomePage(window, context.TextLanguage); break;
    case ActionNone: break;
  }
}

int ShowContextMenu(HWND window, int kind, int32_t x, int32_t y, Language language,
                    const ChannelMenuMarks* marks) {
  const int resource = MenuResourceFor(kind);
  if (resource == 0) return 0;
  POINT at = {x, y};
  // TrackPopupMenu wants screen coordinates.
  if (!ClientToScreen(window, &at)) return 0;
  HMENU menu = LoadMenuA(InstanceOf(window), MAKEINTRESOURCEA(resource));
  if (!menu) return 0;
  // The loaded resource is the outer menu; the popup to show is its first submenu.
  HMENU popup = GetSubMenu(menu, 0);
  if (!popup) {
    DestroyMenu(menu);
    return 0;
  }
  SetMenuTexts(popup, kind, language);
  if (kind == ChannelMenuKind && marks) {
    CheckMenuItem(popup, marks->CheckedItem, MF_BYCOMMAND | MF_CHECKED);
    if (marks->ClearGreyed) EnableMenuItem(popup, CmdClearMasks, MF_BYCOMMAND | MF_GRAYED);
  }
  // Returns only once the menu has closed; the choice is posted to the window as WM_COMMAND, so
  // the menu can be destroyed next, its submenu with it.
  TrackPopupMenu(popup, TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr);
  DestroyMenu(menu);
  return 1;
}

void DoubleClickActionAt(HWND window, ChannelMenuState* menu, const WorkSnapshot& shown, int32_t units, int32_t x,
                         int32_t y) {
  // The high bit tells whether Shift is down.
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  const DoubleClickPlan p = PlanDoubleClick(menu, shown, units, x, y, shift);
  if (p.PostDestroy) PostMessageA(window, WM_DESTROY, 0, 0);
  if (p.PostCommand) PostMessageA(window, WM_COMMAND, static_cast<WPARAM>(p.PostCommand), 0);
}

void RightPress(HWND window, ChannelMenuState* menu, const WorkSnapshot& shown, int32_t units, Point32 at,
                Point32 client, Language language) {
  if (RightPressChannel(menu, shown, units, at.x, at.y) == -1) return;
  // Taken from the same snapshot as the hit test, so the marks and the row agree.
  const ChannelMenuMarks marks = ChannelMenuMarksFor(*menu, shown);
  ShowContextMenu(window, ChannelMenuKind, client.x, client.y, language, &marks);
}
