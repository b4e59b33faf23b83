#include "app/settings.h"
#include "app/shell_win32.h"
#include "app/window_logic.h"
#include "base/geometry.h"
#include "controls/buttons_win32.h"
#include "controls/commands_win32.h"
#include "gfx/gdi_surface_win32.h"
#include "gfx/zoom_surface.h"
#include "link/masks_win32.h"
#include "panels/background.h"
#include "panels/frame.h"

namespace {

// The shell the window was made with (null before WM_NCCREATE).
Shell* ShellOf(HWND window) { return reinterpret_cast<Shell*>(GetWindowLongPtrA(window, GWLP_USERDATA)); }

ButtonTarget ButtonsOf(HWND window, Shell& shell) { return ButtonTarget{window, &shell.Images, shell.Run.Zoom}; }

// Where the restored window stands; nothing when the window cannot be asked.
bool RestoredTopLeft(HWND window, const MainWindowState& state, Point32* out) {
  WINDOWPLACEMENT wp = {};
  wp.length = sizeof wp;
  const bool read = GetWindowPlacement(window, &wp) != 0;
  return RestoredOrigin(state, read, Point32{wp.rcNormalPosition.left, wp.rcNormalPosition.top}, out);
}

// Moves the window's origin to `target` unless it is there already.
void MoveWindowTo(HWND window, const MainWindowState& state, Point32 target) {
  Point32 current;
  if (!RestoredTopLeft(window, state, &current)) return;
  if (!MoveNeeded(target, current)) return;
  SetWindowPos(window, nullptr, target.x, target.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// Every move reaches here, ours and the system's (restore, start-up placement).
void NoteMove(HWND window, MainWindowState* state) {
  RECT r;
  if (!GetWindowRect(window, &r)) return;
  NoteWindowOrigin(state, Point32{r.left, r.top}, IsIconic(window) != 0, IsZoomed(window) != 0);
}

CaptureHolder HolderOf(HWND window, HWND holder) {
  if (holder == nullptr) return CaptureHeldByNone;
  return holder == window ? CaptureHeldBySelf : CaptureHeldByOther;
}

// `at` in display pixels for the strip, `client` in window pixels for the anchor.
void DragStart(HWND window, Shell& shell, Point32 at, Point32 client) {
  // Someone else's capture (a menu, another drag) wins: no drag.
  if (!DragStartsAt(shell.Run.Layout.DragStrip, at.x, at.y, HolderOf(window, GetCapture()))) return;
  SetCapture(window);
  HCURSOR sizeAll = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_SIZEALL));
  const LONG_PTR replaced = SetClassLongPtrA(window, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(sizeAll));
  SetCursor(sizeAll);
  BeginDrag(&shell.WindowState, client, static_cast<uintptr_t>(replaced), reinterpret_cast<uintptr_t>(sizeAll));
}

void DragMove(HWND window, const MainWindowState& state, Point32 at) {
  POINT p = {at.x, at.y};
  if (!ClientToScreen(window, &p)) return;
  MoveWindowTo(window, state, DragOrigin(state, Point32{p.x, p.y}));
}

void GiveBackClassCursor(HWND window, MainWindowState* state) {
  const uintptr_t saved = EndDrag(state);
  if (saved != 0) SetClassLongPtrA(window, GCLP_HCURSOR, static_cast<LONG_PTR>(saved));
}

// The drag is over before the capture goes, so the capture change this
// release causes finds no drag to end.
void DragEnd(HWND window, MainWindowState* state) {
  GiveBackClassCursor(window, state);
  ReleaseCapture();
}

// Another window, a menu or the system took the capture: the button that
// started the drag may be released where this window never hears it.
void CaptureChanged(HWND window, MainWindowState* state, HWND newHolder) {
  if (CaptureChangeEndsDrag(*state, HolderOf(window, newHolder))) GiveBackClassCursor(window, state);
}

void Dock(HWND window, Shell& shell, LPARAM position) {
  const int32_t zoom = shell.Run.Zoom;
  const Point32 target = DockOrigin(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                    ZoomedWindowWidth(shell.Run.Layout.UnitCount.load(), zoom),
                                    static_cast<int32_t>(position), ZoomedWindowHeight(zoom));
  MoveWindowTo(window, shell.WindowState, target);
}

void EnableSystemMenu(HWND window, HMENU menu) {
  WINDOWPLACEMENT wp = {};
  wp.length = sizeof wp;
  const bool read = GetWindowPlacement(window, &wp) != 0;
  const SystemMenuEnabling e = SystemMenuFor(read, read ? wp.showCmd : 0);
  EnableMenuItem(menu, SC_RESTORE, MF_BYCOMMAND | (e.RestoreEnabled ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(menu, SC_MINIMIZE, MF_BYCOMMAND | (e.MinimizeEnabled ? MF_ENABLED : MF_GRAYED));
}

void Paint(HWND window, Shell& shell) {
  PAINTSTRUCT ps;
  if (!BeginPaint(window, &ps)) return;
  RequestDisplayCacheReset(&shell.Run.Display);
  RecordRepaint(&shell.Recording);
  RedrawAllButtons(ButtonsOf(window, shell), &shell.Run.ButtonBar);
  // No button is lit now, so the capture a lit button took has no purpose
  // left; a drag keeps its own.
  if (shell.WindowState.DragState == 0 && GetCapture() == window) ReleaseCapture();
  EndPaint(window, &ps);
}

void EraseBackground(Shell& shell, HDC dc) {
  NoteWindowDrawnElsewhere(&shell.Run.Display);
  GdiSurface g;
  if (!OpenGdiSurface(&g, dc, &shell.Images)) return;
  ZoomSurface zoom;
  PaintBackground(ZoomedSurface(&zoom, GdiSurfaceOf(&g), shell.Run.Zoom), shell.Run.Layout.UnitCount.load());
  CloseGdiSurface(&g);
}

// The display thread must not draw with a half-changed layout. The timer
// goes first, as at shutdown: a tick still running could otherwise signal
// the event the stop is closing. The new thread starts a new timer.
void ChangeUnitCount(HWND window, int32_t units) {
  Shell* shell = ShellOf(window);
  if (!shell) return;
  const int32_t zoom = shell->Run.Zoom;
  StopRefreshTimer(&shell->Engine);
  StopDisplayThread(&shell->Engine);
  ShowWindow(window, SW_HIDE);
  LayoutUnits(&shell->Run, units);
  SetWindowPos(window, nullptr, 0, 0, ZoomedWindowWidth(units, zoom), ZoomedWindowHeight(zoom),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(window, SW_SHOW);
  StartDisplayThread(&shell->Engine, window);
}

void Command(HWND window, Shell& shell, WPARAM wParam) {
  const CommandContext context{shell.Run.Layout.UnitCount.load(), shell.WindowState.PressPosition, ChangeUnitCount,
                               shell.Options.TextLanguage, &shell.ChannelMenu, &shell.Run.Snapshot};
  DispatchCommand(window, LOWORD(wParam), context);
}

RecordingStart RecordingNow(Shell& shell) {
  return RecordingStart{&shell.Options, shell.Run.Layout.UnitCount.load(), &shell.Run.Player,
                        SnapshotRingBytes(shell.Run.Ring) != 0, &shell.Run.Colours, LoadRecordSound()};
}

void Destroy(HWND window, Shell& shell) {
  // The restored position, so a minimised window stores where it comes back to.
  Point32 restored;
  if (RestoredTopLeft(window, shell.WindowState, &restored)) shell.Options.Position = restored;
  PostQuitMessage(0);
}

}  // namespace

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const CREATESTRUCTA* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return DefWindowProcA(window, message, wParam, lParam);
  }
  Shell* held = ShellOf(window);
  if (held == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  Shell& shell = *held;
  DisplayRun& run = shell.Run;
  MainWindowState& state = shell.WindowState;
  // Window pixels for the drag and the menus, display pixels for hit tests.
  const Point32 client = MousePoint(static_cast<uint32_t>(lParam));
  const Point32 at = LogicalPoint(client, run.Zoom);
  const ButtonTarget buttons = ButtonsOf(window, shell);
  switch (message) {
    case WM_CREATE:
      return 0;
    case WM_DESTROY:
      Destroy(window, shell);
      return 0;
    case WM_ACTIVATE:
      if (shell.FirstActivation) {
        SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        shell.FirstActivation = false;
      }
      DefWindowProcA(window, message, wParam, lParam);
      return 0;
    case WM_PAINT:
      Paint(window, shell);
      return 0;
    case WM_ERASEBKGND:
      EraseBackground(shell, reinterpret_cast<HDC>(wParam));
      return 1;
    case WM_COMMAND:
      Command(window, shell, wParam);
      return 0;
    case WM_SYSCOMMAND:
      DefWindowProcA(window, message, wParam, lParam);
      return 0;
    case WM_INITMENU:
      EnableSystemMenu(window, reinterpret_cast<HMENU>(wParam));
      DefWindowProcA(window, message, wParam, 0);
      return 0;
    case WM_MOUSEMOVE:
      if (state.DragState == 1)
        DragMove(window, state, client);
      else
        ButtonHoverTracking(buttons, &run.ButtonBar, at.x, at.y);
      DefWindowProcA(window, message, wParam, lParam);
      return 0;
    case WM_MOVE:
      NoteMove(window, &state);
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_CAPTURECHANGED:
      CaptureChanged(window, &state, reinterpret_cast<HWND>(lParam));
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_MOUSELEAVE:
      if (state.DragState == 0) ButtonMouseLeft(buttons, &run.ButtonBar);
      return 0;
    case WM_LBUTTONDOWN:
      state.PressPosition = client;
      DragStart(window, shell, at, client);
      ButtonPress(buttons, &run.ButtonBar, at.x, at.y);
      DefWindowProcA(window, message, wParam, lParam);
      return 0;
    case WM_LBUTTONDBLCLK:
      state.PressPosition = client;
      DoubleClickActionAt(window, &shell.ChannelMenu, run.Snapshot, run.Layout.UnitCount.load(), at.x, at.y);
      ButtonPress(buttons, &run.ButtonBar, at.x, at.y);
      DefWindowProcA(window, message, wParam, lParam);
      return 0;
    case WM_LBUTTONUP:
      if (state.DragState != 0)
        DragEnd(window, &state);
      else
        ButtonRelease(buttons, &run.ButtonBar, at.x, at.y);
      DefWindowProcA(window, message, wParam, lParam);
      return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      RightPress(window, &shell.ChannelMenu, run.Snapshot, run.Layout.UnitCount.load(), at, client,
                 shell.Options.TextLanguage);
      DefWindowProcA(window, message, wParam, lParam);
      return 0;
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_KEYDOWN:
      // F9 starts or stops a recording; a held key's repeats do nothing.
      if (wParam == VK_F9 && (lParam & (1 << 30)) == 0) ToggleRecording(&shell.Recording, window, RecordingNow(shell));
      return DefWindowProcA(window, message, wParam, lParam);
    case RecordFailedMessage:
      OnRecordFailed(&shell.Recording, window, wParam);
      return 0;
    case RecordSoundMessage:
      OnRecordSound(&shell.Recording, window, wParam, lParam);
      return 0;
    case DockMessage:
      Dock(window, shell, lParam);
      return DefWindowProcA(window, message, wParam, lParam);
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}
