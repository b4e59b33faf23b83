/*
 * Decides docking, dragging and menu states from plain numbers, keeping what must last between
 * messages in WindowState. A drag runs from BeginDrag through DragOrigin to EndDrag, while
 * NoteWindowOrigin records the moves that RestoredOrigin later prefers over the placement.
 */
#include "app/window_logic.h"

#include "panels/layout.h"

MainWindowState WindowState = {0, {0, 0}, 0, {0, 0}, {false, {0, 0}}};

Point32 DockOrigin(int32_t sw, int32_t sh, int32_t windowWidth, int32_t position, int32_t windowHeight) {
  const int32_t free = sw - windowWidth;
  int32_t x = DockMarginLeft;
  // Positions 0 to 2 run along the top and the others along the bottom. With sw 1920 and a
  // 916-pixel window, free is 1004, so position 1 gives x = 502 and position 2 gives x = 1004. A
  // window wider than the screen starts at 0.
  if (position == 1 || position == 4) x = free < 0 ? 0 : free / 2;
  if (position == 2 || position == 5) x = free < 0 ? 0 : free;
  const bool top = position == 0 || position == 1 || position == 2;
  // A screen lower than the window gives a negative y; it is left so.
  const int32_t y = top ? DockMarginTop : sh - windowHeight;
  return Point32{x, y};
}

bool DragStartsAt(int32_t x, int32_t y, CaptureHolder holder) {
  return holder != CaptureHeldByOther && RectContains(Layout.DragStrip, x, y);
}

void BeginDrag(Point32 anchor, uintptr_t replaced, uintptr_t dragCursor) {
  if (WindowState.DragState == 0 && replaced != dragCursor) WindowState.SavedClassCursor = replaced;
  WindowState.DragAnchor = anchor;
  WindowState.DragState = 1;
}

bool CaptureChangeEndsDrag(CaptureHolder newHolder) { return WindowState.DragState != 0 && newHolder != CaptureHeldBySelf; }

uintptr_t EndDrag() {
  WindowState.DragState = 0;
  return WindowState.SavedClassCursor;
}

Point32 DragOrigin(Point32 cursorScreen) {
  return Point32{cursorScreen.x - WindowState.DragAnchor.x, cursorScreen.y - WindowState.DragAnchor.y};
}

void NoteWindowOrigin(Point32 screenOrigin, bool minimised, bool maximised) {
  // Minimised and maximised origins are not where the window comes back to.
  if (minimised || maximised) return;
  WindowState.RestoredTrack = RestoredOriginTrack{true, screenOrigin};
}

bool RestoredOrigin(bool placementRead, Point32 placementNormal, Point32* out) {
  if (WindowState.RestoredTrack.Known) {
    *out = WindowState.RestoredTrack.Origin;
    return true;
  }
  if (!placementRead) return false;
  *out = placementNormal;
  return true;
}

SystemMenuEnabling SystemMenuFor(bool placementRead, uint32_t showCmd) {
  // Show states 2 (minimised) and 3 (maximised) both have bit 2 set and 1 (normal) has neither
  // bit, so only Restore is enabled for the first two.
  const bool normal = !placementRead || (showCmd & 6) == 0;
  return SystemMenuEnabling{!normal, normal};
}
