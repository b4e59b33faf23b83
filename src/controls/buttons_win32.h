// The button bar on the window: drawing, capture and posted commands.
#pragma once
#include <windows.h>
#include <cstdint>

// Draws at once onto the window; 0 for an index outside 0..8 or no DC.
int DrawButton(HWND window, int index, int state);
void RedrawAllButtons(HWND window);
void ButtonHoverTracking(HWND window, int32_t x, int32_t y);
void ButtonPress(HWND window, int32_t x, int32_t y);
void ButtonRelease(HWND window, int32_t x, int32_t y);
// The cursor left the window: a lit button goes back to normal.
void ButtonMouseLeft(HWND window);
