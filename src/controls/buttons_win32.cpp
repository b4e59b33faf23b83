/*
 * Puts the button bar's decisions into effect on the window. Mouse events go to ButtonHoverAt,
 * ButtonPressAt or ButtonReleaseAt, which return an action; Perform then draws, changes the
 * capture and posts the command, in that order. Drawing takes a device context for each call and
 * goes through the zoomed surface.
 */
#include "controls/buttons_win32.h"

#include "base/geometry.h"
#include "gfx/gdi_surface_win32.h"
#include "gfx/zoom_surface.h"

namespace {

// Draws `count` buttons with one device context; false without one.
bool DrawButtons(const ButtonTarget& target, const ButtonBarState& bar, const int* indices, const int* states,
                 int count) {
  HDC dc = GetDC(target.Window);
  if (!dc) return false;
  GdiSurface gdi;
  if (OpenGdiSurface(&gdi, dc, target.Sheets)) {
    ZoomSurface zoom;
    const Surface s = ZoomedSurface(&zoom, GdiSurfaceOf(&gdi), target.Zoom);
    for (int i = 0; i < count; ++i) DrawButtonOn(s, bar, indices[i], states[i]);
    CloseGdiSurface(&gdi);
  }
  ReleaseDC(target.Window, dc);
  return true;
}

// Where the capture does not bring mouse moves from outside the window (Wine
// without a button held), the leave notice tells us the cursor has gone.
void WatchForLeave(HWND window) {
  TRACKMOUSEEVENT track = {};
  track.cbSize = sizeof track;
  track.dwFlags = TME_LEAVE;
  track.hwndTrack = window;
  TrackMouseEvent(&track);
}

// An action may carry at most two draws, the size of the local arrays. A PostCommand of 0 posts
// nothing.
void Perform(const ButtonTarget& target, const ButtonBarState& bar, const ButtonAction& a) {
  int indices[2], states[2];
  for (int i = 0; i < a.DrawCount; ++i) indices[i] = a.Draws[i].Index, states[i] = a.Draws[i].State;
  if (a.DrawCount > 0) DrawButtons(target, bar, indices, states, a.DrawCount);
  if (a.Capture == CaptureTake) {
    SetCapture(target.Window);
    WatchForLeave(target.Window);
  }
  if (a.Capture == CaptureRelease) ReleaseCapture();
  // Posted, not sent: the command runs from the message loop after this mouse message is done.
  if (a.PostCommand) PostMessageA(target.Window, WM_COMMAND, static_cast<WPARAM>(a.PostCommand), 0);
}

}  // namespace

int DrawButton(const ButtonTarget& target, const ButtonBarState& bar, int index, int state) {
  if (index < 0 || index >= ButtonCount) return 0;
  return DrawButtons(target, bar, &index, &state, 1) ? 1 : 0;
}

// Everything is drawn normal, so the remembered hover button is dropped afterwards to match.
void RedrawAllButtons(const ButtonTarget& target, ButtonBarState* bar) {
  int indices[ButtonCount], states[ButtonCount];
  for (int i = 0; i < ButtonCount; ++i) indices[i] = i, states[i] = ButtonNormal;
  DrawButtons(target, *bar, indices, states, ButtonCount);
  ForgetHoverButton(bar);
}

// Asks for the cursor's real position and treats it as a mouse move, so a button still under the
// cursor can stay lit.
void ButtonMouseLeft(const ButtonTarget& target, ButtonBarState* bar) {
  if (bar->HoverButton == -1) return;
  // A popup menu holding the mouse is not ours to release.
  HWND capture = GetCapture();
  if (capture != nullptr && capture != target.Window) return;
  POINT p;
  if (!GetCursorPos(&p) || !ScreenToClient(target.Window, &p)) return;
  const Point32 at = LogicalPoint(Point32{p.x, p.y}, target.Zoom);
  ButtonHoverTracking(target, bar, at.x, at.y);
  // A leave notice comes once per request, so it is asked for again while a button is lit.
  if (bar->HoverButton != -1) WatchForLeave(target.Window);
}

void ButtonHoverTracking(const ButtonTarget& target, ButtonBarState* bar, int32_t x, int32_t y) {
  // Perform takes the bar by reference and so draws with the state ButtonHoverAt has left in it.
  Perform(target, *bar, ButtonHoverAt(bar, x, y));
}
void ButtonPress(const ButtonTarget& target, ButtonBarState* bar, int32_t x, int32_t y) {
  Perform(target, *bar, ButtonPressAt(bar, x, y));
}
void ButtonRelease(const ButtonTarget& target, ButtonBarState* bar, int32_t x, int32_t y) {
  Perform(target, *bar, ButtonReleaseAt(bar, x, y));
}
