#include "controls/buttons_win32.h"

#include "base/geometry.h"
#include "panels/buttons.h"

int DrawButton(HWND window, int zoom, int index, int state) {
  if (index < 0 || index >= ButtonCount) return 0;
  HDC dc = GetDC(window);
  if (!dc) return 0;
  const ButtonEntry& b = ButtonBar.Buttons[index];
  HDC memory = CreateCompatibleDC(dc);
  if (memory && b.Sheet) {
    HGDIOBJ previous = SelectObject(memory, static_cast<HBITMAP>(b.Sheet));
    // The sheet is enlarged like the display: the block is too.
    const int z = zoom;
    BitBlt(dc, z * b.DestX, z * b.DestY, z * b.Width, z * b.Height, memory, z * b.SourceX,
           z * (b.SourceY + ButtonStateRowPitch * state), SRCCOPY);
    SelectObject(memory, previous);
  }
  if (memory) DeleteDC(memory);
  ReleaseDC(window, dc);
  return 1;
}

void RedrawAllButtons(HWND window, int zoom) {
  for (int i = 0; i < ButtonCount; ++i) DrawButton(window, zoom, i, ButtonNormal);
  ForgetHoverButton();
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

void Perform(HWND window, int zoom, const ButtonAction& a) {
  for (int i = 0; i < a.DrawCount; ++i) DrawButton(window, zoom, a.Draws[i].Index, a.Draws[i].State);
  if (a.Capture == CaptureTake) {
    SetCapture(window);
    WatchForLeave(window);
  }
  if (a.Capture == CaptureRelease) ReleaseCapture();
  if (a.PostCommand) PostMessageA(window, WM_COMMAND, static_cast<WPARAM>(a.PostCommand), 0);
}

}  // namespace

void ButtonMouseLeft(HWND window, int zoom) {
  if (ButtonBar.HoverButton == -1) return;
  // A popup menu holding the mouse is not ours to release.
  HWND capture = GetCapture();
  if (capture != nullptr && capture != window) return;
  POINT p;
  if (!GetCursorPos(&p) || !ScreenToClient(window, &p)) return;
  const Point32 at = LogicalPoint(Point32{p.x, p.y}, zoom);
  ButtonHoverTracking(window, zoom, at.x, at.y);
  if (ButtonBar.HoverButton != -1) WatchForLeave(window);
}

void ButtonHoverTracking(HWND window, int zoom, int32_t x, int32_t y) { Perform(window, zoom, ButtonHoverAt(x, y)); }
void ButtonPress(HWND window, int zoom, int32_t x, int32_t y) { Perform(window, zoom, ButtonPressAt(x, y)); }
void ButtonRelease(HWND window, int zoom, int32_t x, int32_t y) { Perform(window, zoom, ButtonReleaseAt(x, y)); }
