#include "controls/commands_win32.h"

#include <shellapi.h>

#include "app/shell_state.h"
#include "app/shell_win32.h"
#include "app/window_logic.h"
#include "controls/about_win32.h"
#include "controls/commands.h"
#include "engine/refresh_win32.h"
#include "link/command_channel.h"
#include "link/masks_win32.h"
#include "panels/layout.h"

namespace {

void ChangeUnitCount(HWND window, int32_t delta) {
  const int32_t next = ChangedUnitCount(UnitCount.load(), delta);
  if (next == 0) return;
  // The display thread must not draw with a half-changed layout. The timer
  // goes first, as at shutdown: a tick still running could otherwise signal
  // the event the stop is closing. The new thread starts a new timer.
  StopRefreshTimer();
  StopDisplayThread();
  ShowWindow(window, SW_HIDE);
  UnitCount.store(next);
  WindowWidth = ZoomedWindowWidth(next);
  LayoutUnits();
  SetWindowPos(window, nullptr, 0, 0, WindowWidth, ZoomedWindowHeight(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(window, SW_SHOW);
  StartDisplayThread(window);
}

// A build with a home page opens it; the default build has none and answers
// with the About box.
void OpenHomePage(HWND window) {
  if (ZORVANE_HOME_PAGE[0] == '\0') {
    ShowAboutBox(window);
  } else {
    ShellExecuteA(window, "open", "explorer", ZORVANE_HOME_PAGE, nullptr, SW_SHOWDEFAULT);
  }
}

}  // namespace

void DispatchCommand(HWND window, uint32_t id) {
  const CommandPlan p = PlanCommand(id & 0xFFFF);
  switch (p.Action) {
    case ActionClose: PostMessageA(window, WM_DESTROY, 0, 0); break;
    case ActionMinimise: CloseWindow(window); break;
    case ActionShortCommand: SendShortCommand(p.ShortCommand, p.ShortArgument); break;
    case ActionAboutMenu:
      ShowContextMenu(Instance, window, AboutMenuKind, PressPosition.x, PressPosition.y);
      break;
    case ActionUnitChange: ChangeUnitCount(window, p.UnitDelta); break;
    case ActionToggleMask: ToggleChannelMask(MenuChannel); break;
    case ActionMaskOthers: MaskOtherChannels(MenuChannel); break;
    case ActionClearMasks: ClearChannelMasks(); break;
    case ActionInvertMasks: InvertChannelMasks(); break;
    case ActionSetDoubleClick: DoubleClickAction = p.DoubleClickValue; break;
    case ActionHomePage: OpenHomePage(window); break;
    case ActionNone: break;
  }
}

int ShowContextMenu(HINSTANCE instance, HWND window, int kind, int32_t x, int32_t y) {
  const int resource = MenuResourceFor(kind);
  if (resource == 0) return 0;
  POINT at = {x, y};
  if (!ClientToScreen(window, &at)) return 0;
  HMENU menu = LoadMenuA(instance, MAKEINTRESOURCEA(resource));
  if (!menu) return 0;
  HMENU popup = GetSubMenu(menu, 0);
  if (!popup) {
    DestroyMenu(menu);
    return 0;
  }
  if (kind == ChannelMenuKind) {
    const ChannelMenuMarks marks = ChannelMenuMarksNow();
    CheckMenuItem(popup, marks.CheckedItem, MF_BYCOMMAND | MF_CHECKED);
    if (marks.ClearGreyed) EnableMenuItem(popup, CmdClearMasks, MF_BYCOMMAND | MF_GRAYED);
  }
  TrackPopupMenu(popup, TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr);
  DestroyMenu(menu);
  return 1;
}

void DoubleClickActionAt(HWND window, int32_t x, int32_t y) {
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  const DoubleClickPlan p = PlanDoubleClick(x, y, shift);
  if (p.PostDestroy) PostMessageA(window, WM_DESTROY, 0, 0);
  if (p.PostCommand) PostMessageA(window, WM_COMMAND, static_cast<WPARAM>(p.PostCommand), 0);
}

void RightPress(HWND window, Point32 at, Point32 client) {
  if (RightPressChannel(at.x, at.y) == -1) return;
  ShowContextMenu(Instance, window, ChannelMenuKind, client.x, client.y);
}
