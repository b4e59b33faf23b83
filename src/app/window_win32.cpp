#include "app/options.h"
#include "app/shell_win32.h"
#include "app/window_logic.h"
#include "base/geometry.h"
#include "controls/buttons_win32.h"
#include "controls/commands_win32.h"
#include "engine/refresh_win32.h"
#include "gfx/gdi_surface_win32.h"
#include "gfx/zoom_surface.h"
#include "link/masks_win32.h"
#include "panels/background.h"
#include "panels/caches.h"
#include "panels/frame.h"
#include "panels/layout.h"
#include "record/record_win32.h"

namespace {

bool FirstActivation = true;

// Where the restored window stands; nothing when the window cannot be asked.
bool RestoredTopLeft(HWND window, Point32* out) {
  WINDOWPLACEMENT wp = {};
  wp.length = sizeof wp;
  const bool read = GetWindowPlacement(window, &wp) != 0;
  return RestoredOrigin(read, Point32{wp.rcNormalPosition.left, wp.rcNormalPosition.top}, out);
}

// Moves the window's origin to `target` unless it is there already.
void MoveWindowTo(HWND window, Point32 target) {
  Point32 current;
  if (!RestoredTopLeft(window, &current)) return;
  if (!MoveNeeded(target, current)) return;
  SetWindowPos(window, nullptr, target.x, target.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// Every move reaches here, ours and the system's (restore, start-up placement).
void NoteMove(HWND window) {
  RECT r;
  if (!GetWindowRect(window, &r)) return;
  NoteWindowOrigin(Point32{r.left, r.top}, IsIconic(window) != 0, IsZoomed(window) != 0);
}

CaptureHolder HolderOf(HWND window, HWND holder) {
  if (holder == nullptr) return CaptureHeldByNone;
  return holder == window ? CaptureHeldBySelf : CaptureHeldByOther;
}

// `at` in display pixels for the strip, `client` in window pixels for the anchor.
void DragStart(HWND window, Point32 at, Point32 client) {
  // Someone else's capture (a menu, another drag) wins: no drag.
  if (!DragStartsAt(at.x, at.y, HolderOf(window, GetCapture()))) return;
  SetCapture(window);
  HCURSOR sizeAll = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_SIZEALL));
  const LONG_PTR replaced = SetClassLongPtrA(window, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(sizeAll));
  SetCursor(sizeAll);
  BeginDrag(client, static_cast<uintptr_t>(replaced), reinterpret_cast<uintptr_t>(sizeAll));
}

void DragMove(HWND window, Point32 at) {
  POINT p = {at.x, at.y};
  if (!ClientToScreen(window, &p)) return;
  MoveWindowTo(window, DragOrigin(Point32{p.x, p.y}));
}

void GiveBackClassCursor(HWND window) {
  const uintptr_t saved = EndDrag();
  if (saved != 0) SetClassLongPtrA(window, GCLP_HCURSOR, static_cast<LONG_PTR>(saved));
}

// The drag is over before the capture goes, so the capture change this
// release causes finds no drag to end.
void DragEnd(HWND window) {
  GiveBackClassCursor(window);
  ReleaseCapture();
}

// Another window, a menu or the system took the capture: the button that
// started the drag may be released where this window never hears it.
void CaptureChanged(HWND window, HWND newHolder) {
  if (CaptureChangeEndsDrag(HolderOf(window, newHolder))) GiveBackClassCursor(window);
}

void Dock(HWND window, LPARAM position) {
  const Point32 target = DockOrigin(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                    ZoomedWindowWidth(Layout.UnitCount.load(), Options.Zoom),
                                    static_cast<int32_t>(position), ZoomedWindowHeight(Options.Zoom));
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
  RedrawAllButtons(window, Options.Zoom);
  // No button is lit now, so the capture a lit button took has no purpose
  // left; a drag keeps its own.
  if (WindowState.DragState == 0 && GetCapture() == window) ReleaseCapture();
  EndPaint(window, &ps);
}

void EraseBackground(HDC dc) {
  NoteWindowDrawnElsewhere();
  GdiSurface g;
  if (!OpenGdiSurface(&g, dc)) return;
  ZoomSurface zoom;
  PaintBackground(ZoomedSurface(&zoom, GdiSurfaceOf(&g), Options.Zoom));
  CloseGdiSurface(&g);
}

// The display thread must not draw with a half-changed layout. The timer
// goes first, as at shutdown: a tick still running could otherwise signal
// the event the stop is closing. The new thread starts a new timer.
void ChangeUnitCount(HWND window, int32_t units) {
  StopRefreshTimer();
  StopDisplayThread();
  ShowWindow(window, SW_HIDE);
  LayoutUnits(units);
  SetWindowPos(window, nullptr, 0, 0, ZoomedWindowWidth(units, Options.Zoom), ZoomedWindowHeight(Options.Zoom),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(window, SW_SHOW);
  StartDisplayThread(window);
}

void Command(HWND window, WPARAM wParam) {
  const CommandContext context{Layout.UnitCount.load(), WindowState.PressPosition, ChangeUnitCount, Options.TextLanguage};
  DispatchCommand(window, LOWORD(wParam), context);
}

void Destroy(HWND window) {
  // The restored position, so a minimised window stores where it comes back to.
  Point32 restored;
  if (RestoredTopLeft(window, &restored)) Options.Position = restored;
  PostQuitMessage(0);
}

}  // namespace

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Window pixels for the drag and the menus, display pixels for hit tests.
  const Point32 client = MousePoint(static_cast<uint32_t>(lParam));
  const Point32 at = LogicalPoint(client, Options.Zoom);
  const int zoom = Options.Zoom;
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
      Command(window, wParam);
      return 0;
    case WM_SYSCOMMAND:
      DefWindowProcA(window, message, wParam, lParam);
      return 0;
    case WM_INITMENU:
      EnableSystemMenu(window, reinterpret_cast<HMENU>(wParam));
      DefWindowProcA(window, message, wParam, 0);
      return 0;
    case WM_MOUSEMOVE:
      if (WindowState.DragState == 1)
        DragMove(window, client);
      else
        ButtonHoverTracking(window, zoom, at.x, at.y);
      DefWindowProcA(window, message, wParam, lParam);
      return 0;
    case WM_MOVE:
      NoteMove(window);
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_CAPTURECHANGED:
      CaptureChanged(window, reinterpret_cast<HWND>(lParam));
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_MOUSELEAVE:
      if (WindowState.DragState == 0) ButtonMouseLeft(window, zoom);
      return 0;
    case WM_LBUTTONDOWN:
      WindowState.PressPosition = client;
      DragStart(window, at, client);
      ButtonPress(window, zoom, at.x, at.y);
      DefWindowProcA(window, message, wParam, lParam);
      return 0;
    case WM_LBUTTONDBLCLK:
      WindowState.PressPosition = client;
      DoubleClickActionAt(window, Layout.UnitCount.load(), at.x, at.y);
      ButtonPress(window, zoom, at.x, at.y);
      DefWindowProcA(window, message, wParam, lParam);
      return 0;
    case WM_LBUTTONUP:
      if (WindowState.DragState != 0)
        DragEnd(window);
      else
        ButtonRelease(window, zoom, at.x, at.y);
      DefWindowProcA(window, message, wParam, lParam);
      return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      RightPress(window, Layout.UnitCount.load(), at, client, Options.TextLanguage);
      DefWindowProcA(window, message, wParam, lParam);
      return 0;
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_KEYDOWN:
      // F9 starts or stops a recording; a held key's repeats do nothing.
      if (wParam == VK_F9 && (lParam & (1 << 30)) == 0) ToggleRecording(window, Options, Layout.UnitCount.load());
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
