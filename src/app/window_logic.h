// Decisions of the main window that need no platform: docking, the drag by
// the top strip, the system menu's enabling and mouse coordinates.
#pragma once
#include <cstdint>

#include "app/shell_state.h"

constexpr int32_t DockMarginLeft = 20;
constexpr int32_t DockMarginTop = 20;

// Window origin for docking position `position` on a screen of sw x sh.
Point32 DockOrigin(int32_t sw, int32_t sh, int32_t windowWidth, int32_t position,
                   int32_t windowHeight = WindowHeight);

// 0 idle, 1 dragging.
extern int32_t DragState;
extern Point32 DragAnchor;
// Client position of the last left press or left double-click.
extern Point32 PressPosition;

// Whether a left press at (x, y) may start a drag (inside DragStrip).
bool DragStartsAt(int32_t x, int32_t y);
// The window origin that keeps the grabbed point under the cursor.
Point32 DragOrigin(Point32 cursorScreen);
// The move operation moves only when the target differs from the normal position.
inline bool MoveNeeded(Point32 target, Point32 normalTopLeft) {
  return target.x != normalTopLeft.x || target.y != normalTopLeft.y;
}

// System menu items while the window is in show state `showCmd`; a placement
// that cannot be read counts as the normal state.
struct SystemMenuEnabling {
  bool RestoreEnabled;
  bool MinimizeEnabled;
};
SystemMenuEnabling SystemMenuFor(bool placementRead, uint32_t showCmd);

// A client point of the zoomed window in the display's own pixels. Points
// left of or above the window stay negative, so they never land in the
// corner box or the drag strip.
inline Point32 LogicalPoint(Point32 client, int32_t zoom) {
  if (zoom <= 1) return client;
  auto down = [zoom](int32_t v) { return v >= 0 ? v / zoom : -((-v + zoom - 1) / zoom); };
  return Point32{down(client.x), down(client.y)};
}

// Mouse positions arrive as signed 16-bit halves of lParam.
inline Point32 MousePoint(uint32_t lParam) {
  return Point32{static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>(lParam >> 16)};
}
