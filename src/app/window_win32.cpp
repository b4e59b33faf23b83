#include "app/shell_state.h"
#include "app/shell_win32.h"
#include "app/window_logic.h"
#include "controls/buttons_win32.h"
#include "controls/commands_win32.h"
#include "engine/frame.h"
#include "gfx/gdi_surface_win32.h"
#include "link/masks_win32.h"
#include "panels/layout.h"
#include "record/record_win32.h"

namespace {

bool FirstActivation = true;
HCURSOR SavedClassCursor = nullptr;

// Moves the window's origin to `target` unless it is there already.
void MoveWindowTo(HWND window, Point32 target) {
  WINDOWPLACEMENT wp = {};
  wp.length = sizeof wp;
  if (!GetWindowPlacement(window, &wp)) return;
  if (!MoveNeeded(target, Point32{wp.rcNormalPosition.left, wp.rcNormalPosition.top})) return;
  SetWindowPos(window, nullptr, target.x, target.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void DragStart(HWND window, Point32 at) {
  if (!DragStartsAt(at.x, at.y)) return;
  // Someone else's capture (a menu, another drag) wins: no drag.
  if (SetCapture(window) != nullptr) return;
  HCURSOR sizeAll = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_SIZEALL));
  SavedClassCursor = reinterpret_cast<HCURSOR>(
      SetClassLongPtrA(window, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(sizeAll)));
  SetCursor(sizeAll);
  DragAnchor = at;
  DragState = 1;
}

void DragMove(HWND window, Point32 at) {
  POINT p = {at.x, at.y};
  if (!ClientToScreen(window, &p)) return;
  MoveWindowTo(window, DragOrigin(Point32{p.x, p.y}));
}

void DragEnd(HWND window) {
  SetClassLongPtrA(window, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(SavedClassCursor));
  ReleaseCapture();
  DragState = 0;
}

void Dock(HWND window, LPARAM position) {
  const Point32 target = DockOrigin(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), WindowWidth,
                                    static_cast<int32_t>(position));
  MoveWindowTo(window, target);
}

void EnableSystemMenu(HWND window, HMENU menu) {
  WINDOWPLACEMENT wp = {};
  wp.length = sizeof wp;
  const bool read = GetWindowPlacement(window, &wp) != 0;
  const SystemMenuEnabling e = SystemMenuFor(read, read ? wp.showCmd : 0);
  EnableMenuItem(menu, SC_RESTORE, MF_BYCOMMAND | (e.RestoreEnabled ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(menu, SC_MINIMIZE, MF_BYCOMMAND | (e.MinimizeEnabled ? MF_ENABLED : MF_GRAYED));
}

void Paint(HWND window) {
  PAINTSTRUCT ps;
  if (!BeginPaint(window, &ps)) return;
  RequestDisplayCacheReset();
  RecordRepaint();
  RedrawAllButtons(window);
  EndPaint(window, &ps);
}

void EraseBackground(HDC dc) {
  GdiSurface g;
  if (!OpenGdiSurface(&g, dc)) return;
  PaintBackground(GdiSurfaceOf(&g));
  CloseGdiSurface(&g);
}

void Destroy(HWND window) {
  WINDOWPLACEMENT wp = {};
  wp.length = sizeof wp;
  // The normal position, so a minimised window stores where it comes back to.
  if (GetWindowPlacement(window, &wp)) DisplayPosition = {wp.rcNormalPosition.left, wp.rcNormalPosition.top};
  PostQuitMessage(0);
}

}  // namespace

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const Point32 at = MousePoint(static_cast<uint32_t>(lParam));
  switch (message) {
    case WM_CREATE:
      return 0;
    case WM_DESTROY:
      Destroy(window);
      return 0;
    case WM_ACTIVATE:
      if (FirstActivation) {
        SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        FirstActivation = false;
      }
      DefWindowProcA(window, message, wParam, lParam);
      return 0;
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_ERASEBKGND:
      EraseBackground(reinterpret_cast<HDC>(wParam));
      return 1;
    case WM_COMMAND:
      DispatchCommand(window, LOWORD(wParam));
      return 0;
    case WM_SYSCOMMAND:
      DefWindowProcA(window, message, wParam, lParam);
      return 0;
    case WM_INITMENU:
      EnableSystemMenu(window, reinterpret_cast<HMENU>(wParam));
      DefWindowProcA(window, message, wParam, 0);
      return 0;
    case WM_MOUSEMOVE:
      if (DragState == 1)
        DragMove(window, at);
      else
        ButtonHoverTracking(window, at.x, at.y);
      DefWindowProcA(window, message, wParam, lParam);
      return 0;
    case WM_MOUSELEAVE:
      if (DragState == 0) ButtonMouseLeft(window);
      return 0;
    case WM_LBUTTONDOWN:
      PressPosition = at;
      DragStart(window, at);
      ButtonPress(window, at.x, at.y);
      DefWindowProcA(window, message, wParam, lParam);
      return 0;
    case WM_LBUTTONDBLCLK:
      PressPosition = at;
      DoubleClickActionAt(window, at.x, at.y);
      ButtonPress(window, at.x, at.y);
      DefWindowProcA(window, message, wParam, lParam);
      return 0;
    case WM_LBUTTONUP:
      if (DragState != 0)
        DragEnd(window);
      else
        ButtonRelease(window, at.x, at.y);
      DefWindowProcA(window, message, wParam, lParam);
      return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      RightPress(window, at.x, at.y);
      DefWindowProcA(window, message, wParam, lParam);
      return 0;
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_KEYDOWN:
      // F9 starts or stops a recording; a held key's repeats do nothing.
      if (wParam == VK_F9 && (lParam & (1 << 30)) == 0) ToggleRecording(window);
      return DefWindowProcA(window, message, wParam, lParam);
    case RecordFailedMessage:
      OnRecordFailed(window, wParam);
      return 0;
    case DockMessage:
      Dock(window, lParam);
      return DefWindowProcA(window, message, wParam, lParam);
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}
