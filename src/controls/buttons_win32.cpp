#include "controls/buttons_win32.h"

#include "app/shell_state.h"
#include "app/window_logic.h"
#include "controls/buttons.h"
#include "gfx/images_win32.h"

void* ButtonSheetHandle() { return ButtonImage; }

int DrawButton(HWND window, int index, int state) {
  if (index < 0 || index >= ButtonCount) return 0;
  HDC dc = GetDC(window);
  if (!dc) return 0;
  const ButtonEntry& b = Buttons[index];
  HDC memory = CreateCompatibleDC(dc);
  if (memory && b.Sheet) {
    HGDIOBJ previous = SelectObject(memory, static_cast<HBITMAP>(b.Sheet));
    // The sheet is enlarged like the display: the block is too.
    const int z = DisplayZoom;
    BitBlt(dc, z * b.DestX, z * b.DestY, z * b.Width, z * b.Height, memory, z * b.SourceX,
           z * (b.SourceY + 16 * state), SRCCOPY);
    SelectObject(memory, previous);
  }
  if (memory) DeleteDC(memory);
  ReleaseDC(window, dc);
  return 1;
}

void RedrawAllButtons(HWND window) {
  for (int i = 0; i < ButtonCount; ++i) DrawButton(window, i, ButtonNormal);
  HoverButton = -1;
}

namespace {

// Where the capture does not bring mouse moves from outside the window (Wine
// without a button held), the leave notice tells us the cursor has gone.
void WatchForLeave(HWND window) {
  TRACKMOUSEEVENT track = {};
  track.cbSize = sizeof track;
  track.dwFlags = TME_LEAVE;
  track.hwndTrack = window;
  TrackMouseEvent(&track);
}

void Perform(HWND window, const ButtonAction& a) {
  for (int i = 0; i < a.DrawCount; ++i) DrawButton(window, a.Draws[i].Index, a.Draws[i].State);
  if (a.Capture == CaptureTake) {
    SetCapture(window);
    WatchForLeave(window);
  }
  if (a.Capture == CaptureRelease) ReleaseCapture();
  if (a.PostCommand) PostMessageA(window, WM_COMMAND, static_cast<WPARAM>(a.PostCommand), 0);
}

}  // namespace

void ButtonMouseLeft(HWND window) {
  if (HoverButton == -1) return;
  // A popup menu holding the mouse is not ours to release.
  HWND capture = GetCapture();
  if (capture != nullptr && capture != window) return;
  POINT p;
  if (!GetCursorPos(&p) || !ScreenToClient(window, &p)) return;
  const Point32 at = LogicalPoint(Point32{p.x, p.y}, DisplayZoom);
  ButtonHoverTracking(window, at.x, at.y);
  if (HoverButton != -1) WatchForLeave(window);
}

void ButtonHoverTracking(HWND window, int32_t x, int32_t y) { Perform(window, ButtonHoverAt(x, y)); }
void ButtonPress(HWND window, int32_t x, int32_t y) { Perform(window, ButtonPressAt(x, y)); }
void ButtonRelease(HWND window, int32_t x, int32_t y) { Perform(window, ButtonReleaseAt(x, y)); }
