// The command dispatcher and the popup menus on the window.
#pragma once
#include <windows.h>

#include <cstdint>

// Carries out command `id` (low 16 bits of a WM_COMMAND wParam).
void DispatchCommand(HWND window, uint32_t id);
// Kind 2 the channel menu, 3 the About menu, at client point (x, y); 1 when shown.
int ShowContextMenu(HINSTANCE instance, HWND window, int kind, int32_t x, int32_t y);
// Left double-click on the window, before the button press.
void DoubleClickActionAt(HWND window, int32_t x, int32_t y);
// Right press or right double-click.
void RightPress(HWND window, int32_t x, int32_t y);
