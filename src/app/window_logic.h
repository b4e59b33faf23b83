// Decisions of the main window that need no platform: docking, the drag by
// the top strip, the restored position, the system menu's enabling and mouse
// coordinates.
#pragma once
#include <cstdint>

#include "base/geometry.h"

constexpr int32_t DockMarginLeft = 20;
constexpr int32_t DockMarginTop = 20;

// Window origin for docking position `position` on a screen of sw x sh.
Point32 DockOrigin(int32_t sw, int32_t sh, int32_t windowWidth, int32_t position,
                   int32_t windowHeight = WindowHeight);

// Who holds the mouse capture, seen from the main window.
enum CaptureHolder { CaptureHeldByNone = 0, CaptureHeldBySelf = 1, CaptureHeldByOther = 2 };

// The restored (neither minimised nor maximised) window's screen origin, as
// the window's own moves report it. The placement's normal position is in
// workspace coordinates on some systems and in screen coordinates on others,
// so it serves only until a move has been seen.
struct RestoredOriginTrack {
  bool Known;
  Point32 Origin;
};

// The main window's mouse and placement state; main thread only.
struct MainWindowState {
  int32_t DragState;  // 0 idle, 1 dragging
  Point32 DragAnchor;
  // The class cursor the drag cursor replaced (a platform handle, 0 for none),
  // given back when the drag ends.
  uintptr_t SavedClassCursor;
  // Client position of the last left press or left double-click.
  Point32 PressPosition;
  RestoredOriginTrack RestoredTrack;
};

// Whether a left press at (x, y) starts a drag: inside the drag strip, and not
// while another window (a menu, another program's drag) holds the mouse. A
// capture the window itself still holds for a lit button does not count.
bool DragStartsAt(const ClientRect& dragStrip, int32_t x, int32_t y, CaptureHolder holder);

// Records a drag begun at `anchor`, the class cursor `replaced` having given
// way to `dragCursor`. Only a cursor other than the drag cursor is kept to be
// given back, so a second start cannot make the four-way arrow permanent.
void BeginDrag(MainWindowState* w, Point32 anchor, uintptr_t replaced, uintptr_t dragCursor);
// Whether the capture passing to `newHolder` ends the drag under way: the
// drag lives on the window's capture.
bool CaptureChangeEndsDrag(const MainWindowState& w, CaptureHolder newHolder);
// Ends the drag; returns the class cursor to give back (0: leave it).
uintptr_t EndDrag(MainWindowState* w);
// The window origin that keeps the grabbed point under the cursor.
Point32 DragOrigin(const MainWindowState& w, Point32 cursorScreen);
// The move operation moves only when the target differs from where the
// restored window stands.
inline bool MoveNeeded(Point32 target, Point32 restoredTopLeft) {
  return target.x != restoredTopLeft.x || target.y != restoredTopLeft.y;
}

void NoteWindowOrigin(MainWindowState* w, Point32 screenOrigin, bool minimised, bool maximised);
// The restored origin into *out; false when neither a move was seen nor the
// placement could be read.
bool RestoredOrigin(const MainWindowState& w, bool placementRead, Point32 placementNormal, Point32* out);

// System menu items while the window is in show state `showCmd`; a placement
// that cannot be read counts as the normal state.
struct SystemMenuEnabling {
  bool RestoreEnabled;
  bool MinimizeEnabled;
};
SystemMenuEnabling SystemMenuFor(bool placementRead, uint32_t showCmd);
