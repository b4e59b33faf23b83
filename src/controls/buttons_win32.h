// The button bar on the window: drawing, capture and posted commands. The
// window shows every display pixel as a `zoom` x `zoom` block.
#pragma once
#include <windows.h>
#include <cstdint>

// Draws at once onto the window; 0 for an index outside 0..8 or no DC.
int DrawButton(HWND window, int zoom, int index, int state);
void RedrawAllButtons(HWND window, int zoom);
// (x, y) in display pixels.
void ButtonHoverTracking(HWND window, int zoom, int32_t x, int32_t y);
void ButtonPress(HWND window, int zoom, int32_t x, int32_t y);
void ButtonRelease(HWND window, int zoom, int32_t x, int32_t y);
// The cursor left the window: a lit button goes back to normal.
void ButtonMouseLeft(HWND window, int zoom);
