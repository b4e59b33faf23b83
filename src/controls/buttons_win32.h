// The button bar on the window: drawing, capture and posted commands. The
// buttons are drawn through the surface seam like the frames, at the run's
// zoom.
#pragma once
#include <windows.h>
#include <cstdint>

#include "gfx/images_win32.h"
#include "panels/buttons.h"

// Where the buttons are drawn: the window, the sheets, the zoom.
struct ButtonTarget {
  HWND Window;
  const SheetImages* Sheets;
  int32_t Zoom;
};

// Draws at once onto the window; 0 for an index outside 0..8 or no DC.
int DrawButton(const ButtonTarget& target, const ButtonBarState& bar, int index, int state);
void RedrawAllButtons(const ButtonTarget& target, ButtonBarState* bar);
// (x, y) in display pixels.
void ButtonHoverTracking(const ButtonTarget& target, ButtonBarState* bar, int32_t x, int32_t y);
void ButtonPress(const ButtonTarget& target, ButtonBarState* bar, int32_t x, int32_t y);
void ButtonRelease(const ButtonTarget& target, ButtonBarState* bar, int32_t x, int32_t y);
// The cursor left the window: a lit button goes back to normal.
void ButtonMouseLeft(const ButtonTarget& target, ButtonBarState* bar);
