// The command dispatcher and the popup menus on the window.
#pragma once
#include <windows.h>

#include <cstdint>

#include "app/shell_state.h"
#include "controls/texts.h"

// Carries out command `id` (low 16 bits of a WM_COMMAND wParam); a menu it
// opens reads in `language`.
void DispatchCommand(HWND window, uint32_t id, Language language);
// Kind 2 the channel menu, 3 the About menu, at client point (x, y), its items
// in `language`; 1 when shown.
int ShowContextMenu(HINSTANCE instance, HWND window, int kind, int32_t x, int32_t y, Language language);
// Left double-click on the window, before the button press.
void DoubleClickActionAt(HWND window, int32_t x, int32_t y);
// Right press or right double-click: the row under display point `at`, the
// menu at window point `client`.
void RightPress(HWND window, Point32 at, Point32 client, Language language);
