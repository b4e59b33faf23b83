/*
 * Works out docking, dragging, the restored origin and the system menu from plain values, leaving
 * the system calls to the window's message handlers. BeginDrag records what DragOrigin and EndDrag
 * later use, and NoteWindowOrigin feeds RestoredOrigin.
 */
#include "app/window_logic.h"


Point32 DockOrigin(int32_t sw, int32_t sh, int32_t windowWidth, int32_t position, int32_t windowHeight) {
  const int32_t free = sw - windowWidth;
  int32_t x = DockMarginLeft;
  // On a screen 1920 wide a window of 574 leaves 1346 free: x is 673 centred and 1346 at the
  // right. A window wider than the screen starts at 0.
  if (position == 1 || position == 4) x = free < 0 ? 0 : free / 2;
  if (position == 2 || position == 5) x = free < 0 ? 0 : free;
  const bool top = position == 0 || position == 1 || position == 2;
  // A screen lower than the window gives a negative y; it is left so.
  const int32_t y = top ? DockMarginTop : sh - windowHeight;
  return Point32{x, y};
}

bool DragStartsAt(const ClientRect& dragStrip, int32_t x, int32_t y, CaptureHolder holder) {
  return holder != CaptureHeldByOther && RectContains(dragStrip, x, y);
}

void BeginDrag(MainWindowState* w, Point32 anchor, uintptr_t replaced, uintptr_t dragCursor) {
  if (w->DragState == 0 && replaced != dragCursor) w->SavedClassCursor = replaced;
  w->DragAnchor = anchor;
  w->DragState = 1;
}

bool CaptureChangeEndsDrag(const MainWindowState& w, CaptureHolder newHolder) {
  return w.DragState != 0 && newHolder != CaptureHeldBySelf;
}

uintptr_t EndDrag(MainWindowState* w) {
  w->DragState = 0;
  return w->SavedClassCursor;
}

Point32 DragOrigin(const MainWindowState& w, Point32 cursorScreen) {
  // With the anchor at (10, 5) and the cursor at (110, 55), the origin becomes (100, 50).
  return Point32{cursorScreen.x - w.DragAnchor.x, cursorScreen.y - w.DragAnchor.y};
}

void NoteWindowOrigin(MainWindowState* w, Point32 screenOrigin, bool minimised, bool maximised) {
  // Minimised and maximised origins are not where the window comes back to.
  if (minimised || maximised) return;
  w->RestoredTrack = RestoredOriginTrack{true, screenOrigin};
}

bool RestoredOrigin(const MainWindowState& w, bool placementRead, Point32 placementNormal, Point32* out) {
  if (w.RestoredTrack.Known) {
    *out = w.RestoredTrack.Origin;
    return true;
  }
  if (!placementRead) return false;
  *out = placementNormal;
  return true;
}

SystemMenuEnabling SystemMenuFor(bool placementRead, uint32_t showCmd) {
  // Show states 1 (normal), 2 (minimised) and 3 (maximised) masked with 6 give 0, 2 and 2, so only
  // the first counts as normal.
  const bool normal = !placementRead || (showCmd & 6) == 0;
  return SystemMenuEnabling{!normal, normal};
}
