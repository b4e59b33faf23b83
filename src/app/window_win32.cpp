#include "app/shell_state.h"
#include "app/shell_win32.h"
#include "app/window_logic.h"
#include "controls/buttons_win32.h"
#include "controls/commands_win32.h"
#include "engine/frame.h"
#include "gfx/gdi_surface_win32.h"
#include "gfx/zoom_surface.h"
#include "link/masks_win32.h"
#include "panels/layout.h"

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

// `at` in display pixels for the strip, `client` in window pixels for the anchor.
void DragStart(HWND window, Point32 at, Point32 client) {
  if (!DragStartsAt(at.x, at.y)) return;
  // Someone else's capture (a menu, another drag) wins: no drag.
  if (SetCapture(window) != nullptr) return;
  HCURSOR sizeAll = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_SIZEALL));
  SavedClassCursor = reinterpret_cast<HCURSOR>(
      SetClassLongPtrA(window, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(sizeAll)));
  SetCursor(sizeAll);
  DragAnchor = client;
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
                                    static_cast<int32_t>(position), ZoomedWindowHeight());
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
  RedrawAllButtons(window);
  EndPaint(window, &ps);
}

void EraseBackground(HDC dc) {
  GdiSurface g;
  if (!OpenGdiSurface(&g, dc)) return;
  ZoomSurface zoom;
  PaintBackground(ZoomedSurface(&zoom, GdiSurfaceOf(&g), DisplayZoom));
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
  // Window pixels for the drag and the menus, display pixels for hit tests.
  const Point32 client = MousePoint(static_cast<uint32_t>(lParam));
  const Point32 at = LogicalPoint(client, DisplayZoom);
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
        DragMove(window, client);
      else
        ButtonHoverTracking(window, at.x, at.y);
      DefWindowProcA(window, message, wParam, lParam);
      return 0;
    case WM_MOUSELEAVE:
      if (DragState == 0) ButtonMouseLeft(window);
      return 0;
    case WM_LBUTTONDOWN:
      PressPosition = client;
      DragStart(window, at, client);
      ButtonPress(window, at.x, at.y);
      DefWindowProcA(window, message, wParam, lParam);
      return 0;
    case WM_LBUTTONDBLCLK:
      PressPosition = client;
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
      RightPress(window, at, client);
      DefWindowProcA(window, message, wParam, lParam);
      return 0;
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wParam));
      return 0;
    case DockMessage:
      Dock(window, lParam);
      return DefWindowProcA(window, message, wParam, lParam);
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}
