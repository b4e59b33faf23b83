// The command dispatcher and the popup menus on the window.
#pragma once
#include <windows.h>

#include <cstdint>

#include "base/geometry.h"
#include "base/texts.h"
#include "controls/commands.h"
#include "link/work_area.h"

// What the dispatcher needs of the window's shell.
struct CommandContext {
  int32_t Units;          // keyboard units shown now
  Point32 PressPosition;  // client point of the last left press (the About menu opens there)
  // Changes the number of units shown to `units` (1..4, not the current one).
  void (*ChangeUnits)(HWND window, int32_t units);
  Language TextLanguage;  // of the menus it opens
  ChannelMenuState* Menu;      // the channel the mask commands act on, the double-click action
  const WorkSnapshot* Shown;   // the newest snapshot: the masks the commands start from
};

// Carries out command `id` (low 16 bits of a WM_COMMAND wParam).
void DispatchCommand(HWND window, uint32_t id, const CommandContext& context);
// Kind 2 the channel menu (with `marks`), 3 the About menu, at client point
// (x, y), its items in `language`; 1 when shown.
int ShowContextMenu(HWND window, int kind, int32_t x, int32_t y, Language language,
                    const ChannelMenuMarks* marks = nullptr);
// Left double-click on the window, before the button press; `units` shown.
void DoubleClickActionAt(HWND window, ChannelMenuState* menu, const WorkSnapshot& shown, int32_t units, int32_t x,
                         int32_t y);
// Right press or right double-click: the row under display point `at`, the
// menu at window point `client`.
void RightPress(HWND window, ChannelMenuState* menu, const WorkSnapshot& shown, int32_t units, Point32 at,
                Point32 client, Language language);
